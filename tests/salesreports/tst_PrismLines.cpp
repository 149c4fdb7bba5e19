/*
 * Checks how invoices become tab-separated hand-off lines and how those lines reach disk. The
 * first tests call the line builder's pure helpers for rates and traveler names. The middle ones
 * pass a shared invoice through AddInvoice and then Finish, and read the collected bytes from the
 * file set without committing it. The last ones write lines directly and call Commit, then inspect
 * a temporary directory, including what is left there when Commit throws.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Exception.h"
#include "salesreports/client/THandOffFiles.h"
#include "salesreports/client/TPrismLines.h"

using namespace PrismRecords;

// Qt Test runs the private slots as tests and calls a slot ending in _data first to supply the
// rows. The helpers above the slots section are plain static functions, so they are not run as
// tests.
class tst_PrismLines : public QObject
{
    Q_OBJECT

private:
    // Returns a marker instead of empty bytes when the file cannot be opened, so a comparison can
    // tell an absent file from an empty one.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Builds a fresh invoice per call, so a test may change its copy. Amounts are whole cents:
    // 50000 comes out as 500.00. The expected bytes further down depend on these values, so a
    // change here must be carried over there.
    static TInvoice travelInvoice()
    {
        TInvoice inv;
        inv.ARC = QStringLiteral("1234567");
        inv.BranchNo = 2;
        inv.InvoiceNumber = 1001;
        inv.InvoiceNo = 5000000001LL; // beyond 32 bits
        inv.InvoiceType = QStringLiteral("S");
        inv.ClientID = QStringLiteral("ACME");
        inv.RecordLocator = QStringLiteral("ABC123");
        inv.IssueDate = QDate(2026, 3, 5);

        TBooking air;
        air.TravelCategoryNo = 1;
        air.SubmitTo = QStringLiteral("A");
        air.StartingTicketNo = QStringLiteral("0011234567");
        air.EndingTicketNo = QStringLiteral("0011234568");
        air.ValidAL = QStringLiteral("AA");
        air.PassengerName = QStringLiteral("Müller/Anna");
        air.TotalFare = 50000;
        air.TotalTaxAmt = 4500;
        air.CommAmt = 2500;
        air.AgentID = QStringLiteral("AG1");
        air.PayMethod = 3;
        air.CCDataMasked = QStringLiteral("N");
        air.CKCCNo = QStringLiteral("VIXXXXXXXXXXXX1111");
        // The spaces matter: the unmasked output is expected to hold the digits without them.
        air.CKCCNoDecrypt = QStringLiteral("4111 1111 1111 1111");
        air.CCCode = QStringLiteral("VI");
        // A line break inside a field would split the record, so the output is expected to hold
        // "window seat", with CR LF turned into one space. The UDID text below tests the same
        // rule.
        air.ClientRemarks = QStringLiteral("window\r\nseat");
        TSegment s;
        s.SegmentIndexNo = 1;
        s.DepartCity = QStringLiteral("JFK");
        s.ArriveCity = QStringLiteral("LAX");
        s.Airline = QStringLiteral("AA");
        s.FareBasis = QStringLiteral("YUP");
        s.TicketDesig = QStringLiteral("CH");
        s.FlightNo = QStringLiteral("10");
        s.DepartDateTime = QDateTime(QDate(2026, 3, 10), QTime(8, 5));
        s.ArriveDateTime = QDateTime(QDate(2026, 3, 10), QTime(11, 30));
        s.Fare = 50000;
        air.Segments << s;
        air.UDIDs << TUDID{7, QStringLiteral("DEPT\r\n42")};

        TBooking car;
        car.TravelCategoryNo = 3;
        car.VendorID = QStringLiteral("ZE100");
        car.Itinerary = QStringLiteral("LAX");
        car.VendorName = QStringLiteral("Hertz");
        car.AgentID = QStringLiteral("AG1");
        car.DepartDate = QDate(2026, 3, 10);
        car.NumberOfDays = 0; // counts as one day
        car.TotalFare = 12345;
        // Longer than the output field: the car line keeps the first 15 characters,
        // CAR-CONFIRMATIO.
        car.ConfirmNo = QStringLiteral("CAR-CONFIRMATION-1");
        car.PassengerName = QStringLiteral("Müller/Anna");

        // No departure date is set, so the hotel line is expected to have an empty field where the
        // car line has 20260310.
        TBooking hotel;
        hotel.TravelCategoryNo = 2;
        hotel.VendorID = QStringLiteral("HI200");
        hotel.VendorPhone = QStringLiteral("310-555-0100");
        hotel.Itinerary = QStringLiteral("LAX01");
        hotel.VendorName = QStringLiteral("Hotel \"Sunset\"");
        hotel.AgentID = QStringLiteral("AG2");
        hotel.NumberOfRooms = 2;
        hotel.NumberOfDays = 3;
        hotel.TotalFare = 10000;
        hotel.PassengerName = QStringLiteral("Doe");
        inv.Bookings << air << car << hotel;
        return inv;
    }

private slots:
    void rate_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("rooms");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("rate");
        // 10000 cents over 2 x 3 room nights is 1666.67, which rounds to 1667 and prints as 16.67.
        QTest::newRow("2 rooms 3 nights") << qint64(10000) << 2 << 3 << QStringLiteral("16.67");
        QTest::newRow("0 days counts as 1") << qint64(12345) << 1 << 0 << QStringLiteral("123.45");
        QTest::newRow("0 rooms counts as 1") << qint64(60000) << 0 << 3 << QStringLiteral("200.00");
        // -5 cents over 2 rooms is -2.5. Rounding away from zero gives -3 and so -0.03, where
        // rounding toward zero or to even would give -0.02.
        QTest::newRow("half away from zero") << qint64(-5) << 2 << 1 << QStringLiteral("-0.03");
    }
    void rate()
    {
        QFETCH(qint64, total);
        QFETCH(int, rooms);
        QFETCH(int, days);
        QFETCH(QString, rate);
        QCOMPARE(TPrismLines::Money(TPrismLines::Rate(total, rooms, days)), rate);
    }

    // The part before the slash may have 20 characters and the part after it 15; the rest is cut.
    // The result has two entries even without a slash or when masked, which keeps the columns of a
    // line in place.
    void traveler_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("mask");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("split") << QStringLiteral("Smith/John") << false << QStringList{"Smith", "John"};
        QTest::newRow("no slash") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW") << false
                                  << QStringList{"ABCDEFGHIJKLMNOPQRST", ""};
        QTest::newRow("cut") << QStringLiteral("Smith/ABCDEFGHIJKLMNOPQ") << false
                             << QStringList{"Smith", "ABCDEFGHIJKLMNO"};
        QTest::newRow("masked") << QStringLiteral("Smith/John") << true << QStringList{"****", ""};
    }
    void traveler()
    {
        QFETCH(QString, name);
        QFETCH(bool, mask);
        QFETCH(QStringList, fields);
        QCOMPARE(TPrismLines::Traveler(name, mask), fields);
    }

    // One invoice with air, car and hotel: three invoice lines and each
    // booking's own file, byte for byte (Windows-1252, CR LF, tabs).
    void invoiceWithThreeBookings_data()
    {
        // The card column holds two output fields joined by a tab, the card code and the number,
        // so it can be spliced into the expected line as it is.
        QTest::addColumn<bool>("maskCC");
        QTest::addColumn<QByteArray>("card");
        QTest::newRow("masked") << true << QByteArray("VI\tVIXXXXXXXXXXXX1111");
        QTest::newRow("full") << false << QByteArray("VI\t4111111111111111");
    }
    void invoiceWithThreeBookings()
    {
        QFETCH(bool, maskCC);
        QFETCH(QByteArray, card);
        QTemporaryDir dir;
        THandOffFiles files(dir.path(), TPrismLines::FileNames());
        TPrismLines lines;
        lines.MaskCC = maskCC;
        lines.AddInvoice(files, travelInvoice());
        lines.Finish(files);
        // The agency number 1234567 is padded to eight digits. This prefix starts the lines of all
        // files checked here except the two property files.
        const QByteArray key = "01234567\t2\t1001\t5000000001\t";
        // The three lines are identical although the hotel has agent AG2 and only the air booking
        // has card data, so agent and card are expected from the air booking on all of them.
        const QByteArray inv = key + "ACME\tD\t\t20260305\t20260305\t0.00\t0.00\t" + card + "\tAG1\t\t\t\tUSD\t1\r\n";
        QCOMPARE(files.Bytes("invoice.inp"), inv + inv + inv);
        // 568 is the last three digits of the ending ticket number, and \xFC is the single
        // Windows-1252 byte for ü.
        QCOMPARE(files.Bytes("ticket.inp"), key + "0011234567\t568\t2\t500.00\t45.00\t25.00\tAA\tM\xFCller\tAnna\t"
                                                  "window seat\t\tAR\t0.00\t0.00\t\t\r\n");
        // Times are split into hour and minute without leading zeros, so 08:05 becomes 8 and 5.
        // Fare basis and ticket designator are joined as YUP/CH.
        QCOMPARE(files.Bytes("segment.inp"), key + "0011234567\t1\tABC123\tJFK\tLAX\tAA\tYUP/CH\t10\tY\t20260310\t8\t5\t"
                                                   "20260310\t11\t30\t\t500.00\r\n");
        QCOMPARE(files.Bytes("userdef.inp"), key + "7\tDEPT 42\r\n");
        QCOMPARE(files.Bytes("carbook.inp"), key + "ACME\tZE\tLAX\tN\tAG1\t20260305\t20260310\t1\t0\t1\t123.45\t0.00\t\t\t"
                                                   "123.45\tM\xFCller\tAnna\tABC123\t\tCAR-CONFIRMATIO\tUSD\t1\r\n");
        // The rate is rounded but the total is not rebuilt from it: 16.67 x 6 would give 100.02,
        // while the line must carry 100.00.
        QCOMPARE(files.Bytes("htlbook.inp"), key + "ACME\tHI\t310-555-0100\tN\tAG2\t20260305\t\t1\t3\t2\t16.67\t0.00\t\t\t"
                                                   "100.00\tDoe\t\tABC123\t\tUSD\t1\r\n");
        // Property records have no invoice key and are followed by an empty line, hence the
        // doubled CR LF.
        QCOMPARE(files.Bytes("carprop.inp"), QByteArray("ZE\tLAX\tHertz\t\t\t\t\t\r\n\r\n"));
        QCOMPARE(files.Bytes("htlprop.inp"),
                 QByteArray("310-555-0100\tHI\tLAX01\tHotel \"Sunset\"\t\t\t\t\t\t\t\r\n\r\n"));
    }

    // Refunds send air only; car and hotel of a refund are left out.
    void refundSendsAirOnly()
    {
        QTemporaryDir dir;
        THandOffFiles files(dir.path(), TPrismLines::FileNames());
        TPrismLines lines;
        TInvoice inv = travelInvoice();
        inv.InvoiceType = QStringLiteral("R");
        lines.AddInvoice(files, inv);
        lines.Finish(files);
        QCOMPARE(files.LineCount("invoice.inp"), 1);
        // A refund is marked C and R where the sale above has D and an empty field.
        QVERIFY(files.Bytes("invoice.inp").contains("\tACME\tC\tR\t"));
        QCOMPARE(files.LineCount("carbook.inp"), 0);
        QCOMPARE(files.LineCount("htlprop.inp"), 0);
    }

    // The run's files replace the old ones; a file this run left empty is
    // removed so it is not imported twice; full numbers are owner-only.
    void commitReplacesAndRemovesStale()
    {
        QTemporaryDir dir;
        // Both names are in the file set, but only invoice.inp gets a line in this run, so one old
        // file is replaced and the other removed.
        for (const char *n : {"invoice.inp", "carbook.inp"}) {
            QFile f(dir.filePath(QString::fromLatin1(n)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old\r\n");
        }
        THandOffFiles files(dir.path(), TPrismLines::FileNames());
        files.SetOwnerOnly(true);
        files.WriteLine("invoice.inp", QStringLiteral("café"));
        files.Commit();
        QCOMPARE(read(dir.filePath("invoice.inp")), QByteArray("caf\xE9\r\n"));
        QVERIFY(!QFile::exists(dir.filePath("carbook.inp")));
        // In Qt's permission flags 0x0070 is the group and 0x0007 is everyone else, so no bit of
        // either may be set.
        QCOMPARE(QFile::permissions(dir.filePath("invoice.inp")) & 0x0077, QFileDevice::Permissions());
        // Also shows that Commit leaves no extra visible file behind, such as a temporary one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"invoice.inp"});
    }

    // When one file cannot be put into place nothing is replaced or removed.
    void failedCommitReplacesNothing()
    {
        QTemporaryDir dir;
        {
            QFile f(dir.filePath("invoice.inp"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old\r\n");
        }
        QVERIFY(QDir(dir.path()).mkdir("ticket.inp")); // cannot be replaced by a file
        THandOffFiles files(dir.path(), TPrismLines::FileNames());
        files.WriteLine("ticket.inp", QStringLiteral("t"));
        files.WriteLine("segment.inp", QStringLiteral("s"));
        QVERIFY_THROWS_EXCEPTION(Exception, files.Commit());
        // This run wrote no line for invoice.inp, so a successful Commit would have removed it.
        // That it survives shows that nothing is removed once a replacement has failed.
        QCOMPARE(read(dir.filePath("invoice.inp")), QByteArray("old\r\n"));
        // QDir::Files leaves out the directory ticket.inp, so the list also proves that
        // segment.inp was not left in place.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"invoice.inp"});

        // Constructing the set and writing a line work even though the directory does not exist;
        // the error is expected from Commit.
        THandOffFiles nowhere(dir.filePath("missing"), TPrismLines::FileNames());
        nowhere.WriteLine("invoice.inp", QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(Exception, nowhere.Commit());
    }
};

// Runs without a GUI application object. The moc include must follow because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(tst_PrismLines)
#include "tst_PrismLines.moc"
