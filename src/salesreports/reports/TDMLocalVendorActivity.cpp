/*
 * Runs the vendor activity query, summarizes its first range and puts vendors and travel types in
 * the chosen order. The range views are released before the fetch and bound again before Summarize
 * reads them. The views are placed on their first rows last, once the orders are set.
 */
#include "salesreports/reports/TDMLocalVendorActivity.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/Field.h"
#include "salesreports/reports/ActivityIndexes.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalVendorActivity, "")

void TDMLocalVendorActivity::RunQuery()
{
    UnbindRanges();
    TDMLocalBaseReport::RunQuery();
    TClientDataSet &p = Profiles();
    BindRanges();
    // This order holds only while Summarize runs; invoice number order replaces it below.
    InvoiceRange1CDS.SetIndexFieldNames(QStringLiteral("TravelType_LinkNo"));
    Summarize([](TDataSet &Profile) {
        // Preferred vendors are kind 2, all others kind 1.
        return Profile.FieldByName(QStringLiteral("PreferredVendor"))->AsString() == QLatin1String("Y") ? 2 : 1;
    });
    switch (SortBy()) {
    case 1:
        ActivityIndexes::Use(p, QStringLiteral("TotalSales"), QStringLiteral("SumTotalFare1"));
        ActivityIndexes::Use(TravelTypeCDS, QStringLiteral("TotalSales"), QStringLiteral("TotalFare"));
        break;
    case 2:
        ActivityIndexes::Use(p, QStringLiteral("TotalCommission"), QStringLiteral("SumCommAmt1"));
        ActivityIndexes::Use(TravelTypeCDS, QStringLiteral("TotalComm"), QStringLiteral("CommAmt"));
        break;
    // Any other sort value orders vendors by name and travel types by number; ProfileNo separates
    // vendors of the same name.
    default:
        ActivityIndexes::Use(p, QStringLiteral("VendorName"), QStringLiteral("Name;ProfileNo"), QStringLiteral(""));
        TravelTypeCDS.SetIndexFieldNames(QStringLiteral("TravelTypeNo"));
        break;
    }
    p.First();
    InvoiceRange1CDS.SetIndexFieldNames(QStringLiteral("InvoiceNumber"));
    InvoiceRange1CDS.First();
    TravelTypeCDS.First();
}
