/*
 * Checks the text that TMaritzLines produces: its value formatters one by one, then whole
 * comma-separated files written through THandOffFiles into a temporary directory. The invoice
 * helper builds an invoice whose four bookings differ in submission, category and amount, so the
 * expected lines show which bookings a file takes up. The two file tests have their own directory
 * and THandOffFiles, so they share no state and need no database.
 */
#include <QTemporaryDir>
#include <QTest>

#include "salesreports/client/THandOffFiles.h"
#include "salesreports/client/TMaritzLines.h"

using namespace PrismRecords;

class tst_MaritzLines : public QObject
{
    Q_OBJECT

private:
    // Amounts are in hundredths: the air fare of 10000 comes out as 100.00. Only the key and the
    // type vary, so a difference between a sale's and a refund's lines comes from the type.
    static TInvoice invoice(qint64 key, const QString &type)
    {
        TInvoice inv;
        inv.InvoiceNo = key;
        inv.InvoiceType = type;
        inv.ClientNo = 6000000007LL;
        inv.BranchNo = 1;
        inv.InvoiceNumber = 77;
        inv.RecordLocator = QStringLiteral("XYZ789");
        inv.IssueDate = QDate(2026, 4, 1);
        TBooking air;
        air.BookingNo = 900;
        air.TravelCategoryNo = 1;
        air.SubmitTo = QStringLiteral("A");
        air.TotalFare = 10000;
        air.PassengerName = QStringLiteral("smith/jane q");
        TSegment s;
        s.SegmentNo = 31;
        s.SegmentIndexNo = 1;
        s.DepartCity = QStringLiteral("ORD");
        s.ArriveCity = QStringLiteral("SFO");
        s.Airline = QStringLiteral("UA");
        s.FlightNo = QStringLiteral("12");
        s.FareBasis = QStringLiteral("Y");
        s.Fare = 10000;
        s.DepartDateTime = QDateTime(QDate(2026, 4, 2), QTime(14, 5));
        s.ArriveDateTime = QDateTime(QDate(2026, 4, 3), QTime(0, 30));
        air.Segments << s;
        // The copy keeps the passenger and the category; clearing its segments leaves segment 31
        // to booking 900 alone.
        TBooking supplier = air;
        supplier.BookingNo = 901;
        supplier.SubmitTo = QStringLiteral("S");
        supplier.TotalFare = 5000;
        supplier.Segments.clear();
        TBooking other = supplier;
        other.BookingNo = 902;
        other.SubmitTo = QStringLiteral("C");
        other.TotalFare = 99900;
        // The quote inside the agent must come out doubled in invoice.txt, which ties the escaping
        // to a real file and not just to Quoted.
        other.AgentID = QStringLiteral("A\"7");
        TBooking hotel;
        hotel.BookingNo = 903;
        hotel.TravelCategoryNo = 2;
        // The expected hotel line shortens HI200 to HI and CHICAGO to CHI; 3 days at 200.00 make
        // the 600.00 total.
        hotel.VendorID = QStringLiteral("HI200");
        hotel.VendorName = QStringLiteral("The \"Grand\"");
        hotel.VendorPhone = QStringLiteral("Tel (312) 555-0199");
        hotel.Itinerary = QStringLiteral("CHICAGO");
        hotel.DailyRate = 20000;
        hotel.TotalFare = 60000;
        hotel.NumberOfDays = 3;
        hotel.PassengerName = QStringLiteral("smith/jane q");
        // Booking 902 has to stay last: invoicesByKey expects its agent in invoice.txt and its
        // number in passenger.txt.
        inv.Bookings << air << supplier << hotel << other;
        return inv;
    }

private slots:
    void values_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        // The formatters run while this table is built; values then only compares two strings.
        QTest::newRow("afternoon") << TMaritzLines::Time(QDateTime(QDate(2026, 1, 1), QTime(14, 5)))
                                   << QStringLiteral("02:05PM");
        QTest::newRow("after midnight") << TMaritzLines::Time(QDateTime(QDate(2026, 1, 1), QTime(0, 30)))
                                        << QStringLiteral("12:30AM");
        QTest::newRow("noon") << TMaritzLines::Time(QDateTime(QDate(2026, 1, 1), QTime(12, 0)))
                              << QStringLiteral("12:00PM");
        QTest::newRow("no time") << TMaritzLines::Time(QDateTime()) << QString();
        QTest::newRow("date") << TMaritzLines::Date(QDate(2026, 1, 9)) << QStringLiteral("01 09 2026");
        QTest::newRow("no date") << TMaritzLines::Date(QDate()) << QString();
        QTest::newRow("quotes doubled") << TMaritzLines::Quoted(QStringLiteral("a\"b")) << QStringLiteral("\"a\"\"b\"");
        QTest::newRow("phone in parentheses") << TMaritzLines::PhoneDigits(QStringLiteral("Tel (312) 555-0199"))
                                              << QStringLiteral("3125550199");
        QTest::newRow("phone plain") << TMaritzLines::PhoneDigits(QStringLiteral("312.555.0199"))
                                     << QStringLiteral("3125550199");
    }
    void values()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    // Twelve files with their headers even without invoices; no From date
    // is the zero date.
    void emptyPeriodWritesAllHeaders()
    {
        QTemporaryDir dir;
        THandOffFiles files(dir.path(), TMaritzLines::FileNames());
        TMaritzLines::Write(files, QStringLiteral("Acme \"Travel\""), QDate(), QDate(2026, 4, 30), {});
        QCOMPARE(TMaritzLines::FileNames().size(), 12);
        // agency.txt gets its data line even without invoices, hence two lines there and the bare
        // header elsewhere.
        for (const QString &f : TMaritzLines::FileNames())
            QCOMPARE(files.LineCount(f), f == QStringLiteral("agency.txt") ? 2 : 1);
        // The file is compared whole, so the CR LF line ends, the unquoted dates and the doubled
        // quotes in the agency name count as well.
        QCOMPARE(files.Bytes("agency.txt"),
                 QByteArray("\"AgencyKey\",\"AgencyName\",\"DataSource\",\"DataBeginDate\",\"DataEndDate\",\"GDSName\"\r\n"
                            "1,\"Acme \"\"Travel\"\"\",\"PARLO\",12 30 1899,04 30 2026,\"PARLO\"\r\n"));
        // These header words are matched as spelled here; changing the spelling in the writer
        // fails the test.
        QVERIFY(files.Bytes("ServiceLineItem.txt").contains("\"CommisionAmount\""));
        QVERIFY(files.Bytes("rail.txt").contains("\"ComfirmationNo\""));
    }

    // Sale and refund, in key order: sums of "A" and "S" bookings only, the
    // refund negative, the last booking's passenger and agent.
    void invoicesByKey()
    {
        QTemporaryDir dir;
        THandOffFiles files(dir.path(), TMaritzLines::FileNames());
        // Key 20 goes in before key 10, so the order of the expected lines shows that the writer
        // sorts.
        TMaritzLines::Write(files, QStringLiteral("Acme"), QDate(2026, 4, 1), QDate(2026, 4, 30),
                            {invoice(20, QStringLiteral("R")), invoice(10, QStringLiteral("S"))});
        const QByteArray inv = files.Bytes("invoice.txt");
        // 10000 + 5000 = 15000, printed as 150.00; the C booking's 99900 and the hotel's 60000
        // stay out. Type S is written as I, while R stays R.
        QVERIFY(inv.endsWith("10,\"I\",\"6000000007\",,\"A\"\"7\",,,150.00,,,,\r\n"
                             "20,\"R\",\"6000000007\",,\"A\"\"7\",,,-150.00,,,,\r\n"));
        QVERIFY(files.Bytes("passenger.txt").endsWith("20,902,\"JANE Q\",,\"SMITH\"\r\n"));
        QVERIFY(files.Bytes("transactionidentification.txt")
                    .endsWith("20,1,\"6000000007\",04 01 2026,\"1\",\"77\",\"XYZ789\",\r\n"));
        // Unlike the invoice sum, the refund's fare stays positive here. The third field is the
        // booking number with a 0 after it: 900 gives 9000, as 903 gives 9030 in hotel.txt.
        QVERIFY(files.Bytes("flight.txt")
                    .endsWith("20,31,9000,1,\"ORD\",\"SFO\",\"UA\",\"12\",100.00,\"Y\",\"U\",\"Y\",04 02 2026,02:05PM,"
                              "04 03 2026,12:30AM,\"\"\r\n"));
        // The refund's hotel is left out; the sale's hotel is there once.
        QCOMPARE(files.LineCount("hotel.txt"), 2);
        QVERIFY(files.Bytes("hotel.txt")
                    .endsWith("10,9030,903,,1,3,1,\"\",200.00,600.00,\"HI\",\"The \"\"Grand\"\"\",\"\",\"\",,\"\",\"\",\"\","
                              "\"3125550199\",,\"CHI\",,\"\"\r\n"));
    }
};

// The guiless main starts a QCoreApplication, which is enough because no widget is used.
QTEST_GUILESS_MAIN(tst_MaritzLines)
#include "tst_MaritzLines.moc"
