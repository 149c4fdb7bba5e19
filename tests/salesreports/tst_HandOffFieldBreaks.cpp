/*
 * Builds one invoice in a clean and an altered variant, writes both through the same hand-off
 * writer and compares the resulting bytes record by record. WriterRows gives both tests the same
 * table of formats, so a new format needs only a new row there. Each test takes the bytes from
 * THandOffFiles, cuts them up with Records and reduces every record to a short Shape text. Because
 * the clean run is the yardstick, the two variants may differ only in the characters under test.
 */
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "salesreports/client/TCWTAirFile.h"
#include "salesreports/client/TCWTHotelCarFile.h"
#include "salesreports/client/THandOffFiles.h"
#include "salesreports/client/TMaritzLines.h"
#include "salesreports/client/TPrismLines.h"

using namespace PrismRecords;

// Writes the sales into the files of one hand-off format.
using TWrite = std::function<void(THandOffFiles &, const QList<TInvoice> &)>;
// Lets a writer travel as a test data column, through addColumn and QFETCH.
Q_DECLARE_METATYPE(TWrite)

// Every hand-off file read back as its receiver reads it, from sales whose
// every free-text field holds tabs, CRs and LFs: each record is one line
// with as many fields (tab-separated and CSV files) or characters
// (fixed-width files) as the same sales without them give, and the
// fixed-width files end with their last record.
class tst_HandOffFieldBreaks : public QObject
{
    Q_OBJECT

    enum TKind { kTabs, kCsv, kFixed };

    // An air sale with two segments and UDIDs, a car and a hotel, settled
    // so that every file of every format gets lines; Dirty puts a tab and
    // line breaks into each free-text field (codes the files branch on stay
    // codes).
    static QList<TInvoice> Sales(bool Dirty)
    {
        // Wraps one text: dirty "UA" becomes tab, "UA", CR LF, "x", tab, "y", CR, "z", LF. That
        // puts a tab and a break at the edges as well as inside, and covers CR LF, lone CR and
        // lone LF, so a writer that handles only one of them is caught.
        auto t = [Dirty](const char *Text) {
            const QString s = QString::fromUtf8(Text);
            return Dirty ? u'\t' + s + QStringLiteral("\r\nx\ty\rz\n") : s;
        };
        TInvoice i;
        i.ARC = t("1234567");
        i.ClientID = t("GLOBE");
        i.InvoiceType = QStringLiteral("S");
        i.RecordLocator = t("ABCDEF");
        i.BranchName = t("Main Office");
        i.ClientName = t("Globe Corp");
        i.ClientAddress = t("12 Main St");
        i.ClientCity = t("Springfield");
        i.ClientState = t("IL");
        i.ClientZip = t("62701");
        i.ClientOther = t("Acct id:4711 main");
        i.BranchNo = 1;
        // lettersOutsideCodePage expects this number in its messages, as "Invoice 1001"; change
        // both together.
        i.InvoiceNumber = 1001;
        i.InvoiceNo = 6101;
        i.ClientNo = 501;
        i.IssueDate = QDate(2024, 4, 2);
        i.PNRCreationDate = QDate(2024, 4, 1);
        // Makes a booking with the same fields filled in whatever its category, so the three
        // bookings of the sale differ only in number, category, SubmitTo and what is appended
        // later. The numbers passed in share the prefix 6101, which lettersOutsideCodePage matches
        // on.
        auto booking = [&](qint64 No, int Category, const char *SubmitTo) {
            TBooking b;
            b.BookingNo = No;
            b.TravelCategoryNo = Category;
            b.SubmitTo = QString::fromLatin1(SubmitTo);
            b.StartingTicketNo = t("0161234567");
            b.EndingTicketNo = t("0161234568");
            b.ValidAL = t("UA");
            b.PassengerName = t("Smith/John");
            b.TourCode = t("TOUR1");
            b.ClientPaidByCC = QStringLiteral("Y");
            b.FareCode = t("FC");
            b.OrigTicketNo = t("0160000001");
            b.ClientRemarks = t("Window seat");
            b.ConfirmNo = t("CONF123");
            b.CarDesc = t("ICAR");
            b.VendorID = t("ZE");
            b.Itinerary = t("ORD");
            b.VendorName = t("Speedy Cars");
            b.VendorAddress = t("1 Lake Shore Dr");
            b.VendorCity = t("Chicago");
            b.VendorState = t("IL");
            b.VendorZip = t("60601");
            b.VendorPhone = t("(312) 555-1234");
            b.VendorFax = t("312-555-9999");
            b.AgentID = t("AG1");
            b.AgentName = t("Ann Agent");
            b.CCCode = QStringLiteral("VI");
            b.CCDataMasked = QStringLiteral("N");
            b.CKCCNo = t("XXXX1111");
            b.CKCCNoDecrypt = t("4111111111111111");
            b.ClientPayStatus = QStringLiteral("C");
            b.IntlInd = QStringLiteral("I");
            b.AirlineNo = 16;
            b.TotalFare = 50000;
            b.TotalTaxAmt = 5000;
            b.CommAmt = 2500;
            b.HighFare = 60000;
            b.LowFare = 45000;
            b.DailyRate = 10000;
            b.NumberInParty = 2;
            b.NumberOfDays = 3;
            b.NumberOfRooms = 1;
            b.PayMethod = 3;
            b.DepartDate = QDate(2024, 4, 10);
            b.ReturnDate = QDate(2024, 4, 13);
            return b;
        };
        TBooking air = booking(61011, 1, "A");
        // Out and back, ORD to LAX and LAX to ORD, as segments 701 and 702 with index 1 and 2.
        for (int n = 1; n <= 2; ++n) {
            TSegment s;
            s.SegmentNo = 700 + n;
            s.SegmentIndexNo = n;
            s.DepartCity = t(n == 1 ? "ORD" : "LAX");
            s.ArriveCity = t(n == 1 ? "LAX" : "ORD");
            s.Airline = t("UA");
            s.FareBasis = t("YOW");
            s.FlightNo = t("123");
            s.ClassOfSvc = t("Y");
            s.TicketDesig = t("CH");
            s.DepartDateTime = QDateTime(QDate(2024, 4, 10), QTime(8, 30));
            s.ArriveDateTime = QDateTime(QDate(2024, 4, 10), QTime(11, 0));
            s.Fare = 25000;
            air.Segments << s;
        }
        for (int u : {1, 2, 9, 10})
            air.UDIDs << TUDID{u, t("Cost centre")};
        // The bookings are copied into the list here, so air must have its segments and UDIDs by
        // now. The order counts too: the next line reaches booking 61013 as index 2.
        i.Bookings << air << booking(61012, 3, "S") << booking(61013, 2, "S");
        i.Bookings[2].UDIDs << TUDID{3, t("Project")};
        return {i};
    }

    // Records of a file: CR LF ends each, nothing else breaks a line.
    static QStringList Records(const QByteArray &Bytes)
    {
        // Latin-1 turns each byte into exactly one character, so a record's size() is its length
        // in bytes, even for bytes above 127.
        QString text = QString::fromLatin1(Bytes);
        // Only one closing CR LF is taken off; left in place it would make split() return an extra
        // empty record. A second one at the end stays visible as an empty last record.
        if (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // After the split no CR LF pair is left, so a CR or LF found here stands alone inside a
        // record. The whole file then collapses to one marker record, which the callers compare
        // against the expected records.
        for (const QString &l : lines)
            if (l.contains(u'\r') || l.contains(u'\n'))
                return {QStringLiteral("<line break inside a record>")};
        return lines;
    }
    // Fields of one CSV record; -1 when a quoted field is left open.
    static int CsvFields(const QString &Line)
    {
        // Counts separators outside quotes, starting at one because an empty line is still one
        // field. Example: a,"b,""c""" gives 2, as the first comma counts, the second lies within
        // quotes, and each doubled quote is skipped as a pair before the last one closes the
        // field.
        int fields = 1;
        bool quoted = false;
        for (qsizetype k = 0; k < Line.size(); ++k) {
            const QChar c = Line.at(k);
            if (quoted) {
                // A doubled quote must be tested before a single one, or the first of the pair
                // would close the field and later commas would be miscounted.
                if (c == u'"' && k + 1 < Line.size() && Line.at(k + 1) == u'"')
                    ++k;
                else if (c == u'"')
                    quoted = false;
            } else if (c == u'"') {
                quoted = true;
            } else if (c == u',') {
                ++fields;
            }
        }
        return quoted ? -1 : fields;
    }
    // A record's shape as its receiver sees it.
    static QString Shape(TKind Kind, const QString &Record)
    {
        // Three tabs make "4 fields". For fixed width the length alone would not show a tab that
        // took the place of another character, so its presence is added to the text.
        switch (Kind) {
        case kTabs: return QString::number(Record.count(u'\t') + 1) + QStringLiteral(" fields");
        case kCsv: return QString::number(CsvFields(Record)) + QStringLiteral(" fields");
        case kFixed:
            return QString::number(Record.size()) + QStringLiteral(" characters") +
                   (Record.contains(u'\t') ? QStringLiteral(" with a tab") : QString());
        }
        return {};
    }

    // One row per format: its kind, files, record length and writer.
    static void WriterRows()
    {
        // The column names and types must match the QFETCH calls in the tests. The kind travels as
        // int and is cast back to TKind there.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("recordLength"); // fixed width: every record; 0 otherwise
        QTest::addColumn<TWrite>("write");
        QTest::newRow("Prism, tab-separated")
            << int(kTabs) << TPrismLines::FileNames() << 0 << TWrite([](THandOffFiles &F, const QList<TInvoice> &I) {
                   // A new TPrismLines for each call, so the clean and the altered run share no
                   // state. Finish comes once, after the last invoice.
                   TPrismLines p;
                   p.MaskCC = false;
                   for (const TInvoice &i : I)
                       p.AddInvoice(F, i);
                   p.Finish(F);
               });
        QTest::newRow("Maritz, CSV") << int(kCsv) << TMaritzLines::FileNames() << 0
                                     << TWrite([](THandOffFiles &F, const QList<TInvoice> &I) {
                                            // The title is an argument and not part of the sales,
                                            // so it carries its tab and line breaks in the clean
                                            // run as well. The period, 1 to 30 April, takes in the
                                            // invoice's issue date of 2 April.
                                            TMaritzLines::Write(F, QStringLiteral("\tGlobe\r\nTravel\n"), QDate(2024, 4, 1),
                                                                QDate(2024, 4, 30), I);
                                        });
        QTest::newRow("CWT air, fixed width")
            << int(kFixed) << QStringList{QStringLiteral("cwt.txt")} << TCWTAirFile::kRecordLength
            << TWrite([](THandOffFiles &F, const QList<TInvoice> &I) {
                   // The name given to Write has to be the one in the row's file list, since the
                   // tests build THandOffFiles from that list and ask for Bytes by it.
                   TCWTAirFile::Write(F, QStringLiteral("cwt.txt"), QDate(2024, 4, 1), QDate(2024, 4, 30), I);
               });
        QTest::newRow("CWT hotel and car, fixed width")
            << int(kFixed) << QStringList{QStringLiteral("cwt.txt")} << TCWTHotelCarFile::kRecordLength
            << TWrite([](THandOffFiles &F, const QList<TInvoice> &I) {
                   TCWTHotelCarFile::Write(F, QStringLiteral("cwt.txt"), QDate(2024, 4, 1), QDate(2024, 4, 30), I);
               });
    }

private slots:
    void everyRecordWhole_data() { WriterRows(); }
    void everyRecordWhole()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, files);
        QFETCH(int, recordLength);
        QFETCH(TWrite, write);
        QTemporaryDir dir;
        // Both sets name the same directory and files, but the comparison uses Bytes of each
        // object and reads nothing back from the directory.
        THandOffFiles clean(dir.path(), files), dirty(dir.path(), files);
        write(clean, Sales(false));
        write(dirty, Sales(true));
        for (const QString &f : std::as_const(files)) {
            const QStringList want = Records(clean.Bytes(f)), got = Records(dirty.Bytes(f));
            // Two empty files would each give one empty record and so compare as equal; this check
            // keeps such a row from passing without testing anything.
            QVERIFY2(!clean.Bytes(f).isEmpty(), qPrintable(f + QStringLiteral(": the fixture writes no line")));
            // Has to precede the loop: a failed check leaves the test, so want.at(r) below stays
            // within range.
            QVERIFY2(got.size() == want.size(),
                     qPrintable(QStringLiteral("%1: %2 records, %3 expected").arg(f).arg(got.size()).arg(want.size())));
            for (qsizetype r = 0; r < got.size(); ++r) {
                const QString g = Shape(TKind(kind), got.at(r)), w = Shape(TKind(kind), want.at(r));
                QVERIFY2(g == w, qPrintable(QStringLiteral("%1 record %2: %3, %4 expected").arg(f).arg(r + 1).arg(g, w)));
                // Two records that both leave a quote open would have the same shape, "-1 fields",
                // so the count is also checked by itself.
                if (kind == kCsv)
                    QVERIFY2(CsvFields(got.at(r)) > 0, qPrintable(f + QStringLiteral(": open quote")));
                // Measures against the format's own constant, as a wrong length common to both
                // runs would pass the shape comparison.
                if (recordLength > 0)
                    QVERIFY2(got.at(r).size() == recordLength,
                             qPrintable(QStringLiteral("%1 record %2: %3 characters").arg(f).arg(r + 1).arg(got.at(r).size())));
            }
            if (kind == kFixed)
                QVERIFY2(!dirty.Bytes(f).endsWith("\r\n\r\n"), qPrintable(f + QStringLiteral(" ends with an empty line")));
        }
    }

    // Letters Windows-1252 has not: the files keep every record's shape
    // with "?" in their place, and the writer names the invoice, booking and
    // field of each; letters of the code page (é, €) are never named.
    void lettersOutsideCodePage_data() { WriterRows(); }
    void lettersOutsideCodePage()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, files);
        QFETCH(TWrite, write);
        QList<TInvoice> odd = Sales(false);
        // Every booking gets the letter, so whichever of them a format writes, it meets one. The
        // rest of the sales stays as in the clean run.
        for (TBooking &b : odd[0].Bookings)
            b.PassengerName = QStringLiteral("Smith/王");
        // Both é and € exist in Windows-1252, so a message about the client name would fail the
        // check on the message endings below.
        odd[0].ClientName = QStringLiteral("Café € Globe");
        QTemporaryDir dir;
        THandOffFiles clean(dir.path(), files), dirty(dir.path(), files);
        write(clean, Sales(false));
        write(dirty, odd);
        QCOMPARE(clean.Unwritable(), QStringList());
        const QStringList named = dirty.Unwritable();
        QVERIFY(!named.isEmpty());
        // The prefix fits bookings 61011, 61012 and 61013 alike, and the ending admits no field
        // but the passenger name.
        for (const QString &n : named)
            QVERIFY2(n.startsWith(QStringLiteral("Invoice 1001: Booking 6101")) && n.endsWith(QStringLiteral(" Passenger Name")),
                     qPrintable(named.join(u'|')));
        // Not every file need hold a passenger name, so one file with more question marks than its
        // clean twin is enough. Comparing counts allows for question marks the clean file already
        // has.
        bool any = false;
        for (const QString &f : std::as_const(files)) {
            const QStringList want = Records(clean.Bytes(f)), got = Records(dirty.Bytes(f));
            QCOMPARE(got.size(), want.size());
            for (qsizetype r = 0; r < got.size(); ++r)
                QCOMPARE(Shape(TKind(kind), got.at(r)), Shape(TKind(kind), want.at(r)));
            QVERIFY(!dirty.Bytes(f).contains(QStringLiteral("王").toUtf8()));
            any = any || dirty.Bytes(f).count('?') > clean.Bytes(f).count('?');
        }
        QVERIFY2(any, "the letter is written as \"?\"");
    }
};

// Supplies main(). The moc output is included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_MAIN(tst_HandOffFieldBreaks)
#include "tst_HandOffFieldBreaks.moc"
