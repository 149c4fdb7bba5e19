#pragma once

#include "framework/server/TdmServerNewerModuleProvider.h"
#include "ledger/server/TdmServerNewJEMethods.h"

#include <QDate>
#include <memory>

class TdmServerNewJE;

// Journal entries of the first generation: the same entries, rules, posting
// and voids as the newer module, reached through a provider. The record
// nests its lines as "JEDtlQuery"; everything that writes goes through one
// newer module on the same session, so both generations keep one set of
// ledger rules. Only an unposted entry without reconciled lines is voided.
class TdmServerJE : public TdmServerNewerModuleProvider, public TdmServerNewJEMethods
{
public:
    TdmServerJE();
    ~TdmServerJE() override;
    QString ClassName() const override { return QStringLiteral("TdmServerJE"); }
    QString GetGeneratorName() override { return QStringLiteral("JENo_Generator"); }
    QString GetTableName() override { return QStringLiteral("JE"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("JERecordNo"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;

    // Server methods.
    void CheckVoidJE(int JETypeNo, QDateTime &FromDate, QDateTime &ToDate, bool &IsPosted) override;
    void VoidJE(int JETypeNo) override;
    int PostJournalEntries(const QDateTime &AsOfDate, bool CountOnly, qint64 JERecNo) override;

    // Entries built for other server modules between StartTransaction and
    // CommitTransaction; RollbackTransaction drops them.
    void StartTransaction(const QString &ParamName);
    void CommitTransaction();
    void RollbackTransaction();
    qint32 InsertJE(int JEType, const QDateTime &CreateDate, const QString &Remarks, bool PostByBranch,
                    qint32 PaymentNo, qint32 PayableNo, bool Posted);
    // BranchNo -1: no branch. Nothing for two zero amounts.
    void Insert_JEDtl(qint32 JENo, int &IndexNo, const QString &GL_Name, qint32 GL_No, qint32 BranchNo,
                      qint64 DebitAmt, qint64 CreditAmt, const QString &Remarks);

    // The latest date of the agency's entries of the type; null when none.
    QDate GetMaxCreationDate(int JEType);

protected:
    std::unique_ptr<TdmServerBaseUpdateDataset> MakeNewer() override;

private:
    TdmServerNewJE &Rules();
};
