/*
 * Puts the older journal-entry interface in front of the newer module. Voiding, posting,
 * transactions and inserts go to the object that Rules() returns, so lines and entries inserted
 * between StartTransaction and CommitTransaction must go through this same instance. The field
 * layout alone is taken from a separate temporary module.
 */
#include "ledger/server/TdmServerJE.h"

#include "framework/server/ServerModuleRegistration.h"
#include "ledger/server/TdmServerNewJE.h"
#include "platform/Exception.h"

#include <limits>

VESKO_REGISTER_SERVER_MODULE(TdmServerJE)

namespace {
const QString kLines = QStringLiteral("JEDtlQuery");
}

TdmServerJE::TdmServerJE() = default;
TdmServerJE::~TdmServerJE() = default;

std::unique_ptr<TdmServerBaseUpdateDataset> TdmServerJE::MakeNewer()
{
    return std::make_unique<TdmServerNewJE>(kLines);
}

TdmServerNewJE &TdmServerJE::Rules()
{
    // The cast is unchecked and holds only while MakeNewer creates a TdmServerNewJE; change the
    // two together.
    return static_cast<TdmServerNewJE &>(Newer());
}

void TdmServerJE::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    // The layout is the newer module's, its lines nested as "JEDtlQuery".
    TdmServerNewJE layout(kLines);
    layout.CreateVeskoFieldDefs(FieldDefs);
    // The temporary layout module is destroyed on return, so no update handler it set may stay in
    // the definitions. Both levels are cleared, the entry and its nested lines.
    FieldDefs.OnProcessUpdates = nullptr;
    if (TVeskoFieldDef *lines = FieldDefs.FindField(kLines))
        if (TVeskoFieldDefs *child = lines->ChildDefs())
            child->OnProcessUpdates = nullptr;
}

void TdmServerJE::CheckVoidJE(int JETypeNo, QDateTime &FromDate, QDateTime &ToDate, bool &IsPosted)
{
    Rules().CheckVoidJE(JETypeNo, FromDate, ToDate, IsPosted);
}

void TdmServerJE::VoidJE(int JETypeNo)
{
    Rules().VoidJE(JETypeNo);
}

int TdmServerJE::PostJournalEntries(const QDateTime &AsOfDate, bool CountOnly, qint64 JERecNo)
{
    return Rules().PostJournalEntries(AsOfDate, CountOnly, JERecNo);
}

void TdmServerJE::StartTransaction(const QString &ParamName)
{
    Q_UNUSED(ParamName);
    // The caller's parameter name is ignored; the newer module is given "recNo" whatever was
    // passed.
    Rules().StartTransaction(QStringLiteral("recNo"));
}

void TdmServerJE::CommitTransaction()
{
    Rules().CommitTransaction();
}

void TdmServerJE::RollbackTransaction()
{
    Rules().RollbackTransaction();
}

qint32 TdmServerJE::InsertJE(int JEType, const QDateTime &CreateDate, const QString &Remarks, bool PostByBranch,
                             qint32 PaymentNo, qint32 PayableNo, bool Posted)
{
    // The entry is already inserted when the range check below throws, so the caller still has to
    // roll back. 2147483647 passes; 2147483648 throws, where a bare cast would turn it into a
    // negative number.
    const qint64 recNo = Rules().InsertJE(JEType, CreateDate, Remarks, PostByBranch, PaymentNo, PayableNo, Posted);
    // The older interface carries 32-bit numbers.
    if (recNo > std::numeric_limits<qint32>::max() || recNo < std::numeric_limits<qint32>::min())
        throw Exception(QStringLiteral("Journal entry number %1 does not fit this interface.").arg(recNo));
    return qint32(recNo);
}

void TdmServerJE::Insert_JEDtl(qint32 JENo, int &IndexNo, const QString &GL_Name, qint32 GL_No, qint32 BranchNo,
                               qint64 DebitAmt, qint64 CreditAmt, const QString &Remarks)
{
    Rules().Insert_JEDtl(JENo, IndexNo, GL_Name, GL_No, BranchNo, DebitAmt, CreditAmt, Remarks);
}

QDate TdmServerJE::GetMaxCreationDate(int JEType)
{
    const QString action = QStringLiteral("GetMaxCreationDate");
    // The connection is given back on both paths, and a failure goes on to the caller after the
    // release.
    GrabDatabaseConnection(action);
    try {
        const QDate d = Rules().GetMaxCreationDate(JEType);
        ReleaseDatabaseConnection(action);
        return d;
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
}
