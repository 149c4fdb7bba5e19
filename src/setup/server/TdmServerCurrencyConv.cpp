/*
 * Defines the table of conversion rates and reads the rate of one currency pair with a direct
 * query, limited to the agency.
 */
#include "setup/server/TdmServerCurrencyConv.h"

#include "database/session/TConnectionBorrow.h"
#include "framework/server/ServerModuleRegistration.h"

#include <cmath>

VESKO_REGISTER_SERVER_MODULE(TdmServerCurrencyConv)

void TdmServerCurrencyConv::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerSetupTable::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("ConvRate");
    FieldDefs.AddGeneratorField(QStringLiteral("ConvRateNo"), QStringLiteral("ConvRateNo_Gen"));
    FieldDefs.Add(QStringLiteral("RateDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("RatePeriod"), ftInteger)->DefaultValue = QStringLiteral("0");
    FieldDefs.Add(QStringLiteral("RateValue"), ftFloat);
    FieldDefs.AddString(QStringLiteral("FromCurr"), 3);
    FieldDefs.AddString(QStringLiteral("ToCurr"), 3);
    FieldDefs.AddAgencyLinkNo();
}

double TdmServerCurrencyConv::GetConversionRate(const QString &FromCurrency, const QString &ToCurrency)
{
    TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("GetConversionRate"));
    const TQueryParams params{{QStringLiteral("fromcurr"), FromCurrency}, {QStringLiteral("tocurr"), ToCurrency}};
    TClientDataSet &rows = DatabaseDM().RunQuery(
        QStringLiteral("select ratevalue from convrate where fromcurr=:fromcurr and tocurr=:tocurr and "
                       "agency_linkno=:Agencyno"),
        true, false, &params);
    rows.First();
    // A missing row and a null rate both give 0, so a caller must take 0 as no rate and not divide
    // by it.
    if (rows.Eof() || rows.Fields(0)->IsNull())
        return 0;
    // The fraction is cut off towards zero: 13456.78 becomes 13456, which stands for 1.3456 once
    // divided by 10000. A stored value below 1 therefore also comes back as 0.
    return std::trunc(rows.Fields(0)->AsFloat());
}
