/*
 * Builds a list of flights, departing or arriving, each with the bookings on it nested inside.
 * CreateFieldDefs lays out the flight row and its nested booking table, CreateParams declares the
 * criteria, and GetData turns the criteria into one SQL statement, groups the returned rows by
 * flight in memory and writes the groups out. The three methods share their field and parameter
 * names as plain strings, so a rename in one has to be carried into the others and into the SQL
 * aliases.
 */
#include "statements/server/TdmServerDepartArriveManifest.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"
#include "statements/server/TLatestTripDocument.h"

#include <map>
#include <tuple>

VESKO_REGISTER_SERVER_MODULE(TdmServerDepartArriveManifest)

namespace
{
// The columns copied from a query row into a booking. Each name must exist both as a column or
// alias of the query and as a field of BookingCDS, since GetData uses the same string to read and
// to write. UDID is the exception on the query side: its column is selected only when a UDID
// number to print was asked for.
const char *const kBookingFields[] = {"IssueDate",     "RecordLocator",    "BookingRecordLocator", "PassengerName",
                                      "ClientRemarks", "UDID",             "DepartCity",           "ArriveCity",
                                      "Invoice_LinkNo", "Booking_LinkNo",  "StartingTicketNo",     "Client_LinkNo",
                                      "InvoiceType_LinkCode", "PassengerNameUpper"};
} // namespace

void TdmServerDepartArriveManifest::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmBaseDSProvider::CreateFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("Airline"), ftString, 3);
    FieldDefs.Add(QStringLiteral("FlightNo"), ftString, 4);
    // Seven characters hold two three-letter cities and the slash between them, as in JFK/LAX.
    FieldDefs.Add(QStringLiteral("Itin"), ftString, 7);
    FieldDefs.Add(QStringLiteral("FlightDateTime"), ftDateTime);
    // ChildDefs returns the definitions of the nested table, so what is added to b describes a
    // booking and not a flight.
    TFieldDefs &b = FieldDefs.Add(QStringLiteral("BookingCDS"), ftDataSet).ChildDefs();
    b.Add(QStringLiteral("IssueDate"), ftDateTime);
    b.Add(QStringLiteral("RecordLocator"), ftString, 6);
    b.Add(QStringLiteral("BookingRecordLocator"), ftString, 6);
    b.Add(QStringLiteral("PassengerName"), ftString, 80);
    b.Add(QStringLiteral("ClientRemarks"), ftMemo);
    b.Add(QStringLiteral("UDID"), ftString, 128);
    b.Add(QStringLiteral("DepartCity"), ftString, 3);
    b.Add(QStringLiteral("ArriveCity"), ftString, 3);
    // Link keys are 64-bit like every key of the database.
    b.Add(QStringLiteral("Invoice_LinkNo"), ftLargeint);
    b.Add(QStringLiteral("Booking_LinkNo"), ftLargeint);
    b.Add(QStringLiteral("StartingTicketNo"), ftString, 10);
    b.Add(QStringLiteral("Client_LinkNo"), ftLargeint);
    b.Add(QStringLiteral("InvoiceType_LinkCode"), ftString, 1);
    b.Add(QStringLiteral("PassengerNameUpper"), ftString, 80);
}

void TdmServerDepartArriveManifest::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    for (const char *name : {"Format", "Type", "ClientNo", "PrintUDID", "SelUDIDNo"})
        Params.CreateParam(ftInteger, QString::fromLatin1(name));
    Params.CreateParam(ftString, QStringLiteral("ClientGroup"));
    // The issue dates count as whole days and the flight dates as exact moments, although the four
    // are declared alike; GetData makes the difference when it binds them.
    for (const char *name : {"IssueFromDate", "IssueToDate", "FlightFromDate", "FlightToDate"})
        Params.CreateParam(ftDateTime, QString::fromLatin1(name));
    for (const char *name : {"City", "FlightNo", "AirlineCode", "InvoiceGroup", "SelUDIDValue"})
        Params.CreateParam(ftString, QString::fromLatin1(name));
    Params.CreateParam(ftBoolean, QStringLiteral("IncStopover"));
}

// The criteria are read first, then conditions and joins are collected, and the statement is put
// together last because its shape depends on them. SourceQuery goes to the base class alone; the
// rows come from DetailQuery.
void TdmServerDepartArriveManifest::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    auto given = [this](const char *Name) { return !IsParamNull(QString::fromLatin1(Name)); };
    // Trimming makes a criterion of blanks count as not given, as the tests below look only for an
    // empty string.
    auto text = [this, &given](const char *Name) {
        return given(Name) ? GetParamAsString(QString::fromLatin1(Name)).trimmed() : QString();
    };
    // A null number becomes 0, which the tests on ClientNo, PrintUDID and SelUDIDNo below treat as
    // not asked for.
    auto integer = [this, &given](const char *Name) {
        return given(Name) ? GetParamAsInteger(QString::fromLatin1(Name)) : 0;
    };
    // Any Type other than mtDeparture gives arrivals.
    const bool departure = integer("Type") == mtDeparture;
    const bool stopovers = given("IncStopover") && GetParamAsBoolean(QStringLiteral("IncStopover"));
    const QString invoiceGroup = text("InvoiceGroup"), clientGroup = text("ClientGroup"), city = text("City"),
                  flightNo = text("FlightNo"), airline = text("AirlineCode"), udidValue = text("SelUDIDValue");
    const int clientNo = integer("ClientNo"), printUDID = integer("PrintUDID"), selUDID = integer("SelUDIDNo");

    QStringList where{QStringLiteral("I.Agency_LinkNo=:AgencyNo"), QStringLiteral("B.Agency_LinkNo=:AgencyNo")};
    if (!invoiceGroup.isEmpty())
        where << QStringLiteral("I.InvoiceGroup = :InvoiceGroup");
    // A client number takes precedence: the client group is looked at only when no number of 1 or
    // more is given.
    if (clientNo >= 1)
        where << QStringLiteral("I.Client_LinkNo=:ClientNo");
    else if (!clientGroup.isEmpty())
        where << QStringLiteral("I.Client_LinkNo In (Select Profile_LinkNo from Marketing Where MarketingType_LinkNo=1 "
                                "And MarketingValue=Upper(:ClientGroup) and Agency_LinkNo=:AgencyNo)");
    if (given("IssueFromDate"))
        where << QStringLiteral("I.IssueDate >= :IssueFromDay");
    if (given("IssueToDate"))
        where << QStringLiteral("I.IssueDate < :IssueNextDay");
    where << QStringLiteral("I.PayStatus_LinkCode <> 'V'") << QStringLiteral("I.InvoiceType_LinkCode='S'")
          << QStringLiteral("B.ClientPayStatus_LinkCode<>'V'") << TLatestTripDocument::Condition();

    QString select, joins;
    // The select text starts with its own comma, so that it can stay empty when no UDID is
    // printed. The join is a Left Join to keep bookings that have no such UDID.
    if (printUDID > 0) {
        select = QStringLiteral(", PrintU.UDID ");
        joins += QStringLiteral(" Left Join UDIDS PrintU on PrintU.Booking_LinkNo=B.BookingNo And "
                                "PrintU.UDIDNo=:PrintUDID And PrintU.Agency_LinkNo=:AgencyNo ");
    }
    // UDIDS is joined a second time under another alias, because the UDID used for filtering may
    // have a different number from the one printed.
    if (selUDID > 0) {
        joins += QStringLiteral(" Left Join UDIDS SelU on SelU.Booking_LinkNo=B.BookingNo And SelU.UDIDNo=:SelUDIDNo "
                                "And SelU.Agency_LinkNo=:AgencyNo ");
        if (!udidValue.isEmpty())
            where << QStringLiteral("Upper(SelU.UDID) = Upper(:SelUDIDValue)");
    }
    const bool issueDates = given("IssueFromDate") || given("IssueToDate");
    const bool flightDates = given("FlightFromDate") || given("FlightToDate");
    QString sql;
    const QString dateColumn = departure ? QStringLiteral("DepartDateTime") : QStringLiteral("ArriveDateTime");
    const QString bookingColumns = QStringLiteral(
        "I.IssueDate, I.InvoiceType_LinkCode, I.Client_LinkNo, I.RecordLocator, B.PassengerName, B.StartingTicketNo, "
        "B.ClientRemarks, B.PassengerNameUpper, B.RecordLocator BookingRecordLocator");
    // Both forms return the same column names, so the reading loop need not know which one ran.
    // This one takes its rows from Segments, the other from CityPair.
    if (stopovers) {
        const QString a = QStringLiteral("S.");
        if (given("FlightFromDate"))
            where << a + dateColumn + QStringLiteral(" >= :FlightFromDate");
        if (given("FlightToDate"))
            where << a + dateColumn + QStringLiteral(" <= :FlightToDate");
        if (!city.isEmpty())
            where << a + (departure ? QStringLiteral("DepartCity") : QStringLiteral("ArriveCity")) + QStringLiteral(" = :City");
        if (!airline.isEmpty())
            where << QStringLiteral("S.Airline = :AirlineCode");
        if (!flightNo.isEmpty())
            where << QStringLiteral("S.FlightNo = :FlightNoValue");
        where << QStringLiteral("S.Agency_LinkNo=:AgencyNo");
        sql = QStringLiteral("Select S.Booking_LinkNo, S.Invoice_LinkNo, S.%1 FlightDateTime, S.Airline, "
                             "cast(S.FlightNo as varchar(10)) FlightNo, S.DepartCity, S.ArriveCity, %2%3 "
                             "From Segments S Left Join Booking B On S.Booking_LinkNo=B.BookingNo "
                             "Left Join Invoice I On S.Invoice_LinkNo=I.InvoiceNo %4")
                  .arg(dateColumn, bookingColumns, select, joins);
    } else {
        // The prefix picks the column set of CityPair: for departures the statement reads
        // CP.DepartAirline and CP.DepartFlightNo, for arrivals CP.ArriveAirline and
        // CP.ArriveFlightNo, each under a common alias.
        const QString prefix = departure ? QStringLiteral("Depart") : QStringLiteral("Arrive");
        if (given("FlightFromDate"))
            where << QStringLiteral("CP.") + dateColumn + QStringLiteral(" >= :FlightFromDate");
        if (given("FlightToDate"))
            where << QStringLiteral("CP.") + dateColumn + QStringLiteral(" <= :FlightToDate");
        if (!city.isEmpty())
            where << QStringLiteral("CP.%1City = :City").arg(prefix);
        if (!airline.isEmpty())
            where << QStringLiteral("CP.%1Airline = :AirlineCode").arg(prefix);
        if (!flightNo.isEmpty())
            where << QStringLiteral("CP.%1FlightNo = :FlightNo").arg(prefix);
        where << QStringLiteral("CP.Agency_LinkNo=:AgencyNo");
        // With issue dates as the only date limits the statement starts from Invoice; with a
        // flight date, or with no dates at all, it starts from CityPair.
        const QString source = issueDates && !flightDates
                                   ? QStringLiteral("From Invoice I Join Booking B On B.Invoice_LinkNo=I.InvoiceNo "
                                                    "Join CityPair CP On CP.Booking_LinkNo=B.BookingNo ")
                                   : QStringLiteral("From CityPair CP Left Join Booking B On CP.Booking_LinkNo=B.BookingNo "
                                                    "Left Join Invoice I On CP.Invoice_LinkNo=I.InvoiceNo ");
        sql = QStringLiteral("Select CP.Booking_LinkNo, CP.Invoice_LinkNo, CP.%1 FlightDateTime, CP.%2Airline Airline, "
                             "CP.%2FlightNo FlightNo, CP.DepartCity, CP.ArriveCity, %3%4 %5%6")
                  .arg(dateColumn, prefix, bookingColumns, select, source, joins);
    }
    sql += QStringLiteral(" Where ") + SQLProcs::JoinConditions(where, QStringLiteral("AND"));

    DetailQuery.SetSQL(ExpandMacros(sql));
    SetAgencyParam(DetailQuery);
    // The statement names a parameter only where its condition was added, so values are offered
    // freely below and those without a matching name are skipped.
    auto bind = [this](const QString &Name, const QVariant &Value) {
        if (DetailQuery.HasParam(Name))
            DetailQuery.SetParam(Name, Value);
    };
    bind(QStringLiteral("InvoiceGroup"), invoiceGroup);
    bind(QStringLiteral("ClientNo"), clientNo);
    bind(QStringLiteral("ClientGroup"), clientGroup);
    if (given("IssueFromDate"))
        bind(QStringLiteral("IssueFromDay"), GetParamAsDateTime(QStringLiteral("IssueFromDate")).date().startOfDay());
    // The upper bound is the start of the following day, compared with <. For a to date of 5 March
    // 14:30 it is 6 March 00:00, so an invoice issued on 5 March at 23:59 is still included.
    if (given("IssueToDate"))
        bind(QStringLiteral("IssueNextDay"),
             GetParamAsDateTime(QStringLiteral("IssueToDate")).date().addDays(1).startOfDay());
    // The flight bounds keep their time of day and both ends are inclusive.
    if (given("FlightFromDate"))
        bind(QStringLiteral("FlightFromDate"), GetParamAsDateTime(QStringLiteral("FlightFromDate")));
    if (given("FlightToDate"))
        bind(QStringLiteral("FlightToDate"), GetParamAsDateTime(QStringLiteral("FlightToDate")));
    bind(QStringLiteral("City"), city);
    bind(QStringLiteral("AirlineCode"), airline);
    bind(QStringLiteral("FlightNo"), flightNo);
    // Segments is compared by number and CityPair by text, hence two parameters for one criterion.
    // Text such as 0123 becomes 123 here, and text that is not a number becomes 0.
    bind(QStringLiteral("FlightNoValue"), flightNo.toInt());
    bind(QStringLiteral("PrintUDID"), printUDID);
    bind(QStringLiteral("SelUDIDNo"), selUDID);
    bind(QStringLiteral("SelUDIDValue"), udidValue);
    OpenQuery(DetailQuery, true);

    // Rows of one flight may come apart from the query: they meet under the
    // flight's airline, number, itinerary and time.
    struct TFlight
    {
        QString Airline, FlightNo, Itin;
        QDateTime When;
        std::vector<QVariantMap> Bookings;
    };
    // The map also sets the output order: airline, flight number, itinerary, then time. Flight
    // numbers sort as text, so 1000 comes before 200.
    std::map<std::tuple<QString, QString, QString, QDateTime>, TFlight> flights;
    int rowNo = 0;
    for (TQueryResultDataSet *r = DetailQuery.Rows(); r && !r->Eof(); r->Next()) {
        // A missing column and a null field both give an invalid QVariant, which is what lets UDID
        // be asked for when it was not selected.
        auto value = [r](const char *Name) {
            const TField *f = r->FindField(QString::fromLatin1(Name));
            return f && !f->IsNull() ? f->Value() : QVariant();
        };
        const QString depart = value("DepartCity").toString().trimmed();
        const QString arrive = value("ArriveCity").toString().trimmed();
        TFlight f{value("Airline").toString().trimmed(), value("FlightNo").toString().trimmed(),
                  depart + QLatin1Char('/') + arrive, value("FlightDateTime").toDateTime(), {}};
        // try_emplace keeps the flight already stored under the key and ignores f, so bookings
        // collected from earlier rows survive.
        TFlight &flight = flights.try_emplace(std::make_tuple(f.Airline, f.FlightNo, f.Itin, f.When), f).first->second;
        QVariantMap booking;
        for (const char *name : kBookingFields)
            booking.insert(QString::fromLatin1(name), value(name));
        // Replaces the raw cities copied by the loop with the trimmed ones, so they agree with the
        // itinerary.
        booking.insert(QStringLiteral("DepartCity"), depart);
        booking.insert(QStringLiteral("ArriveCity"), arrive);
        if (printUDID <= 0)
            booking.remove(QStringLiteral("UDID"));
        flight.Bookings.push_back(std::move(booking));
        CheckCancelQuery(++rowNo);
    }
    // The rows can be released here, as the values needed have been copied into flights.
    DetailQuery.Close();
    for (const auto &[key, flight] : flights) {
        DataSet.Append();
        DataSet.FieldByName(QStringLiteral("Airline"))->SetAsString(flight.Airline);
        DataSet.FieldByName(QStringLiteral("FlightNo"))->SetAsString(flight.FlightNo);
        DataSet.FieldByName(QStringLiteral("Itin"))->SetAsString(flight.Itin);
        // A flight without a time leaves the field null.
        if (flight.When.isValid())
            DataSet.FieldByName(QStringLiteral("FlightDateTime"))->SetAsDateTime(flight.When);
        // The flight row is posted before its bookings are added and stays the current row, the
        // one whose nested dataset is fetched next.
        DataSet.Post();
        TClientDataSet &bookings =
            *static_cast<TDataSetField *>(DataSet.FieldByName(QStringLiteral("BookingCDS")))->NestedDataSet();
        for (const QVariantMap &b : flight.Bookings) {
            bookings.Append();
            // Invalid values are passed over, which leaves those booking fields null.
            for (auto it = b.cbegin(); it != b.cend(); ++it)
                if (it.value().isValid())
                    bookings.FieldByName(it.key())->SetValue(it.value());
            bookings.Post();
        }
    }
    DataSet.First();
}
