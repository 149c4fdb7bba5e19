#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// Currency conversion rates.
class TDMLocalCurrencyConv : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalCurrencyConv", "TdmServerCurrencyConv")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
    // Saves, then rebuilds the program-wide conversion-rate lists the pickers read.
    qint64 ApplyUpdates(const QString &FormName) override;

    // The pair's rate in ten-thousandths, whole part only; 0 when none.
    double GetConversionRate(const QString &FromCurrency, const QString &ToCurrency);
};
