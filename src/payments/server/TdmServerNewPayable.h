#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "payments/server/TdmServerPayableMethods.h"

#include <memory>

class TdmServerNewJE;

// Operating payables of the session's agency: one payable with its journal
// entry nested (the entry's lines nested in it), saved by the update base;
// the journal-entry module stores the entry and links it to the payable.
// A code, when given, is unique within the agency. A payable is removed
// only with its entry and in one transaction: a posted entry, a paid
// payable or an entry the ledger refuses to delete leaves both in place.
class TdmServerNewPayable : public TdmServerBaseUpdateDataset, public TdmServerPayableMethods
{
public:
    // JEName and LinesName name the nested entry and its lines; the
    // first-generation module reads and writes through this one as
    // "JEQuery" / "JEDtlQuery".
    explicit TdmServerNewPayable(const QString &JEName = QStringLiteral("JE"),
                                 const QString &LinesName = QStringLiteral("JEDtl"));
    ~TdmServerNewPayable() override;

    QString ClassName() const override { return QStringLiteral("TdmServerNewPayable"); }
    QString GetGeneratorName() override { return QStringLiteral("PayableNo_Generator"); }
    QString GetTableName() override { return QStringLiteral("Payable"); }
    QString GetTableAlias() override { return QStringLiteral("P"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("PayableNo"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    // Without recNo nothing is read (the empty record of a new payable).
    void RunQuery() override;
    // Inside the caller's update bracket.
    void InternalDeleteRecord(qint64 RecNo, QString &Result) override;

    // Server method.
    bool CheckDupeInvoiceRef(const QString &InvoiceRef, qint64 ProfileNo, qint64 PayableNo) override;

protected:
    void UnbindQueries() override;

private:
    void WritePayable(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs);
    void RefuseUsedCode(const QVariant &PayableNo, const QString &Code);
    void Open(const QString &Sql, const QVariantMap &Params);

    const QString m_jeName;
    const QString m_linesName;
    std::unique_ptr<TdmServerNewJE> m_je;
    TModuleQuery m_work{QStringLiteral("PayableWork"), true};
    TModuleQuery m_read{QStringLiteral("PayableRead")};
};
