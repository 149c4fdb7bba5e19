#pragma once

#include "framework/server/TdmServerBaseDSEditProvider.h"
#include "payments/server/TdmServerPayableMethods.h"

#include <memory>

class TdmServerNewPayable;

// Operating payables of the first generation, reached through a provider:
// the same record, rules and void as the newer module, the entry nested as
// "JEQuery" with its lines as "JEDtlQuery". Everything that writes goes
// through one newer module on the same session.
class TdmServerPayable : public TdmServerBaseDSEditProvider, public TdmServerPayableMethods
{
public:
    TdmServerPayable();
    ~TdmServerPayable() override;
    QString ClassName() const override { return QStringLiteral("TdmServerPayable"); }
    QString GetGeneratorName() override { return QStringLiteral("PayableNo_Generator"); }
    QString GetTableName() override { return QStringLiteral("Payable"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("PayableNo"); }

    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    // RecNo null: nothing; -1: the empty record a new payable starts from.
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    // The change set is written whole by the newer module; a failure counts
    // as one failed row with its message.
    int ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData) override;
    // The void: refused for a posted entry or a paid payable.
    void InternalDeleteRecord(qint64 RecNo) override;

    // Server method.
    bool CheckDupeInvoiceRef(const QString &InvoiceRef, qint64 ProfileNo, qint64 PayableNo) override;

private:
    TdmServerNewPayable &Rules();
    std::unique_ptr<TdmServerNewPayable> m_rules;
    std::unique_ptr<TdmServerNewPayable> m_layout;
};
