#pragma once

#include "framework/server/TdmServerNewerModuleProvider.h"
#include "payments/server/TdmServerPayableMethods.h"

#include <memory>

class TdmServerNewPayable;

// Operating payables of the first generation, reached through a provider:
// the same record, rules and void as the newer module, the entry nested as
// "JEQuery" with its lines as "JEDtlQuery". Everything that writes goes
// through one newer module on the same session; its void refuses a posted
// entry or a paid payable.
class TdmServerPayable : public TdmServerNewerModuleProvider, public TdmServerPayableMethods
{
public:
    TdmServerPayable();
    ~TdmServerPayable() override;
    QString ClassName() const override { return QStringLiteral("TdmServerPayable"); }
    QString GetGeneratorName() override { return QStringLiteral("PayableNo_Generator"); }
    QString GetTableName() override { return QStringLiteral("Payable"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("PayableNo"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;

    // Server method.
    bool CheckDupeInvoiceRef(const QString &InvoiceRef, qint64 ProfileNo, qint64 PayableNo) override;

protected:
    std::unique_ptr<TdmServerBaseUpdateDataset> MakeNewer() override;

private:
    TdmServerNewPayable &Rules();
    std::unique_ptr<TdmServerNewPayable> m_layout;
};
