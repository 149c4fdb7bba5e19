#pragma once

#include "framework/server/TdmServerBaseQuery.h"

// The receipts of a deposit: those an existing deposit holds, or the cash
// and cheque receipts of a bank account that no deposit holds yet.
class TdmServerPaymentReceiptQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerPaymentReceiptQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
};
