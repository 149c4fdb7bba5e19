/*
 * Builds the tables of the client sales report and attaches the handlers that fill and total them
 * at print time. DetailFormat swaps the invoice count and the range columns for a child table of
 * invoices, and more than one range leaves out the summary table with its charts. The range
 * columns, detail, summary and charts come from base class helpers, so this code supplies the
 * client dataset, the labels and the order in which things are added.
 */
#include "salesreports/reports/TrmClientActivity.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalClientActivity.h"

VESKO_REGISTER_REPORT_CLASS(TrmClientActivity)

namespace
{
const QString kClients = QStringLiteral("ClientActivity");
const QString kDetail = QStringLiteral("ClientActivityDetail");
const QString kSummary = QStringLiteral("ClientSummaryByTravelType");
} // namespace

void TrmClientActivity::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    m_activity = LocalClientActivityDM;
    m_mainTable = kClients;
    if (!LocalClientActivityDM)
        return;
    TDMLocalClientActivity &dm = *LocalClientActivityDM;
    TClientDataSet &clients = dm.Profiles();
    const bool multi = MultiRange();
    if (multi)
        Orientation = TPrinterOrientation::poLandscape;
    TReportTable &t = AddTable(kClients, &clients);
    t.OnBeforePrintTable = [&clients](TReportTable &) { clients.First(); };
    t.AddColumn(QStringLiteral("Name"), Word("StrClientName", "Client Name"), 3, {}, TTableColumnJustification::tcjLeft,
                false, 0.1, false, ftString, false);
    t.AddColumn(QStringLiteral("InterfaceID"), Word("StrInterfaceID", "Interface ID"), 1, {},
                TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    if (!DetailFormat) {
        // The dataset keeps one count per range, InvoiceCount1 to InvoiceCount3, so the handler
        // adds them up itself: 4, 2 and 0 print as 6.
        t.AddIntegerColumn(QStringLiteral("InvoiceCount"), Word("StrInvoices", "Invoices"), 0.8, true)
            .OnColumnSetFieldIntValue = [&clients](TReportTable &, TReportTableColumn &, qint64 &V) {
            V = 0;
            for (int k = 1; k <= 3; ++k)
                V += clients.FieldByName(QStringLiteral("InvoiceCount%1").arg(k))->AsInteger();
        };
        // Range 1 gets its columns in any case, ranges 2 and 3 only when RangeSent reports them.
        for (int k = 1; k <= 3; ++k)
            if (k == 1 || dm.RangeSent(k))
                AddRangeColumns(t, k);
    } else {
        AddDetail(t, kDetail, false);
        t.OnAfterPrintTable = [this](TReportTable &) { PrintGrandTotals(*FindTable(kDetail)); };
    }
    if (multi)
        return;
    TReportTable &s = AddSummary(kSummary, false);
    const QStringList kinds{Word("StrIndividual", "Leisure"), Word("StrCommercial", "Corporate")};
    // The handler runs after DefineTables has returned, so it takes its own copy of the labels.
    s.OnAfterPrintTable = [this, kinds](TReportTable &S) {
        PrintGrandTotals(S);
        PrintKindLines(kSummary, kinds, false);
        if (ChartOptions == 0)
            PrintCharts(kinds, Word("StrGrossByClientType", "Gross Fare By Client Type"),
                        Word("StrCommByClientType", "Commission By Client Type"));
    };
}
