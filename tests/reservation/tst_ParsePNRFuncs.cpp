// The web-services itinerary parser: its conversion routines and code
// tables, each section on small responses, the whole of a response against
// its reservation-card XML, and the documents it must refuse cleanly.

#include "foundation/log/DebugLog.h"
#include "platform/Exception.h"
#include "platform/TClock.h"
#include "reservation/server/itinerary/TParsePNRFuncs.h"
#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace
{
// The clock of every parse: 5 January 2026.
const TTestClock &Clock()
{
    // The object is static because the parsers get only its address and must find it alive. Its
    // year matters to the date tests: 03-09 becomes 9 March 2026, and the search for a year by day
    // of the week begins one year earlier, in 2025.
    static const TTestClock clock(QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
    return clock;
}

// The name numbers 01.01 and 02.01 are how accounting lines and price quotes point at a passenger.
// Tests rely on the order too: Passengers[0] of the card is John and Passengers[1] is Mary.
const char *const TwoPassengers = R"(<CustomerInfo>
  <PersonName NameNumber="01.01" PassengerType="ADT"><GivenName>JOHN MR</GivenName><Surname>SMITH</Surname></PersonName>
  <PersonName NameNumber="02.01" PassengerType="ADT"><GivenName>MARY</GivenName><Surname>SMITH</Surname></PersonName>
</CustomerInfo>)";

// A response around Items (each put in an Item of its own), accounting
// Lines and Pricing (the price quotes).
QString Response(const QStringList &Items, const QString &Lines = {}, const QString &Pricing = {},
                 const QString &Customers = QLatin1String(TwoPassengers))
{
    // The items keep the order of the list, and tests that look at Reservations[0] or Providers[0]
    // count on that.
    QString items;
    for (const QString &i : Items)
        items += QStringLiteral("<Item>") + i + QStringLiteral("</Item>");
    // The fixed ItineraryRef supplies the record locator ABCDEF and the reservation date 9 March
    // 2015. Pricing goes inside ItineraryInfo, while the accounting lines go beside it, directly
    // under TravelItinerary.
    return QStringLiteral("<TravelItineraryReadRS><TravelItinerary>") + Customers + QStringLiteral("<ItineraryInfo>") +
           Pricing + QStringLiteral("<ReservationItems>") + items +
           QStringLiteral("</ReservationItems></ItineraryInfo>"
                          "<ItineraryRef ID=\"ABCDEF\"><Source CreateDateTime=\"2015-03-09T10:15\"/></ItineraryRef>") +
           Lines + QStringLiteral("</TravelItinerary></TravelItineraryReadRS>");
}

QString Flight(const QString &Number, const QString &Origin, const QString &Destination, const QString &Day,
               const QString &Airline = QStringLiteral("AA"))
{
    // Number serves as both segment number and flight number. Day is put straight into the date,
    // so it needs two digits, as in 2015-03-10; departure and arrival fall on that same day.
    return QStringLiteral("<FlightSegment SegmentNumber=\"%1\" DepartureDateTime=\"2015-03-%4T08:00\" "
                          "ArrivalDateTime=\"2015-03-%4T11:00\" FlightNumber=\"%1\" NumberInParty=\"2\" Status=\"HK\">"
                          "<DestinationLocation LocationCode=\"%3\"/><MarketingAirline Code=\"%5\" FlightNumber=\"%1\">"
                          "<Banner>MARKETED BY AMERICAN AIRLINES</Banner></MarketingAirline>"
                          "<OriginLocation LocationCode=\"%2\"/></FlightSegment>")
        .arg(Number, Origin, Destination, Day, Airline);
}

// An accounting line of an airline ticket.
QString Line(const QString &Airline, const QString &Ticket, const QString &NameNumber, const QString &Application,
             const QString &Base, const QString &Tax, const QString &TaxCode, const QString &Commission = {},
             int Conjuncted = 1)
{
    // The first arg call replaces eight markers in one pass, and the second puts the count into
    // the lowest marker left, %9. A value that itself held a marker such as %1 would take the
    // count instead. A Commission left out gives an empty Amount, which counts as no commission.
    return QStringLiteral("<AccountingInfo><Airline Code=\"%1\"/><BaseFare Amount=\"%5\"/>"
                          "<DocumentInfo><Document Number=\"%2\"/></DocumentInfo><FareApplication>%4</FareApplication>"
                          "<PaymentInfo><Commission Amount=\"%8\"/></PaymentInfo>"
                          "<PersonName NameNumber=\"%3\">SMITH JOHN</PersonName>"
                          "<Taxes><Tax Amount=\"%6\" TaxCode=\"%7\"/></Taxes>"
                          "<TicketingInfo><Ticketing ConjunctedCount=\"%9\"/></TicketingInfo></AccountingInfo>")
        .arg(Airline, Ticket, NameNumber, Application, Base, Tax, TaxCode, Commission)
        .arg(Conjuncted);
}

std::unique_ptr<TPnrRescard> Parse(const QString &Xml, TParsePNRFuncs *Parser = nullptr, bool *Result = nullptr)
{
    // Built even when a Parser is passed in, so that the reference below has something to refer to
    // for the length of the call.
    TParsePNRFuncs plain(&Clock());
    TParsePNRFuncs &p = Parser ? *Parser : plain;
    auto card = std::make_unique<TPnrRescard>();
    // These codes fix the tax slots for each test that goes through here: US is Tax1, XF Tax2, AY
    // Tax3, ZP Tax4 and XG GST, with country 2 leaving GST in use. An exception passes straight on
    // to the test, which then gets no card.
    const bool ok =
        p.ParseParloWebServicesXml(Xml, QStringLiteral("US"), QStringLiteral("XF"), QStringLiteral("AY"),
                                   QStringLiteral("ZP"), QStringLiteral("XG"), 2, *card);
    if (Result)
        *Result = ok;
    return card;
}

// Supplies what a caller of the parser would: city names, passenger numbers,
// the invoice flag and phone forms; refuses reservations of one type.
class THookedParser : public TParsePNRFuncs
{
public:
    // The default of -1 refuses nothing, as long as no reservation has -1 as its ResType.
    explicit THookedParser(int RefusedType = -1) : TParsePNRFuncs(&Clock()), m_refused(RefusedType) {}

    // Answering false ends the parser's walk through the items. It does not take the reservation
    // back out of the card, as refusalStopsTheWalk shows.
    bool AcceptReservation(TPnrReservation &Reservation, TPnrProvider *) override
    {
        return Reservation.ResType != m_refused;
    }
    // The added 100 sets the number apart from the 0 of a parser without this hook: a passenger
    // with AbsNameNo 2 gets 102.
    qint32 GetPassengerNo(const TPnrPassenger &Passenger) override { return 100 + Passenger.AbsNameNo; }
    QString GetInvoiceOutsideQMP() override { return QStringLiteral("N"); }
    QString GetCityName(const QString &CityCode) override
    {
        return CityCode.isEmpty() ? QString() : QStringLiteral("City of ") + CityCode;
    }
    // Expects three digits and one separator, which is dropped: 123-4567 becomes (123) 4567. A
    // fourth character that is a digit would be lost in the same way.
    QString FormatPhone(const QString &Phone, const TPnrProvider &) override
    {
        return Phone.isEmpty() ? QString() : QStringLiteral("(") + Phone.left(3) + QStringLiteral(") ") + Phone.mid(4);
    }

private:
    int m_refused;
};

// Returns the bytes as stored, or nothing when the file cannot be opened, which the caller checks.
QByteArray ReadFile(const QString &Name)
{
    QFile f(qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reservation/") + Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The response with the reservation system's prefixes on every element
// ("tir39:" on the root, "stl:" below) and attribute, text left alone.
QString WithPrefixesOnNames(QString Xml)
{
    // The root comes first because the next expression skips names that already start with tir39:
    // and would otherwise give the root the stl: prefix. The optional slash is captured so that
    // closing tags change along with opening ones.
    Xml.replace(QRegularExpression(QStringLiteral("<(/?)(TravelItineraryReadRS)\\b")), QStringLiteral("<\\1tir39:\\2"));
    Xml.replace(QRegularExpression(QStringLiteral("<(/?)(?!tir39:)([A-Za-z_])")), QStringLiteral("<\\1stl:\\2"));
    // An attribute is recognised by one blank before its name and =" right after it, so B in <A
    // B="1"> becomes stl:B. One that starts on a new line would keep its plain name.
    Xml.replace(QRegularExpression(QStringLiteral(" ([A-Za-z_]+)=\"")), QStringLiteral(" stl:\\1=\""));
    return Xml;
}

// Without a declaration body is 0 and the whole text is rewritten. With one, the part up to and
// including ?> is copied as it is.
QString WithPrefixes(const QString &Xml)
{
    // The declaration's pseudo-attributes are no names to prefix.
    const qsizetype body = Xml.startsWith(QLatin1String("<?xml")) ? Xml.indexOf(QLatin1String("?>")) + 2 : 0;
    return Xml.left(body) + WithPrefixesOnNames(Xml.mid(body));
}

// The card stores dates as numbers, with 0 for no date. Turning 0 into a null QDate lets a test
// expect QDate() for a date that was never set.
QDate DateOf(double Value)
{
    return Value == 0 ? QDate() : PnrDates::ToDate(Value);
}
} // namespace

// QtTest runs the private slots in the order of their declaration and feeds a test from the slot
// of the same name with _data at its end, so the two have to be renamed together. The first tests
// call single routines; those in the middle build a small response with Response, Flight and Line
// and look at the card that Parse returns; the last ones go over a whole response, the errors and
// the path helper. Each test makes its own parser and card, so none depends on another.
class tst_ParsePNRFuncs : public QObject
{
    Q_OBJECT

private slots:
    void amounts_data();
    void amounts();
    void texts_data();
    void texts();
    void carAndRoomTypes_data();
    void carAndRoomTypes();
    void datesAndTimes_data();
    void datesAndTimes();
    void providerDates_data();
    void providerDates();
    void taxSlots_data();
    void taxSlots();

    void passengerFromPersonName();
    void segmentsOfOneCarrierShareAReservation();
    void quotedSegmentsCountEachPassengerOnce();
    void carRateGivesBase_data();
    void carRateGivesBase();
    void hotelCodesAndCommission_data();
    void hotelCodesAndCommission();
    void railItemsOfOneVendorShareAReservation();
    void linesOfOneTicketAddUpOnce();
    void secondTicketOfAPassenger_data();
    void secondTicketOfAPassenger();
    void serviceFeeLines_data();
    void serviceFeeLines();
    void lineTakesNothingFromTheLineBefore();
    void wholeTicketLineGoesToItsOwnCarrier();
    void ticketOfACarrierMarketingNoSegment_data();
    void ticketOfACarrierMarketingNoSegment();
    void refusalStopsTheWalk();

    void responseAgainstGolden_data();
    void responseAgainstGolden();
    void missingTravelItineraryIsLoggedAndRaised();
    void missingAttributeIsLoggedAndReadEmpty();
    void hostileDocumentsEndInAnError_data();
    void hostileDocumentsEndInAnError();
    void pathHelper();
};

// The routines read the same text by different rules, so a row names the one it means. "12" is 12
// cents to ParseMoney but 12 dollars, 1200 cents, to AmountToCents. Putting one in the place of
// the other would change amounts by a factor of 100.
void tst_ParsePNRFuncs::amounts_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");

    QTest::newRow("money with a point is dollars") << "ParseMoney" << "12.50" << qint64(1250);
    QTest::newRow("money without a point stays as written") << "ParseMoney" << "12" << qint64(12);
    QTest::newRow("money drops dollar sign and commas") << "ParseMoney" << " $1,234.56 " << qint64(123456);
    // 12.5 cents goes to the even 12, and 13.5 in the next row to the even 14. Rounding halves up
    // would give 13 and 14, cutting them off 12 and 13, so it takes both rows to pin the rule.
    QTest::newRow("money half cent to even, down") << "ParseMoney" << "0.125" << qint64(12);
    QTest::newRow("money half cent to even, up") << "ParseMoney" << "0.135" << qint64(14);
    QTest::newRow("money 1.005 is exact, not a binary guess") << "ParseMoney" << "1.005" << qint64(100);
    QTest::newRow("money not above zero is 0") << "ParseMoney" << "-3.00" << qint64(0);
    QTest::newRow("money not a number is 0") << "ParseMoney" << "12.5x" << qint64(0);
    QTest::newRow("money empty is 0") << "ParseMoney" << "" << qint64(0);
    QTest::newRow("amount with point") << "AmountToCents" << "12.34" << qint64(1234);
    QTest::newRow("amount whole") << "AmountToCents" << "12" << qint64(1200);
    QTest::newRow("amount one decimal keeps its digits") << "AmountToCents" << "12.5" << qint64(125);
    QTest::newRow("amount empty") << "AmountToCents" << "" << qint64(0);
    QTest::newRow("amount not a number") << "AmountToCents" << "USD" << qint64(0);
    QTest::newRow("digits with separators") << "AmountDigitsToCents" << "1,234.50" << qint64(123450);
    // Without a point the text is whole dollars, so 129 gives 12900. With a point, as in the row
    // before, the comma is skipped and 1,234.50 gives 123450.
    QTest::newRow("digits without point") << "AmountDigitsToCents" << "129" << qint64(12900);
    QTest::newRow("digits none") << "AmountDigitsToCents" << "" << qint64(0);
    // The rate counts hundredths of a percent: 10 becomes 1000 and 7.5 becomes 750. The car and
    // hotel tests expect TotalCommPercent on this scale.
    QTest::newRow("percent whole") << "PercentToRate" << "10" << qint64(1000);
    QTest::newRow("percent with decimals is the same rate") << "PercentToRate" << "10.00" << qint64(1000);
    QTest::newRow("percent fraction") << "PercentToRate" << "7.5" << qint64(750);
}

void tst_ParsePNRFuncs::amounts()
{
    QFETCH(QString, routine);
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    qint64 got = -1;
    // A row reaches the first three routines only by their exact names; any other name ends in
    // PercentToRate.
    if (routine == QLatin1String("ParseMoney"))
        got = TParsePNRFuncs::ParseMoney(text);
    else if (routine == QLatin1String("AmountToCents"))
        got = TParsePNRFuncs::AmountToCents(text);
    else if (routine == QLatin1String("AmountDigitsToCents"))
        got = TParsePNRFuncs::AmountDigitsToCents(text);
    else
        got = TParsePNRFuncs::PercentToRate(text);
    QCOMPARE(got, cents);
}

void tst_ParsePNRFuncs::texts_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("title MRS at the end") << "StripNameTitle" << "MARY MRS" << "MARY";
    QTest::newRow("title MR") << "StripNameTitle" << "JOHN MR" << "JOHN";
    QTest::newRow("SR is no title") << "StripNameTitle" << "ANN SR" << "ANN SR";
    QTest::newRow("title compared with case") << "StripNameTitle" << "JOHN mr" << "JOHN mr";
    // A plain rule of one capital per word would turn III into Iii, so Roman numerals are an
    // exception to it.
    QTest::newRow("roman numerals stay upper") << "CapitalizeName" << "SMITH III" << "Smith III";
    QTest::newRow("hyphen starts a word") << "CapitalizeName" << "JOHN-PAUL" << "John-Paul";
    // The letter after a digit counts as the start of a word, hence 3Rd and not 3rd.
    QTest::newRow("digit ends a word") << "CapitalizeWords" << "3RD AVE" << "3Rd Ave";
    QTest::newRow("LL is quoted, not waitlisted") << "StatusWord" << "LL" << "Quoted";
    QTest::newRow("no status is quoted") << "StatusWord" << "" << "Quoted";
    QTest::newRow("HK confirmed") << "StatusWord" << "HK" << "Confirmed";
    QTest::newRow("HX cancelled") << "StatusWord" << "HX" << "Cancelled";
    QTest::newRow("HL waitlist") << "StatusWord" << "HL" << "Waitlist";
    // The blank at the end belongs to the expected text, so trimming the description would fail
    // this row. The table is keyed by status code; a status word such as Confirmed finds nothing
    // in it.
    QTest::newRow("GO description keeps its quotes and blank")
        << "StatusDescription" << "GO" << "\"Option\" booking merged from host system for a SEA or TOR segment. ";
    QTest::newRow("description of a word is empty") << "StatusDescription" << "Confirmed" << "";
    // Each letter adds a sentence of its own, W the window and N the non-smoking part. In the next
    // row A gives Aisle, X adds nothing, and the W is not read because it comes third.
    QTest::newRow("seat window non-smoking") << "SeatTypeText" << "WN" << "Window. Non-smoking.";
    QTest::newRow("seat reads two letters only") << "SeatTypeText" << "AXW" << "Aisle.";
    QTest::newRow("ADT adult") << "PassengerTypeName" << "ADT" << "Adult";
    QTest::newRow("CNN child") << "PassengerTypeName" << "CNN" << "Child";
    QTest::newRow("any other type infant") << "PassengerTypeName" << "C05" << "Infant";
    QTest::newRow("class Y economy") << "ClassOfServiceName" << "Y" << "Economy";
    // J alone decides here and the B is ignored. MealText, by contrast, compares the whole code:
    // KX finds nothing although K has a text.
    QTest::newRow("class by first letter") << "ClassOfServiceName" << "JB" << "Business Class";
    QTest::newRow("class unknown") << "ClassOfServiceName" << "G" << "";
    QTest::newRow("meal K") << "MealText" << "K" << "Continental breakfast";
    QTest::newRow("meal unknown") << "MealText" << "KX" << "";
}

void tst_ParsePNRFuncs::texts()
{
    QFETCH(QString, routine);
    QFETCH(QString, code);
    QFETCH(QString, text);
    using F = QString (*)(const QString &);
    // The routines are static and share one signature, so a table of function pointers can pick
    // them by name. A new routine needs an entry here before a row can use it.
    const QHash<QString, F> routines{
        {QStringLiteral("StripNameTitle"), &TParsePNRFuncs::StripNameTitle},
        {QStringLiteral("CapitalizeName"), &TParsePNRFuncs::CapitalizeName},
        {QStringLiteral("CapitalizeWords"), &TParsePNRFuncs::CapitalizeWords},
        {QStringLiteral("StatusWord"), &TParsePNRFuncs::StatusWord},
        {QStringLiteral("StatusDescription"), &TParsePNRFuncs::StatusDescription},
        {QStringLiteral("SeatTypeText"), &TParsePNRFuncs::SeatTypeText},
        {QStringLiteral("PassengerTypeName"), &TParsePNRFuncs::PassengerTypeName},
        {QStringLiteral("ClassOfServiceName"), &TParsePNRFuncs::ClassOfServiceName},
        {QStringLiteral("MealText"), &TParsePNRFuncs::MealText},
    };
    // For an unknown name value() would return a null pointer, and the next line would call it.
    QVERIFY(routines.contains(routine));
    QCOMPARE(routines.value(routine)(code), text);
}

void tst_ParsePNRFuncs::carAndRoomTypes_data()
{
    QTest::addColumn<bool>("car");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("description");

    QTest::newRow("car ICAR") << true << "ICAR" << "2- or 4-door"
                              << "Intermediate. Automatic transmission. With air conditioning.";
    QTest::newRow("car manual without air") << true << "EDMN" << "4-door"
                                            << "Economy. Manual transmission. Without air conditioning.";
    QTest::newRow("car empty code changes nothing") << true << "" << "before" << "before";
    QTest::newRow("room A1K") << false << "A1K" << "Deluxe" << "One king bed";
    QTest::newRow("room two queens") << false << "C2Q" << "Standard" << "Two queen beds";
    QTest::newRow("room suite") << false << "B1S" << "Superior" << "One suite";
    QTest::newRow("room unknown letter keeps category") << false << "X" << "before" << "before";
}

void tst_ParsePNRFuncs::carAndRoomTypes()
{
    QFETCH(bool, car);
    QFETCH(QString, code);
    QFETCH(QString, category);
    QFETCH(QString, description);
    TPnrProvider p;
    // The marker text tells a field that was left alone from one that was cleared; with empty
    // fields both would look the same.
    p.Category = p.Description = QStringLiteral("before");
    if (car)
        TParsePNRFuncs::SetCarType(code, p);
    else
        TParsePNRFuncs::SetRoomType(code, p);
    QCOMPARE(p.Category, category);
    QCOMPARE(p.Description, description);
}

void tst_ParsePNRFuncs::datesAndTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");

    QTest::newRow("full date and time") << "2015-03-09T10:15:00" << QDate(2015, 3, 9) << QTime(10, 15);
    QTest::newRow("month and day take the clock's year") << "03-09T10:15" << QDate(2026, 3, 9) << QTime(10, 15);
    QTest::newRow("time alone") << "10:15" << QDate() << QTime(10, 15);
    QTest::newRow("invalid day") << "2015-02-30" << QDate() << QTime();
    // The dashes, the T and the colon are where they belong and only the parts between them are
    // wrong. One bad part discards the whole value: the day 09, good in itself, is not kept.
    QTest::newRow("not numbers") << "20XX-0A-09Tab:cd" << QDate() << QTime();
    QTest::newRow("empty") << "" << QDate() << QTime();
}

void tst_ParsePNRFuncs::datesAndTimes()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    // ParseDate needs an object because it takes a missing year from the clock. ParseTime is
    // static and reads the time with or without a date in front of it.
    TParsePNRFuncs parser(&Clock());
    QCOMPARE(parser.ParseDate(text), date);
    QCOMPARE(TParsePNRFuncs::ParseTime(text), time);
}

void tst_ParsePNRFuncs::providerDates_data()
{
    QTest::addColumn<QString>("dayOfWeek");
    QTest::addColumn<QString>("departure");
    QTest::addColumn<QString>("arrival");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");

    // With neither a year nor a day of the week, each date takes 2026 on its own and the two are
    // not compared, so the end comes out before the start.
    QTest::newRow("no years: both in the clock's year") << "" << "12-30" << "01-02" << QDate(2026, 12, 30)
                                                      << QDate(2026, 1, 2);
    // The arrival first takes the departure's year. 2 January 2015 would lie before 30 December
    // 2015, so it moves on to 2016. In the next row 27 March already follows 20 March and stays in
    // 2015.
    QTest::newRow("departure with year: arrival in the next year")
        << "" << "2015-12-30" << "01-02" << QDate(2015, 12, 30) << QDate(2016, 1, 2);
    QTest::newRow("departure with year: arrival in the same year")
        << "" << "2015-03-20" << "03-27" << QDate(2015, 3, 20) << QDate(2015, 3, 27);
    QTest::newRow("both complete") << "" << "2015-03-10T15:00" << "2015-03-13" << QDate(2015, 3, 10)
                                   << QDate(2015, 3, 13);
    QTest::newRow("no arrival leaves the end") << "" << "2015-06-01" << "" << QDate(2015, 6, 1) << QDate();
    // 2 March is a Sunday in 2025 and a Monday in 2026. Day 1 is Monday, so the search that starts
    // at 2025 passes over that year and stops at 2026, which the arrival then shares.
    QTest::newRow("Monday 2 March: first such year from last year on")
        << "1" << "03-02" << "03-05" << QDate(2026, 3, 2) << QDate(2026, 3, 5);
    // 28 December 2025 is a Sunday, day 7, so the search ends with its first year. 3 January 2025
    // would lie before the departure, and so the arrival gets 2026.
    QTest::newRow("Sunday 28 December: year found, end runs into the next")
        << "7" << "12-28" << "01-03" << QDate(2025, 12, 28) << QDate(2026, 1, 3);
    // No date is set in this row. StartDate stays 0, and the check that the time lies on the start
    // day compares 0 with 0.
    QTest::newRow("day of week not a number leaves both") << "X" << "03-02" << "03-05" << QDate() << QDate();
}

void tst_ParsePNRFuncs::providerDates()
{
    QFETCH(QString, dayOfWeek);
    QFETCH(QString, departure);
    QFETCH(QString, arrival);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    TParsePNRFuncs parser(&Clock());
    TPnrProvider p;
    // The time has to be there before the call, because SetProviderDates combines it with the
    // start day it works out. 8:30 stays 8:30 and only gains a date.
    p.StartTime = PnrDates::FromTime(QTime(8, 30));
    parser.SetProviderDates(dayOfWeek, departure, arrival, p);
    QCOMPARE(DateOf(p.StartDate), start);
    QCOMPARE(DateOf(p.EndDate), end);
    // The time read before becomes a date and time on the start day.
    QCOMPARE(PnrDates::DatePart(p.StartTime), p.StartDate);
    QCOMPARE(PnrDates::ToTime(p.StartTime), QTime(8, 30));
}

// A row varies the Tax2 codes and the country, while the other codes are fixed in taxSlots(). A
// slot can hold several codes separated by blanks: AY is found in "AY XA" and gives Tax3.
void tst_ParsePNRFuncs::taxSlots_data()
{
    QTest::addColumn<QString>("taxCode");
    QTest::addColumn<QString>("tax2Code");
    QTest::addColumn<int>("countryCode");
    QTest::addColumn<int>("slot");

    using S = TParsePNRFuncs::TTaxSlot;
    QTest::newRow("GST code outside country 1") << "XG" << "XF" << 2 << int(S::GST);
    // Country 1 takes the GST code out of the search, so XG is looked for among the four taxes.
    // None holds it here and Tax1 catches it; in the next row the Tax2 codes include XG and win
    // over that fallback.
    QTest::newRow("country 1 has no GST: falls to Tax1") << "XG" << "XF" << 1 << int(S::Tax1);
    QTest::newRow("country 1: the tax code that holds it") << "XG" << "XF XG" << 1 << int(S::Tax2);
    QTest::newRow("code in one of several") << "AY" << "" << 2 << int(S::Tax3);
    QTest::newRow("unknown code is Tax1") << "QQ" << "" << 2 << int(S::Tax1);
    QTest::newRow("empty code is Tax1") << "" << "" << 2 << int(S::Tax1);
}

void tst_ParsePNRFuncs::taxSlots()
{
    QFETCH(QString, taxCode);
    QFETCH(QString, tax2Code);
    QFETCH(int, countryCode);
    QFETCH(int, slot);
    TParsePNRFuncs parser(&Clock());
    parser.SetTaxCodes(QStringLiteral("US"), tax2Code, QStringLiteral("AY XA"), QStringLiteral("ZP"),
                       QStringLiteral("XG"), qint16(countryCode));
    QCOMPARE(int(parser.AssignTaxByCode(taxCode)), slot);
}

void tst_ParsePNRFuncs::passengerFromPersonName()
{
    // 01.02 is split at the point into FNameNo 1 and LNameNo 2, without the leading zeros. MR has
    // to go before the name is capitalised, because StripNameTitle compares with case and looks
    // for capitals.
    const auto card = Parse(Response({}, {}, {}, QStringLiteral(
        "<CustomerInfo><PersonName NameNumber=\"01.02\" PassengerType=\"C05\"><GivenName>JOHN MR</GivenName>"
        "<Surname>SMITH</Surname></PersonName></CustomerInfo>")));
    QCOMPARE(card->RecordLocator, QStringLiteral("ABCDEF"));
    QCOMPARE(card->Passengers.Count(), 1);
    const TPnrPassenger &p = *card->Passengers[0];
    QCOMPARE(p.FNameNo, 1);
    QCOMPARE(p.LNameNo, 2);
    QCOMPARE(p.LastName, QStringLiteral("Smith"));
    QCOMPARE(p.FirstName, QStringLiteral("John"));
    QCOMPARE(p.AbsNameNo, 1);
    // Nobody supplies a passenger number here, so it stays 0; THookedParser shows the case where a
    // caller does.
    QCOMPARE(p.PassNo, 0);
    QCOMPARE(p.PassType, QStringLiteral("Infant"));
}

void tst_ParsePNRFuncs::segmentsOfOneCarrierShareAReservation()
{
    // AA markets both flights, so they become two providers of one reservation. It starts with the
    // first flight on the 10th and ends with the second on the 15th, while ResDate comes from the
    // CreateDateTime that Response writes.
    const auto card = Parse(Response({Flight(QStringLiteral("1"), QStringLiteral("DFW"), QStringLiteral("JFK"),
                                             QStringLiteral("10")),
                                      Flight(QStringLiteral("2"), QStringLiteral("JFK"), QStringLiteral("DFW"),
                                             QStringLiteral("15"))}));
    QCOMPARE(card->Reservations.Count(), 1);
    const TPnrReservation &r = *card->Reservations[0];
    QCOMPARE(r.Providers.Count(), 2);
    QCOMPARE(r.ValidatingCarrier, QStringLiteral("AA"));
    // Read from the banner MARKETED BY AMERICAN AIRLINES, without its first two words and
    // capitalised.
    QCOMPARE(r.VendorName, QStringLiteral("American Airlines"));
    QCOMPARE(DateOf(r.StartDate), QDate(2015, 3, 10));
    QCOMPARE(DateOf(r.EndDate), QDate(2015, 3, 15));
    QCOMPARE(DateOf(r.ResDate), QDate(2015, 3, 9));
    // Neither quoted nor ticketed: no amounts, not through ARC.
    QCOMPARE(r.ResPassengerAmounts.Count(), 0);
    QCOMPARE(r.IssuedThroughARC, QStringLiteral("N"));
}

void tst_ParsePNRFuncs::quotedSegmentsCountEachPassengerOnce()
{
    // The fare is for one passenger and the quote names two, so each entry gets 25000 and 3560 and
    // the totals are 50000 and 7120. The quote also covers two segments; adding the fare once per
    // segment would double all of this.
    const QString quote = QStringLiteral(
        "<ItineraryPricing><PriceQuote><PricedItinerary StatusCode=\"A\" ValidatingCarrier=\"AA\">"
        "<AirItineraryPricingInfo><ItinTotalFare><BaseFare Amount=\"250.00\"/>"
        "<Taxes><Tax Amount=\"35.60\" TaxCode=\"US\"/></Taxes></ItinTotalFare><PTC_FareBreakdown>"
        "<FlightSegment SegmentNumber=\"1\"><FareBasis Code=\"YOW\"/><MarketingAirline Code=\"AA\" FlightNumber=\"01\"/>"
        "<OriginLocation LocationCode=\"DFW\"/></FlightSegment>"
        "<FlightSegment SegmentNumber=\"2\"><FareBasis Code=\"YOW\"/><MarketingAirline Code=\"AA\" FlightNumber=\"2\"/>"
        "<OriginLocation LocationCode=\"JFK\"/></FlightSegment></PTC_FareBreakdown></AirItineraryPricingInfo>"
        "</PricedItinerary><PriceQuotePlus><PassengerInfo><PassengerData NameNumber=\"01.01\"/>"
        "<PassengerData NameNumber=\"02.01\"/></PassengerInfo></PriceQuotePlus></PriceQuote></ItineraryPricing>");
    const auto card = Parse(Response({Flight(QStringLiteral("1"), QStringLiteral("DFW"), QStringLiteral("JFK"),
                                             QStringLiteral("10")),
                                      Flight(QStringLiteral("2"), QStringLiteral("JFK"), QStringLiteral("DFW"),
                                             QStringLiteral("15"))},
                                     {}, quote));
    QCOMPARE(card->Reservations.Count(), 1);
    const TPnrReservation &r = *card->Reservations[0];
    QCOMPARE(r.ResPassengerAmounts.Count(), 2);
    for (const auto &e : r.ResPassengerAmounts) {
        QCOMPARE(e->Base, qint64(25000));
        // US is the Tax1 code in Parse, and as the quote has no other tax, Tax and Tax1 are equal.
        QCOMPARE(e->Tax1, qint64(3560));
        QCOMPARE(e->Tax, qint64(3560));
    }
    QCOMPARE(r.TotalBase, qint64(2 * 25000));
    QCOMPARE(r.TotalTax, qint64(2 * 3560));
    // There is no accounting line here, so the quote alone is enough to set the flag.
    QCOMPARE(r.IssuedThroughARC, QStringLiteral("Y"));
    QCOMPARE(r.ValidAL, QStringLiteral("AA"));
    // Each segment has both passengers, with the fare basis only where a seat is given.
    QCOMPARE(r.Providers[0]->ARPassengers.Count(), 2);
    QCOMPARE(r.Providers[1]->ARPassengers.Count(), 2);
    QCOMPARE(r.Providers[1]->ARPassengers[0]->FareBasis, QString());
}

// The pick-up is on 3 March, so a return on the 06 makes three days, and 3 x 59.99 gives 179.97.
// The letters after the amount tell whether it is multiplied by days, counts for a week or is the
// total.
void tst_ParsePNRFuncs::carRateGivesBase_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("returnDay");
    QTest::addColumn<qint64>("base");

    QTest::newRow("daily, three days") << "59.99 DY" << "06" << qint64(17997);
    // With a blank after the currency no amount is found. Joined to the amount, as in the USD39.50
    // row further down, the currency does no harm.
    QTest::newRow("daily with a currency first reads nothing") << "USD 59.99 DY" << "06" << qint64(0);
    // A seventh of 200.00 is rounded to 28.57 first and then taken ten times, giving 285.70.
    // Multiplying before the division would give 285.71 and fail this row.
    QTest::newRow("weekly over ten days by the day") << "200.00 WY" << "13" << qint64(28570);
    // Five days cost the full 200.00, not five times 28.57.
    QTest::newRow("weekly within a week is the week") << "200.00 WY" << "08" << qint64(20000);
    // The dates differ by 0 days, which would make the base 0, so one day is the least that is
    // charged.
    QTest::newRow("same day counts one day") << "45.00 DY" << "03" << qint64(4500);
    // From the 3rd to the 5th are two days, and 2 x 39.50 gives 79.00.
    QTest::newRow("weekend") << "USD39.50 WD" << "05" << qint64(7900);
    QTest::newRow("no period is the total") << "310.00" << "06" << qint64(31000);
}

void tst_ParsePNRFuncs::carRateGivesBase()
{
    QFETCH(QString, rate);
    QFETCH(QString, returnDay);
    QFETCH(qint64, base);
    const QString car = QStringLiteral(
        "<Vehicle Status=\"HK\"><VehRentalCore PickUpDateTime=\"2015-03-03T09:00\" ReturnDateTime=\"2015-03-%1T09:00\">"
        "<LocationDetails LocationCode=\"DFW\"/></VehRentalCore><VehVendorAvail><Vendor Code=\"ZE\" "
        "CompanyShortName=\"HERTZ\"/><VehResCore><VehicleCharges><VehicleCharge><Amount>%2</Amount>"
        "<Commission Amount=\"\" Percent=\"10\"/></VehicleCharge></VehicleCharges></VehResCore></VehVendorAvail>"
        "</Vehicle>")
                              .arg(returnDay, rate);
    const auto card = Parse(Response({car}));
    QCOMPARE(card->Reservations.Count(), 1);
    const TPnrReservation &r = *card->Reservations[0];
    QCOMPARE(r.ResType, int(TPnrReservation::rtCar));
    QCOMPARE(r.TotalBase, base);
    // The commission rate is a share of the base worked out from the rate.
    QCOMPARE(r.TotalCommPercent, 1000);
    // The rate of 1000 is ten percent, and adding 5 before the division rounds to the nearest
    // cent: 17997 gives 1800. None of the bases ends in 5, so the rows do not settle what happens
    // to an exact half cent.
    QCOMPARE(r.TotalCommission, (base + 5) / 10);
    QCOMPARE(r.AgentRemarks, QStringLiteral("Status: Confirmed Rate Information: ") + rate + QStringLiteral("\r\n"));
}

void tst_ParsePNRFuncs::hotelCodesAndCommission_data()
{
    QTest::addColumn<QString>("hotelCode");
    QTest::addColumn<QString>("commission");
    QTest::addColumn<QString>("vendorCode");
    QTest::addColumn<QString>("providerCode");
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("amount");

    // Ten percent of 387.00 is 38.70. The vendor code puts the chain before the hotel number and
    // the provider code puts it after, so HH12345 and 12345HH must not be exchanged.
    QTest::newRow("percent 10") << "12345" << "NonCommission=\"false\" Percent=\"10\"" << "HH12345" << "12345HH"
                                << 1000 << qint64(3870);
    QTest::newRow("percent 10.00 is the same ten percent")
        << "12345" << "NonCommission=\"false\" Percent=\"10.00\"" << "HH12345" << "12345HH" << 1000 << qint64(3870);
    // An amount is taken as it stands, and the rate stays 0 instead of being worked back from the
    // base.
    QTest::newRow("amount given") << "12345" << "NonCommission=\"false\" Amount=\"25.00\" Percent=\"\""
                                  << "HH12345" << "12345HH" << 0 << qint64(2500);
    // NonCommission sets the percent aside. Without a hotel code there is no vendor code either,
    // while the provider code still has the chain.
    QTest::newRow("no hotel code, not commissionable") << "" << "NonCommission=\"true\" Percent=\"10\"" << ""
                                                        << "HH" << 0 << qint64(0);
    // The percent counts only beside a flag that says false; a missing flag is treated like true.
    QTest::newRow("commission flag missing") << "12345" << "Percent=\"10\"" << "HH12345" << "12345HH" << 0
                                             << qint64(0);
}

void tst_ParsePNRFuncs::hotelCodesAndCommission()
{
    QFETCH(QString, hotelCode);
    QFETCH(QString, commission);
    QFETCH(QString, vendorCode);
    QFETCH(QString, providerCode);
    QFETCH(int, rate);
    QFETCH(qint64, amount);
    const QString hotel = QStringLiteral(
        "<Hotel Status=\"HK\" NumberInParty=\"1\" NumberOfUnits=\"1\"><BasicPropertyInfo ChainCode=\"HH\" "
        "HotelCode=\"%1\" HotelName=\"HILTON\"/><RoomRates><Commission %2/><Rate Amount=\"387.00\"/></RoomRates>"
        "<TimeSpan Duration=\"3\" Start=\"2015-03-10\" End=\"2015-03-13\"/></Hotel>")
                              .arg(hotelCode, commission);
    const auto card = Parse(Response({hotel}));
    const TPnrReservation &r = *card->Reservations[0];
    QCOMPARE(r.VendorCode, vendorCode);
    QCOMPARE(r.Providers[0]->ServiceProviderCode, providerCode);
    // The rate amount stands for the whole stay. It is not multiplied by the three nights,
    // although Duration is 3.
    QCOMPARE(r.TotalBase, qint64(38700));
    QCOMPARE(r.TotalCommPercent, rate);
    QCOMPARE(r.TotalCommission, amount);
    QCOMPARE(r.Duration, 3);
    QCOMPARE(r.ChargedAs, QStringLiteral("1"));
}

void tst_ParsePNRFuncs::railItemsOfOneVendorShareAReservation()
{
    const auto rail = [](const QString &Status, const QString &Confirmation) {
        return QStringLiteral("<Rail Status=\"%1\" NumberInParty=\"2\"><Vendor Code=\"2V\"/>"
                              "<ConfirmationNumber>%2</ConfirmationNumber><OriginLocation LocationCode=\"NYP\"/>"
                              "<DestinationLocation LocationCode=\"WAS\"/></Rail>")
            .arg(Status, Confirmation);
    };
    // Both items have vendor 2V and so share a reservation. The item read last sets its
    // confirmation number and status, hence R2 and Waitlist instead of R1 and Confirmed.
    const auto card = Parse(Response({rail(QStringLiteral("HK"), QStringLiteral("R1")),
                                      rail(QStringLiteral("HL"), QStringLiteral("R2"))}));
    QCOMPARE(card->Reservations.Count(), 1);
    const TPnrReservation &r = *card->Reservations[0];
    QCOMPARE(r.ResType, int(TPnrReservation::rtRail));
    QCOMPARE(r.Providers.Count(), 2);
    QCOMPARE(r.ConfirmationNumber, QStringLiteral("R2"));
    QCOMPARE(r.Status, QStringLiteral("Waitlist"));
    QCOMPARE(r.BookingStatus, QStringLiteral("Waitlist"));
    // Each card passenger has an entry for each item.
    QCOMPARE(r.ResPassengerAmounts.Count(), 4);
    QCOMPARE(r.Providers[0]->ARPassengers.Count(), 1);
}

void tst_ParsePNRFuncs::linesOfOneTicketAddUpOnce()
{
    // Ticket number and passenger are the same on both lines, so the second adds to the entry of
    // the first: 200.00 + 50.00 as base, 20.00 + 5.00 as tax and 10.00 + 2.50 as commission.
    const QString lines =
        Line(QStringLiteral("AA"), QStringLiteral("0011234567890"), QStringLiteral("01.01"), QStringLiteral("ONE"),
             QStringLiteral("200.00"), QStringLiteral("20.00"), QStringLiteral("US"), QStringLiteral("10.00")) +
        Line(QStringLiteral("AA"), QStringLiteral("0011234567890"), QStringLiteral("01.01"), QStringLiteral("ONE"),
             QStringLiteral("50.00"), QStringLiteral("5.00"), QStringLiteral("US"), QStringLiteral("2.50"));
    const auto card = Parse(Response({Flight(QStringLiteral("1"), QStringLiteral("DFW"), QStringLiteral("JFK"),
                                             QStringLiteral("10"))},
                                     lines));
    const TPnrReservation &r = *card->Reservations[0];
    QCOMPARE(r.IssuedThroughARC, QStringLiteral("Y"));
    QCOMPARE(r.ResPassengerAmounts.Count(), 2);
    const TPnrResPassengerAmount &e = *r.ResPassengerAmounts[0];
    QCOMPARE(e.TicketNo, QStringLiteral("0011234567890"));
    QVERIFY(e.FromAC);
    QCOMPARE(e.Base, qint64(25000));
    QCOMPARE(e.Tax, qint64(2500));
    QCOMPARE(e.Tax1, qint64(2500));
    QCOMPARE(e.Comm, qint64(1250));
    // The totals equal the first entry alone, which shows that the lines were not counted a second
    // time on their way into the reservation.
    QCOMPARE(r.TotalBase, e.Base);
    QCOMPARE(r.TotalTax, e.Tax);
    QCOMPARE(r.TotalTax1, e.Tax1);
    QCOMPARE(r.TotalCommission, e.Comm);
    // The second passenger had no line.
    QCOMPARE(r.ResPassengerAmounts[1]->TicketNo, QString());
}

void tst_ParsePNRFuncs::secondTicketOfAPassenger_data()
{
    QTest::addColumn<int>("conjuncted");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("endTicket");

    // Conjunction tickets are one sale spread over several numbers. The second number becomes the
    // EndTicketNo of the first entry and its 100.00 is not added, so the total stays at 20000.
    QTest::newRow("conjunction: last ticket of the first entry") << 2 << 2 << "0011234567891";
    // A count of 1 makes the second number a sale of its own. Its entry comes after those of the
    // two passengers, at index 2, and the total is 200.00 + 100.00.
    QTest::newRow("separate ticket: an entry of its own") << 1 << 3 << "";
}

void tst_ParsePNRFuncs::secondTicketOfAPassenger()
{
    QFETCH(int, conjuncted);
    QFETCH(int, entries);
    QFETCH(QString, endTicket);
    const QString lines =
        Line(QStringLiteral("AA"), QStringLiteral("0011234567890"), QStringLiteral("01.01"), QStringLiteral("ONE"),
             QStringLiteral("200.00"), QStringLiteral("20.00"), QStringLiteral("US"), {}, conjuncted) +
        Line(QStringLiteral("AA"), QStringLiteral("0011234567891"), QStringLiteral("01.01"), QStringLiteral("ONE"),
             QStringLiteral("100.00"), QStringLiteral("10.00"), QStringLiteral("US"), {}, conjuncted);
    const auto card = Parse(Response({Flight(QStringLiteral("1"), QStringLiteral("DFW"), QStringLiteral("JFK"),
                                             QStringLiteral("10"))},
                                     lines));
    const TPnrReservation &r = *card->Reservations[0];
    QCOMPARE(r.ResPassengerAmounts.Count(), entries);
    QCOMPARE(r.ResPassengerAmounts[0]->TicketNo, QStringLiteral("0011234567890"));
    QCOMPARE(r.ResPassengerAmounts[0]->EndTicketNo, endTicket);
    if (entries == 3) {
        QCOMPARE(r.ResPassengerAmounts[2]->TicketNo, QStringLiteral("0011234567891"));
        QCOMPARE(r.ResPassengerAmounts[2]->Base, qint64(10000));
        QCOMPARE(r.TotalBase, qint64(30000));
    } else {
        QCOMPARE(r.TotalBase, qint64(20000));
    }
}

void tst_ParsePNRFuncs::serviceFeeLines_data()
{
    QTest::addColumn<QString>("airline");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("vendorCode");

    // The airline codes XD and XB make a line a service fee whatever its category, and serve as
    // vendor code as well. Under another airline the category has to say fee, and the vendor is
    // then the AccountVendor, ABC in the test's line.
    QTest::newRow("XD line, any category") << "XD" << "AIR" << "XD";
    QTest::newRow("XB line") << "XB" << "" << "XB";
    QTest::newRow("fee in any case") << "AA" << "Fee" << "ABC";
}

void tst_ParsePNRFuncs::serviceFeeLines()
{
    QFETCH(QString, airline);
    QFETCH(QString, category);
    QFETCH(QString, vendorCode);
    const QString line = QStringLiteral(
        "<AccountingInfo><Airline Code=\"%1\"/><AccountVendor Code=\"ABC\"/><BaseFare Amount=\"25.00\"/>"
        "<ChargeCategory>%2</ChargeCategory><DocumentInfo><Document Number=\"8901234567\"/></DocumentInfo>"
        "<FareApplication>ONE</FareApplication><PersonName NameNumber=\"01.01\">SMITH JOHN</PersonName>"
        "</AccountingInfo>")
                             .arg(airline, category);
    // The response has no items at all, so the reservation comes from the accounting line alone.
    const auto card = Parse(Response({}, line));
    QCOMPARE(card->Reservations.Count(), 1);
    const TPnrReservation &r = *card->Reservations[0];
    QCOMPARE(r.ResType, int(TPnrReservation::rtServiceFee));
    QCOMPARE(r.VendorNo, -1);
    QCOMPARE(r.VendorCode, vendorCode);
    QCOMPARE(r.ValidAL, vendorCode);
    QCOMPARE(r.IssuedThroughARC, QStringLiteral("Y"));
    QCOMPARE(r.SourceOfBooking, QStringLiteral("Parlo"));
    QCOMPARE(r.Providers.Count(), 1);
    QCOMPARE(r.Providers[0]->ProviderType, int(TPnrReservation::rtServiceFee));
    // The matched passenger's entry holds the fee once.
    QCOMPARE(r.ResPassengerAmounts.Count(), 1);
    QCOMPARE(r.ResPassengerAmounts[0]->TicketNo, QStringLiteral("8901234567"));
    QCOMPARE(r.ResPassengerAmounts[0]->Base, qint64(2500));
    QCOMPARE(r.TotalBase, qint64(2500));
}

void tst_ParsePNRFuncs::lineTakesNothingFromTheLineBefore()
{
    // The first passenger's line has a commission and a Tax1 tax; the
    // second's has neither commission nor that tax.
    const QString lines =
        Line(QStringLiteral("AA"), QStringLiteral("0011234567890"), QStringLiteral("01.01"), QStringLiteral("ONE"),
             QStringLiteral("200.00"), QStringLiteral("20.00"), QStringLiteral("US"), QStringLiteral("5.00")) +
        Line(QStringLiteral("AA"), QStringLiteral("0011234567892"), QStringLiteral("02.01"), QStringLiteral("ONE"),
             QStringLiteral("200.00"), QStringLiteral("7.00"), QStringLiteral("XF"));
    const auto card = Parse(Response({Flight(QStringLiteral("1"), QStringLiteral("DFW"), QStringLiteral("JFK"),
                                             QStringLiteral("10"))},
                                     lines));
    const TPnrReservation &r = *card->Reservations[0];
    const TPnrResPassengerAmount &second = *r.ResPassengerAmounts[1];
    // Values left over from the first passenger's line would show here as 500 and, in the next
    // check, as 2000.
    QCOMPARE(second.Comm, qint64(0));
    QCOMPARE(second.Tax1, qint64(0));
    // XF is the Tax2 code in Parse, so the 7.00 goes into that slot and is also the whole of Tax.
    QCOMPARE(second.Tax2, qint64(700));
    QCOMPARE(second.Tax, qint64(700));
    // The 5.00 of the first line is the only commission, while the taxes of both lines add up to
    // 20.00 + 7.00.
    QCOMPARE(r.TotalCommission, qint64(500));
    QCOMPARE(r.TotalTax, qint64(2700));
}

void tst_ParsePNRFuncs::wholeTicketLineGoesToItsOwnCarrier()
{
    // A line marked ALL covers the whole ticket, and its amounts go to the reservation of its own
    // airline. The UA line is marked neither ALL nor ONE, and its 1.00 must not turn up in a
    // total.
    const QString lines = Line(QStringLiteral("AA"), QStringLiteral("0011234567890"), QStringLiteral("01.01"),
                               QStringLiteral("ALL"), QStringLiteral("400.00"), QStringLiteral("40.00"),
                               QStringLiteral("US"), QStringLiteral("10.00")) +
                          QStringLiteral("<AccountingInfo><Airline Code=\"UA\"/><BaseFare Amount=\"1.00\"/>"
                                         "<FareApplication>OTHER</FareApplication></AccountingInfo>");
    const auto card = Parse(Response({Flight(QStringLiteral("1"), QStringLiteral("DFW"), QStringLiteral("JFK"),
                                             QStringLiteral("10")),
                                      Flight(QStringLiteral("2"), QStringLiteral("DFW"), QStringLiteral("ORD"),
                                             QStringLiteral("11"), QStringLiteral("UA"))},
                                     lines));
    QCOMPARE(card->Reservations.Count(), 2);
    const TPnrReservation &aa = *card->Reservations[0];
    const TPnrReservation &ua = *card->Reservations[1];
    QCOMPARE(aa.ValidatingCarrier, QStringLiteral("AA"));
    QCOMPARE(aa.TotalBase, qint64(40000));
    QCOMPARE(aa.TotalTax, qint64(4000));
    QCOMPARE(aa.TotalCommission, qint64(1000));
    QCOMPARE(ua.ValidatingCarrier, QStringLiteral("UA"));
    QCOMPARE(ua.TotalBase, qint64(0));
    QCOMPARE(ua.TotalCommission, qint64(0));
    // Both are ticketed through ARC all the same.
    QCOMPARE(ua.IssuedThroughARC, QStringLiteral("Y"));
}

// A ticket on a carrier that markets none of the segments, without a price
// quote: the segments are that carrier's reservation and keep the amounts.
void tst_ParsePNRFuncs::ticketOfACarrierMarketingNoSegment_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("otherLines");
    QTest::addColumn<QString>("carrierOfUA");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("firstPassengerBase");

    // ZZ is the only ticketing carrier without a flight, so the two UA flights are taken as its
    // reservation. ValidatingCarrier changes to ZZ, and the 400.00 has a place to go.
    QTest::newRow("whole ticket") << "ALL" << "" << "ZZ" << qint64(40000) << qint64(40000);
    QTest::newRow("one passenger") << "ONE" << "" << "ZZ" << qint64(40000) << qint64(40000);
    // YY and ZZ both have a ticket and no flight. With no way to choose between them the flights
    // stay with UA, and neither the 400.00 nor the 100.00 is counted.
    QTest::newRow("two such carriers: none chosen")
        << "ALL"
        << Line(QStringLiteral("YY"), QStringLiteral("0011234567891"), QStringLiteral("02.01"), QStringLiteral("ONE"),
                QStringLiteral("100.00"), QStringLiteral("10.00"), QStringLiteral("US"))
        << "UA" << qint64(0) << qint64(0);
}

void tst_ParsePNRFuncs::ticketOfACarrierMarketingNoSegment()
{
    QFETCH(QString, application);
    QFETCH(QString, otherLines);
    QFETCH(QString, carrierOfUA);
    QFETCH(qint64, base);
    QFETCH(qint64, firstPassengerBase);
    const QString lines = Line(QStringLiteral("ZZ"), QStringLiteral("9991234567890"), QStringLiteral("01.01"),
                               application, QStringLiteral("400.00"), QStringLiteral("40.00"), QStringLiteral("US"),
                               QStringLiteral("10.00")) +
                          otherLines;
    const auto card = Parse(Response({Flight(QStringLiteral("1"), QStringLiteral("DFW"), QStringLiteral("JFK"),
                                             QStringLiteral("10"), QStringLiteral("UA")),
                                      Flight(QStringLiteral("2"), QStringLiteral("JFK"), QStringLiteral("DFW"),
                                             QStringLiteral("12"), QStringLiteral("UA"))},
                                     lines));
    QCOMPARE(card->Reservations.Count(), 1);
    const TPnrReservation &r = *card->Reservations[0];
    QCOMPARE(r.ValidatingCarrier, carrierOfUA);
    QCOMPARE(r.Providers.Count(), 2);
    QCOMPARE(r.TotalBase, base);
    // The ZZ line has a tax of 40.00 on a base of 400.00, so a tenth of the base is right in each
    // row, also where the base is 0.
    QCOMPARE(r.TotalTax, base / 10);
    QCOMPARE(r.TotalCommission, base == 0 ? 0 : qint64(1000));
    QCOMPARE(r.ResPassengerAmounts.Count(), 2);
    // A line marked ONE is written to its passenger's entry as well as to the totals. A line
    // marked ALL goes to the reservation only, so the entries exist but hold 0.
    QCOMPARE(r.ResPassengerAmounts[0]->Base, application == QLatin1String("ONE") ? firstPassengerBase : qint64(0));
}

void tst_ParsePNRFuncs::refusalStopsTheWalk()
{
    const QString hotel = QStringLiteral("<Hotel Status=\"HK\"><BasicPropertyInfo ChainCode=\"HH\" HotelCode=\"1\"/></Hotel>");
    const QString tour = QStringLiteral("<Tour Status=\"HK\" DepartureDateTime=\"2015-06-01\"><TourDetails Vendor=\"T\"/></Tour>");
    THookedParser parser(TPnrReservation::rtHotel);
    // Starts as the opposite of what is expected, so the test cannot pass on a value that was
    // never set.
    bool result = true;
    const auto card = Parse(Response({hotel, tour}), &parser, &result);
    QVERIFY(!result);
    // The refused hotel is in the card; the tour after it was never read.
    QCOMPARE(card->Reservations.Count(), 1);
    QCOMPARE(card->Reservations[0]->ResType, int(TPnrReservation::rtHotel));
    // The hook's answer is in the refused reservation too, so a refusal does not leave this field
    // unfilled.
    QCOMPARE(card->Reservations[0]->InvoiceOutsideQMP, QStringLiteral("N"));
    // 100 plus AbsNameNo 2: the passengers are complete even though the items were not read to the
    // end.
    QCOMPARE(card->Passengers[1]->PassNo, 102);
}

void tst_ParsePNRFuncs::responseAgainstGolden_data()
{
    QTest::addColumn<bool>("prefixed");
    QTest::newRow("as sent without prefixes") << false;
    QTest::newRow("with stl: and tir39: on names") << true;
}

void tst_ParsePNRFuncs::responseAgainstGolden()
{
    QFETCH(bool, prefixed);
    QString xml = QString::fromUtf8(ReadFile(QStringLiteral("data/WebServicesItinerary.xml")));
    QVERIFY(!xml.isEmpty());
    // Both rows end at the same golden file, so the prefixes must leave no trace in the card.
    if (prefixed) {
        xml = WithPrefixes(xml);
        // Makes sure that the names really changed. Otherwise this row would only repeat the one
        // without prefixes.
        QVERIFY(xml.contains(QLatin1String("<stl:FlightSegment stl:SegmentNumber=\"1\"")));
        QVERIFY(xml.contains(QLatin1String("</tir39:TravelItineraryReadRS>")));
    }
    THookedParser parser;
    bool result = false;
    const auto card = Parse(xml, &parser, &result);
    QVERIFY(result);
    const QByteArray got = card->ToOndreviaXml().toUtf8();
    // Text that merely looks like a prefix is the traveller's and stays.
    QVERIFY(got.contains("SEE stl:NOTE &amp; tir39:CODE"));

    const QString goldenPath = qEnvironmentVariable("VESKO_SOURCE_DIR") +
                               QStringLiteral("/tests/reservation/golden/WebServicesItinerary.xml");
    // With the variable set to 1 the plain row writes its card over the golden file and then
    // compares it with itself, so it passes whatever the card holds. The prefixed row never writes
    // and is compared with the new file.
    if (!prefixed && qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
        // Declared inside the block so that the file is flushed and closed before it is opened
        // again for reading.
        QFile g(goldenPath);
        QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
        g.write(got);
    }
    QFile golden(goldenPath);
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(goldenPath));
    QCOMPARE(got, golden.readAll());
}

void tst_ParsePNRFuncs::missingTravelItineraryIsLoggedAndRaised()
{
    // Made here and not through Parse, because the same object has to be used again after the
    // error.
    TParsePNRFuncs parser(&Clock());
    TPnrRescard card;
    try {
        parser.ParseParloWebServicesXml(QStringLiteral("<TravelItineraryReadRS><Errors/></TravelItineraryReadRS>"), {},
                                        {}, {}, {}, {}, 2, card);
        QFAIL("no error raised");
    } catch (const Exception &e) {
        QVERIFY(e.Message().contains(QLatin1String("TravelItinerary")));
        // The log has to hold the very text that was raised, with the routine's name in front of
        // it.
        QVERIFY(DebugLog().GetLastEntry().endsWith(QStringLiteral("ParseParloWebServicesXml Error: ") + e.Message()));
    }
    // The same parser serves the next call.
    QCOMPARE(Parse(Response({}), &parser)->Passengers.Count(), 2);
}

void tst_ParsePNRFuncs::missingAttributeIsLoggedAndReadEmpty()
{
    // The item has no NumberInParty and the replacement below removes CreateDateTime. Neither
    // stops the parse: the values read as empty and come out as 0 in NoOfPax and ResDate.
    QString xml = Response({QStringLiteral("<MiscSegment Type=\"SVC\"><Vendor Code=\"XX\"/></MiscSegment>")});
    xml.replace(QLatin1String(" CreateDateTime=\"2015-03-09T10:15\""), QString());
    const auto card = Parse(xml);
    QCOMPARE(card->Reservations.Count(), 1);
    QCOMPARE(card->Reservations[0]->ResDate, 0.0);
    QCOMPARE(card->Reservations[0]->NoOfPax, 0);
    QVERIFY(DebugLog().LogList().contains(
        QLatin1String("TParsePNRFuncs.GetAttributeValue Error: The attribute is missing TagName=Source, AttName=CreateDateTime")));
}

void tst_ParsePNRFuncs::hostileDocumentsEndInAnError_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("message");

    // 100000 levels are enough to exhaust the stack of code that calls itself once per level, so
    // the depth has to be refused with an ordinary error.
    const QString deep = QString(QStringLiteral("<a>")).repeated(100000) + QString(QStringLiteral("</a>")).repeated(100000);
    QTest::newRow("deep nesting") << deep << "nested deeper";
    // Each entity repeats the one before ten times, so c stands for 1000 letters. The expected
    // message is about the declaration and not about the size.
    QTest::newRow("internal entity expansion")
        << QStringLiteral("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><r><TravelItinerary>&c;</TravelItinerary></r>")
        << "document type declaration";
    QTest::newRow("external entity")
        << QStringLiteral("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><TravelItinerary>&x;"
                          "</TravelItinerary></r>")
        << "document type declaration";
    // There is no DOCTYPE here, so it is the reference itself that has to be refused.
    QTest::newRow("undeclared entity") << QStringLiteral("<r><TravelItinerary>&x;</TravelItinerary></r>")
                                       << "not declared";
    // One text of 20 x 1024 x 1024 = 20971520 characters, without any nesting, so that only the
    // size can be the reason.
    QTest::newRow("huge text") << QStringLiteral("<r>") + QString(20 * 1024 * 1024, u'x') + QStringLiteral("</r>")
                               << "too large";
    QTest::newRow("not well-formed") << QStringLiteral("<r><TravelItinerary></r>") << "not well-formed";
    QTest::newRow("empty") << QString() << "not well-formed";
    // The XML is well-formed and gets as far as the passengers. A.1 is split at the point, and the
    // message names just the part that is not a number.
    QTest::newRow("name number not a number")
        << Response({}, {}, {}, QStringLiteral("<CustomerInfo><PersonName NameNumber=\"A.1\"/></CustomerInfo>"))
        << "'A' is not a valid integer value";
}

void tst_ParsePNRFuncs::hostileDocumentsEndInAnError()
{
    QFETCH(QString, xml);
    QFETCH(QString, message);
    TParsePNRFuncs parser(&Clock());
    TPnrRescard card;
    try {
        parser.ParseParloWebServicesXml(xml, {}, {}, {}, {}, {}, 2, card);
        QFAIL("no error raised");
    } catch (const Exception &e) {
        // Checking for the row's own message matters: a document turned down for some other reason
        // would otherwise count as a success.
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
    }
}

void tst_ParsePNRFuncs::pathHelper()
{
    QDomDocument doc;
    // The cast covers Qt versions in which setContent returns a result object that does not
    // convert to bool by itself.
    QVERIFY(bool(doc.setContent(QStringLiteral(
        "<r><a id=\"1\"><b>x<c>y</c></b><b>z</b></a><a><d><b id=\"2\">w</b></d></a></r>"))));
    const QDomElement r = doc.documentElement();
    // A single slash reaches children only, so the b under d is not counted. The double slash two
    // checks further down finds it as well and gives 3.
    QCOMPARE(TXmlNodePath::SelectNodes(r, QStringLiteral("a/b")).size(), 2);
    // Only the first match counts, with the text of its descendants: x, then y from the c inside
    // it, but not the z of the second b.
    QCOMPARE(TXmlNodePath::Value(r, QStringLiteral("a/b")), QStringLiteral("xy"));
    QCOMPARE(TXmlNodePath::SelectNodes(r, QStringLiteral("a//b")).size(), 3);
    // The two b under the first a have no id, so the search goes on to the third instead of giving
    // up at the first match.
    QCOMPARE(TXmlNodePath::Value(r, QStringLiteral("//b/@id")), QStringLiteral("2"));
    QCOMPARE(TXmlNodePath::Value(r, QStringLiteral("a/@id")), QStringLiteral("1"));
    // The star takes any element name: two b under the first a and the d under the second.
    QCOMPARE(TXmlNodePath::SelectNodes(r, QStringLiteral("a/*")).size(), 3);
    QVERIFY(TXmlNodePath::SelectSingleNode(r, QStringLiteral("a/e")).isNull());
    // Two descendant steps in one path are refused with an exception, so a caller cannot mistake
    // an unsupported path for one without matches.
    QVERIFY_THROWS_EXCEPTION(Exception, TXmlNodePath::SelectNodes(r, QStringLiteral("//a//b")));
}

// Starts the tests without a GUI application, as nothing here opens a window.
QTEST_GUILESS_MAIN(tst_ParsePNRFuncs)
#include "tst_ParsePNRFuncs.moc"
