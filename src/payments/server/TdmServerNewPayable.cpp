/*
 * Loads, saves and deletes a payable together with its journal entry. RunQuery fills the payable,
 * the entry and the entry's lines in two passes. On a save each payable row goes to WritePayable,
 * which either deletes through InternalDeleteRecord or checks the code and lets the base class
 * write the row; the nested entry is handled by the owned journal-entry module. Both modules are
 * bound to the same database session, which is what lets a payable and its entry succeed or fail
 * together.
 */
#include "payments/server/TdmServerNewPayable.h"

#include "framework/server/ServerModuleRegistration.h"
#include "ledger/server/TdmServerNewJE.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewPayable)

namespace {
// The PayableStatus_LinkNo value that blocks a deletion in InternalDeleteRecord.
constexpr int kPaid = 2;
}

// LinesName goes to the journal-entry module and is kept here too, because RunQuery addresses the
// lines level by that name; the two have to stay equal.
TdmServerNewPayable::TdmServerNewPayable(const QString &JEName, const QString &LinesName)
    : m_jeName(JEName), m_linesName(LinesName), m_je(std::make_unique<TdmServerNewJE>(LinesName))
{
    // Each payable row is checked and written by itself.
    BatchRows = false;
}

TdmServerNewPayable::~TdmServerNewPayable()
{
    // A virtual call in a destructor runs this class's version, while m_work and m_read still
    // exist. The destructor is defined in this source because the header only forward-declares
    // TdmServerNewJE, and unique_ptr needs the complete type to delete it.
    UnbindQueries();
}

void TdmServerNewPayable::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseUpdateDataset::SetDatabaseDM(Value);
    // The entry module must use the same session; with another one its writes and deletions would
    // fall outside the payable's transaction.
    m_je->SetDatabaseDM(Value);
}

void TdmServerNewPayable::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("payable"));
    FieldDefs.TableName = QStringLiteral("Payable");
    FieldDefs.TableAlias = QStringLiteral("P");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *key = FieldDefs.AddGeneratorField(QStringLiteral("PayableNo"), QStringLiteral("PayableNo_Generator"));
    FieldDefs.Add(QStringLiteral("PayableStatus_LinkNo"), ftInteger)->CheckValueList = QStringLiteral("1,2,3");
    FieldDefs.AddString(QStringLiteral("Code"), 10);
    FieldDefs.Add(QStringLiteral("CreationDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("PayableDate"), ftDateTime);
    FieldDefs.AddRelation(QStringLiteral("JERecord_LinkNo"), QStringLiteral("JE"), QStringLiteral("JERecordNo"));
    FieldDefs.AddRelation(QStringLiteral("Profile_LinkNo"), QStringLiteral("Profile"), QStringLiteral("ProfileNo"));
    FieldDefs.AddRelation(QStringLiteral("Payment_LinkNo"), QStringLiteral("Payment"), QStringLiteral("PaymentNo"));
    FieldDefs.Add(QStringLiteral("Amount"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("Remarks"), 512);
    FieldDefs.AddString(QStringLiteral("RecurCreationDate"), 30);
    FieldDefs.AddString(QStringLiteral("RecurPayableDate"), 30);
    FieldDefs.AddString(QStringLiteral("PayeeName"), 128);
    FieldDefs.AddString(QStringLiteral("PayableGroup"), 128);
    FieldDefs.AddString(QStringLiteral("InvoiceRef"), 30);
    FieldDefs.AddAgencyLinkNo();
    FieldDefs.ServerDM = this;
    // Setting Applied marks the row as dealt with, since WritePayable has already written or
    // deleted it.
    FieldDefs.OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        WritePayable(Delta, Kind, Defs);
        Applied = true;
    };

    // The entry is written by the journal-entry module, which links the
    // payable to it once both are stored.
    TVeskoFieldDefs &je = m_je->VeskoFieldDefs();
    // The entry's definitions live in m_je and outlast this call, so they are built only while
    // still empty; a second run would otherwise add every field again.
    if (je.Count() == 0) {
        m_je->CreateVeskoFieldDefs(je);
        je.ServerDM = m_je.get();
    }
    je.SetName(m_jeName);
    // Lets the entry's payableNo follow the key of the payable it is nested in.
    if (TVeskoFieldDef *link = je.FindField(QStringLiteral("payableNo")))
        link->ParentField = key;
    FieldDefs.LinkChild(&je);
}

void TdmServerNewPayable::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    for (TModuleQuery *q : {&m_work, &m_read})
        q->Unprepare();
}

void TdmServerNewPayable::Open(const QString &Sql, const QVariantMap &Params)
{
    // All lookups share m_read, so opening a new one discards the rows of the last. Callers copy
    // what they need and close it. The agency parameter is set here, so callers never pass it.
    m_read.Close();
    m_read.SetSQL(ExpandMacros(Sql));
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        m_read.SetParam(it.key(), it.value());
    SetAgencyParam(m_read);
    LogQueryStart(m_read);
    LogQueryParams(m_read);
    OpenQuery(m_read, false);
}

void TdmServerNewPayable::RunQuery()
{
    if (IsParamNull(QStringLiteral("recNo")))
        return;
    PrepareQuery();
    const QString unread = QStringLiteral("agency_LinkNo");
    TVeskoFieldDefs &je = m_je->VeskoFieldDefs();
    auto columns = [&](const QString &Level, const TVeskoFieldDefs &Defs) {
        return ExpandMacros(TVeskoFieldDefs::GenerateFieldList(Defs, Level, true, QString(), QString(), unread));
    };
    // First pass: the payable and its entry. The left join keeps a payable that has no entry.
    RunMasterDetailQuery(QStringLiteral("select %1, %2 from Payable P left join JE J on J.JERecordNo=P.JERecord_LinkNo "
                                        "and J.Agency_LinkNo=P.Agency_LinkNo where P.PayableNo=:RecNo and "
                                        "P.Agency_LinkNo=:Agency_LinkNo")
                             .arg(columns(QString(), VeskoFieldDefs()), columns(m_jeName, VeskoFieldDefs())),
                         QStringLiteral("PayableNo"), {m_jeName + QStringLiteral(",JERecordNo")}, unread, false, true);
    // An unknown payable, or one of another agency, ends here with no lines to look for.
    if (m_mainCDSQuery.RecordCount() == 0)
        return;
    // Second pass: the entry's lines. PayableNo and JERecordNo are selected again so that each
    // line finds the payable and entry rows it belongs under. The inner joins return nothing for a
    // payable without an entry.
    RunMasterDetailQuery(QStringLiteral("select P.PayableNo, J.JERecordNo, %1 from Payable P join JE J on "
                                        "J.JERecordNo=P.JERecord_LinkNo and J.Agency_LinkNo=P.Agency_LinkNo join JEDtl JD "
                                        "on JD.JERecord_LinkNo=J.JERecordNo and JD.Agency_LinkNo=J.Agency_LinkNo where "
                                        "P.PayableNo=:RecNo and P.Agency_LinkNo=:Agency_LinkNo order by JD.IndexNo, "
                                        "JD.JEDetailNo")
                             .arg(columns(m_linesName, je)),
                         QStringLiteral("PayableNo"), {m_jeName + QStringLiteral(",JERecordNo"), m_linesName}, unread,
                         false, true);
    m_mainCDSQuery.First();
}

void TdmServerNewPayable::RefuseUsedCode(const QVariant &PayableNo, const QString &Code)
{
    // Payables without a code do not compete with each other, so there is nothing to look up.
    if (Code.isEmpty())
        return;
    // The payable's own number is excluded, so saving payable 12 again with its code unchanged is
    // no duplicate.
    Open(QStringLiteral("select PayableNo from Payable where PayableNo<>:PayableNo and Code=:Code and "
                        "Agency_LinkNo=:AgencyNo"),
         {{QStringLiteral("PayableNo"), PayableNo}, {QStringLiteral("Code"), Code}});
    const bool used = !m_read.Eof();
    // Closed before the throw, so a refusal does not leave the shared reader open.
    m_read.Close();
    if (used)
        throw Exception(QStringLiteral("Duplicate Payable Code"));
}

void TdmServerNewPayable::WritePayable(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs)
{
    const QVariant payableNo = GetFieldValue(*Delta.FieldByName(QStringLiteral("PayableNo")));
    // A deletion needs no code check and must not reach the plain field write below, as it has its
    // own refusals and takes the entry along.
    if (Kind == ukDelete) {
        QString result;
        InternalDeleteRecord(payableNo.toLongLong(), result);
        return;
    }
    TField &code = *Delta.FieldByName(QStringLiteral("Code"));
    const QString codeText = GetFieldValue(code).toString();
    // Refused by name before the lookup: Firebird raises its own truncation
    // text when a compared value is longer than the column.
    if (code.Size() > 0 && codeText.size() > code.Size())
        throw Exception(ValueTooLongMessage(code.FieldName(), code.Size()));
    RefuseUsedCode(payableNo, codeText);
    ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
}

void TdmServerNewPayable::InternalDeleteRecord(qint64 RecNo, QString &Result)
{
    Q_UNUSED(Result);
    Open(QStringLiteral("Select P.PayableNo, P.JERecord_LinkNo, J.PostDate, P.PayableStatus_LinkNo From Payable P "
                        "Left Join JE J On J.JERecordNo=P.JERecord_LinkNo Where P.PayableNo=:PayableNo and "
                        "P.Agency_LinkNo=:AgencyNo"),
         {{QStringLiteral("PayableNo"), RecNo}});
    // A payable that is already gone is not an error; the call simply does nothing.
    if (m_read.Eof()) {
        m_read.Close();
        return;
    }
    // PostDate is null both for an unposted entry and, through the left join, for a payable
    // without an entry; neither blocks the deletion.
    const bool posted = !m_read.Rows()->FieldByName(QStringLiteral("PostDate"))->IsNull();
    const bool paid = m_read.Rows()->FieldByName(QStringLiteral("PayableStatus_LinkNo"))->AsInteger() == kPaid;
    TField *jeField = m_read.Rows()->FieldByName(QStringLiteral("JERecord_LinkNo"));
    // Zero stands for no entry. The values are copied out here because the reader is closed before
    // they are used.
    const qint64 jeNo = jeField->IsNull() ? 0 : jeField->AsLargeInt();
    m_read.Close();
    if (posted)
        throw Exception(QStringLiteral("Payable JE Has Been Posted -- Cannot Void."));
    // The payment that paid it would be left paying nothing; voiding the
    // payment sets the payable to be paid again.
    if (paid)
        throw Exception(QStringLiteral("Cannot Void A Paid Payable."));
    // The payable row holds the link to the entry, so it goes first and the entry after it.
    m_work.SetSQL(ExpandMacros(QStringLiteral("delete from Payable where PayableNo=:PayableNo and Agency_LinkNo=:AgencyNo")));
    m_work.SetParam(QStringLiteral("PayableNo"), RecNo);
    SetAgencyParam(m_work);
    LogQueryStart(m_work);
    LogQueryParams(m_work);
    ExecuteQuery(m_work);
    // In the same transaction: a refused entry deletion keeps the payable.
    if (jeNo != 0) {
        QString jeResult;
        m_je->InternalDeleteRecord(jeNo, jeResult);
    }
}

bool TdmServerNewPayable::CheckDupeInvoiceRef(const QString &InvoiceRef, qint64 ProfileNo, qint64 PayableNo)
{
    // Many payables may lack an invoice reference; an empty one is answered before a transaction
    // is opened.
    if (InvoiceRef.isEmpty())
        return false;
    const QString action = QStringLiteral("CheckDupeInvoiceRef");
    bool found = false;
    StartDBTransaction(action);
    try {
        Open(QStringLiteral("Select PayableNo From Payable Where PayableNo<>:PayableNo And InvoiceRef=:InvoiceRef And "
                            "Profile_LinkNo=:ProfileNo and Agency_LinkNo=:AgencyNo"),
             {{QStringLiteral("PayableNo"), PayableNo}, {QStringLiteral("InvoiceRef"), InvoiceRef},
              {QStringLiteral("ProfileNo"), ProfileNo}});
        found = !m_read.Eof();
        m_read.Close();
    } catch (...) {
        // The reader is closed before the rollback ends the transaction it reads in, and the
        // original exception is passed on.
        m_read.Close();
        RollbackDBTransaction(action);
        throw;
    }
    CommitDBTransaction(action);
    return found;
}
