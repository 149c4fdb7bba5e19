/*
 * Lays out one table of vendors, either with figures for up to three ranges or with each vendor's
 * bookings beneath it, and closes it with the vendor count. A report over several ranges ends
 * there, in landscape; a single range goes on to the travel-type summary, the kind lines and the
 * charts. The shared column, summary and chart work is left to the base class, which is told first
 * which data and main table to use.
 */
#include "salesreports/reports/TrmVendorActivity.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalVendorActivity.h"

VESKO_REGISTER_REPORT_CLASS(TrmVendorActivity)

namespace
{
const QString kVendors = QStringLiteral("VendorActivity");
const QString kDetail = QStringLiteral("VendorActivityDetail");
const QString kSummary = QStringLiteral("VendorSummaryByTravelType");
} // namespace

void TrmVendorActivity::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    // Base-class state, set before the base's helpers are called below.
    m_activity = LocalVendorActivityDM;
    m_mainTable = kVendors;
    if (!LocalVendorActivityDM)
        return;
    TDMLocalVendorActivity &dm = *LocalVendorActivityDM;
    TClientDataSet &vendors = dm.Profiles();
    const bool multi = MultiRange();
    if (multi)
        Orientation = TPrinterOrientation::poLandscape;
    TReportTable &t = AddTable(kVendors, &vendors);
    t.OnBeforePrintTable = [&vendors](TReportTable &) { vendors.First(); };
    t.AddColumn(QStringLiteral("Name"), Word("StrVendorName", "Vendor Name"), 1.8, {}, TTableColumnJustification::tcjLeft,
                false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [&vendors](TReportTable &, TReportTableColumn &, QString &V) {
        // A preferred vendor is marked with "*", others get a blank in its place.
        const bool preferred = vendors.FieldByName(QStringLiteral("PreferredVendor"))->AsString() == QLatin1String("Y");
        V = (preferred ? QStringLiteral("*") : QStringLiteral(" ")) + vendors.FieldByName(QStringLiteral("Name"))->AsString();
    };
    if (!DetailFormat) {
        TDMLocalVendorActivity *d = &dm;
        t.AddIntegerColumn(QStringLiteral("BookingCount"), QStringLiteral("Bookings"), 0.6, true)
            .OnColumnSetFieldIntValue = [d](TReportTable &, TReportTableColumn &, qint64 &V) {
            // Adds up the rows of all three range datasets: 4, 2 and 0 rows give 6 bookings.
            V = 0;
            for (TClientDataSet *rows : {&d->InvoiceRange1CDS, &d->InvoiceRange2CDS, &d->InvoiceRange3CDS}) {
                rows->First();
                V += rows->RecordCount();
            }
        };
        AddRangeColumns(t, 1);
        if (!multi)
            t.AddCurrencyColumn(QStringLiteral("SumRemitAmt1"), QStringLiteral("Net Remit"), 1, true);
        // Range 1 is always shown; ranges 2 and 3 get columns only if they were sent.
        for (int k = 2; k <= 3; ++k)
            if (dm.RangeSent(k))
                AddRangeColumns(t, k);
    } else {
        AddDetail(t, kDetail, true);
    }
    t.OnAfterPrintTable = [this, &vendors](TReportTable &) {
        // The detail table's totals belong under the last vendor, ahead of the count.
        if (DetailFormat)
            PrintGrandTotals(*FindTable(kDetail));
        PrintTextLeft(QStringLiteral("Vendor Count = ") + QString::number(vendors.RecordCount()), {}, 1, 4);
        NewLine(2);
    };
    if (multi)
        return;
    TReportTable &s = AddSummary(kSummary, true);
    // The order the sort gave the travel types.
    s.OnBeforePrintTable = [&dm](TReportTable &) { dm.TravelTypeCDS.First(); };
    const QStringList kinds{Word("StrNonPreferred", "Non-Preferred"), Word("StrPreferred", "Preferred")};
    // The words are captured by copy, as the list is gone when printing runs. Totals, kind lines
    // and charts follow in that order.
    s.OnAfterPrintTable = [this, kinds](TReportTable &S) {
        PrintGrandTotals(S);
        PrintKindLines(kSummary, kinds, true);
        if (ChartOptions == 0)
            PrintCharts(kinds, QString(), QString());
    };
}
