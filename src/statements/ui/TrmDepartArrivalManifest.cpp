/*
 * Lays out a flight manifest in one of two forms: a summary with a passenger count per flight, or
 * a detail list with the passengers beneath their flight. Both forms take the count from the
 * bookings nested in the current flight row. In the detail form a hook after each passenger list
 * prints that count and adds it to PassengerCount, which the hook after the flight table prints as
 * the report total. The mode flags and the data module must be set before DefineTables runs.
 */
#include "statements/ui/TrmDepartArrivalManifest.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "foundation/text/FormatSettings.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalDepartArriveManifest.h"

VESKO_REGISTER_REPORT_CLASS(TrmDepartArrivalManifest)

namespace
{
const QString kFlights = QStringLiteral("DepartArrivalManifest");
// The count lines name this table to find the column they print under, so the table must be added
// under the same constant.
const QString kDetail = QStringLiteral("DepartArrivalDetail");
} // namespace

void TrmDepartArrivalManifest::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!LocalManifestDM)
        return;
    // The running total starts over with each layout, so that printing again does not add to the
    // earlier figure. Just the detail form adds to it.
    PassengerCount = 0;
    TClientDataSet &flights = *LocalManifestDM->GetMainQueryDataset();
    TClientDataSet &passengers = LocalManifestDM->DetailCDS;
    const auto left = TTableColumnJustification::tcjLeft;
    auto flightText = [&flights](const char *Name) { return flights.FieldByName(QString::fromLatin1(Name))->AsString(); };
    auto count = [&flights]() {
        // The cast is unchecked, so BookingCDS has to be a dataset field. The count belongs to the
        // flight row current at the time of the call, which is why this is a function and not a
        // stored number.
        return static_cast<TDataSetField *>(flights.FieldByName(QStringLiteral("BookingCDS")))->NestedDataSet()->RecordCount();
    };

    TReportTable &table = AddTable(kFlights, &flights);
    table.OnBeforePrintTable = [&flights](TReportTable &) { flights.First(); };
    table.AddColumn(QStringLiteral("FlightDateTime"),
                    (IsArrivalManifest ? QStringLiteral("Arrival") : QStringLiteral("Departure")) +
                        QStringLiteral(" Date/Time"),
                    1.5, {}, left, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [&flights](TReportTable &, TReportTableColumn &, QString &Value) {
        const TField *f = flights.FieldByName(QStringLiteral("FlightDateTime"));
        // Midnight flights keep their time.
        const QDateTime when = f->AsDateTime();
        // Date and time are formatted separately and the time is appended whatever its value, so a
        // flight at midnight ends in " 00:00". A null date gives a blank cell.
        Value = f->IsNull() ? QString()
                            : when.date().toString(TFormatSettings::Current().ShortDateFormat) +
                                  when.time().toString(QStringLiteral(" hh:mm"));
    };
    table.AddColumn(QStringLiteral("Airline"), QStringLiteral("Airline"), 0.6, {}, left, false, 0.1, false, ftString,
                    false);
    table.AddColumn(QStringLiteral("FlightNo"), QStringLiteral("Flight No"), 0.6, {},
                    TTableColumnJustification::tcjRight, false, 0.1, false, ftString, false);
    if (!IsDetailFormat) {
        table.AddColumn(QStringLiteral("Itin"), QStringLiteral("Itin"), 1, {}, left, false, 0.1, false, ftString, false);
        table.AddIntegerColumn(QStringLiteral("PassengerCount"), QStringLiteral("Passengers"), 1, true)
            .OnColumnSetFieldValue = [count](TReportTable &, TReportTableColumn &C, QString &Value) {
            // The number is stored besides the text because the column is totalled, and a total
            // needs a value to add rather than a string.
            C.IntValue = count();
            Value = QString::number(C.IntValue);
        };
        // The summary ends here without the closing hooks; its passenger total comes from the
        // totalled column.
        return;
    }
    TReportTable &detail = AddTable(kDetail, &passengers);
    detail.ParentTable = &table;
    detail.Indent = 0.25;
    detail.OnBeforePrintTable = [&passengers](TReportTable &) { passengers.First(); };
    // The itinerary belongs to the flight, so the hook reads it from the parent row and repeats it
    // beside each passenger.
    detail.AddColumn(QStringLiteral("Itin"), QStringLiteral("Itin"), 1, {}, left, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [flightText](TReportTable &, TReportTableColumn &, QString &Value) {
        Value = flightText("Itin");
    };
    detail.AddColumn(QStringLiteral("PassengerName"), QStringLiteral("Passenger"), 2, {}, left, false, 0.1, false,
                     ftString, false);
    detail.AddColumn(QStringLiteral("RecordLocator"), QStringLiteral("RecLoc"), 0.8, {}, left, false, 0.1, false,
                     ftString, false);
    detail.AddColumn(QStringLiteral("BookingRecordLocator"), QStringLiteral("Booking RecLoc"), 0.8, {}, left, false,
                     0.1, false, ftString, false);
    detail.AddWordWrapColumn(QStringLiteral("ClientRemarks"), QStringLiteral("Remarks"), 3, true)
        .OnColumnSetFieldValue = [this, &passengers](TReportTable &, TReportTableColumn &, QString &Value) {
        Value = passengers.FieldByName(QStringLiteral("ClientRemarks"))->AsString();
        if (PrintUDID)
            Value += QLatin1Char(' ') + passengers.FieldByName(QStringLiteral("UDID"))->AsString();
    };
    // Runs once per flight, after its passengers. Flights of 3 and 5 passengers print 3 and 5 here
    // and leave 8 for the report line.
    detail.OnAfterPrintTable = [this, count](TReportTable &) {
        const int n = count();
        PrintColumnValue(QStringLiteral("Passengers On This Flight:"), QString::number(n), kDetail,
                         QStringLiteral("RecordLocator"), false, true, false);
        NewLine(1);
        PassengerCount += n;
    };
    // The report total has to wait for the end of the outer table, when the last flight has been
    // added. It names the detail table's column so that it lines up with the counts per flight.
    table.OnAfterPrintTable = [this](TReportTable &) {
        NewLine(1);
        PrintColumnValue(QStringLiteral("Passengers On This Report:"), QString::number(PassengerCount), kDetail,
                         QStringLiteral("RecordLocator"), false, true, false);
    };
}
