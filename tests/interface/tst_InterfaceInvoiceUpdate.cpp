/*
 * Runs the invoice converter against a database on each engine and checks by SQL what updates,
 * appends and lookups make of invoices stored earlier. Every test begins with TwoInvoices, which
 * clears the shared databases and writes invoices 41 and 42; a second session then does the work,
 * so it has only the stored rows to go on. Snapshots and row counts taken before a call show
 * whether a miss or a failure left the data as it was.
 */
#include "InterfaceConverterFixture.h"

#include "framework/client/SessionRoutines.h"
#include "invoices/client/TDMLocalInvoice.h"

// Itinerary updates and appends applied to invoices already written, on
// both engines: every invoice of the record's locator changed, or none.
class tst_InterfaceInvoiceUpdate : public QObject
{
    Q_OBJECT

    TInterfaceConverterDatabases m_dbs;

    // Day numbers rise by one per day and stand for dates in 2026: 16952 is 30 May, so 16965,
    // thirteen days later, is 12 June. The tests also spell these dates as QDate values, which
    // have to change with them.
    static constexpr quint16 kMay30 = 16952, kJun1 = 16954, kJun3 = 16956, kJun5 = 16958, kJun9 = 16962,
                             kJun10 = 16963, kJun12 = 16965, kMay28 = 16950;

    static TSegmentRec Segment(const char *From, const char *To, quint16 Day, quint16 FlightNo)
    {
        TSegmentRec s;
        s.DepartCity = QString::fromLatin1(From);
        s.ArriveCity = QString::fromLatin1(To);
        s.DepartDate = Day;
        s.ArriveDate = Day;
        s.DepartTime = 800;
        s.ArriveTime = 1130;
        s.FlightNo = FlightNo;
        s.Airline = QStringLiteral("DL");
        return s;
    }

    // Two invoices of locator LOC123: 41 issued June 1 (air ATL-DFW-LAX, a
    // hotel referral from June 10) and 42 issued June 5 (air DFW-LAX, a car
    // referral from May 30).
    void TwoInvoices(TSqlEngine E)
    {
        m_dbs.ClearInvoices(E);
        TConverterSession s(m_dbs(E));
        TDMLocalInterface &c = *s.Converter;
        // air is finished with before the next Add, since a growing booking list may move its
        // elements and leave the reference dangling.
        TransDtlRec &air = s.Add(ARC, 50000);
        air.DTicNo = 6001234567LL;
        // Only 41 gets a UDID, so the update test can tell a kept value from a written one: 41
        // stays at OLDDEPT while 42 receives NEWDEPT.
        air.DUDIDs.insert(4, QStringLiteral("OLDDEPT"));
        c.Bookings().last().SegmentList << Segment("ATL", "DFW", kJun9, 11) << Segment("DFW", "LAX", kJun9, 12);
        // Starts after the update's issue date of 3 June, so this hotel can be voided; the car on
        // 42 starts on 30 May, before that date, and has to be kept.
        s.Add(Referral, 20000, Tr_Hotel).DStrtD = kJun10;
        c.Generate_Invoice();

        s.NewRecord();
        // The later date makes 42 the latest invoice of the locator, the one that takes the
        // update's new hotel and UDIDs.
        c.TransHdr.TIsuDt = kJun5;
        s.Add(ARC, 30000);
        c.Bookings().last().SegmentList << Segment("DFW", "LAX", kJun9, 21);
        s.Add(Referral, 9000, Tr_Car).DStrtD = kMay30;
        c.Generate_Invoice();
    }

    // The update record, issued June 3.
    static void UpdateRecord(TConverterSession &S)
    {
        S.NewRecord();
        TDMLocalInterface &c = *S.Converter;
        c.TransHdr.TIsuDt = kJun3;
        // Invoices carry the first six characters, upper-cased.
        c.TransHdr.TPNRId = QStringLiteral("loc123QZ");
        TransDtlRec &air = S.Add(ARC, 0);
        air.DUDIDs.insert(4, QStringLiteral("NEWDEPT"));
        // The segments cover each outcome of matching by city pair: ATL-DFW exists only on 41,
        // DFW-LAX on both invoices, JFK-BOS on neither. That makes three updated segments, two on
        // 41 and one on 42.
        c.Bookings().last().SegmentList << Segment("ATL", "DFW", kJun12, 901) << Segment("DFW", "LAX", kJun12, 902)
                                        << Segment("JFK", "BOS", kJun12, 903);
        // Of these three only the hotel is stored. It starts after 3 June and goes to 42 with
        // IndexNo 2, which the car there already has, so IndexNo does not identify a booking after
        // an update. The car of 28 May is refused with a message, and the ARC hotel of 500 leaves
        // no booking.
        S.Add(Referral, 15000, Tr_Hotel).DStrtD = kJun12;
        S.Add(Referral, 16000, Tr_Car).DStrtD = kMay28;
        S.Add(ARC, 500, Tr_Hotel);
    }

    // Builds the dates expected in messages with SessionRoutines, not a fixed pattern, so that
    // they follow the session's date format.
    static QString DateText(int Y, int M, int D) { return SessionRoutines::DateToText(QDate(Y, M, D)); }

    // Every stored row an update may touch, as text.
    QString Snapshot(TSqlEngine E)
    {
        // Bookings, segments and UDIDs are read in a fixed order so that unchanged rows give equal
        // text. coalesce is needed because concatenating a null date would make the whole row's
        // text null. Date text may differ between engines, so compare snapshots of the same engine
        // only.
        return m_dbs.Texts(E, QStringLiteral("select i.InvoiceNumber || ':' || b.IndexNo || b.SubmitTo_LinkCode || "
                                             "b.ClientPayStatus_LinkCode || b.VendorPayStatus_LinkCode || '/' || "
                                             "coalesce(cast(b.DepartDate as varchar(30)), '-') || '/' || "
                                             "coalesce(cast(b.ReturnDate as varchar(30)), '-') from Booking b join "
                                             "Invoice i on i.InvoiceNo=b.Invoice_LinkNo order by 1")) +
               QLatin1Char(' ') +
               m_dbs.Texts(E, QStringLiteral("select DepartCity || ArriveCity || '/' || Airline || FlightNo || '/' || "
                                             "cast(DepartDateTime as varchar(30)) from Segments order by SegmentNo")) +
               QLatin1Char(' ') +
               m_dbs.Texts(E, QStringLiteral("select Booking_LinkNo || '/' || UDIDNo || '/' || UDID from UDIDS order "
                                             "by 1"));
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("ifupdate")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void updateEveryInvoiceOfTheLocator_data() { EngineRows(); }
    void updateEveryInvoiceOfTheLocator()
    {
        QFETCH(TSqlEngine, engine);
        TwoInvoices(engine);
        TConverterSession s(m_dbs(engine));
        UpdateRecord(s);
        // Starting from stale shows that the call replaces both texts; leftover content would
        // break the exact comparisons below.
        QString numbers = QStringLiteral("stale"), messages = QStringLiteral("stale");
        // One hotel voided, two segments on 41 and one on 42, and the new hotel.
        QCOMPARE(s.Converter->Update_Invoice(numbers, messages, 77), 5);
        QCOMPARE(numbers, QStringLiteral("41/1,42/1"));
        // The order shows the sequence of work. On 41 the hotel is voided without a message and
        // JFK/BOS finds no match. On 42 the car is refused first, since 30 May lies before 3 June,
        // then ATL/DFW and JFK/BOS find no match. The new car of 28 May is refused last, after
        // both invoices.
        QCOMPARE(messages.split(QStringLiteral("\r\n")),
                 QStringList({QStringLiteral("Air Segment Not Updated Because No Segments With Specified "
                                             "Depart/Arrive Cities (JFK/BOS) Could Be Found."),
                              QStringLiteral("Existing Hotel/Car Bookings Not Voided because Depart Date (%1) is "
                                             "Prior to HU Invoice Issue Date (%2)")
                                  .arg(DateText(2026, 5, 30), DateText(2026, 6, 3)),
                              QStringLiteral("Air Segment Not Updated Because No Segments With Specified "
                                             "Depart/Arrive Cities (ATL/DFW) Could Be Found."),
                              QStringLiteral("Air Segment Not Updated Because No Segments With Specified "
                                             "Depart/Arrive Cities (JFK/BOS) Could Be Found."),
                              QStringLiteral("New Hotel/Car Bookings Not Added because Depart Date (%1) is Prior to "
                                             "HU Invoice Issue Date (%2)")
                                  .arg(DateText(2026, 5, 28), DateText(2026, 6, 3))}));
        // The hotel of 41 voided, the car of 42 kept, the new hotel on 42.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select i.InvoiceNumber || ':' || b.IndexNo || "
                                                    "b.SubmitTo_LinkCode || b.ClientPayStatus_LinkCode || "
                                                    "b.VendorPayStatus_LinkCode || '/' || b.TotalFare from Booking b "
                                                    "join Invoice i on i.InvoiceNo=b.Invoice_LinkNo order by "
                                                    "i.InvoiceNumber, b.BookingNo")),
                 QStringLiteral("41:1AOO/50000,41:2CVV/20000,42:1AOO/30000,42:2CNO/9000,42:2CNO/15000"));
        // The count stays at three and the city pairs stay as they were; only the flight details
        // change, for example DL11 to DL901. The unmatched JFK-BOS flight 903 is not added.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select i.InvoiceNumber || ':' || s.DepartCity || s.ArriveCity || "
                                                    "s.Airline || s.FlightNo from Segments s join Booking b on "
                                                    "b.BookingNo=s.Booking_LinkNo join Invoice i on "
                                                    "i.InvoiceNo=b.Invoice_LinkNo order by s.SegmentNo")),
                 QStringLiteral("41:ATLDFWDL901,41:DFWLAXDL902,42:DFWLAXDL902"));
        // Booking dates follow the segments.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Booking where SubmitTo_LinkCode='A' and "
                                                    "DepartDate=:D and ReturnDate=:D"),
                             {{QStringLiteral("D"), QDateTime(QDate(2026, 6, 12), QTime(0, 0))}}),
                 QStringLiteral("2"));
        // The latest invoice's live bookings take the record's UDIDs.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select i.InvoiceNumber || ':' || u.UDIDNo || '/' || u.UDID from "
                                                    "UDIDS u join Booking b on b.BookingNo=u.Booking_LinkNo join "
                                                    "Invoice i on i.InvoiceNo=b.Invoice_LinkNo order by 1")),
                 QStringLiteral("41:4/OLDDEPT,42:4/NEWDEPT,42:4/NEWDEPT"));
    }

    void noInvoiceWithTheLocator_data() { EngineRows(); }
    void noInvoiceWithTheLocator()
    {
        QFETCH(TSqlEngine, engine);
        TwoInvoices(engine);
        const QString before = Snapshot(engine);
        TConverterSession s(m_dbs(engine));
        UpdateRecord(s);
        s.Converter->TransHdr.TPNRId = QStringLiteral("ZZZ999");
        QString numbers = QStringLiteral("stale"), messages = QStringLiteral("stale");
        // No match is reported as -1, which keeps it apart from a count of changes, and both texts
        // come back empty, not stale.
        QCOMPARE(s.Converter->Update_Invoice(numbers, messages, 77), -1);
        QVERIFY(numbers.isEmpty());
        QVERIFY(messages.isEmpty());
        QCOMPARE(Snapshot(engine), before);
    }

    // The later invoice cannot be saved: the earlier one, already saved, is
    // put back, and nothing new is stored.
    void failedUpdateChangesNoInvoice_data() { EngineRows(); }
    void failedUpdateChangesNoInvoice()
    {
        QFETCH(TSqlEngine, engine);
        // The car is moved to 10 June because a start before 3 June would only be skipped with a
        // message, as in the first test, and the update would succeed. With the later date the
        // void is attempted, and the closed pay status makes it fail after 41 has been saved.
        TwoInvoices(engine);
        // A paid car from June 10 on 42: its void is refused by the server.
        m_dbs.Exec(engine, QStringLiteral("update Booking set ClientPayStatus_LinkCode='C', DepartDate=:D where "
                                          "SubmitTo_LinkCode='C' and TravelType_LinkNo=3"),
                   {{QStringLiteral("D"), QDateTime(QDate(2026, 6, 10), QTime(0, 0))}});
        const QString before = Snapshot(engine);
        const QString counts = m_dbs.RowCounts(engine);
        TConverterSession s(m_dbs(engine));
        UpdateRecord(s);
        QString numbers, messages;
        const QString raised = RaisedText([&] { s.Converter->Update_Invoice(numbers, messages, 77); });
        QVERIFY2(raised.contains(QStringLiteral("Client Pay Status Cannot be changed once closed")), qPrintable(raised));
        QCOMPARE(Snapshot(engine), before);
        QCOMPARE(m_dbs.RowCounts(engine), counts);
        // numbers stays empty although 41 had been saved before the failure, so the caller is not
        // told of an invoice that was put back.
        QVERIFY(numbers.isEmpty());
    }

    void append_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("invoiceNumber");
        QTest::addColumn<QString>("raised");
        QTest::addColumn<QString>("bookings");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // An empty raised text means the append must succeed. The new booking shows as 41:7A
            // because its index comes from DDtlNm; the Supplier hotel of the same record is not
            // appended. The other row asks for invoice 99 and expects 41 to keep its two bookings.
            QTest::newRow(n + " only the ARC booking") << e << qint64(41) << QString() << "41:1A,41:2C,41:7A";
            QTest::newRow(n + " no such invoice") << e << qint64(99) << "Invoice for Append not found"
                                                  << "41:1A,41:2C";
        }
    }
    void append()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, invoiceNumber);
        QFETCH(QString, raised);
        QFETCH(QString, bookings);
        TwoInvoices(engine);
        m_dbs.Setting(engine, 1010, QStringLiteral("Y"));
        const QString before = m_dbs.RowCounts(engine);
        TConverterSession s(m_dbs(engine));
        TDMLocalInterface &c = *s.Converter;
        c.TransHdr.TInvNm = invoiceNumber;
        c.TransHdr.TInvoiceFOP = QStringLiteral("CASH");
        s.Add(Supplier, 7000, Tr_Hotel).DBookingNo = 0;
        // The record's own booking number need not be its place in the list.
        s.Add(ARC, 8000).DDtlNm = 7;
        QCOMPARE(RaisedText([&] { c.Append_Invoice(); }), raised);
        // Cleared before the later comparisons, because a failed QCOMPARE leaves the function at
        // once and would carry the setting into other tests.
        m_dbs.Setting(engine, 1010, QString());
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select i.InvoiceNumber || ':' || b.IndexNo || b.SubmitTo_LinkCode "
                                                    "from Booking b join Invoice i on i.InvoiceNo=b.Invoice_LinkNo "
                                                    "where i.InvoiceNumber=41 order by b.IndexNo")),
                 bookings);
        // Only the appended ARC booking is paid: one detail row for 8000, with nothing for the
        // 7000 hotel or for the bookings 41 already had.
        if (raised.isEmpty()) {
            // Paid with the invoice's cash, applied to the appended booking.
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select p.Amount || '/' || b.IndexNo || '/' || "
                                                        "b.ClientPayStatus_LinkCode from PayDtl d join Payment p on "
                                                        "p.PaymentNo=d.Payment_LinkNo join Booking b on "
                                                        "b.BookingNo=d.Booking_LinkNo")),
                     QStringLiteral("8000/7/C"));
        } else {
            QCOMPARE(m_dbs.RowCounts(engine), before);
        }
    }

    void originalTicket_data() { EngineRows(); }
    void originalTicket()
    {
        QFETCH(TSqlEngine, engine);
        TwoInvoices(engine);
        TConverterSession s(m_dbs(engine));
        qint64 invoice = 0, booking = 0;
        QVERIFY(s.Converter->FindOrigTicketNo(QStringLiteral("6001234567"), invoice, booking));
        QCOMPARE(QString::number(invoice), m_dbs.Texts(engine, QStringLiteral("select InvoiceNo from Invoice where "
                                                                             "InvoiceNumber=41")));
        QCOMPARE(QString::number(booking), m_dbs.Texts(engine, QStringLiteral("select BookingNo from Booking where "
                                                                             "StartingTicketNo='6001234567'")));
        // A miss has to overwrite the keys found just before with -1, or a caller could go on with
        // the previous ticket's invoice.
        QVERIFY(!s.Converter->FindOrigTicketNo(QStringLiteral("6009999999"), invoice, booking));
        QCOMPARE(invoice, qint64(-1));
        QCOMPARE(booking, qint64(-1));
    }

    // The interface server module's lookups through the converter.
    void serverLookups_data() { EngineRows(); }
    void serverLookups()
    {
        QFETCH(TSqlEngine, engine);
        TwoInvoices(engine);
        m_dbs.Exec(engine, QStringLiteral("update Profile set InterfaceID='ACME1' where ProfileNo=100"));
        TConverterSession s(m_dbs(engine));
        TDMLocalInterface &c = *s.Converter;
        // Each variable starts with a value other than the expected one, so a lookup that returned
        // true without filling them would be caught.
        qint64 client = 0;
        InfoTypes type = Ind;
        bool active = false, several = true;
        QVERIFY(c.Find_Client(QStringLiteral("ACME1"), client, type, active, several));
        QCOMPARE(client, qint64(100));
        QCOMPARE(type, Com);
        QVERIFY(active);
        QVERIFY(!several);
        // FindValidBooking takes the InvoiceNo key, so number 41 is first turned into it. The key
        // plus 1000 lies beyond the two invoices written and has to give false.
        const qint64 invoice =
            m_dbs.Texts(engine, QStringLiteral("select InvoiceNo from Invoice where InvoiceNumber=41")).toLongLong();
        QVERIFY(c.FindValidBooking(invoice));
        QVERIFY(!c.FindValidBooking(invoice + 1000));
    }
};

QTEST_MAIN(tst_InterfaceInvoiceUpdate)
#include "tst_InterfaceInvoiceUpdate.moc"
