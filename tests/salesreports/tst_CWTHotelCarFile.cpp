/*
 * Checks the fixed-width hand-off records for hotel and car bookings: the order of record kinds
 * per client, the fields of a sale and a refund, and the totals. Small invoices are built in
 * memory, written through TCWTHotelCarFile::Write into a THandOffFiles, and read back as lines
 * that are compared by column. The phone and rate helpers are also called directly, without a
 * file. Only the travel category decides which booking record, if any, an invoice yields.
 */
#include <QTemporaryDir>
#include <QTest>

#include "platform/Exception.h"
#include "salesreports/client/TCWTHotelCarFile.h"
#include "salesreports/client/THandOffFiles.h"

using namespace PrismRecords;

class tst_CWTHotelCarFile : public QObject
{
    Q_OBJECT

private:
    // Builds an invoice with one booking of 2 rooms for 3 days, which makes 6 room-nights. The
    // category picks the outcome: 1 is skipped, 2 gives a hotel record of kind 3, and 3 a car
    // record of kind 4. Type "R" negates the fare, so it cancels a sale exactly.
    static TInvoice invoice(qint64 clientNo, const QString &clientId, const QString &type, int category)
    {
        TInvoice inv;
        inv.ARC = QStringLiteral("1234567");
        inv.BranchName = QStringLiteral("Main");
        inv.ClientNo = clientNo;
        inv.ClientID = clientId;
        inv.InvoiceType = type;
        inv.InvoiceNumber = 42;
        inv.IssueDate = QDate(2026, 3, 5);
        TBooking b;
        b.TravelCategoryNo = category;
        b.TotalFare = type == QStringLiteral("R") ? -60000 : 60000;
        b.NumberOfRooms = 2;
        b.NumberOfDays = 3;
        b.VendorPhone = QStringLiteral("1 (312) 555-0199");
        b.VendorID = QStringLiteral("HI200");
        b.VendorName = QStringLiteral("Hilton");
        b.PassengerName = QStringLiteral("Doe/Jane");
        b.DepartDate = QDate(2026, 3, 10);
        b.ClientPaidByCC = QStringLiteral("Y");
        b.CKCCNoDecrypt = QStringLiteral("4111111111111111");
        inv.Bookings << b;
        return inv;
    }

    // A final line break leaves an empty last element, which the tests skip in loops and use to
    // prove how the file ends.
    static QList<QByteArray> records(const QByteArray &bytes)
    {
        QList<QByteArray> r = bytes.split('\n');
        for (QByteArray &l : r)
            l.chop(l.endsWith('\r') ? 1 : 0);
        return r;
    }

private slots:
    void values_data()
    {
        // Both columns are text, so phone and rate cases can share one comparison. The helpers
        // already run here, while the rows are being built.
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        QTest::newRow("eleven digits keep the last ten")
            << TCWTHotelCarFile::Phone(QStringLiteral("1 (312) 555-0199")) << QStringLiteral("312-555-0199");
        // Seven digits are filled with zeros on the left to ten before the dashes go in.
        QTest::newRow("short phone padded") << TCWTHotelCarFile::Phone(QStringLiteral("5550199"))
                                            << QStringLiteral("000-555-0199");
        // A missing phone gives twelve blanks, the width of a formatted number, so the columns
        // after it keep their place.
        QTest::newRow("no phone") << TCWTHotelCarFile::Phone(QString()) << QString(12, u' ');
        // 60000 / (3 days * 2 rooms) = 10000.
        QTest::newRow("rate per room-night") << QString::number(TCWTHotelCarFile::Rate(60000, 3, 2))
                                             << QStringLiteral("10000");
        // Counting 0 days as 1 avoids a division by zero: 60000 / (1 * 2) = 30000.
        QTest::newRow("0 days count as 1") << QString::number(TCWTHotelCarFile::Rate(60000, 0, 2))
                                           << QStringLiteral("30000");
    }
    void values()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    // Three clients: 0, (1, 2, bookings, 5, 6) each, the totals pair with its
    // own client's number; a refund subtracts; air-only invoices are skipped.
    void threeClients()
    {
        QTemporaryDir dir;
        THandOffFiles files(dir.path(), {QStringLiteral("cwt.txt")});
        // The clients come in mixed order, and the sale and refund of client 1 are apart, so Write
        // has to sort and group them before it numbers the records.
        TCWTHotelCarFile::Write(files, QStringLiteral("cwt.txt"), QDate(2026, 3, 1), QDate(2026, 3, 31),
                                {invoice(3, QStringLiteral("C0003"), QStringLiteral("S"), 3),
                                 invoice(1, QStringLiteral("C0001"), QStringLiteral("S"), 2),
                                 invoice(2, QStringLiteral("C0002"), QStringLiteral("S"), 1),
                                 invoice(1, QStringLiteral("C0001"), QStringLiteral("R"), 2),
                                 invoice(2, QStringLiteral("C0002"), QStringLiteral("S"), 2)});
        const QList<QByteArray> r = records(files.Bytes("cwt.txt"));
        QByteArray kinds;
        // The first five characters hold the client's number and, as the last digit, the record
        // kind. Joined together they show the whole file's structure in one comparison.
        for (qsizetype i = 0; i < r.size() - 1; ++i) {
            QVERIFY2(r.at(i).size() == TCWTHotelCarFile::kRecordLength, r.at(i).constData());
            kinds += r.at(i).mid(0, 5) + ' ';
        }
        QCOMPARE(kinds, QByteArray("00000 00011 00012 00013 00013 00015 00016 "
                                   "00021 00022 00023 00025 00026 00031 00032 00034 00035 00036 "));
        QVERIFY(r.last().isEmpty()); // the file ends with its last totals record
        const QByteArray &sale = r.at(3);
        QCOMPARE(sale.mid(5, 12), QByteArray("312-555-0199"));
        QCOMPARE(sale.mid(17, 5), QByteArray("1    "));
        // The rate 10000 in six digits, followed by a sign column that is blank for a sale.
        QCOMPARE(sale.mid(53, 7), QByteArray("010000 "));
        QCOMPARE(sale.mid(114, 4), QByteArray("HI  "));
        QCOMPARE(sale.mid(211, 20), QByteArray("4111111111111111    "));
        const QByteArray &refund = r.at(4);
        QCOMPARE(refund.mid(17, 5), QByteArray("2  Y "));
        QCOMPARE(refund.mid(38, 3), QByteArray("01-"));
        // The same sign column, 59, holds the minus of the refund.
        QCOMPARE(refund.mid(59, 1), QByteArray("-"));
        // Sale and refund cancel out in the first client's hotel totals.
        QCOMPARE(r.at(5).mid(5, 59), QByteArray("00000000000 00000000000 00000000000 00000000000 00000000000"));
        // This field stays at 2 although the amounts beside it cancel to zero.
        QCOMPARE(r.at(5).mid(95, 5), QByteArray("00002"));
        const QByteArray &second = r.at(10);
        // The fourth and fifth of the eleven-digit totals: 3 days * 2 rooms = 6 room-nights, and
        // the fare of 60000. The client's air invoice adds nothing to them.
        QCOMPARE(second.mid(41, 23), QByteArray("00000000006 00000060000"));
        QCOMPARE(second.mid(77, 17), QByteArray("030126033126VK DA"));
        // A car record puts "C-" before the vendor's two letters, where the hotel record has "HI"
        // alone.
        QCOMPARE(r.at(14).mid(114, 4), QByteArray("C-HI"));
    }

    void nothingQualifies()
    {
        QTemporaryDir dir;
        THandOffFiles files(dir.path(), {QStringLiteral("cwt.txt")});
        // An invoice list that holds nothing but air sales is no error: the file still gets its
        // header and totals. Just an empty list raises the exception below.
        TCWTHotelCarFile::Write(files, QStringLiteral("cwt.txt"), QDate(), QDate(),
                                {invoice(1, QStringLiteral("C0001"), QStringLiteral("S"), 1)});
        QCOMPARE(files.LineCount("cwt.txt"), 3); // header, totals pair
        QVERIFY_THROWS_EXCEPTION(Exception, TCWTHotelCarFile::Write(files, QStringLiteral("cwt.txt"), QDate(), QDate(), {}));
    }
};

QTEST_GUILESS_MAIN(tst_CWTHotelCarFile)
#include "tst_CWTHotelCarFile.moc"
