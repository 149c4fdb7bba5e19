#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

// Payment rows with their applications (pay details) as a part of another
// module's save: the invoice module hands it the rows of its payment level.
// A new payment gets its key from the generator and passes it to its new
// pay details. Every statement is limited to the session's agency.
class TdmServerPayment : public TdmBaseDSUpdateProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerPayment"); }
    QString GetGeneratorName() override { return QStringLiteral("PaymentNo_Generator"); }
    QString GetTableName() override { return QStringLiteral("Payment"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("PaymentNo"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override;
    void PrepareUpdateQueries() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;

    TModuleQuery InsertPayDtl{QStringLiteral("InsertPayDtl"), true};
    TModuleQuery UpdatePayDtl{QStringLiteral("UpdatePayDtl"), true};
    TModuleQuery DeletePayDtl{QStringLiteral("DeletePayDtl"), true};

protected:
    void UnbindQueries() override;

private:
    bool m_prepared = false;
};
