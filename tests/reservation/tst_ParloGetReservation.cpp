// A GetReservation response read into a reservation card: the saved fixture
// against its reference card XML, the errors, passengers and codes, the
// common build, accounting lines, air and rail grouping, hotels, cars and
// the other segment kinds.

#include "foundation/log/DebugLog.h"
#include "platform/Exception.h"
#include "reservation/server/getreservation/TCarReservation.h"
#include "reservation/server/getreservation/TParloGetReservation.h"
#include "reservation/server/itinerary/TParsePNRFuncs.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <QFile>
#include <QtTest>

namespace
{
// A file that can't be opened gives an empty string, which the parser accepts without an error.
// Tests that depend on a data file therefore check the text before using it.
QString Read(const QString &Name)
{
    QFile f(qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reservation/") + Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The reference file; VESKO_UPDATE_GOLDEN=1 writes it from Actual first.
QByteArray Golden(const QString &Name, const QByteArray &Actual)
{
    const QString path = qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reservation/golden/") + Name;
    // In update mode the file is written and then read back below, so the caller's comparison
    // passes whatever the parser produced. Look through the changed file before keeping it.
    if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
        QFile g(path);
        if (g.open(QIODevice::WriteOnly | QIODevice::Truncate))
            g.write(Actual);
    }
    // An absent file returns a text with its path, so the comparison fails and names the file that
    // is needed.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing ") + path.toUtf8();
}

// The values go into the XML unescaped, so a name with an ampersand or angle bracket would make
// the document malformed. The type is the last argument but fills %4 near the front.
QString Pax(const char *NameId, const char *Last, const char *First, const char *Type = "ADT")
{
    return QStringLiteral("<Passenger nameId=\"%1\" passengerType=\"%4\"><LastName>%2</LastName>"
                          "<FirstName>%3</FirstName></Passenger>")
        .arg(QLatin1String(NameId), QLatin1String(Last), QLatin1String(First), QLatin1String(Type));
}

// Both travelers share a last name, so a test that has to tell them apart must look at the first
// name or the name number. The titles are there to be taken off by the parser.
const QString kTwoPax = Pax("1.1", "SMITH", "JOHN MR") + Pax("2.1", "SMITH", "MARY MRS");

// A GetReservationRS document around the parts given.
QString Doc(const QString &Passengers, const QString &Segments, const QString &Lines = {}, const QString &Quote = {},
            const QString &Remarks = {})
{
    // The fixed locator and creation time are what later checks of RecordLocator and ResDate
    // expect. A change here changes those results.
    QString s = QStringLiteral("<GetReservationRS><Reservation><BookingDetails><RecordLocator>ABCDEF</RecordLocator>"
                               "<CreationTimestamp>2026-03-01T09:00:00</CreationTimestamp></BookingDetails>"
                               "<PassengerReservation><Passengers>") +
                Passengers + QStringLiteral("</Passengers><Segments>") + Segments +
                QStringLiteral("</Segments></PassengerReservation>") + Remarks;
    // Accounting lines go inside the Reservation element, while the price quote below follows its
    // closing tag. An empty argument leaves the whole element out, so a test without lines has no
    // AccountingLines element either.
    if (!Lines.isEmpty())
        s += QStringLiteral("<AccountingLines>") + Lines + QStringLiteral("</AccountingLines>");
    s += QStringLiteral("</Reservation>");
    if (!Quote.isEmpty())
        s += QStringLiteral("<PriceQuote><PriceQuoteInfo>") + Quote + QStringLiteral("</PriceQuoteInfo></PriceQuote>");
    return s + QStringLiteral("</GetReservationRS>");
}

// The callers in these tests leave the sequence at 1, so several segments in one document carry
// the same number. A remark for segment 1 matches through this value.
QString Segment(const QString &Body, int Sequence = 1)
{
    return QStringLiteral("<Segment sequence=\"%1\">").arg(Sequence) + Body + QStringLiteral("</Segment>");
}

// Each flight gets the same day and times, 08:00 to 14:00, even when flights are chained. More is
// placed after the fixed elements but still inside Air, so it can add stops, seats or meals.
QString Air(const char *Airline, const char *Flight, const char *From, const char *To, const QString &More = {})
{
    return Segment(QStringLiteral("<Air><MarketingAirlineCode>%1</MarketingAirlineCode><FlightNumber>%2</FlightNumber>"
                                  "<DepartureAirport>%3</DepartureAirport><ArrivalAirport>%4</ArrivalAirport>"
                                  "<ArrivalTerminalCode>T2</ArrivalTerminalCode>"
                                  "<DepartureDateTime>2026-04-10T08:00:00</DepartureDateTime>"
                                  "<ArrivalDateTime>2026-04-10T14:00:00</ArrivalDateTime><ActionCode>HK</ActionCode>"
                                  "<NumberInParty>2</NumberInParty>")
                       .arg(QLatin1String(Airline), QLatin1String(Flight), QLatin1String(From), QLatin1String(To)) +
                   More + QStringLiteral("</Air>"));
}

// The type code decides the kind of reservation. By the results below, MCO and OTH give 5, ATX and
// BUS 9, RAL 6, SEA 3, TOR 7 and INS 4.
QString General(const char *Type, const QString &More)
{
    return Segment(QStringLiteral("<General><Line Type=\"%1\" Status=\"HK\"/>").arg(QLatin1String(Type)) + More +
                   QStringLiteral("</General>"));
}

// An accounting line from element name/value pairs.
QString Line(std::initializer_list<std::pair<const char *, const char *>> Values)
{
    // Only the elements named by the caller are written, so a test controls which ones are absent
    // as well as their values. The pair {"BaseFare", "1.00"} becomes <BaseFare>1.00</BaseFare>,
    // the name filling both tags.
    QString s = QStringLiteral("<AccountingLine>");
    for (const auto &[k, v] : Values)
        s += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(k), QString::fromUtf8(v));
    return s + QStringLiteral("</AccountingLine>");
}

// A price-quote Details pricing one flight for the passengers given.
QString Quote(const char *Airline, const char *Flight, const char *From, const char *Base, const char *Tax,
              const QStringList &Names, const QString &ExtraSegmentInfo = {})
{
    // The arg call belongs to the literal alone, so ExtraSegmentInfo is added untouched and comes
    // first. The flight given by the arguments is then the last SegmentInfo in the quote. Its fare
    // basis is FB plus the flight number, which lets a test see which segment was matched.
    QString s = ExtraSegmentInfo + QStringLiteral("<SegmentInfo><Flight><MarketingFlight number=\"%2\">%1</MarketingFlight>"
                                                  "<Departure><CityCode>%3</CityCode></Departure></Flight>"
                                                  "<FareBasis>FB%2</FareBasis></SegmentInfo>")
                                       .arg(QLatin1String(Airline), QLatin1String(Flight), QLatin1String(From));
    // The airline serves both as marketing carrier of the flight and as validating carrier of the
    // quote. The amounts are per passenger: 300.00 for two names is expected as 600.00 in total.
    s += QStringLiteral("<FareInfo><BaseFare currencyCode=\"USD\">%1</BaseFare><TotalTax>%2</TotalTax></FareInfo>"
                        "<MiscellaneousInfo><ValidatingCarrier>%3</ValidatingCarrier></MiscellaneousInfo>")
             .arg(QLatin1String(Base), QLatin1String(Tax), QLatin1String(Airline));
    // The names listed here decide who is priced; they must match the nameId values in the
    // document.
    for (const QString &n : Names)
        s += QStringLiteral("<NameAssociationInfo nameNumber=\"%1\"/>").arg(n);
    return QStringLiteral("<Details status=\"A\">") + s + QStringLiteral("</Details>");
}

// The defaults make US the first tax code, ZP the second and XG the GST code, with country 2. An
// exception from the parser passes through, so a test using this helper fails on a parse error
// without checking for one.
std::unique_ptr<TPnrRescard> Parse(const QString &Xml, const QString &Tax1 = QStringLiteral("US"),
                                   const QString &GST = QStringLiteral("XG"), qint16 Country = 2)
{
    auto card = std::make_unique<TPnrRescard>();
    TParloGetReservation::ParseGetReservationXML(Xml, Tax1, QStringLiteral("ZP"), QString(), QString(), GST, Country,
                                                 false, *card);
    return card;
}

// The value has no time of day. Comparing ResDate with it also shows that the 09:00 of the
// creation timestamp was dropped.
double Day(int Y, int M, int D)
{
    return PnrDates::FromDate(QDate(Y, M, D));
}
} // namespace

// Apart from the saved response, tests build small documents with the helpers above and check the
// resulting card. Money is expected as whole hundredths in a qint64, so 100.00 is 10000, and
// percentages likewise, so 10.00 percent is 1000.
class tst_ParloGetReservation : public QObject
{
    Q_OBJECT

private slots:
    void fixtureGivesItsReferenceCard()
    {
        const QString text = Read(QStringLiteral("data/GetReservationStl19.xml"));
        // Fails on a file that couldn't be read, and makes sure there is a prefix to remove,
        // without which the second comparison would prove nothing.
        QVERIFY(text.contains(QLatin1String("stl19:")));
        const QByteArray got = Parse(text)->ToOndreviaXml().toUtf8();
        QCOMPARE(got, Golden(QStringLiteral("GetReservationRescard.xml"), got));
        // The prefix comes off names only: without it the card is the same.
        QString plain = text;
        // This replaces the prefix throughout the text, values included. The two cards can only be
        // equal as long as the saved response has no prefix inside a value that reaches the card.
        plain.replace(QLatin1String("stl19:"), QString());
        QCOMPARE(Parse(plain)->ToOndreviaXml().toUtf8(), got);
    }

    void prefixStaysInText()
    {
        // The prefix is tried in upper case inside a name and in lower case inside free text. The
        // name is still put into mixed case, with a capital after the colon as well, while the
        // free text stays as it came.
        const auto card = Parse(Doc(Pax("1.1", "STL19:SMITH", "JOHN"), General("MCO", "<Text>see stl19:x</Text>")));
        QCOMPARE(card->Passengers[0]->LastName, QStringLiteral("Stl19:Smith"));
        QCOMPARE(card->Reservations[0]->Providers[0]->Description, QStringLiteral("see stl19:x"));
    }

    // An empty message means that some error is required but its wording isn't fixed. Rows with a
    // message also pin the exact text.
    void errors_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("message");
        QTest::newRow("another root") << QStringLiteral("<OTA_Other><Reservation/></OTA_Other>")
                                      << QStringLiteral("Not a valid GetReservationRS XML");
        QTest::newRow("web-services itinerary") << Read(QStringLiteral("data/WebServicesItinerary.xml"))
                                                << QStringLiteral("Not a valid GetReservationRS XML");
        // A prefix the parser doesn't know stays on, so the root is still ns2:GetReservationRS and
        // doesn't match the expected name.
        QTest::newRow("prefix not listed") << QStringLiteral("<ns2:GetReservationRS xmlns:ns2=\"u\"/>")
                                           << QStringLiteral("Not a valid GetReservationRS XML");
        QTest::newRow("not well-formed") << QStringLiteral("<GetReservationRS><Reservation></GetReservationRS>")
                                         << QString();
        // The entities would expand to four times ten characters. The row requires the document to
        // be refused instead of read with the expanded text.
        QTest::newRow("entity declaration")
            << QStringLiteral("<!DOCTYPE GetReservationRS [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                              "<GetReservationRS>&b;</GetReservationRS>")
            << QString();
        // Five thousand open elements have to end in an ordinary exception that the test can
        // catch, not in an exhausted stack.
        QTest::newRow("deep nesting") << QStringLiteral("<GetReservationRS>") + QStringLiteral("<a>").repeated(5000) +
                                             QStringLiteral("</a>").repeated(5000) + QStringLiteral("</GetReservationRS>")
                                      << QString();
        // In hundredths the fare is 9,000,000,000,000,000,000, which still fits in a signed 64-bit
        // number. PER multiplies it by the two passengers, and 18,000,000,000,000,000,000 does not
        // fit. With one passenger or another fare application the row would no longer test the
        // overflow.
        QTest::newRow("amount past 64 bits")
            << Doc(kTwoPax, General("OTH", QStringLiteral("<LinkCode>L1</LinkCode>")),
                   Line({{"LinkCode", "L1"}, {"FareApplication", "PER"}, {"BaseFare", "90000000000000000.00"}}))
            << QString();
        // A bare clock time has no day to belong to and must raise an error, not give a provider
        // with an invented date.
        QTest::newRow("time without a date")
            << Doc(kTwoPax, General("MCO", QStringLiteral("<DateTime>10:30</DateTime>"))) << QString();
    }
    void errors()
    {
        QFETCH(QString, xml);
        QFETCH(QString, message);
        // Catches a data file that couldn't be read. Empty text is accepted by the parser, so the
        // row would otherwise end in a puzzling "no error".
        QVERIFY(!xml.isEmpty());
        TPnrRescard card;
        try {
            TParloGetReservation::ParseGetReservationXML(xml, {}, {}, {}, {}, {}, 1, false, card);
            // Reached when the parser returns normally, whether with true or false; a false result
            // alone doesn't count as reporting the error.
            QFAIL("no error");
        } catch (const Exception &e) {
            if (!message.isEmpty())
                QCOMPARE(e.Message(), message);
            // An empty message would also let the log check below pass on its fixed prefix alone.
            QVERIFY(!e.Message().isEmpty());
            // Logged where it happened, then raised unchanged.
            QVERIFY2(DebugLog().GetLastEntry().endsWith(
                         QStringLiteral("\tTParloGetReservation.ParseGetReservationXML Error: ") + e.Message()),
                     qPrintable(DebugLog().GetLastEntry()));
        }
    }

    void emptyTextLeavesTheCard()
    {
        // The locator is set beforehand so that the test can tell an untouched card from one that
        // was cleared and left empty.
        TPnrRescard card;
        card.RecordLocator = QStringLiteral("KEEP");
        // Empty text counts as success: the call returns true and raises nothing.
        QVERIFY(TParloGetReservation::ParseGetReservationXML(QString(), {}, {}, {}, {}, {}, 1, false, card));
        QCOMPARE(card.RecordLocator, QStringLiteral("KEEP"));
        QCOMPARE(card.Reservations.Count(), 0);
    }

    void noSegmentsGivesAnEmptyCard()
    {
        // The document has two passengers and an accounting line, yet without a segment neither
        // reaches the card. Only the locator is taken over, so code that uses such a card must
        // expect empty lists.
        const auto card = Parse(Doc(kTwoPax, QString(), Line({{"AirlineDesignator", "XD"}, {"BaseFare", "20.00"}})));
        QCOMPARE(card->RecordLocator, QStringLiteral("ABCDEF"));
        QCOMPARE(card->Passengers.Count(), 0);
        QCOMPARE(card->Reservations.Count(), 0);
        // The two empty lists are still written as elements, next to each other and in this order.
        QVERIFY(card->ToOndreviaXml().contains(QLatin1String("<PASSENGERLIST/><RESERVATIONLIST/>")));
    }

    // Columns nameId to type are what goes into the XML, the others what must come out. FNo and
    // lNo are the numbers before and after the point of the name reference.
    void passengers_data()
    {
        QTest::addColumn<QString>("nameId");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("fNo");
        QTest::addColumn<int>("lNo");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("typeWord");
        // The title MR comes off the first name, and 2.1 splits into 2 and 1.
        QTest::newRow("adult with title") << "2.1" << "SMITH" << "JOHN MR" << "ADT" << 2 << 1 << "Smith" << "John" << "Adult";
        // Leading zeros are dropped, so 01.02 gives 1 and 2. III is part of the last name and
        // keeps its capitals while SMITH becomes Smith.
        QTest::newRow("suffix kept") << "01.02" << "SMITH III" << "ANN" << "INF" << 1 << 2 << "Smith III" << "Ann" << "Infant";
        QTest::newRow("INS") << "3.1" << "LEE" << "MAY" << "INS" << 3 << 1 << "Lee" << "May" << "Infant";
        QTest::newRow("CNN") << "4.1" << "LEE" << "AL" << "CNN" << 4 << 1 << "Lee" << "Al" << "Child";
        // A C followed by an age is a child, as are CNN and the single letter C.
        QTest::newRow("C05") << "5.1" << "LEE" << "BO" << "C05" << 5 << 1 << "Lee" << "Bo" << "Child";
        QTest::newRow("C alone") << "6.1" << "LEE" << "CY" << "C" << 6 << 1 << "Lee" << "Cy" << "Child";
        // CHD starts with C but is expected as an adult, so the first letter alone must not decide
        // the type.
        QTest::newRow("CHD") << "7.1" << "LEE" << "DI" << "CHD" << 7 << 1 << "Lee" << "Di" << "Adult";
        // Without a point the whole reference is the first number and the second is 0. An empty
        // type falls back to adult.
        QTest::newRow("no point") << "8" << "LEE" << "ED" << "" << 8 << 0 << "Lee" << "Ed" << "Adult";
    }
    void passengers()
    {
        QFETCH(QString, nameId);
        QFETCH(QString, last);
        QFETCH(QString, first);
        QFETCH(QString, type);
        // The extra passenger in front puts the tested one second in the list. The MCO segment is
        // needed because passengers aren't read into a card that gets no segments.
        const auto card = Parse(Doc(Pax("1.1", "FIRST", "ONE") +
                                        Pax(nameId.toLatin1(), last.toLatin1(), first.toLatin1(), type.toLatin1()),
                                    General("MCO", {})));
        QCOMPARE(card->Passengers.Count(), 2);
        const TPnrPassenger &p = *card->Passengers[1];
        QTEST(p.FNameNo, "fNo");
        QTEST(p.LNameNo, "lNo");
        QTEST(p.LastName, "lastName");
        QTEST(p.FirstName, "firstName");
        QTEST(p.PassType, "typeWord");
        // This is the position in the list, not the number from the reference: the row with
        // reference 8 still expects 2.
        QCOMPARE(p.AbsNameNo, 2);
        QCOMPARE(p.Name, p.LastName + u'/' + p.FirstName);
    }

    void routines()
    {
        // Starting from -1 shows that both outputs are written for an empty reference, not left as
        // they were.
        qint32 f = -1, l = -1;
        TParloGetReservation::SplitNameReference(QString(), f, l);
        QCOMPARE(f, 0);
        QCOMPARE(l, 0);
        // The whole text has to be a number: 12x gives 0 and not 12. Leading zeros don't switch to
        // octal, so 0042 is 42 and not 34.
        QCOMPARE(TParloGetReservation::IntOrZero(QStringLiteral("12x")), 0);
        QCOMPARE(TParloGetReservation::IntOrZero(QStringLiteral("0042")), 42);
        QString remarks;
        // An empty remark adds nothing at all, not even its prefix, so callers needn't test for
        // empty text first.
        TParloGetReservation::AppendRemark(remarks, QString(), QStringLiteral("P: "));
        QCOMPARE(remarks, QString());
        TParloGetReservation::AppendRemark(remarks, QStringLiteral("one"));
        TParloGetReservation::AppendRemark(remarks, QStringLiteral("two"), QStringLiteral("P: "));
        // The line break goes between remarks, so the first one has none in front. The prefix
        // belongs to the remark being added and not to the whole text.
        QCOMPARE(remarks, QStringLiteral("one\r\nP: two"));

        QDomDocument doc;
        QVERIFY(doc.setContent(QStringLiteral("<Line Type=\"OTH\"/>")));
        QCOMPARE(TParloGetReservation::GetAttributeValue(doc.documentElement(), QStringLiteral("Type")),
                 QStringLiteral("OTH"));
        // An attribute that isn't there gives an empty string like an empty one would, but leaves
        // a log entry with the tag and attribute name.
        QCOMPARE(TParloGetReservation::GetAttributeValue(doc.documentElement(), QStringLiteral("Status")), QString());
        // Only the last log entry is looked at, so this must directly follow the failing lookup;
        // another logging call in between would hide it.
        QVERIFY2(DebugLog().GetLastEntry().contains(QLatin1String("TParloGetReservation.GetAttributeValue Error: ")) &&
                     DebugLog().GetLastEntry().endsWith(QLatin1String(" TagName=Line, AttName=Status")),
                 qPrintable(DebugLog().GetLastEntry()));
        // A null node is allowed in both lookups and gives an empty result, so a missing parent
        // element needs no check of its own.
        QCOMPARE(TParloGetReservation::GetAttributeValue(QDomNode(), QStringLiteral("Type")), QString());
        QVERIFY(TParloGetReservation::SelectList(QDomNode(), QStringLiteral("a")).isEmpty());
    }

    void commonBuild()
    {
        const QString general = QStringLiteral(
            "<Vendor Code=\"VV\"/><ConfirmationNumber>C1</ConfirmationNumber><DateTime>2026-05-02T09:30</DateTime>"
            "<ArrivalDateTime>2026-05-03T10:45</ArrivalDateTime><Text>Free text</Text>");
        // The same body is used for both segments, so differences between the two reservations
        // come from the type code alone.
        const auto card = Parse(Doc(kTwoPax, General("MCO", general) + General("ATX", general)));
        QCOMPARE(card->Reservations.Count(), 2);
        const TPnrReservation &mco = *card->Reservations[0];
        QCOMPARE(mco.ResType, 5);
        // The vendor is known only by its code here; -1 stands in the number.
        QCOMPARE(mco.VendorNo, -1);
        QCOMPARE(mco.VendorCode, QStringLiteral("VV"));
        // The segment has confirmation number C1, but this kind of reservation doesn't take it
        // over. The rail test shows a kind that does.
        QCOMPARE(mco.ConfirmationNumber, QString());
        QCOMPARE(mco.RecordLocator, QStringLiteral("ABCDEF"));
        QCOMPARE(mco.ResDate, Day(2026, 3, 1));
        QCOMPARE(mco.InvoiceOutsideQMP, QStringLiteral("N"));
        QCOMPARE(mco.SourceOfBooking, QStringLiteral("Parlo"));
        QCOMPARE(mco.BookingStatus, QStringLiteral("HK"));
        QCOMPARE(mco.Status, TParsePNRFuncs::StatusWord(QStringLiteral("HK")));
        // Only the start is checked, because further remarks follow the status in the same text.
        QVERIFY(mco.AgentRemarks.startsWith(QLatin1String("Status: HK ")));
        // With neither an accounting line nor a party size, this kind takes one passenger, the
        // first in the document. The ATX reservation with the same body takes both.
        QCOMPARE(mco.NoOfPax, 1);
        const TPnrProvider &p = *mco.Providers[0];
        QCOMPARE(p.Description, QStringLiteral("Free text"));
        // Date and time of the single DateTime element are held in two fields, so each is checked
        // through its own conversion.
        QCOMPARE(PnrDates::ToDate(p.StartDate), QDate(2026, 5, 2));
        QCOMPARE(PnrDates::ToTime(p.StartTime), QTime(9, 30));
        QCOMPARE(mco.ResPassengerAmounts[0]->LName, QStringLiteral("Smith"));
        QCOMPARE(mco.ResPassengerAmounts[0]->FName, QStringLiteral("John"));
        // Ground transport takes every passenger.
        QCOMPARE(card->Reservations[1]->ResType, 9);
        QCOMPARE(card->Reservations[1]->NoOfPax, 2);
        QCOMPARE(card->Reservations[1]->Providers[0]->ARPassengers.Count(), 2);
    }

    void accountingLines_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<qint16>("country");
        QTest::addColumn<int>("reservations");
        QTest::addColumn<int>("resType");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<qint64>("gst");
        QTest::addColumn<qint64>("tax1");
        QTest::addColumn<qint64>("tax2");
        QTest::addColumn<qint32>("rate");

        // Wraps a line in a document whose OTH segment has link code L1; a line needs the same
        // code to be used for it.
        const auto oth = [](const QString &LineXml) {
            return Doc(kTwoPax, General("OTH", QStringLiteral("<LinkCode>L1</LinkCode>")), LineXml);
        };
        // The segment asks for L9 and the line has L1, so no reservation is made from either. The
        // remaining columns are fillers, as the test stops after the count.
        QTest::newRow("OTH without a linked line")
            << Doc(kTwoPax, General("OTH", QStringLiteral("<LinkCode>L9</LinkCode>")),
                   Line({{"LinkCode", "L1"}, {"AirlineDesignator", "AB"}, {"BaseFare", "1.00"}}))
            << qint16(2) << 0 << -1 << qint64(0) << qint64(0) << qint64(0) << qint64(0) << 0;
        // For country 2 the XG code turns the tax amount itself into GST, so 5.00 gives 500. The
        // separate GSTAmount of 1.00 goes into none of the checked totals.
        QTest::newRow("GST code, country 2")
            << oth(Line({{"LinkCode", "L1"}, {"FareApplication", "ALL"}, {"BaseFare", "100.00"}, {"TaxAmount", "5.00"},
                         {"GSTAmount", "1.00"}, {"TaxSurchargeCode2", "XG"}}))
            << qint16(2) << 1 << 5 << qint64(10000) << qint64(500) << qint64(0) << qint64(0) << 0;
        // The same line for country 1 keeps the two amounts apart: GSTAmount 1.00 gives 100 as GST
        // and the tax of 5.00 goes to the first tax.
        QTest::newRow("GST code, country 1")
            << oth(Line({{"LinkCode", "L1"}, {"FareApplication", "ALL"}, {"BaseFare", "100.00"}, {"TaxAmount", "5.00"},
                         {"GSTAmount", "1.00"}, {"TaxSurchargeCode2", "XG"}}))
            << qint16(1) << 1 << 5 << qint64(10000) << qint64(100) << qint64(500) << qint64(0) << 0;
        // ZP is the second tax code passed by Parse, so the 5.00 moves from the first tax to the
        // second.
        QTest::newRow("second tax code")
            << oth(Line({{"LinkCode", "L1"}, {"FareApplication", "ALL"}, {"BaseFare", "100.00"}, {"TaxAmount", "5.00"},
                         {"TaxSurchargeCode2", "ZP"}}))
            << qint16(2) << 1 << 5 << qint64(10000) << qint64(0) << qint64(0) << qint64(500) << 0;
        QTest::newRow("commission 10.00")
            << oth(Line({{"LinkCode", "L1"}, {"FareApplication", "ALL"}, {"BaseFare", "100.00"},
                         {"CommissionPercentage", "10.00"}}))
            << qint16(2) << 1 << 5 << qint64(10000) << qint64(0) << qint64(0) << qint64(0) << 1000;
        // Written without decimals the percentage must give the same 1000. Merely removing the
        // decimal point would give 10 here.
        QTest::newRow("commission 10")
            << oth(Line({{"LinkCode", "L1"}, {"FareApplication", "ALL"}, {"BaseFare", "100.00"},
                         {"CommissionPercentage", "10"}}))
            << qint16(2) << 1 << 5 << qint64(10000) << qint64(0) << qint64(0) << qint64(0) << 1000;
        // The charge category changes the reservation's type from 5 to 8, although the segment is
        // still an OTH.
        QTest::newRow("fee category")
            << oth(Line({{"LinkCode", "L1"}, {"FareApplication", "ONE"}, {"ChargeCategoryCoded", "FEE"},
                         {"BaseFare", "15.00"}}))
            << qint16(2) << 1 << 8 << qint64(1500) << qint64(0) << qint64(0) << qint64(0) << 0;
    }
    void accountingLines()
    {
        QFETCH(QString, xml);
        QFETCH(qint16, country);
        QFETCH(int, reservations);
        const auto card = Parse(xml, QStringLiteral("US"), QStringLiteral("XG"), country);
        QCOMPARE(card->Reservations.Count(), reservations);
        // There is no reservation to look at, and index 0 below would be out of range.
        if (reservations == 0)
            return;
        const TPnrReservation &r = *card->Reservations[0];
        QTEST(int(r.ResType), "resType");
        QTEST(r.TotalBase, "base");
        QTEST(r.TotalClientGST, "gst");
        QTEST(r.TotalTax1, "tax1");
        QTEST(r.TotalTax2, "tax2");
        QTEST(r.TotalCommPercent, "rate");
        // Ten percent of 10000 is 1000, which happens to equal the rate. The check hangs on the
        // rate so that rows without a commission skip it.
        if (r.TotalCommPercent == 1000)
            QCOMPARE(r.TotalCommission, qint64(1000));
        // A whole-reservation line: the entry keeps no amounts of its own.
        QCOMPARE(r.ResPassengerAmounts[0]->Base, qint64(0));
    }

    void serviceFeeLine()
    {
        // The line has no link code. Its designator XB makes it a fee reservation of its own
        // beside the one from the MCO segment, which is why two are expected.
        const auto card = Parse(Doc(kTwoPax, General("MCO", {}),
                                    Line({{"FareApplication", "ONE"}, {"AirlineDesignator", "XB"},
                                          {"DocumentNumber", "8901"}, {"BaseFare", "25.00"}, {"TaxAmount", "2.00"},
                                          {"CommissionAmount", "3.00"}, {"PassengerName", "2.1SMITH/MARY"}})));
        QCOMPARE(card->Reservations.Count(), 2);
        const TPnrReservation &fee = *card->Reservations[1];
        QCOMPARE(fee.ResType, 8);
        QCOMPARE(fee.VendorCode, QStringLiteral("XB"));
        QCOMPARE(fee.IssuedThroughARC, QStringLiteral("Y"));
        QCOMPARE(fee.ConfirmationNumber, QString());
        // The fee belongs to the one passenger named in the line. The text 2.1SMITH/MARY selects
        // Mary, the second in the document, not the first.
        QCOMPARE(fee.ResPassengerAmounts.Count(), 1);
        const TPnrResPassengerAmount &e = *fee.ResPassengerAmounts[0];
        QCOMPARE(e.FName, QStringLiteral("Mary"));
        QCOMPARE(e.TicketNo, QStringLiteral("8901"));
        // Here the passenger's entry does hold the amounts, unlike the linked whole-reservation
        // lines above.
        QCOMPARE(e.Base, qint64(2500));
        QCOMPARE(e.Tax, qint64(200));
        // No tax code is given, so the tax of 2.00 is counted as the first tax as well as in the
        // passenger's total tax.
        QCOMPARE(e.Tax1, qint64(200));
        QCOMPARE(e.Comm, qint64(300));
    }

    void perPassengerMiscLine()
    {
        // PER means the amounts apply to each passenger. For two, the fare is 2 x 40.00 = 80.00
        // and the tax 2 x 4.00 = 8.00; the commission is ten percent of the multiplied fare, 8.00.
        const auto card = Parse(Doc(kTwoPax, General("OTH", QStringLiteral("<LinkCode>L1</LinkCode>")),
                                    Line({{"LinkCode", "L1"}, {"FareApplication", "PER"}, {"BaseFare", "40.00"},
                                          {"TaxAmount", "4.00"}, {"CommissionPercentage", "10.00"}})));
        const TPnrReservation &r = *card->Reservations[0];
        QCOMPARE(r.ResPassengerAmounts.Count(), 2);
        QCOMPARE(r.TotalBase, qint64(8000));
        QCOMPARE(r.TotalTax, qint64(800));
        QCOMPARE(r.TotalCommission, qint64(800));
        QCOMPARE(r.TotalCommPercent, 1000);
        // The multiplied amounts are held in the totals alone. Adding the entries to the totals
        // would therefore count nothing twice.
        for (const auto &e : r.ResPassengerAmounts) {
            QCOMPARE(e->Base, qint64(0));
            QCOMPARE(e->Tax, qint64(0));
        }
    }

    void airGroupedByValidatingCarrier()
    {
        // The quote prices flight 100 only. Flight 200 has no price but the same carrier and joins
        // that reservation, while the DL flight gets its own.
        const QString quote = Quote("AA", "100", "DFW", "300.00", "30.00", {"1.1", "2.1"});
        const auto card = Parse(Doc(kTwoPax,
                                    Air("AA", "100", "DFW", "ORD") +
                                        Air("AA", "200", "ORD", "BOS") + Air("DL", "300", "BOS", "ATL"),
                                    {}, quote));
        QCOMPARE(card->Reservations.Count(), 2);
        const TPnrReservation &aa = *card->Reservations[0];
        QCOMPARE(aa.ValidatingCarrier, QStringLiteral("AA"));
        QCOMPARE(aa.Providers.Count(), 2);
        // Two passengers at 300.00 and 30.00 give 600.00 and 60.00. The unpriced second flight
        // adds nothing.
        QCOMPARE(aa.TotalBase, qint64(60000));
        QCOMPARE(aa.TotalTax1, qint64(6000));
        QCOMPARE(aa.IssuedThroughARC, QStringLiteral("Y"));
        QCOMPARE(aa.NoOfPax, 2);
        QCOMPARE(aa.Providers[0]->ARPassengers[0]->FareBasis, QStringLiteral("FB100"));
        // Not priced: every passenger, no amounts, the marketing carrier.
        const TPnrReservation &dl = *card->Reservations[1];
        // With no quote or line for this flight, the marketing carrier stands in as vendor.
        QCOMPARE(dl.VendorCode, QStringLiteral("DL"));
        QCOMPARE(dl.ResPassengerAmounts.Count(), 0);
        QCOMPARE(dl.Providers[0]->ARPassengers.Count(), 2);
        QCOMPARE(dl.IssuedThroughARC, QStringLiteral("N"));
    }

    void pricedJourneyTakesItsFareOnce()
    {
        // One quote for two segments: the second matches at index 1.
        const QString seats = QStringLiteral("<Seats><PreReservedSeats><PreReservedSeat><SeatNumber>14C</SeatNumber>"
                                             "<NameNumber>1.1</NameNumber></PreReservedSeat></PreReservedSeats></Seats>");
        const QString first = QStringLiteral("<SegmentInfo><Flight><MarketingFlight number=\"100\">AA</MarketingFlight>"
                                             "<Departure><CityCode>DFW</CityCode></Departure></Flight>"
                                             "<FareBasis>FB100</FareBasis></SegmentInfo>");
        // The helper puts flight 100 first and its own flight 200 second, so the quote covers both
        // segments with one fare.
        const QString quote = Quote("AA", "200", "ORD", "500.00", "50.00", {"1.1"}, first);
        // The segment has flight number 0200 and the quote 200; the leading zero must not prevent
        // the match.
        const auto card = Parse(Doc(Pax("1.1", "SMITH", "JOHN"),
                                    Air("AA", "100", "DFW", "ORD") + Air("AA", "0200", "ORD", "BOS", seats), {}, quote));
        QCOMPARE(card->Reservations.Count(), 1);
        const TPnrReservation &r = *card->Reservations[0];
        QCOMPARE(r.Providers.Count(), 2);
        QCOMPARE(r.ResPassengerAmounts.Count(), 1);
        // The fare of 500.00 covers the whole journey. Taking it for each matched flight would
        // give 100000.
        QCOMPARE(r.TotalBase, qint64(50000));
        const TPnrARProvPassenger &second = *r.Providers[1]->ARPassengers[0];
        // The seat comes from the second flight's own element, and the fare basis FB200 from the
        // quote's second segment. Both show that the passenger's details follow the flight and not
        // the quote's first entry.
        QCOMPARE(second.SeatNo, QStringLiteral("14C"));
        QCOMPARE(second.FareBasis, QStringLiteral("FB200"));
    }

    void airProviderFields()
    {
        const QString more = QStringLiteral(
            "<ElapsedTime>2.35</ElapsedTime><AirlineRefId>DLH*ABC123</AirlineRefId><Banner>MARKETED BY "
            "AMERICAN AIRLINES</Banner><Cabin Name=\"PREMIUM ECONOMY CLASS CABIN\"/><ClassOfService>YB</ClassOfService>"
            "<inboundConnection> true </inboundConnection><Meal Code=\"B\"/><Meal Code=\"\"/><Meal Code=\"L\"/>"
            "<DisclosureCarrier DOT=\"true\"><Banner> ENVOY AIR </Banner></DisclosureCarrier>");
        // The remark names segment 1, which is the sequence the Segment helper gives by default.
        const auto card = Parse(Doc(kTwoPax, Air("AA", "100", "DFW", "ORD", more), {}, {},
                                    QStringLiteral("<Remarks><Remark segmentNumber=\"1\"><RemarkLines><RemarkLine>"
                                                   "<Text>WINDOW</Text></RemarkLine></RemarkLines></Remark></Remarks>")));
        const TPnrReservation &r = *card->Reservations[0];
        // The carrier's name is taken from the banner, without the words MARKETED BY and in mixed
        // case.
        QCOMPARE(r.VendorName, QStringLiteral("American Airlines"));
        const TPnrProvider &p = *r.Providers[0];
        // The elapsed time arrives as hours and minutes divided by a point, not as a decimal
        // fraction: 2.35 is two hours thirty-five.
        QCOMPARE(p.FlightLength, QStringLiteral("2:35"));
        // Only the part after the asterisk is the locator; DLH in front of it is dropped.
        QCOMPARE(p.AirLocator, QStringLiteral("ABC123"));
        // The name is cut to twenty characters, which is why it ends in the middle of Class.
        QCOMPARE(p.ClassOfService, QStringLiteral("Premium Economy Clas"));
        QCOMPARE(p.ClassCode, QStringLiteral("YB"));
        // The value has blanks around it in the document, so it must be trimmed before it is
        // compared with true.
        QCOMPARE(p.ConnectFlight, QStringLiteral("Y"));
        // The empty meal code between the two others is skipped; otherwise a second blank would
        // appear between the texts.
        QCOMPARE(p.MealService, TParsePNRFuncs::MealText(QStringLiteral("B")) + u' ' +
                                    TParsePNRFuncs::MealText(QStringLiteral("L")));
        // The blanks around the operating carrier's banner are trimmed, but its capitals stay,
        // unlike those of the vendor name.
        QCOMPARE(p.Description, QStringLiteral("Flight Operated By ENVOY AIR"));
        QCOMPARE(p.InvoiceRemarks, QStringLiteral("WINDOW"));
        QCOMPARE(PnrDates::ToDate(r.StartDate), QDate(2026, 4, 10));
    }

    void hiddenStops_data()
    {
        QTest::addColumn<QStringList>("stops");
        QTest::addColumn<QStringList>("route");
        // Each stop splits the flight once more, so one stop gives two legs and two stops give
        // three, each starting where the one before it ended.
        QTest::newRow("one") << QStringList{"STL"} << QStringList{"DFW-STL", "STL-ORD"};
        QTest::newRow("two") << QStringList{"STL", "MCI"} << QStringList{"DFW-STL", "STL-MCI", "MCI-ORD"};
    }
    void hiddenStops()
    {
        QFETCH(QStringList, stops);
        QFETCH(QStringList, route);
        QString more;
        // The first stop runs from 09:00 to 10:00 and a second from 11:00 to 12:00, which keeps
        // them inside the flight's 08:00 to 14:00.
        int hour = 9;
        for (const QString &s : stops) {
            // The hours are padded to two digits, since the hour 9 would otherwise give a time
            // that isn't valid ISO text.
            more += QStringLiteral("<HiddenStop Airport=\"%1\"><ArrivalDateTime>2026-04-10T%2:00:00</ArrivalDateTime>"
                                   "<DepartureDateTime>2026-04-10T%3:00:00</DepartureDateTime></HiddenStop>")
                        .arg(s)
                        .arg(hour, 2, 10, QLatin1Char('0'))
                        .arg(hour + 1, 2, 10, QLatin1Char('0'));
            hour += 2;
        }
        const auto card = Parse(Doc(kTwoPax, Air("AA", "100", "DFW", "ORD", more)));
        const TPnrReservation &r = *card->Reservations[0];
        QCOMPARE(r.Providers.Count(), route.size());
        for (int i = 0; i < route.size(); ++i) {
            const TPnrProvider &p = *r.Providers[i];
            QCOMPARE(p.DepCityCode + u'-' + p.ArrCityCode, route.at(i));
            // Both travelers sit on every leg, not just on the first.
            QCOMPARE(p.ARPassengers.Count(), 2);
            // The arrival terminal belongs to the flight's final airport, so only the last leg has
            // it; the stops stay blank.
            QCOMPARE(p.CheckOutTerminal, i + 1 == route.size() ? QStringLiteral("T2") : QString());
        }
        // The first provider's leg keeps the whole span.
        QCOMPARE(PnrDates::ToTime(r.Providers[0]->Segments[0]->EndDateTime), QTime(14, 0));
        // The provider itself, in contrast, ends at the first stop, and the next one starts with
        // that stop's departure an hour later.
        QCOMPARE(PnrDates::ToTime(r.Providers[0]->EndTime), QTime(9, 0));
        QCOMPARE(PnrDates::ToTime(r.Providers[1]->StartTime), QTime(10, 0));
        QCOMPARE(PnrDates::ToTime(r.Providers[route.size() - 1]->EndTime), QTime(14, 0));
    }

    void linePricedAir()
    {
        // There is no price quote, so the fares come from these lines. Two lines share John's
        // ticket 0011, and Mary's line names her without a name number and in a different form.
        const QString lines =
            Line({{"FareApplication", "ONE"}, {"AirlineDesignator", "AA"}, {"DocumentNumber", "0011"},
                  {"BaseFare", "200.00"}, {"TaxAmount", "20.00"}, {"PassengerName", "1.1SMITH/JOHN"}}) +
            Line({{"FareApplication", "ONE"}, {"AirlineDesignator", "AA"}, {"DocumentNumber", "0011"},
                  {"BaseFare", "10.00"}, {"TaxAmount", "1.00"}, {"PassengerName", "1.1SMITH/JOHN"}}) +
            Line({{"FareApplication", "PER"}, {"AirlineDesignator", "AA"}, {"DocumentNumber", "0022"},
                  {"BaseFare", "150.00"}, {"CommissionAmount", "5.00"}, {"PassengerName", "SMITH MARY"}});
        const auto card = Parse(Doc(kTwoPax, Air("AA", "100", "DFW", "ORD"), lines));
        QCOMPARE(card->Reservations.Count(), 1);
        const TPnrReservation &r = *card->Reservations[0];
        QCOMPARE(r.ValidAL, QStringLiteral("AA"));
        QCOMPARE(r.IssuedThroughARC, QStringLiteral("Y"));
        // Three lines give two entries, because the second line for ticket 0011 is added to the
        // first: 200.00 + 10.00 in fare and 20.00 + 1.00 in tax.
        QCOMPARE(r.ResPassengerAmounts.Count(), 2);
        const TPnrResPassengerAmount &john = *r.ResPassengerAmounts[0];
        QCOMPARE(john.TicketNo, QStringLiteral("0011"));
        QCOMPARE(john.Base, qint64(21000));
        QCOMPARE(john.Tax, qint64(2100));
        const TPnrResPassengerAmount &mary = *r.ResPassengerAmounts[1];
        QCOMPARE(mary.FName, QStringLiteral("Mary"));
        // A PER line that names a passenger applies to that passenger alone; the 150.00 isn't
        // multiplied by two.
        QCOMPARE(mary.Base, qint64(15000));
        QCOMPARE(mary.Comm, qint64(500));
        // The total is the sum of the entries, 21000 + 15000.
        QCOMPARE(r.TotalBase, qint64(36000));
        QCOMPARE(r.TotalTax, qint64(2100));
        QCOMPARE(r.TotalCommission, qint64(500));
        QCOMPARE(r.NoOfPax, 2);
    }

    void validatingCarrierByTicket()
    {
        // A BA-marketed flight on an AA ticket joins the AA reservation; a
        // conjunction ticket closes the passenger's ticket range.
        const QString ticketed = QStringLiteral("<SegmentSpecialRequests><GenericSpecialRequest><TicketNumber>"
                                                "0011234567890</TicketNumber></GenericSpecialRequest>"
                                                "</SegmentSpecialRequests>");
        // The ticket number on the BA flight is the first line's document number with three digits
        // in front: 001 and 1234567890. That match ties the flight to the AA ticket.
        const QString lines =
            Line({{"FareApplication", "ONE"}, {"AirlineDesignator", "AA"}, {"DocumentNumber", "1234567890"},
                  {"BaseFare", "300.00"}, {"PassengerName", "1.1SMITH/JOHN"}}) +
            Line({{"FareApplication", "ONE"}, {"AirlineDesignator", "AA"}, {"DocumentNumber", "1234567891"},
                  {"BaseFare", "0.00"}, {"NumberOfConjunctedDocuments", "2"}, {"PassengerName", "1.1SMITH/JOHN"}});
        const auto card = Parse(Doc(Pax("1.1", "SMITH", "JOHN"),
                                    Air("AA", "100", "DFW", "LHR") + Air("BA", "200", "LHR", "CDG", ticketed), lines));
        // Grouping by marketing carrier would give two reservations here.
        QCOMPARE(card->Reservations.Count(), 1);
        const TPnrReservation &r = *card->Reservations[0];
        QCOMPARE(r.ValidatingCarrier, QStringLiteral("AA"));
        QCOMPARE(r.Providers.Count(), 2);
        // The flight joins the AA reservation but still shows BA as the carrier providing it.
        QCOMPARE(r.Providers[1]->ServiceProviderCode, QStringLiteral("BA"));
        // The conjunction line makes no entry of its own. Its number becomes the end of the first
        // ticket's range, and its fare of 0.00 leaves the total at 300.00.
        QCOMPARE(r.ResPassengerAmounts.Count(), 1);
        QCOMPARE(r.ResPassengerAmounts[0]->TicketNo, QStringLiteral("1234567890"));
        QCOMPARE(r.ResPassengerAmounts[0]->EndTicketNo, QStringLiteral("1234567891"));
        QCOMPARE(r.TotalBase, qint64(30000));
    }

    void rail()
    {
        // All three segments share day, destination and confirmation number, so they differ only
        // in type, vendor, origin and link code as given by the caller.
        const auto rail = [](const char *Type, const char *Vendor, const char *From, const char *Link) {
            return General(Type, QStringLiteral("<Vendor Code=\"%1\"/><LinkCode>%3</LinkCode>"
                                                "<OriginLocation LocationCode=\"%2\" Point=\"A\"/>"
                                                "<DestinationLocation LocationCode=\"PAR\" Point=\"B\"/>"
                                                "<DateTime>2026-06-01T08:00</DateTime>"
                                                "<ArrivalDateTime>2026-06-01T11:00</ArrivalDateTime>"
                                                "<ConfirmationNumber>R1</ConfirmationNumber>")
                                     .arg(QLatin1String(Vendor), QLatin1String(From), QLatin1String(Link)));
        };
        const QString lines =
            Line({{"LinkCode", "R1"}, {"FareApplication", "ONE"}, {"DocumentNumber", "77"}, {"BaseFare", "80.00"},
                  {"PassengerName", "1.1SMITH"}}) +
            Line({{"LinkCode", "R2"}, {"FareApplication", "ALL"}, {"DocumentNumber", "78"}, {"BaseFare", "60.00"}});
        // The two RAL segments with the same vendor and confirmation number become one
        // reservation. The HHL segment shares those values too but adds neither a provider nor a
        // reservation.
        const auto card = Parse(Doc(kTwoPax,
                                    rail("RAL", "2C", "LONDON ST PANCRAS", "R1") + rail("RAL", "2C", "LIL", "R2") +
                                        rail("HHL", "2C", "LIL", "R3"),
                                    lines));
        QCOMPARE(card->Reservations.Count(), 1);
        const TPnrReservation &r = *card->Reservations[0];
        QCOMPARE(r.ResType, 6);
        QCOMPARE(r.ConfirmationNumber, QStringLiteral("R1"));
        QCOMPARE(r.Providers.Count(), 2);
        // The location code is a full station name here, so it goes to the city name in mixed case
        // and the code stays empty. LIL, with three letters, is kept as a code.
        QCOMPARE(r.Providers[0]->DepCityName, QStringLiteral("London St Pancras"));
        QCOMPARE(r.Providers[0]->DepCityCode, QString());
        QCOMPARE(r.Providers[1]->DepCityCode, QStringLiteral("LIL"));
        // The Point attribute of the origin fills the departure terminal.
        QCOMPARE(r.Providers[0]->CheckInTerminal, QStringLiteral("A"));
        // The ONE line for John, the ALL line for both with its amounts on the first new entry.
        QCOMPARE(r.ResPassengerAmounts.Count(), 3);
        QCOMPARE(r.ResPassengerAmounts[0]->Base, qint64(8000));
        QCOMPARE(r.ResPassengerAmounts[1]->Base, qint64(6000));
        QCOMPARE(r.ResPassengerAmounts[2]->Base, qint64(0));
        // 80.00 from the ONE line plus 60.00 from the ALL line, the latter counted once and not
        // for each passenger.
        QCOMPARE(r.TotalBase, qint64(14000));
        // John has two entries, so three entries still mean two travelers; counting entries would
        // give the wrong number.
        QCOMPARE(r.NoOfPax, 2);
    }

    void hotel_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("info");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<qint64>("tax");
        QTest::addColumn<qint64>("commission");
        QTest::addColumn<qint32>("rate");
        const QString nights = QStringLiteral("<TimeSpanDuration>3</TimeSpanDuration>"
                                              "<RoomRates><AmountBeforeTax>100.00</AmountBeforeTax></RoomRates>");
        // Three nights at 100.00 give 300.00.
        QTest::newRow("nights, no total pricing") << nights << QString() << qint64(30000) << qint64(0) << qint64(0) << 0;
        // The base is still nights times rate, not the approximate total of 350.00. Only the 30.00
        // goes to tax; the surcharge of 20.00 appears in neither total.
        QTest::newRow("total pricing")
            << nights + QStringLiteral("<HotelTotalPricing><ApproximateTotal AmountAndCurrency=\"350.00USD\"/>"
                                       "<TotalTax Amount=\"30.00\"/><TotalSurcharge Amount=\"20.00\"/></HotelTotalPricing>")
            << QString() << qint64(30000) << qint64(3000) << qint64(0) << 0;
        // PCT marks a percentage: ten percent of 300.00 is 30.00, and the rate is kept as 1000.
        QTest::newRow("10.00 PCT") << nights << QStringLiteral("<Commission><PerNight>10.00 PCT</PerNight></Commission>")
                                   << qint64(30000) << qint64(0) << qint64(3000) << 1000;
        // Without PCT the figure is money for each night, 3 x 15.00 = 45.00, and no rate is
        // stored.
        QTest::newRow("15.00 a night") << nights << QStringLiteral("<Commission><PerNight>15.00</PerNight></Commission>")
                                       << qint64(30000) << qint64(0) << qint64(4500) << 0;
        // The NC indicator overrides the nightly amount, which would otherwise give 45.00 as in
        // the row above.
        QTest::newRow("NC") << nights
                            << QStringLiteral("<Commission><Indicator>NC</Indicator><PerNight>15.00</PerNight></Commission>")
                            << qint64(30000) << qint64(0) << qint64(0) << 0;
    }
    void hotel()
    {
        QFETCH(QString, body);
        QFETCH(QString, info);
        // The row's body is placed inside the Reservation element and its info inside
        // AdditionalInformation, so a row can vary the price and the commission independently.
        const QString segment = Segment(
            QStringLiteral("<Hotel><Reservation NumberInParty=\"2\"><LineStatus>HK</LineStatus><ChainCode>HY</ChainCode>"
                           "<HotelCode>12345</HotelCode><HotelName>GRAND HYATT</HotelName>"
                           "<RoomType><RoomTypeCode>A1K</RoomTypeCode><NumberOfUnits>1</NumberOfUnits></RoomType>"
                           "<GuestCounts><ReserveUnderName>SMITH/MARY MRS</ReserveUnderName><CribCount>1</CribCount>"
                           "</GuestCounts><TimeSpanStart>2026-04-10</TimeSpanStart><TimeSpanEnd>2026-04-13</TimeSpanEnd>") +
            body + QStringLiteral("</Reservation><AdditionalInformation><ConfirmationNumber>H1</ConfirmationNumber>") +
            info + QStringLiteral("</AdditionalInformation></Hotel>"));
        const auto card = Parse(Doc(kTwoPax, segment));
        const TPnrReservation &r = *card->Reservations[0];
        QCOMPARE(r.ResType, 1);
        // The vendor code is the chain code followed directly by the hotel code.
        QCOMPARE(r.VendorCode, QStringLiteral("HY12345"));
        QCOMPARE(r.VendorName, QStringLiteral("Grand Hyatt"));
        QCOMPARE(r.ConfirmationNumber, QStringLiteral("H1"));
        QCOMPARE(r.NoOfPax, 2);
        // The room is under Mary's name, so hers is the first entry although John comes first in
        // the document. The title MRS must not prevent the match.
        QCOMPARE(r.ResPassengerAmounts[0]->FName, QStringLiteral("Mary"));
        QCOMPARE(r.Providers[0]->InvoiceRemarks, QStringLiteral("Crib Count: 1"));
        QCOMPARE(PnrDates::ToDate(r.EndDate), QDate(2026, 4, 13));
        QTEST(r.TotalBase, "base");
        QTEST(r.TotalTax, "tax");
        QTEST(r.TotalCommission, "commission");
        QTEST(r.TotalCommPercent, "rate");
    }

    void car_data()
    {
        QTest::addColumn<QString>("charges");
        QTest::addColumn<QString>("returnDay");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<qint64>("tax");
        // Three days at 45.00 give 135.00. Pick-up is at 09:00 and return at 17:00, and the extra
        // eight hours don't start a fourth day.
        QTest::newRow("daily") << "<VehicleChargeAmount>45.00DY</VehicleChargeAmount>" << "2026-04-13" << qint64(13500)
                               << qint64(0);
        // The weekly rate is turned into whole cents a day first: 20000 / 7 gives 2857, and ten
        // days 28570. Multiplying before dividing would give 28571.
        QTest::newRow("weekly, 10 days") << "<VehicleChargeAmount>200.00WY</VehicleChargeAmount>" << "2026-04-20"
                                         << qint64(28570) << qint64(0);
        // A month counts as thirty days, so 900.00 is 30.00 a day. From 10 April to 15 May is 35
        // days, which gives 1050.00.
        QTest::newRow("monthly, 35 days") << "<VehicleChargeAmount>900.00MY</VehicleChargeAmount>" << "2026-05-15"
                                          << qint64(105000) << qint64(0);
        // The approximate total wins over the daily rate, which would give 135.00. The 25.00 of
        // charges is contained in the 250.00, so the base is 225.00.
        QTest::newRow("approximate total")
            << "<ApproximateTotalChargeAmount>250.00 USD 25.00MC</ApproximateTotalChargeAmount>"
               "<VehicleChargeAmount>45.00DY</VehicleChargeAmount>"
            << "2026-04-13" << qint64(22500) << qint64(2500);
    }
    void car()
    {
        QFETCH(QString, charges);
        QFETCH(QString, returnDay);
        const QString segment = Segment(
            QStringLiteral("<Vehicle><LineStatus>HK</LineStatus><VendorCode>ZE</VendorCode><ConfId>C1</ConfId>"
                           "<LinkCode>L1</LinkCode><PickUpDateTime>2026-04-10T09:00</PickUpDateTime>"
                           "<ReturnDateTime>%1T17:00</ReturnDateTime><PickUpLocation><LocationCode>ORD</LocationCode>"
                           "<LocationName>OHARE AIRPORT</LocationName></PickUpLocation><RentalRate><VehicleCharges>")
                .arg(returnDay) +
            charges + QStringLiteral("</VehicleCharges></RentalRate></Vehicle>"));
        // A linked line never prices a car.
        const auto card = Parse(Doc(kTwoPax, segment,
                                    Line({{"LinkCode", "L1"}, {"AccountingVendorCode", "XX"}, {"BaseFare", "9.00"}})));
        const TPnrReservation &r = *card->Reservations[0];
        QCOMPARE(r.ResType, 2);
        QCOMPARE(r.VendorCode, QStringLiteral("ZE"));
        QCOMPARE(r.ConfirmationNumber, QStringLiteral("C1"));
        QTEST(r.TotalBase, "base");
        QTEST(r.TotalTax, "tax");
        // The rate text starts on a line of its own, after the remarks already there.
        QVERIFY(r.AgentRemarks.contains(QLatin1String("\r\nRate Information: ")));
        const TPnrProvider &p = *r.Providers[0];
        QCOMPARE(p.DepCityName, QStringLiteral("Ohare Airport"));
        QCOMPARE(PnrDates::ToTime(p.EndTime), QTime(17, 0));
        // The reservation's end follows the return date, so each row's own day is compared.
        QCOMPARE(PnrDates::ToDate(r.EndDate), QDate::fromString(returnDay, Qt::ISODate));
    }

    void otherKinds()
    {
        // The origin has a real place name in Point, while the destination's Point merely repeats
        // its code. The two leg checks below depend on that difference.
        const QString locations = QStringLiteral(
            "<OriginLocation LocationCode=\"MIA\" Point=\"MIAMI PORT\"/><DestinationLocation LocationCode=\"NAS\" "
            "Point=\"NAS\"/><DateTime>2026-07-01T16:00</DateTime><ArrivalDateTime>2026-07-04T08:00</ArrivalDateTime>");
        const auto card = Parse(Doc(
            kTwoPax,
            General("SEA", locations + QStringLiteral("<ShipOrVehicleName>OCEAN STAR</ShipOrVehicleName>"
                                                      "<SpaceReserved>CABIN 8012</SpaceReserved>")) +
                General("TOR", locations + QStringLiteral("<Tour><Price>1,250.00</Price><NumberOfNights>3</NumberOfNights>"
                                                          "<Name>ISLAND TOUR</Name></Tour><Text>BRING HAT</Text>")) +
                General("INS", QStringLiteral("<NumberInParty>2</NumberInParty>"
                                              "<Text>PLAN/PD-15MAR26 LD-20MAR26</Text>")) +
                General("BUS", QStringLiteral("<DateTime>2026-07-05T10:15</DateTime>"
                                              "<OriginLocation LocationCode=\"NAS\"/>"))));
        QCOMPARE(card->Reservations.Count(), 4);
        const TPnrReservation &cruise = *card->Reservations[0];
        QCOMPARE(cruise.ResType, 3);
        QCOMPARE(cruise.Providers[0]->ServiceProviderName, QStringLiteral("Ocean Star"));
        QCOMPARE(cruise.Providers[0]->CabinRoom, QStringLiteral("Cabin 8012"));
        QCOMPARE(cruise.Providers[0]->Segments.Count(), 1);
        const TPnrSegment &leg = *cruise.Providers[0]->Segments[0];
        QCOMPARE(leg.StartCityName, QStringLiteral("Miami Port"));
        // A name that is only a three-letter code stays in capitals, whereas MIAMI PORT becomes
        // Miami Port.
        QCOMPARE(leg.EndCityName, QStringLiteral("NAS"));
        QCOMPARE(PnrDates::ToDate(leg.EndDateTime), QDate(2026, 7, 4));
        // The segment gives no party size, and a cruise then takes all passengers, unlike an MCO.
        QCOMPARE(cruise.NoOfPax, 2);
        const TPnrReservation &tour = *card->Reservations[1];
        QCOMPARE(tour.ResType, 7);
        // The price 1,250.00 has a thousands comma, which must be skipped and not end the number.
        QCOMPARE(tour.TotalBase, qint64(125000));
        QCOMPARE(tour.Duration, 3);
        // The tour's name keeps its capitals, while the ship's name above is put into mixed case.
        QCOMPARE(tour.Providers[0]->Category, QStringLiteral("ISLAND TOUR"));
        QCOMPARE(tour.Providers[0]->AgentRemarks, QStringLiteral("BRING HAT"));
        const TPnrReservation &insurance = *card->Reservations[2];
        QCOMPARE(insurance.ResType, 4);
        QCOMPARE(insurance.NoOfPax, 2);
        // The segment has no date elements. Both dates are read out of the free text, the start
        // after PD- and the end after LD-.
        QCOMPARE(PnrDates::ToDate(insurance.Providers[0]->StartDate), QDate(2026, 3, 15));
        QCOMPARE(PnrDates::ToDate(insurance.Providers[0]->EndDate), QDate(2026, 3, 20));
        // Ground transport without an arrival ends when it starts.
        const TPnrProvider &bus = *card->Reservations[3]->Providers[0];
        QCOMPARE(card->Reservations[3]->ResType, 9);
        QCOMPARE(bus.DepCityCode, QStringLiteral("NAS"));
        QCOMPARE(PnrDates::ToDate(bus.EndDate), QDate(2026, 7, 5));
        QCOMPARE(PnrDates::ToTime(bus.EndTime), QTime(10, 15));
        // The end time also contains the day, so it is a full date and time and not just a clock
        // time.
        QCOMPARE(PnrDates::ToDate(bus.EndTime), QDate(2026, 7, 5));
    }

    void approximateTotalSplit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<qint64>("tax");
        // The first amount includes the charges after the currency, so 250.00 splits into 225.00
        // and 25.00.
        QTest::newRow("with charges") << "250.00 USD 25.00MC" << qint64(22500) << qint64(2500);
        QTest::newRow("no charges") << "99.95 USD" << qint64(9995) << qint64(0);
        // With no blank to split at, the whole text is the amount and there are no charges.
        QTest::newRow("no blank") << "120.00" << qint64(12000) << qint64(0);
        // Text without a number gives zero for both and raises no error.
        QTest::newRow("no digits") << "USD" << qint64(0) << qint64(0);
    }
    void approximateTotalSplit()
    {
        QFETCH(QString, text);
        TPnrReservation r;
        // Called directly, without a document, so the split can be tested for texts that the car
        // test doesn't contain.
        TCarReservation::SplitApproximateTotal(text, r);
        QTEST(r.TotalBase, "base");
        QTEST(r.TotalTax, "tax");
    }
};

QTEST_GUILESS_MAIN(tst_ParloGetReservation)
#include "tst_ParloGetReservation.moc"
