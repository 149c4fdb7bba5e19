/*
 * Tests the parsing of tab-separated interface text, first single values (times, amounts, dates,
 * whole numbers) and then whole records read into nested datasets. The record tests build their
 * lines with two small helpers and pass them to Read, which rebuilds a one-row outer dataset and
 * has the reader fill its nested invoice level. Bookings hang under an invoice, and segments,
 * agents, taxes and UDIDs under a booking, so a nested dataset shows just the rows of its parent's
 * current row. The checks therefore move the parent first and look at the child afterwards.
 */
#include "foundation/dataset/VeskoFieldDefs.h"
#include "interface/server/TInterfaceRecordReader.h"
#include "interface/server/TInterfaceRecordText.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QTest>

namespace
{
QByteArray Line(std::initializer_list<const char *> Fields)
{
    QList<QByteArray> parts;
    for (const char *f : Fields)
        parts << QByteArray(f);
    return parts.join('\t') + "\r\n";
}

// A line of kind Kind with Values at the given field numbers.
QByteArray Fields(const char *Kind, std::initializer_list<std::pair<int, const char *>> Values)
{
    // Field numbers are 1-based and the kind is field 1, so Values start at 2. For {2, "1001"},
    // {4, "031525"} the list grows to four parts, with field 3 left empty.
    QList<QByteArray> parts{QByteArray(Kind)};
    for (const auto &[index, value] : Values) {
        // The padding makes the index valid before the assignment. Without it a gap in the numbers
        // would write past the end of the list.
        while (parts.size() < index)
            parts << QByteArray();
        parts[index - 1] = value;
    }
    return parts.join('\t') + "\r\n";
}

// The cast is unchecked, so Name must be a dataset field. The result shows the nested rows of the
// current row of Rows.
TClientDataSet *Nested(TClientDataSet &Rows, const char *Name)
{
    return static_cast<TDataSetField *>(Rows.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
}
} // namespace

class tst_InterfaceRecordText : public QObject
{
    Q_OBJECT

    // The record level of a pending list with its nested detail.
    TVeskoFieldDefs m_defs;
    std::unique_ptr<TClientDataSet> m_invoice;
    TClientDataSet m_record;

    // Returns a dataset that belongs to m_record, so the reference holds only until the next Read
    // rebuilds it. The cursor stands on the first invoice.
    TClientDataSet &Read(const QByteArray &Text)
    {
        // The dataset is shared by the tests, so it is closed and its old definitions dropped
        // before the fields are defined again.
        m_record.Close();
        m_record.FieldDefs().Clear();
        TVeskoFieldDefs::PopulateFieldDefs(m_defs, m_record.FieldDefs(), false);
        m_record.CreateDataSet();
        // Nested rows need a parent row to belong to, so one is posted before the invoice level is
        // fetched.
        m_record.Append();
        m_record.Post();
        TClientDataSet &invoice = *Nested(m_record, "Invoice");
        TInterfaceRecordReader::ReadText(Text, invoice);
        invoice.First();
        return invoice;
    }

private slots:
    void initTestCase()
    {
        // Filled once for the whole run. Read builds its fields from these definitions each time.
        m_defs.Add(QStringLiteral("RecNo"), ftLargeint);
        TInterfaceRecordReader::AddDetailFieldDefs(m_defs);
    }

    void times_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("hhmm");
        // The result is hour * 100 + minute. With P, 9 becomes 21 and gives 2130, while 12 stays
        // 12; with A, 12 becomes 0, so 1215A gives just 15.
        QTest::newRow("evening") << QByteArray("0930P") << 2130;
        QTest::newRow("after midnight") << QByteArray("1215A") << 15;
        QTest::newRow("noon") << QByteArray("1230P") << 1230;
        QTest::newRow("24-hour") << QByteArray("0015") << 15;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void times()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, hhmm);
        QCOMPARE(TInterfaceRecordText::Time(text), hhmm);
    }

    void amounts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("decimal") << QByteArray("5.00") << qint64(500);
        QTest::newRow("negative") << QByteArray("-12.50") << qint64(-1250);
        // Text without a decimal point already counts cents, so "7-" is -7 and not -700, whereas
        // "5.00" above becomes 500.
        QTest::newRow("trailing minus") << QByteArray("7-") << qint64(-7);
        QTest::newRow("empty") << QByteArray() << qint64(0);
        // Larger than 4294967295, so a 32-bit step anywhere in the conversion would change the
        // value.
        QTest::newRow("beyond 32 bits") << QByteArray("12345678901") << qint64(12345678901);
    }
    void amounts()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, cents);
        QCOMPARE(TInterfaceRecordText::Amount(text), cents);
    }

    void dates_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDate>("date");
        // The text is month, day, two-digit year. 2030 is no leap year, so day 29 is pulled back
        // to 28 February; a month of 13 is not adjusted and gives a null date.
        QTest::newRow("day past month end") << QByteArray("022930") << QDate(2030, 2, 28);
        QTest::newRow("month 13") << QByteArray("133199") << QDate();
        // Year 85 falls in the 1900s while 30 above falls in the 2000s, so the century changes
        // somewhere between them.
        QTest::newRow("nineteen eighties") << QByteArray("070485") << QDate(1985, 7, 4);
        QTest::newRow("empty") << QByteArray() << QDate();
    }
    void dates()
    {
        QFETCH(QByteArray, text);
        QFETCH(QDate, date);
        QCOMPARE(TInterfaceRecordText::Date(text), date);
    }

    void wholeNumberOutOfRangeRaises()
    {
        // An overflowing number raises instead of wrapping or being cut. The next check holds the
        // largest 32-bit value as still valid.
        QVERIFY_THROWS_EXCEPTION(Exception, TInterfaceRecordText::WholeNumber("99999999999"));
        QCOMPARE(TInterfaceRecordText::WholeNumber("2147483647"), 2147483647);
    }

    void readsNestedRows()
    {
        // Address lines come before the line they serve: P before the invoice header, V before its
        // booking. The S, A, T and U lines belong to the booking line above them.
        const QByteArray text = Line({"P", "Ann Lee", "1 Main St", "", "Boston", "MA", "02110", "555-1234", "", "a@b.c"})
            + Fields("0", {{2, "1001"}, {4, "031525"}, {5, "LEE ANN"}, {8, "ABC123"}, {11, "7"}, {12, "2"},
                           {19, "12.34"}})
            + Line({"V", "Hotel Blue", "2 Side St"})
            + Fields("1", {{2, "1"}, {4, "LEE/ANN"}, {9, "250.00"}, {39, ""}, {45, "1"}})
            + Fields("S", {{2, "?"}, {3, "12"}, {4, "031525"}, {5, "0930P"}, {6, "031625"}, {7, "1215A"}, {12, "800"}})
            + Fields("A", {{2, "AG1"}, {4, "5.00"}, {5, "1000"}})
            + Fields("T", {{2, ""}, {3, "-12.50"}})
            + Fields("U", {{2, "1000"}, {3, "X"}})
            + Fields("1", {{2, "0"}, {4, "SECOND"}})
            + Fields("1", {{2, "2"}, {4, "THIRD"}});
        TClientDataSet &invoice = Read(text);
        QCOMPARE(invoice.RecordCount(), 1);
        QCOMPARE(invoice.FieldByName("InvoiceNumber")->AsLargeInt(), qint64(1001));
        QCOMPARE(invoice.FieldByName("IssueDate")->AsDateTime().date(), QDate(2025, 3, 15));
        // The P line wins over the header's own name, "LEE ANN" in field 5.
        QCOMPARE(invoice.FieldByName("ClientName")->AsString(), QStringLiteral("Ann Lee"));
        QCOMPARE(invoice.FieldByName("ClientEmail")->AsString(), QStringLiteral("a@b.c"));
        QCOMPARE(invoice.FieldByName("PNRID")->AsString(), QStringLiteral("ABC123"));
        QCOMPARE(invoice.FieldByName("InvoiceType")->AsInteger(), 2);
        QCOMPARE(invoice.FieldByName("PartPayAmount")->AsLargeInt(), qint64(1234));

        TClientDataSet &booking = *Nested(invoice, "Booking");
        QCOMPARE(booking.RecordCount(), 3); // each booking line its own row
        booking.First();
        QCOMPARE(booking.FieldByName("VendorName")->AsString(), QStringLiteral("Hotel Blue"));
        QCOMPARE(booking.FieldByName("TotalFare")->AsLargeInt(), qint64(25000));
        QVERIFY(booking.FieldByName("ETicketIndicator")->AsBoolean());
        // The booking line holds no date, and the field then reads as day zero of the date-time
        // scale, 30 December 1899.
        QCOMPARE(booking.FieldByName("FinalPayDueDate")->AsDateTime().date(), QDate(1899, 12, 30));
        TClientDataSet &segment = *Nested(booking, "Segment");
        QCOMPARE(segment.RecordCount(), 1);
        QCOMPARE(segment.FieldByName("ConnectionIndicator")->AsString(), QStringLiteral("?"));
        // Date and time arrive as separate fields and are joined: 031525 with 0930P is 21:30 on 15
        // March, and 031625 with 1215A is 00:15 on the 16th.
        QCOMPARE(segment.FieldByName("DepartDateTime")->AsDateTime(), QDateTime(QDate(2025, 3, 15), QTime(21, 30)));
        QCOMPARE(segment.FieldByName("ArriveDateTime")->AsDateTime(), QDateTime(QDate(2025, 3, 16), QTime(0, 15)));
        QCOMPARE(segment.FieldByName("Mileage")->AsInteger(), 800);
        QCOMPARE(Nested(booking, "Agent")->FieldByName("Amount")->AsLargeInt(), qint64(500));
        QCOMPARE(Nested(booking, "TaxDetail")->FieldByName("Amount")->AsLargeInt(), qint64(-1250));
        QCOMPARE(Nested(booking, "UDID")->FieldByName("UDIDNo")->AsInteger(), 1000);
        // Moving the booking cursor also changes what its nested datasets show, so Nested is
        // called again for the second row.
        booking.Next();
        QCOMPARE(booking.FieldByName("PassengerName")->AsString(), QStringLiteral("SECOND"));
        QVERIFY(Nested(booking, "Segment")->IsEmpty());
        QVERIFY(booking.FieldByName("VendorName")->AsString().isEmpty()); // the vendor line was used up
        booking.Next();
        QCOMPARE(booking.FieldByName("PassengerName")->AsString(), QStringLiteral("THIRD"));
    }

    void linesOutsideTheirOwnerAreIgnored()
    {
        // Detail lines before the first booking, and an address line with
        // nothing after it, belong to no row.
        const QByteArray text = Fields("0", {{2, "0"}, {5, "HEADER NAME"}}) + Fields("S", {{3, "1"}})
            + Fields("A", {{2, "X"}}) + Fields("T", {{2, "XT"}}) + Fields("U", {{2, "1"}})
            + Line({"P", "Late Client"}) + Line({"V", "Late Vendor"});
        TClientDataSet &invoice = Read(text);
        QCOMPARE(invoice.RecordCount(), 1);
        // A number of 0 in the header leaves the field null and does not store a zero.
        QVERIFY(invoice.FieldByName("InvoiceNumber")->IsNull());
        // The P line comes after the header, too late for this invoice, so the name falls back to
        // header field 5.
        QCOMPARE(invoice.FieldByName("ClientName")->AsString(), QStringLiteral("HEADER NAME"));
        QVERIFY(Nested(invoice, "Booking")->IsEmpty());
    }

    void addressLineNeverReachesTheNextRecord()
    {
        // Two records read one after the other into the same rows: the
        // first one's trailing address lines stay with it.
        TClientDataSet &invoice = Read(Fields("0", {{5, "FIRST"}}) + Fields("1", {{4, "ONE"}})
                                       + Line({"P", "Stray Client"}) + Line({"V", "Stray Vendor"}));
        // Calls the reader directly, because Read would rebuild the dataset and lose the first
        // invoice.
        TInterfaceRecordReader::ReadText(Fields("0", {{5, "SECOND"}}) + Fields("1", {{4, "TWO"}, {32, "OWN VENDOR"}}),
                                         invoice);
        QCOMPARE(invoice.RecordCount(), 2);
        // The nested bookings follow the invoice cursor, so it must stand on the second invoice
        // before they are counted.
        invoice.Last();
        QCOMPARE(invoice.FieldByName("ClientName")->AsString(), QStringLiteral("SECOND"));
        TClientDataSet &booking = *Nested(invoice, "Booking");
        QCOMPARE(booking.RecordCount(), 1);
        QCOMPARE(booking.FieldByName("VendorName")->AsString(), QStringLiteral("OWN VENDOR"));
    }

    void numberOutOfRangeEndsTheRead()
    {
        // Field 15 of a booking line is read as a whole number. Its overflow leaves ReadText as an
        // exception, so a bad value is not quietly skipped.
        const QByteArray text = Fields("0", {{2, "1"}}) + Fields("1", {{15, "99999999999"}});
        QVERIFY_THROWS_EXCEPTION(Exception, Read(text));
    }
};

QTEST_GUILESS_MAIN(tst_InterfaceRecordText)
#include "tst_InterfaceRecordText.moc"
