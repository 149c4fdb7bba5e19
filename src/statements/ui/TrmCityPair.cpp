/*
 * Lays out a report of city pairs that either carries count and fare on the pair's own line or
 * hangs a table of trips beneath it, depending on Format. DefineTables only sets up columns and
 * handlers; the handlers run later, while the tables print, and read whichever row the dataset
 * stands on. Along the way they add to m_fareTotal and m_pairs, which the pair table's closing
 * handler prints. The fare total is therefore a by-product of filling the Fare column, and a
 * change to that handler changes the total as well.
 */
#include "statements/ui/TrmCityPair.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalCityPair.h"

VESKO_REGISTER_REPORT_CLASS(TrmCityPair)

namespace
{
const QString kPairs = QStringLiteral("CityPair");
const QString kDetail = QStringLiteral("CityPairDetail");
} // namespace

void TrmCityPair::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!LocalCityPairDM)
        return;
    // The print handlers only ever add to these two, so without the reset a second definition of
    // the tables would carry on from the earlier figures.
    m_fareTotal = 0;
    m_pairs = 0;
    TClientDataSet &pairs = LocalCityPairDM->SummaryDataset;
    TClientDataSet &trips = LocalCityPairDM->DetailDataset;
    const auto left = TTableColumnJustification::tcjLeft;
    // Copied into the column handlers, but it holds the dataset by reference, so the data module
    // has to outlive the printing.
    auto text = [&pairs](const char *Name) { return pairs.FieldByName(QString::fromLatin1(Name))->AsString().trimmed(); };

    TReportTable &table = AddTable(kPairs, &pairs);
    table.OnBeforePrintTable = [&pairs](TReportTable &) { pairs.First(); };
    table.OnBeforePrintRow = [this](TReportTable &) { ++m_pairs; };
    table.AddColumn(QStringLiteral("CityPair"), QStringLiteral("City Pair"), 1, {}, left, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [text](TReportTable &, TReportTableColumn &, QString &Value) {
        // Both codes are trimmed before joining, so padded values such as "NYC " and "LON" give
        // "NYC/LON".
        Value = text("DepartCity") + QLatin1Char('/') + text("ArriveCity");
    };
    table.AddWordWrapColumn(QStringLiteral("CityNames"), QStringLiteral("City Names"), 3.5, true).OnColumnSetFieldValue =
        [text](TReportTable &, TReportTableColumn &, QString &Value) {
            Value = text("DepartCityName") + QLatin1Char('/') + text("ArriveCityName");
        };
    if (Format == 0) {
        table.AddIntegerColumn(QStringLiteral("SegCount"), QStringLiteral("Count"), 1, true);
        table.AddCurrencyColumn(QStringLiteral("Fare"), QStringLiteral("Fare"), 1, true).OnColumnSetFieldValue =
            [this, &pairs](TReportTable &, TReportTableColumn &C, QString &Value) {
                C.IntValue = pairs.FieldByName(QStringLiteral("Fare"))->AsCurrency();
                // Summed in hundredths as an integer, which keeps rounding out of the running
                // total.
                m_fareTotal += C.IntValue;
                Value = C.FormatIntValue(C.IntValue);
            };
    } else {
        TReportTable &detail = AddTable(kDetail, &trips);
        detail.ParentTable = &table;
        // Rewinds whenever the trip table starts, so an earlier pass that ran to the last trip
        // does not leave this one without rows.
        detail.OnBeforePrintTable = [&trips](TReportTable &) { trips.First(); };
        detail.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice"), 1);
        detail.AddColumn(QStringLiteral("InvoiceType"), QString(), 0.2, {}, left, false, 0.1, false, ftString, false);
        detail.AddColumn(QStringLiteral("TicketNumber"), QStringLiteral("Ticket"), 1.5, {}, left, false, 0.1, false,
                         ftString, false);
        detail.AddColumn(QStringLiteral("Airline"), QStringLiteral("Airline"), 0.5, {}, left, false, 0.1, false, ftString,
                         false);
        detail.AddColumn(QStringLiteral("PassengerName"), QStringLiteral("Passenger"), 2.5, {}, left, false, 0.1, false,
                         ftString, false);
        detail.AddCurrencyColumn(QStringLiteral("Fare"), QStringLiteral("Fare"), 1, true).OnColumnSetFieldValue =
            [this, &trips](TReportTable &, TReportTableColumn &C, QString &Value) {
                C.IntValue = trips.FieldByName(QStringLiteral("Fare"))->AsCurrency();
                // The pair line has no Fare column in this layout, so trips are the only source of
                // the total and nothing is counted twice.
                m_fareTotal += C.IntValue;
                Value = C.FormatIntValue(C.IntValue);
            };
        detail.AddColumn(QStringLiteral("FareBasis"), QStringLiteral("Basis"), 0.5, {}, left, false, 0.1, false, ftString,
                         false);
    }
    // The totals are aligned under a named column, so they need the table that owns Fare here: the
    // pairs for Format 0, the trips for any other value. The handler below copies the name because
    // this local is gone by the time it runs.
    const QString fareTable = Format == 0 ? kPairs : kDetail;
    // Attached to the outer table, so it runs after the last pair, when both running figures are
    // complete.
    table.OnAfterPrintTable = [this, fareTable](TReportTable &) {
        NewLine(2);
        PrintColumnValue(QStringLiteral("Fare Grand Total"),
                         ReportFormat::FormatFloat(QStringLiteral("#,##0.00"), double(m_fareTotal) / 100.0), fareTable,
                         QStringLiteral("Fare"), true, true, false);
        PrintColumnValue(QStringLiteral("Number of City Pairs"), QString::number(m_pairs), fareTable,
                         QStringLiteral("Fare"), false, true, false);
    };
}
