/*
 * Checks the fixed-width hand-off records written for air sales, and the four-digit client number
 * at the start of the client and booking records. The tests build invoices in memory, pass them to
 * TCWTAirFile::Write with a THandOffFiles over a temporary directory, and read the bytes back by
 * file name. The bytes are then split into records and compared by column position, so a field
 * that shifts by one column fails here. No database or window is involved.
 */
#include <QTemporaryDir>
#include <QTest>

#include "platform/Exception.h"
#include "salesreports/client/TCWTAirFile.h"
#include "salesreports/client/THandOffFiles.h"

using namespace PrismRecords;

class tst_CWTAirFile : public QObject
{
    Q_OBJECT

private:
    // Builds one invoice with a single booking. The arguments set what the tests vary: the client,
    // the text that may hold an id, sale or refund, and the invoice number. Type "R" turns the
    // fare into -15000, so a refund lowers the totals; other types give 60000.
    static TInvoice invoice(qint64 clientNo, const QString &clientOther, const QString &type, int number)
    {
        TInvoice inv;
        inv.ARC = QStringLiteral("1234567");
        inv.BranchName = QStringLiteral("Main office");
        inv.ClientNo = clientNo;
        inv.ClientID = QStringLiteral("KL54321");
        inv.ClientOther = clientOther;
        inv.ClientName = QStringLiteral("Acme corp");
        inv.ClientCity = QStringLiteral("Boston");
        inv.ClientState = QStringLiteral("MA");
        inv.ClientZip = QStringLiteral("02110");
        inv.InvoiceType = type;
        inv.InvoiceNumber = number;
        inv.IssueDate = QDate(2026, 3, 5);
        inv.RecordLocator = QStringLiteral("QWE123");
        TBooking b;
        b.SubmitTo = QStringLiteral("A");
        b.AirlineNo = 1;
        b.TravelCategoryNo = 1;
        b.TotalFare = type == QStringLiteral("R") ? -15000 : 60000;
        b.HighFare = 70000;
        b.LowFare = 25000;
        b.FareCode = QStringLiteral("EX");
        b.PassengerName = QStringLiteral("Doe/Jane");
        b.ClientPayStatus = QStringLiteral("C");
        b.ClientPaidByCC = QStringLiteral("Y");
        b.CKCCNoDecrypt = QStringLiteral("4111 1111 1111 1111 exp");
        b.StartingTicketNo = QStringLiteral("0012345678");
        b.EndingTicketNo = QStringLiteral("0012345679");
        b.ValidAL = QStringLiteral("AA");
        b.DepartDate = QDate(2026, 3, 10);
        // UDID 1 holds "X" and UDID 3 holds "PROJECT", so the test can tell which of them reach
        // the file with their own text.
        b.UDIDs << TUDID{1, QStringLiteral("X")} << TUDID{3, QStringLiteral("PROJECT")};
        const char *cities[] = {"BOS", "JFK", "ORD", "DEN", "SFO", "LAX"};
        // Five segments chain six cities, BOS-JFK up to SFO-LAX. The odd number leaves the last
        // segment record half filled.
        for (int i = 0; i < 5; ++i) {
            TSegment s;
            s.SegmentIndexNo = i + 1;
            s.DepartCity = QString::fromLatin1(cities[i]);
            s.ArriveCity = QString::fromLatin1(cities[i + 1]);
            s.Airline = QStringLiteral("AA");
            s.FareBasis = QStringLiteral("YUP");
            s.FlightNo = QString::number(100 + i);
            // 14:05 and 00:30 were chosen for the 12-hour clock: they must print as 0205P and
            // 1230A.
            s.DepartDateTime = QDateTime(QDate(2026, 3, 10), QTime(14, 5));
            s.ArriveDateTime = QDateTime(QDate(2026, 3, 10), QTime(0, 30));
            s.Fare = 12000;
            b.Segments << s;
        }
        inv.Bookings << b;
        return inv;
    }

    // Splits on the line feed and drops one carriage return from the end of a piece, so both line
    // endings work. Bytes that end with a line break yield one empty last element, which the
    // callers count.
    static QList<QByteArray> records(const QByteArray &bytes)
    {
        QList<QByteArray> r = bytes.split('\n');
        for (QByteArray &l : r)
            l.chop(l.endsWith('\r') ? 1 : 0);
        return r;
    }

private slots:
    void clientNumber_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("number");
        QTest::newRow("id in other") << QStringLiteral("Acct id:4711 main") << QStringLiteral("4711");
        // With no id in the other text, the digits come from ClientID: KL54321 gives its last
        // four, 4321.
        QTest::newRow("interface id") << QString() << QStringLiteral("4321");
        // Longer ids keep their last four digits, so 123456 becomes 3456.
        QTest::newRow("longer id") << QStringLiteral("ID:123456") << QStringLiteral("3456");
        QTest::newRow("beyond 32 bits") << QStringLiteral("ID:98765432109876") << QStringLiteral("9876");
        QTest::newRow("no digit") << QStringLiteral("ID:none") << QStringLiteral("0000");
    }
    void clientNumber()
    {
        QFETCH(QString, other);
        QFETCH(QString, number);
        QCOMPARE(TCWTAirFile::ClientNumber(invoice(1, other, QStringLiteral("S"), 1)), number);
    }

    void noInvoiceNoFile()
    {
        QTemporaryDir dir;
        THandOffFiles files(dir.path(), {QStringLiteral("cwt.txt")});
        // QFAIL returns from the test, so the catch block is reached only when Write raises its
        // error. HasLines then proves that nothing was queued before the error.
        try {
            TCWTAirFile::Write(files, QStringLiteral("cwt.txt"), QDate(), QDate(), {});
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Processing Completed -- No Results"));
        }
        QVERIFY(!files.HasLines());
    }

    // Two invoices of one client and a refund of another: records of 128
    // characters, one client record each, the refund's marks, five segments
    // in three records, UDID pairs with the low fare, the trailer totals.
    void airFile()
    {
        QTemporaryDir dir;
        THandOffFiles files(dir.path(), {QStringLiteral("cwt.txt")});
        // The refund of client 2 is passed first, yet client 1 must come first in the file: Write
        // orders and groups the invoices itself.
        TCWTAirFile::Write(files, QStringLiteral("cwt.txt"), QDate(2026, 3, 1), QDate(2026, 3, 31),
                           {invoice(2, QStringLiteral("Acct id:4711 main"), QStringLiteral("R"), 12),
                            invoice(1, QString(), QStringLiteral("S"), 10),
                            invoice(1, QString(), QStringLiteral("S"), 11)});
        const QList<QByteArray> r = records(files.Bytes("cwt.txt"));
        QCOMPARE(r.size(), 1 + 2 + 3 * 8 + 1 + 1); // header, clients, bookings, trailer, split tail
        QVERIFY(r.last().isEmpty());
        QCOMPARE(r.at(r.size() - 2).mid(20, 2), QByteArray("90")); // the file ends with its trailer
        // The empty tail after the last line break is no record and is left out of the length
        // check.
        for (qsizetype i = 0; i < r.size() - 1; ++i)
            QVERIFY2(r.at(i).size() == TCWTAirFile::kRecordLength, r.at(i).constData());
        // The ARC number is zero-filled to ten characters, ten blanks follow, then record type 00
        // and the branch name in capitals.
        QCOMPARE(r.at(0).left(33), QByteArray("0001234567          00MAIN OFFICE"));
        QList<QByteArray> types;
        for (const QByteArray &l : r)
            types << l.mid(20, 2);
        // One booking gives eight records: 10, 12, 12, 20, three 31 and 40. The second invoice
        // starts with 10 again and no new 01, because its client is the same.
        QCOMPARE(types.mid(0, 12), (QList<QByteArray>{"00", "01", "10", "12", "12", "20", "31", "31", "31", "40", "10", "12"}));
        QCOMPARE(types.count("01"), 2);
        QVERIFY(r.at(1).startsWith("4321"));
        const QByteArray &sale = r.at(2);
        // Client 4321, four zeros, the issue date 030526 as month, day, year, invoice 000010, then
        // record type 10, split off in the literal.
        QCOMPARE(sale.left(22), QByteArray("43210000030526000010" "10"));
        QCOMPARE(sale.mid(22, 2), QByteArray("CC"));
        QCOMPARE(sale.mid(62, 25).trimmed(), QByteArray("DOE/JANE"));
        // The fixture's card text has spaces and a trailing "exp"; just the sixteen digits may
        // reach the file.
        QCOMPARE(sale.mid(87, 25).trimmed(), QByteArray("4111111111111111"));
        // Number 01 carries the low fare 25000, not the "X" the booking holds under UDID 1.
        QCOMPARE(r.at(3).mid(26, 2) + r.at(3).mid(28, 40).trimmed(), QByteArray("0125000"));
        QCOMPARE(r.at(4).mid(26, 2) + r.at(4).mid(28, 40).trimmed(), QByteArray("03PROJECT"));
        // Five two-letter airline codes fill ten of the eighteen columns and the rest stays blank.
        QCOMPARE(r.at(5).mid(82, 18), QByteArray("AAAAAAAAAA        "));
        QCOMPARE(r.at(5).mid(32, 25), QByteArray("10MAR BOS JFK ORD DEN SFO"));
        QCOMPARE(r.at(6).mid(28, 50), QByteArray("BOSJFKAAYUP     100 Y10MAR0205P10MAR1230A 0012000 "));
        // A segment takes 50 columns, at 28 and at 78, which fills the record to 128. The fifth
        // segment stands alone in the third record, so its second half is blank.
        QCOMPARE(r.at(8).mid(78), QByteArray(50, ' '));
        QCOMPARE(r.at(9).mid(47, 12), QByteArray("-6790060000 "));
        // The refund of the second client carries its own client number.
        const QByteArray &refund = r.at(19);
        // Header, client record and two bookings of eight records take indexes 0 to 17. The second
        // client's record is 18 and the refund starts at 19.
        QCOMPARE(types.at(19), QByteArray("10"));
        QVERIFY(r.at(18).startsWith("4711"));
        QVERIFY(refund.startsWith("4711"));
        QCOMPARE(refund.at(35), '-');
        QCOMPARE(refund.at(48), 'Z');
        QCOMPARE(refund.at(55), '-');
        // These columns hold the start of the passenger name in a sale, but REF in a refund.
        QCOMPARE(refund.mid(62, 3), QByteArray("REF"));
        const QByteArray &trailer = r.at(r.size() - 2);
        // The trailer carries the end of the requested range, 31 March 2026, not the invoices'
        // date.
        QCOMPARE(trailer.mid(20, 8), QByteArray("90033126"));
        // The amount is 60000 + 60000 - 15000 = 105000. The count 26 equals 2 client records plus
        // 24 booking records, without header and trailer.
        QCOMPARE(trailer.mid(52, 18), QByteArray("00000105000 000026"));
    }
};

// The class has Q_OBJECT inside a source file, so the generated moc file must be included after
// it.
QTEST_GUILESS_MAIN(tst_CWTAirFile)
#include "tst_CWTAirFile.moc"
