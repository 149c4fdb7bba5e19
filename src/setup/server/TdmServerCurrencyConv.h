#pragma once

#include "setup/server/TdmServerSetupTable.h"

// Conversion rates from one currency into another. RateValue holds the rate
// in ten-thousandths: an amount converts as amount * rate / 10000.
class TdmServerCurrencyConv : public TdmServerSetupTable
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerCurrencyConv"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;

    // The stored rate of the pair cut to its whole part (not rounded); 0
    // when the pair has no rate. Rate date and period are not looked at.
    double GetConversionRate(const QString &FromCurrency, const QString &ToCurrency);
};
