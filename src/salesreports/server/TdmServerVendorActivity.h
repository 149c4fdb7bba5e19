#pragma once

#include "salesreports/server/TdmServerBaseActivity.h"

// Sales per vendor over up to three date ranges, with the net remit to
// the vendor and whether it is a preferred vendor.
class TdmServerVendorActivity : public TdmServerBaseActivity
{
public:
    enum TInvoiceType { itAll = 0, itIncoming = 1, itOutgoing = 2 };

    QString ClassName() const override { return QStringLiteral("TdmServerVendorActivity"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    QString BuildRangeSelect(const QString &FromParamName, const QString &ToParamName) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
};
