#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// Currency conversion rates.
class TDMLocalCurrencyConv : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalCurrencyConv", "TdmServerCurrencyConv")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;

    // The pair's rate in ten-thousandths, whole part only; 0 when none.
    double GetConversionRate(const QString &FromCurrency, const QString &ToCurrency);
};
