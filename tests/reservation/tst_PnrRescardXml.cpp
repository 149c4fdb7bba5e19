// The reservation-card XML text: element order, what is left out, value
// forms, name fall-backs and escaping, against saved reference files byte
// for byte.

#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

namespace
{
using TFill = void (*)(TPnrRescard &);
}
// The macro has to stand at global scope, which is why the unnamed namespace is closed before it
// and opened again after. It lets the test table carry function pointers in a column.
Q_DECLARE_METATYPE(TFill)

namespace
{
// A reference file under tests/reservation/golden; VESKO_UPDATE_GOLDEN=1
// writes it from the text first.
QByteArray Golden(const QString &Name, const QByteArray &Actual)
{
    // With VESKO_SOURCE_DIR unset the path begins at /tests, and the read below then normally ends
    // in the message about a missing file.
    const QString path = qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reservation/golden/") + Name;
    // In update mode the file is written and then read back, so the comparison in that run is of
    // the text with itself. Changes to the files have to be judged by reading their differences.
    if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
        QFile g(path);
        if (g.open(QIODevice::WriteOnly | QIODevice::Truncate))
            g.write(Actual);
    }
    QFile f(path);
    // The message is returned in place of the contents, so the caller's QCOMPARE fails and prints
    // the path.
    if (!f.open(QIODevice::ReadOnly))
        return "missing reference file " + path.toUtf8();
    return f.readAll();
}

double Day(int Y, int M, int D)
{
    // A whole number, that is midnight of the day. Fields that hold a date and a time together are
    // filled through At instead, where the time is the fraction.
    return PnrDates::FromDate(QDate(Y, M, D));
}

double At(int Y, int M, int D, int H, int N)
{
    return PnrDates::FromDateTime(QDateTime(QDate(Y, M, D), QTime(H, N)));
}

TPnrPassenger *AddPassenger(TPnrRescard &Card, int F, int L, const char *Last, const char *First)
{
    // The card owns the passenger. The returned pointer lets the caller set further fields, such
    // as IsPrimary.
    TPnrPassenger *p = Card.Passengers.Add();
    p->FNameNo = F;
    p->LNameNo = L;
    // Taken after Add, so the count already includes this passenger and positions start at 1.
    p->AbsNameNo = Card.Passengers.Count();
    // The literals are UTF-8, so names such as Müller must be decoded as such to arrive as single
    // characters.
    p->LastName = QString::fromUtf8(Last);
    p->FirstName = QString::fromUtf8(First);
    p->PassType = QStringLiteral("Adult");
    return p;
}

// An air reservation of two passengers and two legs, a hotel and a
// cruise: every kind of list and value form.
void FillTrip(TPnrRescard &Card)
{
    Card.RecordLocator = QStringLiteral("ABCDEF"); // not written at card level
    // The ampersand makes the reference file cover escaping at card level.
    Card.AgentRemarks = QStringLiteral("Call back & confirm");
    AddPassenger(Card, 1, 1, "Smith", "John")->IsPrimary = QStringLiteral("Y");
    AddPassenger(Card, 1, 2, "Smith", "Müller");

    TPnrReservation *air = Card.Reservations.Add();
    air->ResType = TPnrReservation::rtAir;
    air->VendorCode = QStringLiteral("AA");
    air->VendorName = QStringLiteral("American Airlines");
    air->ResDate = Day(2026, 3, 1);
    air->RecordLocator = QStringLiteral("ABCDEF");
    air->SourceOfBooking = QStringLiteral("Parlo");
    air->Status = QStringLiteral("Confirmed");
    air->AgentRemarks = QStringLiteral("HK Holds confirmed");
    air->TotalBase = 50000;
    air->TotalTax = 7230;
    // Needs TotalBase set above: 50000 at 5 percent gives 2500. Called earlier, it would compute
    // from a base of 0.
    air->SetCommissionAmountAndRate(0, 500);
    // The parts add up to the total tax: 5000 + 2230 = 7230.
    air->TotalTax1 = 5000;
    air->TotalTax2 = 2230;
    air->IssuedThroughARC = QStringLiteral("Y");
    air->ValidAL = QStringLiteral("AA");
    air->StartDate = Day(2026, 4, 10);
    air->EndDate = Day(2026, 4, 17);
    air->NoOfPax = 2;
    // Each passenger carries half of the reservation's totals: 2 * 25000 = 50000 base, 2 * 3615 =
    // 7230 tax, 2 * 2500 = 5000 and 2 * 1115 = 2230 for its parts. Keep them in step when changing
    // either side.
    for (int i = 0; i < 2; ++i) {
        TPnrResPassengerAmount *e = air->ResPassengerAmounts.Add();
        e->FNameNo = 1;
        e->LNameNo = i + 1;
        e->Base = 25000;
        e->Tax = 3615;
        e->Tax1 = 2500;
        e->Tax2 = 1115;
        e->TicketNo = QStringLiteral("00123456789%1").arg(i);
        // 25000 at 5 percent gives 1250, so the two passengers together match the 2500 of the
        // reservation.
        e->SetCommissionAmountAndRate(0, 500);
        // Set by hand, because it is this flag that gets a commission of zero written.
        e->HasComm = true;
    }
    TPnrProvider *out = air->Providers.Add();
    out->ProviderType = TPnrReservation::rtAir;
    out->ServiceProviderName = QStringLiteral("American Airlines");
    out->ServiceProviderCode = QStringLiteral("AA");
    out->StartDate = Day(2026, 4, 10);
    out->EndDate = Day(2026, 4, 10);
    // The provider keeps dates and times in separate fields, so this is a bare fraction of a day.
    // The leg below holds both in one value.
    out->StartTime = PnrDates::FromTime(QTime(9, 30));
    out->EndTime = PnrDates::FromTime(QTime(17, 45));
    out->FlightNo = QStringLiteral("100");
    out->DepCityCode = QStringLiteral("DFW");
    out->DepCityName = QStringLiteral("Dallas");
    out->ArrCityCode = QStringLiteral("JFK");
    out->ArrCityName = QStringLiteral("New York");
    out->ClassOfService = QStringLiteral("Y");
    out->ClassCode = QStringLiteral("Coach");
    out->Status = QStringLiteral("Confirmed");
    out->SegMiles = 1391;
    out->MealService = QStringLiteral("Breakfast");
    TPnrSegment *leg = out->Segments.Add();
    leg->StartCityCode = QStringLiteral("DFW");
    leg->EndCityCode = QStringLiteral("JFK");
    leg->StartDateTime = At(2026, 4, 10, 9, 30);
    leg->EndDateTime = At(2026, 4, 10, 17, 45);
    for (int i = 0; i < 2; ++i) {
        TPnrARProvPassenger *s = out->ARPassengers.Add();
        s->FNameNo = 1;
        s->LNameNo = i + 1;
        // Gives 12A and 12B.
        s->SeatNo = QStringLiteral("12%1").arg(QChar(u'A' + i));
        s->SeatType = QStringLiteral("Window. Non-smoking.");
        s->FareBasis = QStringLiteral("YOW");
        s->SegFare = 25000;
    }

    TPnrReservation *hotel = Card.Reservations.Add();
    hotel->ResType = TPnrReservation::rtHotel;
    hotel->VendorCode = QStringLiteral("HH12345");
    hotel->VendorChainCode = QStringLiteral("HH");
    // The angle brackets check that text values cannot be taken for tags.
    hotel->VendorName = QStringLiteral("Hilton <Midtown>");
    hotel->ResDate = Day(2026, 3, 1);
    hotel->ConfirmationNumber = QStringLiteral("987654");
    // Two elements come from this one value: the booking status reads Confirmed, while the status
    // itself stays Waitlist.
    hotel->Status = QStringLiteral("Waitlist");
    hotel->TotalBase = 60000;
    // 60000 at 10 percent gives 6000.
    hotel->SetCommissionAmountAndRate(0, 1000);
    // Replaces the starting value of -1, so this reservation has a GST element where the air one
    // has none.
    hotel->CommGST = 300;
    hotel->StartDate = Day(2026, 4, 10);
    hotel->EndDate = Day(2026, 4, 13);
    hotel->Duration = 3;
    hotel->NoOfUnits = 1;
    hotel->AllowMultiCurrency = true;
    hotel->ClientCurrency = QStringLiteral("EUR");
    hotel->ClientConvRate = 9200;
    TPnrProvider *stay = hotel->Providers.Add();
    stay->ProviderType = TPnrReservation::rtHotel;
    stay->ServiceProviderName = QStringLiteral("Hilton Midtown");
    stay->ServiceProviderCode = QStringLiteral("12345HH");
    // Copied from the reservation, so its dates must be set before this point.
    stay->StartDate = hotel->StartDate;
    stay->EndDate = hotel->EndDate;
    stay->AddrLine1 = QStringLiteral("1335 Avenue of the Americas");
    // Splits into New York, NY and 10019, so the address elements come from the parser and not
    // from fields set by hand.
    stay->ParseAddressLine2(QStringLiteral("NEW YORK NY 10019"));
    stay->Phone = QStringLiteral("212-586-7000");
    // The leading A sets the category to Deluxe.
    stay->SetHotelRoomType(QStringLiteral("A1K"));
    stay->InvoiceRemarks = QStringLiteral("Late arrival");

    // No start or end date is set here, so this reservation also covers unset dates next to due
    // dates that are filled in.
    TPnrReservation *cruise = Card.Reservations.Add();
    cruise->ResType = TPnrReservation::rtCruise;
    cruise->VendorName = QStringLiteral("Line");
    cruise->Status = QStringLiteral("Quoted");
    cruise->DepositDueDate = Day(2026, 5, 1);
    cruise->FinalPymtDueDate = Day(2026, 6, 1);
    cruise->Pay1Amt = 10000;
    cruise->Pay1Method = 3;
    TPnrProvider *ship = cruise->Providers.Add();
    ship->ProviderType = TPnrReservation::rtCruise;
    ship->MaxCoverage = 100000;
    ship->Deductibles = 500;
    ship->Deck = QStringLiteral("Lido");
    ship->CabinRoom = QStringLiteral("8012");
    ship->Dining = QStringLiteral("Late");
    ship->NoOfStops = 4;
    TPnrItemizeAmt *item = cruise->ItemizeAmounts.Add();
    item->TravelCategory = 3;
    item->Qty = 2;
    item->Description = QStringLiteral("Port charges");
    // A hair below 12500. Rounding to four decimals gives 12500, cutting off after four gives
    // 12499.9999, so the reference file pins down which one happens.
    item->ItemBase = 12499.99996;
    item->PlusMinus = false;
}
} // namespace

class tst_PnrRescardXml : public QObject
{
    Q_OBJECT

private slots:
    void emptyCard();
    void trip();
    void rules_data();
    void rules();
    void textAlwaysParses();
};

void tst_PnrRescardXml::emptyCard()
{
    TPnrRescard card;
    // Compared as UTF-8 bytes, so the encoding of letters such as ü counts along with the
    // elements.
    const QByteArray xml = card.ToOndreviaXml().toUtf8();
    QCOMPARE(xml, Golden(QStringLiteral("EmptyRescard.xml"), xml));
    // The expected text is repeated here in full, so rewriting the reference files cannot change
    // the empty form unnoticed. Both lists are written even when they hold nothing.
    QCOMPARE(xml, QByteArray("<RESCARDLIST><RESCARD><DATEFORMAT>MMDDYYYY</DATEFORMAT><PASSENGERLIST/>"
                             "<RESERVATIONLIST/></RESCARD></RESCARDLIST>"));
}

void tst_PnrRescardXml::trip()
{
    TPnrRescard card;
    FillTrip(card);
    const QByteArray xml = card.ToOndreviaXml().toUtf8();
    // A difference here can come from any writing rule. The rows of rules_data each hold one rule
    // and help to find which one moved.
    QCOMPARE(xml, Golden(QStringLiteral("TripRescard.xml"), xml));
}

void tst_PnrRescardXml::rules_data()
{
    // Each row fills a fresh card through a lambda without captures, which converts to a plain
    // function pointer. The text must then contain "present" and must not contain "absent"; an
    // empty column skips that check.
    QTest::addColumn<TFill>("fill");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("absent");

    // The fragment spans two neighbouring elements, so it checks their order and that nothing
    // comes between them as well as their values.
    QTest::newRow("waitlist books as confirmed")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->Status = QStringLiteral("Waitlist"); })
        << "<BOOKINGSTATUS>Confirmed</BOOKINGSTATUS><STATUS>Waitlist</STATUS>" << "";
    // The opening bracket in the absent fragment matters: a bare STATUS would also be found inside
    // BOOKINGSTATUS.
    QTest::newRow("no status books as confirmed")
        << TFill([](TPnrRescard &c) { c.Reservations.Add(); })
        << "<BOOKINGSTATUS>Confirmed</BOOKINGSTATUS><ALLOWMULTICURRENCY>" << "<STATUS>";
    QTest::newRow("cancelled stays cancelled")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->Status = QStringLiteral("Cancelled"); })
        << "<BOOKINGSTATUS>Cancelled</BOOKINGSTATUS><STATUS>Cancelled</STATUS>" << "";
    // Type 0 is air, so a zero here is a real value and must not be dropped. An unset reservation
    // date is day 0 and comes out as 12301899 in month, day, year order, while an unset start date
    // is omitted.
    QTest::newRow("air type and unset date still written")
        << TFill([](TPnrRescard &c) { c.Reservations.Add(); })
        << "<RESERVATION><RESTYPE>0</RESTYPE><RESDATE>12301899</RESDATE>" << "<STARTDATE>";
    QTest::newRow("no stops written as 0, no provider passengers or legs")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->Providers.Add(); })
        << "<SERVICEPROVIDERLIST><SERVICEPROVIDER><PROVIDERTYPE>0</PROVIDERTYPE><NOOFSTOPS>0</NOOFSTOPS>"
           "</SERVICEPROVIDER></SERVICEPROVIDERLIST>"
        << "ITINERARYLIST";
    // The bare name catches an opening, closing or empty element alike.
    QTest::newRow("zero duration left out")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->NoOfUnits = 2; })
        << "<NOOFUNITS>2</NOOFUNITS>" << "DURATION";
    // The card always has a PASSENGERLIST element, so the name alone would be found in any text.
    // Only a list that has a passenger in it is ruled out.
    QTest::newRow("no per-passenger amounts: no list")
        << TFill([](TPnrRescard &c) { c.Reservations.Add(); })
        << "<ALLOWMULTICURRENCY>N</ALLOWMULTICURRENCY></RESERVATION>" << "PASSENGERLIST><PASSENGER";
    // Midnight is the fraction 0.0, the same as a time never set, so the two cannot be told apart
    // and neither is written.
    QTest::newRow("midnight left out")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->Providers.Add()->StartTime = PnrDates::FromTime(QTime(0, 0)); })
        << "<PROVIDERTYPE>" << "STARTTIME";
    // 1/1440 of a day has to come out as 0001, with leading zeros and without slipping back to
    // 0000.
    QTest::newRow("one past midnight written")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->Providers.Add()->StartTime = PnrDates::FromTime(QTime(0, 1)); })
        << "<STARTTIME>0001</STARTTIME>" << "";
    // The value is a whole day with no fraction: the date part gives 01022026, and the time part
    // counts as unset.
    QTest::newRow("midnight of a leg left out, its date kept")
        << TFill([](TPnrRescard &c) {
               c.Reservations.Add()->Providers.Add()->Segments.Add()->StartDateTime = Day(2026, 1, 2);
           })
        << "<ITINERARY><DEPARTDATE>01022026</DEPARTDATE></ITINERARY>" << "DEPARTTIME";
    // A filter that lets only values above zero through would lose this amount.
    QTest::newRow("negative amount")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->TotalBase = -500; })
        << "<TOTALBASE>-500</TOTALBASE>" << "";
    // Both fields still hold -1. The fragment COMMGST covers the passenger's amount and rate as
    // well as the reservation's own element.
    QTest::newRow("absent GST and GST rate left out")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->ResPassengerAmounts.Add()->Base = 100; })
        << "<PASSENGER><PASSBASE>100</PASSBASE></PASSENGER>" << "COMMGST";
    // Zero is treated in the text like the absent value -1, on the reservation and on the
    // passenger entry alike.
    QTest::newRow("zero GST left out")
        << TFill([](TPnrRescard &c) {
               TPnrReservation *r = c.Reservations.Add();
               r->CommGST = 0;
               r->ResPassengerAmounts.Add()->CommGST = 0;
           })
        << "" << "COMMGST";
    QTest::newRow("GST and its rate written")
        << TFill([](TPnrRescard &c) {
               TPnrReservation *r = c.Reservations.Add();
               r->CommGST = 25;
               TPnrResPassengerAmount *e = r->ResPassengerAmounts.Add();
               e->CommGST = 25;
               e->CommGSTRate = 500;
           })
        << "<PASSCOMMGST>25</PASSCOMMGST><PASSCOMMGSTRATE>500</PASSCOMMGSTRATE>" << "";
    // HasComm separates a commission given as zero from one not given. The amount is 0 in both
    // cases.
    QTest::newRow("zero commission given is written")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->ResPassengerAmounts.Add()->HasComm = true; })
        << "<PASSENGER><PASSCOMM>0</PASSCOMM></PASSENGER>" << "";
    // An entry with nothing to say still gets its empty element, so the number of entries in the
    // list is preserved.
    QTest::newRow("zero commission not given is left out")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->ResPassengerAmounts.Add(); })
        << "<PASSENGERLIST><PASSENGER/></PASSENGERLIST>" << "PASSCOMM";
    // TotalCommPercentStr is still empty, which is what keeps the element out.
    QTest::newRow("rate never set: no percent")
        << TFill([](TPnrRescard &c) { c.Reservations.Add(); })
        << "" << "TOTALCOMMPERCENT";
    // Compare the next row: a zero percent is written when the commission is zero too, but not
    // beside an amount of 500, which it would contradict.
    QTest::newRow("zero rate with no commission written as 0")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->SetCommissionAmountAndRate(0, 0); })
        << "<TOTALCOMMPERCENT>0</TOTALCOMMPERCENT>" << "";
    QTest::newRow("amount without a rate: no percent")
        << TFill([](TPnrRescard &c) { c.Reservations.Add()->SetCommissionAmountAndRate(500, 0); })
        << "<TOTALCOMMISSION>500</TOTALCOMMISSION><ALLOWMULTICURRENCY>" << "TOTALCOMMPERCENT";
    // 12345 at 10 percent is 1234.5, rounded to 1235. The percent element carries the raw rate,
    // 1000.
    QTest::newRow("rate with its commission")
        << TFill([](TPnrRescard &c) {
               TPnrReservation *r = c.Reservations.Add();
               r->TotalBase = 12345;
               r->SetCommissionAmountAndRate(0, 1000);
           })
        << "<TOTALCOMMISSION>1235</TOTALCOMMISSION><TOTALCOMMPERCENT>1000</TOTALCOMMPERCENT>" << "";
    // Quotes need escaping only inside attribute values, and these are element texts. The é goes
    // out as the character itself, not as a numeric reference.
    QTest::newRow("ampersand, less-than and greater-than escaped, quotes not")
        << TFill([](TPnrRescard &c) { c.AgentRemarks = QStringLiteral("A&B <x> \"q\" 'a' é"); })
        << "<AGENTREMARKS>A&amp;B &lt;x&gt; \"q\" 'a' é</AGENTREMARKS><DATEFORMAT>" << "";
    // The literal is split after \x01 because a following b would be read as another hex digit.
    // 0xD800 is half of a surrogate pair without its partner, which is no character by itself.
    QTest::newRow("characters XML cannot hold dropped")
        << TFill([](TPnrRescard &c) { c.AgentRemarks = QStringLiteral("a\x01" "b") + QChar(0xD800) + u'c'; })
        << "<AGENTREMARKS>abc</AGENTREMARKS>" << "";
    // Whether a text is empty must be decided after the characters are dropped, or an empty
    // element would be left behind.
    QTest::newRow("only unwritable characters: left out")
        << TFill([](TPnrRescard &c) { c.AgentRemarks = QStringLiteral("\x02"); })
        << "<RESCARD><DATEFORMAT>" << "AGENTREMARKS";
    // The entry refers to passenger 1.1 and has both names itself. Its own names win over those on
    // the card.
    QTest::newRow("names of the entry itself")
        << TFill([](TPnrRescard &c) {
               AddPassenger(c, 1, 1, "Card", "Name");
               TPnrResPassengerAmount *e = c.Reservations.Add()->ResPassengerAmounts.Add();
               e->FNameNo = 1;
               e->LNameNo = 1;
               e->LName = QStringLiteral("Own");
               e->FName = QStringLiteral("Names");
           })
        << "<PASSENGER><LASTNAME>Own</LASTNAME><FIRSTNAME>Names</FIRSTNAME></PASSENGER>" << "";
    // Own names are used only as a pair. With the first name missing, the last name is given up
    // too, so no name is mixed from two sources. Position 2 is the number AddPassenger gave to the
    // second passenger.
    QTest::newRow("one name missing: the card passenger by position number")
        << TFill([](TPnrRescard &c) {
               AddPassenger(c, 1, 1, "First", "One");
               AddPassenger(c, 2, 1, "Second", "Two");
               TPnrResPassengerAmount *e = c.Reservations.Add()->ResPassengerAmounts.Add();
               e->AbsNameNo = 2;
               e->LName = QStringLiteral("Own");
           })
        << "<PASSENGER><LASTNAME>Second</LASTNAME><FIRSTNAME>Two</FIRSTNAME></PASSENGER>" << "Own";
    // No position number is set here, so the reference 2.1 has to find the passenger.
    QTest::newRow("the card passenger by name reference")
        << TFill([](TPnrRescard &c) {
               AddPassenger(c, 1, 1, "First", "One");
               AddPassenger(c, 2, 1, "Second", "Two");
               TPnrResPassengerAmount *e = c.Reservations.Add()->ResPassengerAmounts.Add();
               e->FNameNo = 2;
               e->LNameNo = 1;
               e->Base = 1;
           })
        << "<PASSENGER><LASTNAME>Second</LASTNAME><FIRSTNAME>Two</FIRSTNAME><PASSBASE>1</PASSBASE>" << "";
    // Reference 3.1 is not on the card, so the entry is written without names. It must not fall
    // back to the passenger in the same place.
    QTest::newRow("no card passenger matches: no names")
        << TFill([](TPnrRescard &c) {
               AddPassenger(c, 1, 1, "First", "One");
               TPnrResPassengerAmount *e = c.Reservations.Add()->ResPassengerAmounts.Add();
               e->FNameNo = 3;
               e->LNameNo = 1;
               e->Base = 1;
           })
        << "<PASSENGER><PASSBASE>1</PASSBASE>" << "";
    // Place in the provider's list is matched to place on the card: 1A goes to the first passenger
    // and 1B to the second. The third has no counterpart and keeps only its seat.
    QTest::newRow("provider passenger without reference: the card passenger in its place")
        << TFill([](TPnrRescard &c) {
               AddPassenger(c, 1, 1, "First", "One");
               AddPassenger(c, 2, 1, "Second", "Two");
               TPnrProvider *p = c.Reservations.Add()->Providers.Add();
               p->ARPassengers.Add()->SeatNo = QStringLiteral("1A");
               p->ARPassengers.Add()->SeatNo = QStringLiteral("1B");
               p->ARPassengers.Add()->SeatNo = QStringLiteral("1C");
           })
        << "<SPPASSENGERLIST><PASSENGER><LASTNAME>First</LASTNAME><FIRSTNAME>One</FIRSTNAME><SEATNO>1A</SEATNO>"
           "</PASSENGER><PASSENGER><LASTNAME>Second</LASTNAME><FIRSTNAME>Two</FIRSTNAME><SEATNO>1B</SEATNO>"
           "</PASSENGER><PASSENGER><SEATNO>1C</SEATNO></PASSENGER></SPPASSENGERLIST>"
        << "";
    // The entry is first in its list, so by position it would be called First. The reference 2.1
    // wins and gives Second.
    QTest::newRow("provider passenger by name reference before position")
        << TFill([](TPnrRescard &c) {
               AddPassenger(c, 1, 1, "First", "One");
               AddPassenger(c, 2, 1, "Second", "Two");
               TPnrARProvPassenger *s = c.Reservations.Add()->Providers.Add()->ARPassengers.Add();
               s->FNameNo = 2;
               s->LNameNo = 1;
           })
        << "<SPPASSENGERLIST><PASSENGER><LASTNAME>Second</LASTNAME><FIRSTNAME>Two</FIRSTNAME></PASSENGER>" << "";
}

void tst_PnrRescardXml::rules()
{
    QFETCH(TFill, fill);
    QFETCH(QString, present);
    QFETCH(QString, absent);
    TPnrRescard card;
    fill(card);
    const QString xml = card.ToOndreviaXml();
    if (!present.isEmpty())
        QVERIFY2(xml.contains(present), qPrintable(xml));
    // The guard is needed because every string contains the empty string, so an empty column would
    // fail the check.
    if (!absent.isEmpty())
        QVERIFY2(!xml.contains(absent), qPrintable(xml));
    QVERIFY(xml.startsWith(QLatin1String("<RESCARDLIST><RESCARD>")));
}

void tst_PnrRescardXml::textAlwaysParses()
{
    // Every character a parser could hand over, in every text field kind:
    // the text still reads back, with the writable characters unchanged.
    QString all;
    // What the reader should give back: the same characters in the same order, without those XML
    // cannot hold.
    QString writable;
    // Steps of 7 from 1 take a sample of nearly ten thousand code points. It runs past 0xFFFF, so
    // characters stored as surrogate pairs are among them.
    for (char32_t u = 1; u < 0x11000; u += 7) {
        if (u >= 0xD800 && u <= 0xDFFF) {
            // A lone half of a pair, kept apart from the next half.
            all += QChar(char16_t(u));
            // The x can be written, so it is expected back even though the half before it is
            // dropped.
            all += u'x';
            writable += u'x';
            continue;
        }
        const QString c = QString::fromUcs4(&u, 1);
        all += c;
        // These are the character ranges of XML 1.0, with the carriage return not counted as
        // writable. 0xFFFF is in the sample and must disappear, since the middle range stops at
        // 0xFFFD. Surrogates were dealt with above.
        if (u == 0x9 || u == 0xA || (u >= 0x20 && u <= 0xFFFD) || u >= 0x10000)
            writable += c;
    }
    TPnrRescard card;
    card.AgentRemarks = all;
    // Three levels are filled, card, reservation and provider, so text at each of them has to go
    // through the same cleaning.
    TPnrReservation *r = card.Reservations.Add();
    r->VendorName = all;
    r->Providers.Add()->Description = all;
    QXmlStreamReader reader(card.ToOndreviaXml());
    QStringList texts;
    // atEnd also becomes true after a parse error, so the loop ends on broken text and the error
    // is checked afterwards.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() &&
            (reader.name() == QLatin1String("AGENTREMARKS") || reader.name() == QLatin1String("VENDORNAME") ||
             reader.name() == QLatin1String("DESCRIPTION")))
            texts.append(reader.readElementText());
    }
    // Checked before the texts, so a parse error is reported with its own message instead of as a
    // missing entry.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(texts, QStringList({writable, writable, writable}));
}

QTEST_GUILESS_MAIN(tst_PnrRescardXml)
#include "tst_PnrRescardXml.moc"
