/*
 * Builds a fixed set of flight bookings in the database of each engine and runs report data
 * modules over them. Create makes the databases and passes Fill a runner for each engine, so the
 * same statements and key numbers land in each one. Fill writes a trip as an invoice, its booking,
 * its flight segments and one city pair that spans them, then adds single rows that hang on those
 * keys. Fetch takes a session on such a database, hands over the request values and returns the
 * module after its run. Create has to come before a session is opened for Fetch, since the reports
 * read what Fill wrote.
 */
#pragma once

#include "setup/SetupFixture.h"

#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/TClock.h"
#include "platform/dataset/Params.h"

// Trips of agency 1 (sales issued 1 to 5 March 2024, settlement plan unless
// noted; flight, departure time, passenger, validating airline, fare):
//   AA 100 JFK-LAX 10 Mar 08:00, arriving 11:00: ZED/ZOE (AA, 300.00,
//         fare basis YOW, flown over DFW: AA 10 JFK-DFW and AA 11 DFW-LAX)
//         and ADAMS/AMY (UA, 200.00), their rows apart in the table;
//         VOID/VAL voided; OTHER/AGENCY of agency 2 on the same flight
//   UA 400 JFK-ORD 10 Mar 12:00: NOTKT/NED, a settlement booking without a
//         ticket, invoice group "TOURS", client 701 (group "VIP")
//   AA 200 JFK-ORD 10 Mar 23:00: EXCH/OLD's ticket 0011100003 was exchanged
//         on 2 Mar for EXCH/NEW's 0011100004
//   AA 300 JFK-LAX 11 Mar 00:00: MIDNIGHT/MAX; AA 301 JFK-LAX 11 Mar 00:01:
//         LATE/LEO
//   DL 500 LAX-JFK 12 Mar 09:00: BACK/BEA (no validating airline, 100.00)
// Agency 3: invoice 3301 of 1 March with two passengers whose segments
// interleave: MULTI/ANN JFK-DFW (segment 901) and DFW-LAX (903), one trip;
// MULTI/BOB JFK-ORD (902).
// City names of agency 1: JFK "New York", LAX "Los Angeles", ORD "Chicago",
// DFW "Dallas"; agency 2 names JFK "Elsewhere".
class TTripFixture
{
public:
    // Most trips belong to this agency. Agency 3, used for the invoice with two passengers, has no
    // constant and is written as a literal in Fill.
    static constexpr int Agency = 1;
    // Holds a single trip that repeats the flight and even the ticket number 0011100001 of
    // ZED/ZOE, so a query that forgets the agency condition returns one passenger too many.
    static constexpr int OtherAgency = 2;
    // The day of AA 100, UA 400 and AA 200. MIDNIGHT/MAX leaves at 00:00 on the next day, exactly
    // where this day ends, which shows whether a date range takes in its upper bound.
    static inline const QDate FlightDay{2024, 3, 10};

    TSetupDatabases Dbs;
    // Three days after the last departure on 12 March, so all trips lie in the past for code that
    // reads this clock.
    TTestClock Clock{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};

    // Tag is handed on to the database setup. Fill calls the runner only while it is running
    // itself, so the lambda may hold the loop variable by reference.
    void Create(const QString &Tag)
    {
        Dbs.Create(Tag);
        for (TSqlEngine e : TestDatabases::Engines())
            Fill([&](const QString &Sql, const QVariantMap &P) { Dbs.Exec(e, Sql, P); });
    }

    // A report data module of the session run with the request values.
    template <class DM>
    static std::unique_ptr<DM> Fetch(TSetupSession &S, const QVariantMap &Params)
    {
        // The module works on the connection owned by the session, so the session has to outlive
        // the returned module.
        auto dm = TDMBaseLocalDatasnap::Create<DM>(S.Connection.get());
        // The order matters: the parameters are filled in after PrepareQuery and before RunQuery,
        // which is the call that uses them.
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        // Only the values in the map are set, with no default agency or dates. A test has to pass
        // each request value it depends on, under the exact parameter name of the module.
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            p.ParamByName(it.key()).SetValue(it.value());
        dm->RunQuery();
        return dm;
    }

    // Day counts within March 2024 and the hour comes before the minute: At(11, 0) is midnight at
    // the start of 11 March and At(11, 0, 1) is one minute later.
    static QDateTime At(int Day, int Hour, int Minute = 0) { return QDateTime(QDate(2024, 3, Day), QTime(Hour, Minute)); }

    // Takes any way of running a statement, so the rows don't depend on TSetupDatabases. The keys
    // are fixed numbers, so a second run on the same database would insert the same rows again.
    static void Fill(const std::function<void(const QString &Sql, const QVariantMap &Params)> &Run)
    {
        struct TTrip
        {
            // Day is the day in March 2024 on which the invoice is issued, not the day of the
            // flight.
            int Agency, Invoice, Day;
            // The payment status of the invoice. Status below is that of the booking, and the
            // voided trip carries V in both.
            const char *PayStatus;
            int Booking;
            const char *Ticket, *OrigTicket, *Passenger, *AL, *Status, *Locator;
            const char *From, *To, *Airline, *Flight;
            QDateTime Departs, Arrives;
            // In hundredths: 30000 stands for a fare of 300.00.
            qint64 Fare;
        };
        // The rows run in order of issue day, and the segment counter follows that order. ZED/ZOE
        // gets segments 1 and 2 and ADAMS/AMY, on the same flight, gets 11, so a report has to
        // bring the two together itself. A row put in the middle shifts the segment numbers of all
        // rows after it.
        const TTrip trips[] = {
            {1, 2101, 1, "C", 21011, "0011100001", "", "ZED/ZOE", "AA", "C", "ZZZ111", "JFK", "LAX", "AA", "100", At(10, 8), At(10, 11), 30000},
            {1, 2103, 1, "C", 21031, "0011100003", "", "EXCH/OLD", "AA", "C", "EEE111", "JFK", "ORD", "AA", "200", At(10, 23), At(11, 1), 5000},
            {1, 2106, 1, "C", 21061, "", "", "NOTKT/NED", "UA", "C", "NNN111", "JFK", "ORD", "UA", "400", At(10, 12), At(10, 14), 4000},
            {1, 2107, 1, "V", 21071, "0011100007", "", "VOID/VAL", "AA", "V", "VVV111", "JFK", "LAX", "AA", "100", At(10, 8), At(10, 11), 9000},
            {2, 9201, 1, "C", 92011, "0011100001", "", "OTHER/AGENCY", "AA", "C", "OOO111", "JFK", "LAX", "AA", "100", At(10, 8), At(10, 11), 9900},
            {1, 2104, 2, "C", 21041, "0011100004", "0011100003", "EXCH/NEW", "AA", "C", "EEE222", "JFK", "ORD", "AA", "200", At(10, 23), At(11, 1), 5000},
            {1, 2105, 3, "C", 21051, "0011100005", "", "MIDNIGHT/MAX", "AA", "C", "MMM111", "JFK", "LAX", "AA", "300", At(11, 0), At(11, 3), 6000},
            {1, 2108, 3, "C", 21081, "0011100008", "", "LATE/LEO", "AA", "C", "LLL111", "JFK", "LAX", "AA", "301", At(11, 0, 1), At(11, 3), 7000},
            {1, 2109, 4, "C", 21091, "0011100009", "", "BACK/BEA", "", "C", "BBB111", "LAX", "JFK", "DL", "500", At(12, 9), At(12, 17), 10000},
            {1, 2102, 5, "C", 21021, "0011100002", "", "ADAMS/AMY", "UA", "C", "AAA111", "JFK", "LAX", "AA", "100", At(10, 8), At(10, 11), 20000},
        };
        // Turns an empty literal into a null of string type. NOTKT/NED is thereby stored with no
        // ticket at all, and bookings that replace no ticket have a null OrigTicketNo.
        auto text = [](const char *T) { return *T ? QVariant(QString::fromLatin1(T)) : QVariant(QMetaType(QMetaType::QString)); };
        // Runs on across all trips and is never reset, so segment numbers stay unique in the
        // table. The eleven segments of the loop end well below the fixed numbers 901 to 903 used
        // further down.
        int segment = 1;
        for (const TTrip &t : trips) {
            const QString passenger = QString::fromLatin1(t.Passenger);
            // InvoiceNo and InvoiceNumber get the same value. Booking 21061 alone has client 701
            // and a group; the client number is what ties it to the Marketing row below.
            Run(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Branch_LinkNo, IssueDate, "
                               "InvoiceType_LinkCode, PayStatus_LinkCode, RecordLocator, Client_LinkNo, InvoiceGroup) "
                               "values (:N, :A, :NUM, 1, :D, 'S', :P, :L, :C, :G)"),
                {{"N", t.Invoice}, {"NUM", t.Invoice}, {"A", t.Agency}, {"D", QDate(2024, 3, t.Day)}, {"P", QString::fromLatin1(t.PayStatus)},
                 {"L", QString::fromLatin1(t.Locator)}, {"C", t.Booking == 21061 ? 701 : 700},
                 {"G", t.Booking == 21061 ? QStringLiteral("TOURS") : QString()}});
            // The booking locator keeps the first three letters of the invoice locator and adds
            // BKG: ZZZ111 becomes ZZZBKG. The two differ on purpose of the data, so a report shows
            // which of them it printed.
            Run(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, SubmitTo_LinkCode, "
                               "ClientPayStatus_LinkCode, StartingTicketNo, OrigTicketNo, TicketType_LinkNo, PassengerName, "
                               "PassengerNameUpper, ValidAL, Inter_LinkCode, TravelType_LinkNo, RecordLocator, ClientRemarks, "
                               "TotalFare) values (:N, :A, :I, 'A', :S, :T, :O, 1, :P, :PU, :AL, 'D', 1, :L, :R, :F)"),
                {{"N", t.Booking}, {"A", t.Agency}, {"I", t.Invoice}, {"S", QString::fromLatin1(t.Status)},
                 {"T", text(t.Ticket)}, {"O", text(t.OrigTicket)}, {"P", passenger}, {"PU", passenger.toUpper()},
                 {"AL", QString::fromLatin1(t.AL)}, {"L", QString::fromLatin1(t.Locator).left(3) + QStringLiteral("BKG")},
                 {"R", QStringLiteral("Remarks of ") + passenger}, {"F", t.Fare}});
            const bool viaDallas = t.Booking == 21011;
            // Remembers the counter before the segments of this booking are added. Both IndexNo
            // and the segment range of the city pair are worked out from it.
            const int first = segment;
            // Captures by reference, because each call has to advance the shared counter. IndexNo
            // is the distance from first plus one, so it starts at 1 for each booking: segments 1
            // and 2 of booking 21011 get 1 and 2, and segment 3 of the next booking gets 1 again.
            auto addSegment = [&](const char *From, const char *To, int Flight, const QDateTime &Departs,
                                  const QDateTime &Arrives) {
                Run(QStringLiteral("insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, IndexNo, "
                                   "Airline, FlightNo, DepartCity, ArriveCity, DepartDateTime, ArriveDateTime, FareBasis) "
                                   "values (:N, :A, :I, :B, :X, :AL, :F, :DC, :AC, :DT, :AT, 'YOW')"),
                    {{"N", segment}, {"A", t.Agency}, {"I", t.Invoice}, {"B", t.Booking}, {"X", segment - first + 1},
                     {"AL", QString::fromLatin1(t.Airline)}, {"F", Flight}, {"DC", QString::fromLatin1(From)},
                     {"AC", QString::fromLatin1(To)}, {"DT", Departs}, {"AT", Arrives}});
                ++segment;
            };
            // The flown legs are AA 10 and AA 11, while the city pair keeps JFK to LAX on AA 100.
            // Code that reads segments and code that reads city pairs therefore see different
            // flights for this one trip.
            if (viaDallas) {
                addSegment("JFK", "DFW", 10, t.Departs, t.Departs.addSecs(3 * 3600));
                addSegment("DFW", "LAX", 11, t.Departs.addSecs(4 * 3600), t.Arrives);
            } else {
                addSegment(t.From, t.To, QString::fromLatin1(t.Flight).toInt(), t.Departs, t.Arrives);
            }
            // Has to follow the segments, as the counter then stands one past the last of them.
            // Booking 21011 gets the range 1 to 2 and booking 21031 gets 3 to 3. The booking
            // number doubles as the key, which works because each booking has a single pair.
            Run(QStringLiteral("insert into CityPair (CityPairNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, DepartCity, "
                               "ArriveCity, DepartDateTime, ArriveDateTime, DepartAirline, ArriveAirline, DepartFlightNo, "
                               "ArriveFlightNo, Fare, FareBasis, MinSegmentNo, MaxSegmentNo) values (:N, :A, :I, :BK, :DC, "
                               ":AC, :DT, :AT, :AL, :AL2, :F, :F2, :FARE, 'YOW', :MIN, :MAX)"),
                {{"N", t.Booking}, {"A", t.Agency}, {"I", t.Invoice}, {"BK", t.Booking}, {"DC", QString::fromLatin1(t.From)},
                 {"AC", QString::fromLatin1(t.To)}, {"DT", t.Departs}, {"AT", t.Arrives},
                 {"AL", QString::fromLatin1(t.Airline)}, {"AL2", QString::fromLatin1(t.Airline)}, {"F", QString::fromLatin1(t.Flight)}, {"F2", QString::fromLatin1(t.Flight)}, {"FARE", t.Fare},
                 {"MIN", first}, {"MAX", segment - 1}});
        }
        // Gives client 701 the value VIP. Only invoice 2106 has that client, so a selection on
        // this value can match NOTKT/NED alone.
        Run(QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                           "MarketingValue) values (1, 1, 701, 1, 'VIP')"),
            {});
        // Hangs on both invoice 2101 and booking 21011, so these numbers have to change together
        // with the first row of trips.
        Run(QStringLiteral("insert into UDIDS (UDIDSNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, UDIDNo, UDID) "
                           "values (1, 1, 2101, 21011, 3, 'Sales')"),
            {});
        // Written apart from the loop, which makes one invoice per booking, because here two
        // bookings share one invoice.
        Run(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Branch_LinkNo, IssueDate, "
                           "InvoiceType_LinkCode, PayStatus_LinkCode) values (3301, 3, 3301, 1, :D, 'S', 'C')"),
            {{"D", QDate(2024, 3, 1)}});
        // The ticket number is simply the booking number as text. The validating airlines differ,
        // AA and UA, although both passengers are on one invoice.
        for (const auto &[booking, passenger, al] : {std::tuple{33011, "MULTI/ANN", "AA"}, std::tuple{33012, "MULTI/BOB", "UA"}})
            Run(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, SubmitTo_LinkCode, "
                               "ClientPayStatus_LinkCode, StartingTicketNo, TicketType_LinkNo, PassengerName, ValidAL, "
                               "Inter_LinkCode, TravelType_LinkNo, TotalFare) values (:N, 3, 3301, 'A', 'C', :T, 1, :P, "
                               ":AL, 'D', 1, 1000)"),
                {{"N", booking}, {"T", QString::number(booking)}, {"P", QString::fromLatin1(passenger)},
                 {"AL", QString::fromLatin1(al)}});
        // The hours come from the index: index 1 flies from 09:00 to 10:00 and index 2 from 10:00
        // to 11:00, so the second leg of MULTI/ANN leaves as the first one lands.
        for (const auto &[segment, booking, index, from, to] :
             {std::tuple{901, 33011, 1, "JFK", "DFW"}, std::tuple{902, 33012, 1, "JFK", "ORD"},
              std::tuple{903, 33011, 2, "DFW", "LAX"}})
            Run(QStringLiteral("insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, IndexNo, "
                               "Airline, FlightNo, DepartCity, ArriveCity, DepartDateTime, ArriveDateTime) values (:N, 3, "
                               "3301, :B, :X, 'AA', 1, :DC, :AC, :DT, :DT2)"),
                {{"N", segment}, {"B", booking}, {"X", index}, {"DC", QString::fromLatin1(from)},
                 {"AC", QString::fromLatin1(to)}, {"DT", At(10, 8 + index)}, {"DT2", At(10, 9 + index)}});
        // The range 901 to 903 of MULTI/ANN also covers segment 902, which belongs to MULTI/BOB. A
        // join on the segment range has to compare the booking too, or it gives her a leg to ORD.
        for (const auto &[booking, from, to, first, last] :
             {std::tuple{33011, "JFK", "LAX", 901, 903}, std::tuple{33012, "JFK", "ORD", 902, 902}})
            Run(QStringLiteral("insert into CityPair (CityPairNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, DepartCity, "
                               "ArriveCity, DepartAirline, Fare, MinSegmentNo, MaxSegmentNo) values (:N, 3, 3301, :B, :DC, "
                               ":AC, 'AA', 1000, :MIN, :MAX)"),
                {{"N", booking}, {"B", booking}, {"DC", QString::fromLatin1(from)}, {"AC", QString::fromLatin1(to)},
                 {"MIN", first}, {"MAX", last}});
        int cityNo = 1;
        // JFK and LAX exist for two agencies under different names, so a join on the code alone
        // doubles rows or prints Elsewhere. CityNo counts on across the agencies, and agency 3 has
        // no names.
        const std::tuple<int, const char *, const char *> cities[] = {{1, "JFK", "New York"},  {1, "LAX", "Los Angeles"},
                                                                      {1, "ORD", "Chicago"},   {1, "DFW", "Dallas"},
                                                                      {2, "JFK", "Elsewhere"}, {2, "LAX", "Nowhere"}};
        for (const auto &[agency, code, name] : cities)
            Run(QStringLiteral("insert into City (CityNo, Agency_LinkNo, City, CityName, CodeType) values (:N, :A, :C, "
                               ":NAME, 'A')"),
                {{"N", cityNo++}, {"A", agency}, {"C", QString::fromLatin1(code)}, {"NAME", QString::fromLatin1(name)}});
    }
};
