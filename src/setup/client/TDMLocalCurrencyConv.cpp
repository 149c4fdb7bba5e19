/*
 * Asks the server for a currency pair's rate, directly when it is in the same process and over the
 * channel otherwise, and saves edited rates.
 */
#include "setup/client/TDMLocalCurrencyConv.h"

#include "foundation/datasetjson/TransportValues.h"
#include "setup/client/LoginSettings.h"
#include "setup/server/TdmServerCurrencyConv.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalCurrencyConv, "")

double TDMLocalCurrencyConv::GetConversionRate(const QString &FromCurrency, const QString &ToCurrency)
{
    return CallServer(QStringLiteral("TDMLocalCurrencyConv.GetConversionRate"), [&] {
        if (auto *server = dynamic_cast<TdmServerCurrencyConv *>(LocalAppServer()))
            return server->GetConversionRate(FromCurrency, ToCurrency);
        return TransportValues::ToDouble(Channel().Call(
            QStringLiteral("GetConversionRate"),
            {TransportValues::FromText(FromCurrency), TransportValues::FromText(ToCurrency)}));
    });
}

qint64 TDMLocalCurrencyConv::ApplyUpdates(const QString &FormName)
{
    const qint64 result = TDMLocalBaseUpdateDataset::ApplyUpdates(FormName);
    // The rebuild comes after the save has returned, so an exception from the save skips it and
    // the lists stay as they were.
    LoginSettings::RebuildAfterSave(&LoginSettings::BuildConversionRateList);
    return result;
}
