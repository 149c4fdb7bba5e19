#include "FixedWidthEngine.h"
#include "MasterDetailReport.h"
#include "TableReadBack.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/zip/ZipProcs.h"
#include "platform/dataset/ClientDataSet.h"
#include "reporting/engines/TDocumentRenderEngine.h"
#include "reporting/layout/TSDText.h"
#include "reporting/layout/TSectionDesigner.h"
#include "reporting/reports/TrmBaseKDVReport.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <poppler-qt6.h>

#include <functional>

// What a report's readers get: pages that end with rows and rows that stay whole, cut
// cells marked, and the files read back as a spreadsheet, a word processor and a browser
// would take them.
namespace
{
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Unzip(const QString &path, const QString &member)
{
    return QString::fromUtf8(ZipProcs::UnzipEntryToStream(ReadAll(path), member));
}

// Rows of one table drawn through the fixed-width engine, each row's text given.
class RowsReport : public TrmBaseKDVReport
{
public:
    explicit RowsReport(const QStringList &Rows, bool Wrap) : TrmBaseKDVReport(std::make_unique<FixedWidthEngine>())
    {
        m_rows.FieldDefs().Add("TEXT", ftString, 200);
        m_rows.CreateDataSet();
        for (const QString &r : Rows)
            m_rows.AppendRecord({r});
        m_wrap = Wrap;
    }
    FixedWidthEngine &Engine() { return static_cast<FixedWidthEngine &>(RenderEngine()); }
    void DefineTables() override
    {
        TrmBaseKDVReport::DefineTables();
        m_rows.First();
        TReportTable &t = AddTable("Rows", &m_rows);
        if (m_wrap)
            t.AddWordWrapColumn("TEXT", "Heading", 1.0, false);
        else
            t.AddColumn("TEXT", "Heading", 3, {}, TTableColumnJustification::tcjLeft, false, 0, false, ftString, false);
        t.PrintSubTotal = false;
    }

private:
    TClientDataSet m_rows;
    bool m_wrap = false;
};

// A ledger of Rows rows over several pages: a long ticket number, an account number
// in an integer column, a date, remarks that wrap, an amount with totals; the title in
// the page header of every page.
class LedgerReport : public TrmBaseKDVReport
{
public:
    explicit LedgerReport(int Rows)
    {
        ReportTitle = QStringLiteral("Ledger Listing");
        m_rows.FieldDefs().Add("TICKET", ftString, 20);
        m_rows.FieldDefs().Add("ACCOUNT", ftInteger);
        m_rows.FieldDefs().Add("ISSUED", ftDate);
        m_rows.FieldDefs().Add("REMARKS", ftString, 200);
        m_rows.FieldDefs().Add("AMOUNT", ftLargeint);
        m_rows.CreateDataSet();
        for (int i = 1; i <= Rows; ++i)
            m_rows.AppendRecord({Ticket(i), 1000 + i, QDate(2026, 3, 1).addDays(i % 28), Remarks(i), qint64(i * 101)});
        auto *title = static_cast<TSDText *>(
            PageHeader().AddControl(TScaleType::stInches, TChildControl::ctText, 0.5, 0.05, 4.0, 0.2));
        title->SetCaption(QStringLiteral("\u00ABReport Title\u00BB"));
    }
    static QString Ticket(int i) { return QStringLiteral("00112345678%1").arg(i, 3, 10, QLatin1Char('0')); }
    static QString Remarks(int i)
    {
        return i % 3 == 0 ? QStringLiteral("Changed twice at the client's request, the second time to an earlier "
                                           "flight, fare difference waived by the carrier, row %1").arg(i)
                          : QStringLiteral("Row %1").arg(i);
    }
    void DefineTables() override
    {
        TrmBaseKDVReport::DefineTables();
        m_rows.First();
        TReportTable &t = AddTable("Ledger", &m_rows);
        t.AddColumn("TICKET", "Ticket Number", 1.2, {}, TTableColumnJustification::tcjLeft, false, 0, false, ftString,
            false);
        t.AddIntegerColumn("ACCOUNT", "Account", 0.7);
        t.AddDateColumn("ISSUED", "Issued", 0.9);
        t.AddWordWrapColumn("REMARKS", "Remarks", 2, true);
        t.AddCurrencyColumn("AMOUNT", "Amount", 1, true).PrintGrandTotal = true;
        t.PrintGrandTotal = true;
    }

private:
    TClientDataSet m_rows;
};

// Tickets, names, issue times and currencies in columns declared narrower than their
// values; a filler column, when given, leaves the page no room to widen them.
class IdentifiersReport : public TrmBaseKDVReport
{
public:
    IdentifiersReport(int Rows, double FillerWidth) : m_filler(FillerWidth)
    {
        ReportTitle = QStringLiteral("Tickets Issued");
        Data.FieldDefs().Add("TICKET", ftString, 20);
        Data.FieldDefs().Add("NAME", ftString, 60);
        Data.FieldDefs().Add("ISSUED", ftString, 30);
        Data.FieldDefs().Add("CURRENCY", ftString, 3);
        Data.FieldDefs().Add("FILLER", ftString, 20);
        Data.CreateDataSet();
        static const char *const kNames[] = {"Baker/Mary Elizabeth", "Smith/John", "Vandermeulen/Alexandra Catherine"};
        for (int i = 0; i < Rows; ++i)
            Data.AppendRecord({QStringLiteral("00112345%1").arg(67890 + i * 7, 5, 10, QLatin1Char('0')),
                QString::fromLatin1(kNames[i % 3]), QStringLiteral("03/%1/2024 10:15:30 AM").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                i % 2 ? QStringLiteral("USD") : QStringLiteral("EUR"), QStringLiteral("Filler")});
    }
    void DefineTables() override
    {
        TrmBaseKDVReport::DefineTables();
        Data.First();
        TReportTable &t = AddTable("Tickets", &Data);
        const auto left = TTableColumnJustification::tcjLeft;
        t.AddColumn("TICKET", "Ticket", 0.4, {}, left, false, 0.1, false, ftString, false);
        if (m_filler > 0) {
            TReportTableColumn &filler = t.AddColumn("FILLER", "Filler", m_filler, {}, left, false, 0, false, ftString, false);
            filler.Shrink = false;
            // Given by report code and not read ahead: its width is not the layout's to take.
            filler.OnColumnSetFieldValue = [](TReportTable &, TReportTableColumn &, QString &V) { V = QStringLiteral("Filler"); };
        } else {
            t.AddColumn("NAME", "Name", 0.6, {}, left, false, 0.1, false, ftString, false);
            t.AddColumn("ISSUED", "Issued", 0.6, {}, left, false, 0.1, false, ftString, false);
            t.AddColumn("CURRENCY", "Cur", 0.2, {}, left, false, 0.1, false, ftString, false);
        }
        t.PrintSubTotal = false;
    }
    TClientDataSet Data;

private:
    double m_filler;
};

// A table wider than the page: tickets and record locators declared far narrower than
// their values, an issue date, remarks that can wrap, and a filler column of report code
// that keeps its width and so leaves the others FillerWidth less room.
class WidthRuleReport : public TrmBaseKDVReport
{
public:
    explicit WidthRuleReport(double FillerWidth, int Rows = 12) : m_filler(FillerWidth)
    {
        ReportTitle = QStringLiteral("Width Rule");
        Data.FieldDefs().Add("TICKET", ftString, 20);
        Data.FieldDefs().Add("LOCATOR", ftString, 6);
        Data.FieldDefs().Add("ISSUED", ftDate);
        Data.FieldDefs().Add("REMARKS", ftString, 200);
        Data.CreateDataSet();
        for (int i = 0; i < Rows; ++i)
            Data.AppendRecord({QStringLiteral("0011234%1").arg(567890 + i * 13), QStringLiteral("QXKZP") + QChar(u'A' + i % 26),
                QDate(2024, 3, 1).addDays(i), Remarks()});
    }
    static QString Remarks() { return QStringLiteral("Changed at the client's request, fare difference waived by the carrier"); }
    void DefineTables() override
    {
        TrmBaseKDVReport::DefineTables();
        Data.First();
        TReportTable &t = AddTable("Rules", &Data);
        const auto left = TTableColumnJustification::tcjLeft;
        t.AddColumn("TICKET", "Ticket", 0.5, {}, left, false, 0.1, false, ftString, false);
        t.AddColumn("LOCATOR", "PNR", 0.3, {}, left, false, 0.1, false, ftString, false);
        t.AddDateColumn("ISSUED", "Issued", 0.9);
        t.AddWordWrapColumn("REMARKS", "Remarks", 2.5, true);
        TReportTableColumn &filler = t.AddColumn("FILLER", "Filler", m_filler, {}, left, false, 0, false, ftString, false);
        filler.Shrink = false;
        filler.OnColumnSetFieldValue = [](TReportTable &, TReportTableColumn &, QString &V) { V = QStringLiteral("Filler"); };
        t.PrintSubTotal = false;
    }
    // The point size the tickets print at.
    int TicketSize()
    {
        const TReportTableColumn &c = FindTable(QStringLiteral("Rules"))->FindColumn(QStringLiteral("TICKET"));
        return c.Font ? c.Font->Size : RenderEngine().Font().Size;
    }
    TClientDataSet Data;

private:
    double m_filler;
};

// Trips and their tickets in a nested table: the longest ticket is under the last trip,
// and the ticket column is declared far narrower than any ticket.
class NestedTicketsReport : public TrmBaseKDVReport
{
public:
    NestedTicketsReport()
    {
        ReportTitle = QStringLiteral("Tickets by Trip");
        Trips.FieldDefs().Add("TRIPNO", ftInteger);
        Trips.FieldDefs().Add("NAME", ftString, 40);
        Trips.FieldDefs().Add("TICKETS", ftDataSet).ChildDefs().Add("TICKET", ftString, 30);
        Trips.CreateDataSet();
        const QStringList tickets[] = {{"7", "12"}, {"0011234"}, {"3", "00112345678901234567"}};
        for (int i = 0; i < 3; ++i) {
            Trips.AppendRecord({i + 1, QStringLiteral("Trip %1").arg(i + 1)});
            TClientDataSet &nested = *static_cast<TDataSetField *>(Trips.FieldByName("TICKETS"))->NestedDataSet();
            for (const QString &t : tickets[i])
                nested.AppendRecord({t});
        }
        Tickets.SetDataSetField(static_cast<TDataSetField *>(Trips.FieldByName("TICKETS")));
    }
    void DefineTables() override
    {
        TrmBaseKDVReport::DefineTables();
        TReportTable &trips = AddTable("Trips", &Trips);
        trips.OnBeforePrintTable = [this](TReportTable &) { Trips.First(); };
        trips.AddColumn("NAME", "Trip", 1.0, {}, TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
        trips.PrintSubTotal = false;
        TReportTable &tickets = AddTable("Tickets", &Tickets);
        tickets.ParentTable = &trips;
        tickets.Indent = 0.5;
        tickets.OnBeforePrintTable = [this](TReportTable &) { Tickets.First(); };
        tickets.AddColumn("TICKET", "Ticket", 0.3, {}, TTableColumnJustification::tcjLeft, false, 0.1, false, ftString,
                          false);
        tickets.PrintSubTotal = false;
    }
    TClientDataSet Trips, Tickets;
};

// The PDF's words, page by page, in reading order.
QStringList PdfWords(const QString &file, int *Pages = nullptr)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(file);
    QStringList words;
    if (!doc)
        return words;
    if (Pages)
        *Pages = doc->numPages();
    for (int i = 0; i < doc->numPages(); ++i)
        for (const auto &box : doc->page(i)->textList())
            words << box->text();
    return words;
}

// The index of the page each text of the report landed on, by text.
QMultiMap<QString, int> Pages(const FixedWidthEngine &e)
{
    QMultiMap<QString, int> pages;
    for (const auto &o : e.Texts)
        pages.insert(o.text, o.page);
    return pages;
}
} // namespace

class tst_DocumentReadBack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TFormatSettings dates = TFormatSettings::Current();
        dates.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(dates);
    }

    // Whatever the number of rows, the last page holds a row: a report that fills its
    // last page to the bottom does not add a page of headings alone.
    void lastPageHoldsRows()
    {
        int pageBreaks = 0;
        for (int n = 1; n <= 140; ++n) {
            QStringList rows;
            for (int i = 1; i <= n; ++i)
                rows << QStringLiteral("Row %1").arg(i);
            RowsReport r(rows, false);
            r.GenerateReport();
            const QMultiMap<QString, int> pages = Pages(r.Engine());
            const int last = r.Engine().Pages;
            QVERIFY2(pages.value(QStringLiteral("Row %1").arg(n)) == last,
                     qPrintable(QStringLiteral("%1 rows: the last row on page %2 of %3")
                                    .arg(n)
                                    .arg(pages.value(QStringLiteral("Row %1").arg(n)))
                                    .arg(last)));
            // Every page that holds rows starts with its headings.
            QCOMPARE(pages.values(QStringLiteral("Heading")).size(), last + 1);
            pageBreaks = last;
        }
        QVERIFY(pageBreaks >= 2);
    }

    // A row wrapped over three lines is never split by a page break, however many rows
    // come before it; a row alone on its page is not moved.
    void wrappedRowStaysWhole()
    {
        for (int n = 1; n <= 60; ++n) {
            QStringList rows;
            for (int i = 1; i <= n; ++i)
                rows << QStringLiteral("R%1a R%1b R%1c").arg(i, 5, 10, QLatin1Char('0'));
            RowsReport r(rows, true);
            r.GenerateReport();
            const QMultiMap<QString, int> pages = Pages(r.Engine());
            for (int i = 1; i <= n; ++i) {
                const QString id = QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
                const int first = pages.value(id + u'a', -1);
                QVERIFY2(first >= 0, qPrintable(id));
                QCOMPARE(pages.value(id + u'b', -1), first);
                QCOMPARE(pages.value(id + u'c', -1), first);
            }
        }
    }

    void cutCellMarked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("justification");
        QTest::addColumn<QString>("printed");
        QTest::newRow("fits") << "USD" << 0.35 << int(TTableColumnJustification::tcjLeft) << "USD";
        QTest::newRow("cut") << "USD" << 0.2 << int(TTableColumnJustification::tcjLeft) << "U\u2026";
        QTest::newRow("cut right-justified") << "12,345.67" << 0.5 << int(TTableColumnJustification::tcjRight)
                                              << "12,3\u2026";
        QTest::newRow("ticket") << "0061234568" << 0.9 << int(TTableColumnJustification::tcjLeft) << "00612345\u2026";
        QTest::newRow("no room even for the mark") << "USD" << 0.05 << int(TTableColumnJustification::tcjLeft)
                                                    << "";
    }
    void cutCellMarked()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(int, justification);
        QFETCH(QString, printed);
        FixedWidthEngine e;
        e.Initialize();
        e.PrintPosition(text, 1, width, TTableColumnJustification(justification), {});
        QCOMPARE(e.Texts.empty() ? QString() : e.Texts.front().text, printed);
    }

    // Columns declared narrower than their values are sized from the data where the page
    // has room: every ticket, name, date and time and currency is on its line whole.
    void identifiersWholeInPdf_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("80 rows") << 80;
        QTest::newRow("200 rows") << 200;
    }
    void identifiersWholeInPdf()
    {
        QFETCH(int, rows);
        IdentifiersReport r(rows, 0);
        r.SetOutputFormat(TReportOutputFormat::ofPDF);
        r.GenerateReport();
        const QString file = r.ReportFileName();
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(file);
        QVERIFY(doc);
        QVERIFY(doc->numPages() >= 2);
        QString text;
        for (int i = 0; i < doc->numPages(); ++i)
            text += doc->page(i)->text(QRectF()).simplified() + u' ';
        doc.reset();
        QFile::remove(file);
        QVERIFY2(!text.contains(u'\u2026'), qPrintable(text.left(400)));
        TClientDataSet &d = r.Data;
        int printed = 0;
        for (d.First(); !d.Eof(); d.Next(), ++printed) {
            const QString line = QStringList{d.FieldByName("TICKET")->AsString(), d.FieldByName("NAME")->AsString(),
                d.FieldByName("ISSUED")->AsString(), d.FieldByName("CURRENCY")->AsString()}
                                     .join(u' ');
            QVERIFY2(text.contains(line), qPrintable(line));
        }
        QCOMPARE(printed, rows);
    }

    // Where the page has no room even at the smallest print, a value wider than its column
    // wraps onto the next lines of its row: read in order, the column's pieces give back
    // every ticket whole.
    void identifiersWrapWithoutRoom()
    {
        IdentifiersReport r(20, 7.7);
        r.SetOutputFormat(TReportOutputFormat::ofPDF);
        r.GenerateReport();
        const QString file = r.ReportFileName();
        const QStringList words = PdfWords(file);
        QFile::remove(file);
        QVERIFY(!words.join(u' ').contains(u'\u2026'));
        QStringList pieces;
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        for (const QString &w : words)
            if (w.size() >= 3 && digits.match(w).hasMatch()) // not a page number
                pieces << w;
        QString expected;
        for (r.Data.First(); !r.Data.Eof(); r.Data.Next())
            expected += r.Data.FieldByName("TICKET")->AsString();
        QVERIFY2(pieces.size() > 20, qPrintable(pieces.join(u' ')));
        QCOMPARE(pieces.join(QString()), expected);
    }

    // A table wider than the page keeps its identifiers whole: the room they lack is taken
    // from the remarks, which wrap at their blanks; when that is not enough the table prints
    // smaller, never below 6 points, and only past that do tickets wrap within their row.
    // Plain text counts characters and runs past the margin rather than break a ticket.
    void widthRule_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("filler");
        QTest::addColumn<int>("smallest");
        QTest::addColumn<int>("largest");
        QTest::addColumn<bool>("ticketsWhole");
        QTest::addColumn<bool>("remarksWrap");
        QTest::addColumn<int>("rows");
        const int pdf = int(TReportOutputFormat::ofPDF), text = int(TReportOutputFormat::ofText);
        QTest::newRow("PDF, room for every value") << pdf << 0.5 << 10 << 10 << true << false << 12;
        QTest::newRow("PDF, the remarks give room") << pdf << 4.0 << 10 << 10 << true << true << 12;
        QTest::newRow("PDF, smaller print") << pdf << 5.4 << 6 << 9 << true << true << 12;
        QTest::newRow("PDF, not even at the smallest print") << pdf << 6.2 << 6 << 6 << false << true << 12;
        QTest::newRow("text, the remarks give room") << text << 3.5 << 10 << 10 << true << true << 12;
        QTest::newRow("text, past the margin") << text << 6.7 << 10 << 10 << true << true << 12;
        QTest::newRow("text, full pages") << text << 4.5 << 10 << 10 << true << true << 150;
    }
    void widthRule()
    {
        QFETCH(int, format);
        QFETCH(double, filler);
        QFETCH(int, smallest);
        QFETCH(int, largest);
        QFETCH(bool, ticketsWhole);
        QFETCH(bool, remarksWrap);
        QFETCH(int, rows);
        WidthRuleReport r(filler, rows);
        r.SetOutputFormat(TReportOutputFormat(format));
        r.GenerateReport();
        const QString file = r.ReportFileName();
        const int size = r.TicketSize();
        QVERIFY2(size >= smallest && size <= largest, qPrintable(QString::number(size)));
        QString text;
        QStringList words;
        if (TReportOutputFormat(format) == TReportOutputFormat::ofPDF) {
            words = PdfWords(file);
            std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(file);
            QVERIFY(doc);
            for (int i = 0; i < doc->numPages(); ++i)
                text += doc->page(i)->text(QRectF()) + u'\n';
        } else {
            text = QString::fromUtf8(ReadAll(file));
            static const QRegularExpression blank(QStringLiteral("\\s+"));
            words = text.split(blank, Qt::SkipEmptyParts);
        }
        QFile::remove(file);
        QVERIFY(!text.contains(u'\u2026'));
        const QString flowing = text.simplified();
        QString tickets, pieces;
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        for (const QString &w : words)
            if (digits.match(w).hasMatch())
                pieces += w;
        for (r.Data.First(); !r.Data.Eof(); r.Data.Next()) {
            const QString ticket = r.Data.FieldByName("TICKET")->AsString();
            tickets += ticket;
            QCOMPARE(words.contains(ticket), ticketsWhole);
            QVERIFY2(words.contains(r.Data.FieldByName("ISSUED")->AsDateTime().toString(QStringLiteral("MM/dd/yyyy"))),
                qPrintable(ticket));
            if (!ticketsWhole)
                continue;
            QVERIFY2(words.contains(r.Data.FieldByName("LOCATOR")->AsString()), qPrintable(ticket));
            const QString remarks = WidthRuleReport::Remarks();
            for (const QString &w : remarks.split(u' '))
                QVERIFY2(words.contains(w), qPrintable(w));
            QCOMPARE(!flowing.contains(remarks), remarksWrap);
        }
        // Broken or not, the tickets read in order give back every digit.
        QCOMPARE(pieces, tickets);
        QVERIFY(rows < 100 || r.CurrentPage > 2);
    }

    // The other files of the 200-row report hold every ticket, name, date and time and
    // currency whole as well: as the word processor, the browser and the spreadsheet read
    // their text.
    void identifiersWholeInEveryFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("RTF") << int(TReportOutputFormat::ofRTF);
        QTest::newRow("HTML") << int(TReportOutputFormat::ofHTM);
        QTest::newRow("XLSX") << int(TReportOutputFormat::ofXLS);
    }
    void identifiersWholeInEveryFormat()
    {
        QFETCH(int, format);
        IdentifiersReport r(200, 0);
        r.SetOutputFormat(TReportOutputFormat(format));
        r.GenerateReport();
        const QString file = r.ReportFileName();
        QString text;
        if (TReportOutputFormat(format) == TReportOutputFormat::ofXLS) {
            text = Unzip(file, QStringLiteral("xl/sharedStrings.xml"));
            // Dates and times are typed cells: read them back as the spreadsheet shows them.
            const TableReadBack::TSheet sheet = TableReadBack::ReadSheet(file);
            for (const auto &row : sheet)
                for (const TableReadBack::TSheetCell &c : row)
                    if (c.IsNumber && c.Format.contains(u'y'))
                        // A serial day number counts whole days: counted on a UTC clock, so
                        // that no change of the local offset since 1899 moves the time read.
                        text += u' ' + QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)
                                           .addMSecs(qRound64(c.Number * 86400000.0))
                                           .toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
        } else
            text = QString::fromLatin1(ReadAll(file));
        QFile::remove(file);
        QVERIFY(!text.isEmpty());
        QVERIFY(!text.contains(QChar(0x2026)) && !text.contains(QLatin1String("\\u8230")));
        int rows = 0;
        static const QRegularExpression blank(QStringLiteral("\\s+"));
        for (r.Data.First(); !r.Data.Eof(); r.Data.Next(), ++rows)
            for (const char *field : {"TICKET", "NAME", "ISSUED", "CURRENCY"})
                for (const QString &word : r.Data.FieldByName(field)->AsString().split(blank, Qt::SkipEmptyParts))
                    QVERIFY2(text.contains(word), qPrintable(word));
        QCOMPARE(rows, 200);
    }

    // A detail table's columns are sized from its rows under every master record, whatever
    // record the masters stand on when the report starts: the layout is the same, and the
    // longest ticket, under the last trip, prints whole.
    void widthsFromEveryMasterRecord_data()
    {
        QTest::addColumn<int>("tripRecNo");
        QTest::addColumn<bool>("pastLast");
        QTest::newRow("first trip") << 1 << false;
        QTest::newRow("second trip") << 2 << false;
        QTest::newRow("past the last trip") << 3 << true;
    }
    void widthsFromEveryMasterRecord()
    {
        QFETCH(int, tripRecNo);
        QFETCH(bool, pastLast);
        auto print = [](NestedTicketsReport &R, TReportOutputFormat Format, int RecNo, bool PastLast) {
            R.Trips.SetRecNo(RecNo);
            if (PastLast)
                R.Trips.Next();
            R.SetOutputFormat(Format);
            R.GenerateReport();
            return R.ReportFileName();
        };
        NestedTicketsReport reference, r;
        const QString referenceFile = print(reference, TReportOutputFormat::ofText, 1, false);
        const QByteArray expected = ReadAll(referenceFile);
        QFile::remove(referenceFile);
        const QString textFile = print(r, TReportOutputFormat::ofText, tripRecNo, pastLast);
        const QByteArray text = ReadAll(textFile);
        QFile::remove(textFile);
        QCOMPARE(text, expected);
        QVERIFY2(text.contains("00112345678901234567"), text.constData());

        NestedTicketsReport pdfReport;
        const QString pdf = print(pdfReport, TReportOutputFormat::ofPDF, tripRecNo, pastLast);
        const QStringList words = PdfWords(pdf);
        QFile::remove(pdf);
        for (const char *ticket : {"7", "12", "0011234", "3", "00112345678901234567"})
            QVERIFY2(words.contains(QLatin1String(ticket)), ticket);
    }

    // The walk for the widths reads every record and puts each cursor back where it stood,
    // the end of the rows included, and leaves the columns' values as they were.
    void widestValuesPutsCursorsBack_data()
    {
        QTest::addColumn<int>("tripRecNo");
        QTest::addColumn<int>("ticketRecNo");
        QTest::addColumn<bool>("pastLast");
        QTest::newRow("on the first records") << 1 << 1 << false;
        QTest::newRow("second ticket of the first trip") << 1 << 2 << false;
        QTest::newRow("tickets past their last") << 3 << 2 << true;
    }
    void widestValuesPutsCursorsBack()
    {
        QFETCH(int, tripRecNo);
        QFETCH(int, ticketRecNo);
        QFETCH(bool, pastLast);
        NestedTicketsReport r;
        r.DefineTables();
        TReportTable &tickets = *r.FindTable(QStringLiteral("Tickets"));
        TReportTable &trips = *r.FindTable(QStringLiteral("Trips"));
        r.Trips.SetRecNo(tripRecNo);
        r.Tickets.First();
        r.Tickets.SetRecNo(ticketRecNo);
        if (pastLast)
            r.Tickets.Next();
        tickets.Columns[0]->StrValue = QStringLiteral("kept");
        int afterScroll = 0;
        r.Trips.AfterScroll = [&afterScroll](TClientDataSet &) { ++afterScroll; };
        auto length = [](const TReportTableColumn &, const QString &v) { return double(v.size()); };
        const TReportTable::TValueWidths widths = tickets.WidestValues(length);
        QCOMPARE(widths.Value.at(0), 20.0);
        QCOMPARE(widths.Word.at(0), 20.0);
        QCOMPARE(trips.WidestValues(length).Value.at(0), 6.0);
        QVERIFY(afterScroll > 0); // the master really moved
        QCOMPARE(r.Trips.RecNo(), tripRecNo);
        QCOMPARE(r.Tickets.RecNo(), ticketRecNo);
        QCOMPARE(r.Tickets.Eof(), pastLast);
        QCOMPARE(tickets.Columns[0]->StrValue, QStringLiteral("kept"));
    }

    // A column whose values report code gives is sized from them only when the code says
    // it only reads the current record; a word-wrapped column asks for its widest word.
    void widestValuesOfComputedAndWrappedColumns_data()
    {
        QTest::addColumn<bool>("sizeFromValues");
        QTest::addColumn<double>("computed");
        QTest::newRow("computed, not sized") << false << 0.0;
        QTest::newRow("computed, sized from values") << true << 19.0;
    }
    void widestValuesOfComputedAndWrappedColumns()
    {
        QFETCH(bool, sizeFromValues);
        QFETCH(double, computed);
        IdentifiersReport r(5, 0);
        r.Data.First();
        TReportTable &t = r.AddTable("Computed", &r.Data);
        TReportTableColumn &c = t.AddColumn("TICKET", "Ticket", 0.4, {}, TTableColumnJustification::tcjLeft, false, 0.1,
                                            false, ftString, false);
        int calls = 0;
        c.OnColumnSetFieldValue = [&r, &calls](TReportTable &, TReportTableColumn &, QString &V) {
            ++calls;
            V = QStringLiteral("TKT-") + r.Data.FieldByName("TICKET")->AsString() + QStringLiteral("-X");
        };
        c.SizeFromValues = sizeFromValues;
        t.AddWordWrapColumn("NAME", "Name", 0.5, false);
        const TReportTable::TValueWidths w =
            t.WidestValues([](const TReportTableColumn &, const QString &v) { return double(v.size()); });
        QCOMPARE(w.Value.at(0), computed);
        QCOMPARE(calls, sizeFromValues ? 5 : 0);
        QCOMPARE(w.Value.at(1), 0.0);
        QCOMPARE(w.Word.at(1), double(QStringLiteral("Vandermeulen/Alexandra").size()));
        QCOMPARE(r.Data.RecNo(), 1);
    }

    // A ticket whose printed text the row-print event makes (a prefix and a check letter
    // around the stored number) is sized from what it prints where the table declares that
    // text: it prints whole, and the read-ahead neither counts rows nor leaves a value or a
    // cursor moved. Without the declaration the column is sized from the stored number.
    void rowTextSizesColumns_data()
    {
        QTest::addColumn<bool>("declared");
        QTest::newRow("printed text declared") << true;
        QTest::newRow("printed text made only while printing") << false;
    }
    void rowTextSizesColumns()
    {
        QFETCH(bool, declared);
        IdentifiersReport r(6, 0);
        int printed = 0;
        auto text = [&r](TReportTable &T) {
            T.SetColumnValue(QStringLiteral("TICKET"),
                QStringLiteral("ETKT") + r.Data.FieldByName("TICKET")->AsString() + QStringLiteral("X"));
        };
        r.DefineTables();
        TReportTable *tickets = r.FindTable(QStringLiteral("Tickets"));
        tickets->OnBeforePrintRow = [&printed, text](TReportTable &T) {
            ++printed;
            text(T);
        };
        if (declared)
            tickets->OnRowText = text;
        r.Data.SetRecNo(3);
        tickets->FindColumn(QStringLiteral("TICKET")).StrValue = QStringLiteral("kept");
        const TReportTable::TValueWidths w =
            tickets->WidestValues([](const TReportTableColumn &, const QString &v) { return double(v.size()); });
        QCOMPARE(w.Value.at(0), declared ? 18.0 : 13.0);
        QCOMPARE(tickets->FindColumn(QStringLiteral("TICKET")).StrValue, QStringLiteral("kept"));
        QVERIFY(!tickets->FindColumn(QStringLiteral("TICKET")).ValueAssigned);
        QCOMPARE(r.Data.RecNo(), 3);
        QCOMPARE(printed, 0);
    }

    // Through a whole report: the declared printed text is what the column is sized from,
    // and every ticket is whole in the PDF.
    void rowTextWholeInPdf()
    {
        class Report : public IdentifiersReport
        {
        public:
            Report() : IdentifiersReport(30, 0) {}
            void DefineTables() override
            {
                IdentifiersReport::DefineTables();
                TReportTable &t = *FindTable(QStringLiteral("Tickets"));
                t.OnRowText = [this](TReportTable &T) {
                    T.SetColumnValue(QStringLiteral("TICKET"),
                        QStringLiteral("ETKT") + Data.FieldByName("TICKET")->AsString() + QStringLiteral("X"));
                };
                t.OnBeforePrintRow = t.OnRowText;
            }
        } r;
        r.SetOutputFormat(TReportOutputFormat::ofPDF);
        r.GenerateReport();
        const QString file = r.ReportFileName();
        const QStringList words = PdfWords(file);
        QFile::remove(file);
        int rows = 0;
        for (r.Data.First(); !r.Data.Eof(); r.Data.Next(), ++rows) {
            const QString ticket = QStringLiteral("ETKT") + r.Data.FieldByName("TICKET")->AsString() + QStringLiteral("X");
            QVERIFY2(words.contains(ticket), qPrintable(ticket));
        }
        QCOMPARE(rows, 30);
    }

    // The workbook read back through its cells: amounts and counts as numbers, a date as
    // a date serial with a date format, a percentage as a fraction with a percent format,
    // identifiers with their leading zeros (and long ones) as text, and a right-justified
    // heading in the column of its numbers.
    void workbookCells()
    {
        TDocumentRenderEngine e;
        e.OutputFormat = TReportOutputFormat::ofXLS;
        e.Initialize();
        e.NewPage();
        const auto right = TTableColumnJustification::tcjRight;
        const auto left = TTableColumnJustification::tcjLeft;
        e.PrintPosition(QStringLiteral("Ticket"), 0.5, 1.5, left, {});
        e.PrintPosition(QStringLiteral("Date"), 2, 1, left, {});
        e.PrintPosition(QStringLiteral("Amount"), 3, 1, right, {});
        e.PrintPosition(QStringLiteral("Share"), 4, 1, right, {});
        e.NewLine(0);
        e.PrintPosition(QStringLiteral("0011234567"), 0.5, 1.5, left, {});
        e.PrintPosition(QStringLiteral("03/31/2026"), 2, 1, left, {});
        e.PrintPosition(QStringLiteral("1,234.56"), 3, 1, right, {});
        e.PrintPosition(QStringLiteral("12.5%"), 4, 1, right, {});
        e.NewLine(0);
        e.PrintPosition(QStringLiteral("1612345678901"), 0.5, 1.5, left, {});
        e.PrintPosition(QStringLiteral("7"), 3, 1, right, {});
        const QString file = e.ReportFilename();
        e.Finalize(false);
        const QString sheet = Unzip(file, QStringLiteral("xl/worksheets/sheet1.xml"));
        const QString strings = Unzip(file, QStringLiteral("xl/sharedStrings.xml"));
        const QString styles = Unzip(file, QStringLiteral("xl/styles.xml"));
        QFile::remove(file);

        // Cell reference -> (type attribute, style index, value).
        struct TCell
        {
            QString Type, Style, Value;
        };
        QMap<QString, TCell> cells;
        static const QRegularExpression cell(
            QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"((?: [a-z]+=\"[^\"]*\")*)>(?:<f>[^<]*</f>)?<v>([^<]*)</v></c>"));
        static const QRegularExpression attr(QStringLiteral(" ([a-z]+)=\"([^\"]*)\""));
        for (auto it = cell.globalMatch(sheet); it.hasNext();) {
            const auto m = it.next();
            TCell c;
            c.Value = m.captured(3);
            for (auto a = attr.globalMatch(m.captured(2)); a.hasNext();) {
                const auto am = a.next();
                (am.captured(1) == u"t" ? c.Type : c.Style) = am.captured(2);
            }
            cells.insert(m.captured(1), c);
        }
        QStringList shared;
        static const QRegularExpression si(QStringLiteral("<si><t[^>]*>([^<]*)</t></si>"));
        for (auto it = si.globalMatch(strings); it.hasNext();)
            shared << it.next().captured(1);
        auto text = [&](const QString &ref) {
            const TCell c = cells.value(ref);
            return c.Type == u"s" ? shared.value(c.Value.toInt()) : QString();
        };
        // The number format of a cell's style.
        QStringList xfs;
        static const QRegularExpression xf(QStringLiteral("<cellXfs[^>]*>(.*)</cellXfs>"),
                                           QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression oneXf(QStringLiteral("<xf [^>]*numFmtId=\"([0-9]+)\""));
        for (auto it = oneXf.globalMatch(xf.match(styles).captured(1)); it.hasNext();)
            xfs << it.next().captured(1);
        QMap<QString, QString> formats;
        static const QRegularExpression numFmt(QStringLiteral("<numFmt numFmtId=\"([0-9]+)\" formatCode=\"([^\"]*)\""));
        for (auto it = numFmt.globalMatch(styles); it.hasNext();) {
            const auto m = it.next();
            formats.insert(m.captured(1), m.captured(2));
        }
        auto format = [&](const QString &ref) { return formats.value(xfs.value(cells.value(ref).Style.toInt())); };

        QVERIFY2(cells.size() == 10, qPrintable(sheet));
        QCOMPARE(text(QStringLiteral("A1")), QStringLiteral("Ticket"));
        QCOMPARE(text(QStringLiteral("A2")), QStringLiteral("0011234567"));
        QCOMPARE(text(QStringLiteral("A3")), QStringLiteral("1612345678901"));
        QCOMPARE(text(QStringLiteral("B1")), QStringLiteral("Date"));
        QCOMPARE(cells.value(QStringLiteral("B2")).Type, QString());
        QCOMPARE(cells.value(QStringLiteral("B2")).Value.toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 31))));
        QCOMPARE(format(QStringLiteral("B2")), QStringLiteral("mm/dd/yyyy"));
        QCOMPARE(text(QStringLiteral("C1")), QStringLiteral("Amount"));
        QCOMPARE(cells.value(QStringLiteral("C2")).Value, QStringLiteral("1234.56"));
        QCOMPARE(cells.value(QStringLiteral("C3")).Value, QStringLiteral("7"));
        QCOMPARE(text(QStringLiteral("D1")), QStringLiteral("Share"));
        QCOMPARE(cells.value(QStringLiteral("D2")).Value, QStringLiteral("0.125"));
        QCOMPARE(format(QStringLiteral("D2")), QStringLiteral("0.0%"));
    }

    // A right-justified value the workbook only has as text is a number when it
    // reads as one whole: grouped by threes or not at all, decimals after a point;
    // anything else, and identifiers (a leading zero, ten digits or more), stay text.
    void workbookPlainNumbers_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");
        QTest::newRow("grouped") << QStringLiteral("1,234,567.891") << true << 1234567.891;
        QTest::newRow("ungrouped") << QStringLiteral("1234") << true << 1234.0;
        QTest::newRow("negative") << QStringLiteral("-12") << true << -12.0;
        QTest::newRow("zero") << QStringLiteral("0") << true << 0.0;
        QTest::newRow("negative with zero") << QStringLiteral("-0123") << true << -123.0;
        QTest::newRow("short group") << QStringLiteral("12,34") << false << 0.0;
        QTest::newRow("long group") << QStringLiteral("1,2345") << false << 0.0;
        QTest::newRow("long first group") << QStringLiteral("1234,567") << false << 0.0;
        QTest::newRow("leading mark") << QStringLiteral(",123") << false << 0.0;
        QTest::newRow("point without decimals") << QStringLiteral("5.") << false << 0.0;
        QTest::newRow("decimals without whole") << QStringLiteral("-.5") << false << 0.0;
        QTest::newRow("two points") << QStringLiteral("1.2.3") << false << 0.0;
        QTest::newRow("leading zero") << QStringLiteral("0123") << false << 0.0;
        QTest::newRow("ten digits") << QStringLiteral("1234567890") << false << 0.0;
        QTest::newRow("letter") << QStringLiteral("12A") << false << 0.0;
    }
    void workbookPlainNumbers()
    {
        QFETCH(QString, printed);
        QFETCH(bool, number);
        QFETCH(double, value);
        TDocumentRenderEngine e;
        e.OutputFormat = TReportOutputFormat::ofXLS;
        e.Initialize();
        e.NewPage();
        e.PrintPosition(QStringLiteral("Value"), 3, 1, TTableColumnJustification::tcjRight, {});
        e.NewLine(0);
        e.PrintPosition(printed, 3, 1, TTableColumnJustification::tcjRight, {});
        const QString file = e.ReportFilename();
        e.Finalize(false);
        const TableReadBack::TSheet sheet = TableReadBack::ReadSheet(file);
        QFile::remove(file);
        QCOMPARE(sheet.size(), 2);
        const TableReadBack::TSheetCell cell = sheet.last().first();
        QCOMPARE(cell.IsNumber, number);
        if (number)
            QCOMPARE(cell.Number, value);
        else
            QCOMPARE(cell.Text, printed);
    }

    // The workbook of a report of many pages reads as one table: the title once above
    // it, one heading row with each heading over its own column, a row per record with
    // every value whole (long ticket numbers as text, the account under its heading,
    // dates and amounts typed, wrapped remarks in one cell), no page headings between
    // the rows, and the totals in labelled rows of their own.
    void spreadsheetIsOneTable_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one page") << 4;
        QTest::newRow("200 rows") << 200;
    }
    void spreadsheetIsOneTable()
    {
        QFETCH(int, rows);
        using namespace TableReadBack;
        LedgerReport pdf(rows);
        pdf.SetOutputFormat(TReportOutputFormat::ofPDF);
        pdf.GenerateReport();
        QFile::remove(pdf.ReportFileName());
        QCOMPARE(pdf.CurrentPage > 1, rows > 100);

        LedgerReport r(rows);
        r.SetOutputFormat(TReportOutputFormat::ofXLS);
        r.GenerateReport();
        const QString file = r.ReportFileName();
        const TSheet sheet = ReadSheet(file);
        QFile::remove(file);
        const QStringList headings = {QStringLiteral("Ticket Number"), QStringLiteral("Account"),
            QStringLiteral("Issued"), QStringLiteral("Remarks"), QStringLiteral("Amount")};
        int headingRow = -1, titles = 0;
        for (auto it = sheet.begin(); it != sheet.end(); ++it) {
            const QStringList texts = RowTexts(sheet, it.key());
            if (texts.contains(QStringLiteral("Ledger Listing")))
                ++titles;
            if (texts == headings) {
                QVERIFY2(headingRow < 0, "a second heading row");
                headingRow = it.key();
                QVERIFY(it->value(0).Bold);
            }
        }
        QCOMPARE(titles, 1);
        QVERIFY(headingRow > 0);
        QVERIFY(RowTexts(sheet, 0).contains(QStringLiteral("Ledger Listing")));
        qint64 sum = 0;
        for (int i = 1; i <= rows; ++i) {
            const auto cells = sheet.value(headingRow + i);
            QCOMPARE(cells.value(0).Text, LedgerReport::Ticket(i));
            QVERIFY(!cells.value(0).IsNumber);
            QCOMPARE(cells.value(1).Text, QString::number(1000 + i));
            QVERIFY(!cells.value(1).IsNumber);
            QVERIFY(cells.value(2).IsNumber);
            QCOMPARE(cells.value(2).Number, double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 1).addDays(i % 28))));
            QCOMPARE(cells.value(2).Format, QStringLiteral("mm/dd/yyyy"));
            QCOMPARE(cells.value(3).Text, LedgerReport::Remarks(i));
            QVERIFY(cells.value(4).IsNumber);
            QCOMPARE(qRound64(cells.value(4).Number * 100), qint64(i * 101));
            QCOMPARE(cells.value(4).Format, QStringLiteral("#,##0.00"));
            sum += i * 101;
        }
        // Sub-total and grand total after the last record, each labelled beside its amount.
        QStringList labels;
        for (int row = headingRow + rows + 1; row <= sheet.lastKey(); ++row) {
            const auto cells = sheet.value(row);
            if (!cells.contains(4))
                continue;
            QVERIFY(cells.value(4).IsNumber);
            QCOMPARE(qRound64(cells.value(4).Number * 100), sum);
            QCOMPARE(cells.value(3).IsNumber, false);
            labels << cells.value(3).Text;
        }
        QCOMPARE(labels, QStringList({QStringLiteral("Sub Total"), QStringLiteral("Grand Total")}));
    }

    // The HTML page keeps its pages, and on each the rows are a table under its
    // headings, every value whole in its cell and the totals in labelled rows.
    void htmlTables_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one page") << 4;
        QTest::newRow("200 rows") << 200;
    }
    void htmlTables()
    {
        QFETCH(int, rows);
        using namespace TableReadBack;
        LedgerReport r(rows);
        r.SetOutputFormat(TReportOutputFormat::ofHTM);
        r.GenerateReport();
        const QString file = r.ReportFileName();
        const QList<THtmlTable> tables = ReadHtmlTables(file);
        QFile html(file);
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(html.readAll());
        html.close();
        QFile::remove(file);
        QVERIFY(!text.contains(QLatin1String("position:absolute")));
        QCOMPARE(tables.size() > 1, rows > 100);
        const QStringList headings = {QStringLiteral("Ticket Number"), QStringLiteral("Account"),
            QStringLiteral("Issued"), QStringLiteral("Remarks"), QStringLiteral("Amount")};
        int record = 0;
        QStringList labels;
        for (const THtmlTable &t : tables) {
            QVERIFY(!t.isEmpty());
            QVERIFY(t.first().Heading);
            QCOMPARE(t.first().Cells, headings);
            for (qsizetype k = 1; k < t.size(); ++k) {
                const THtmlRow &row = t[k];
                QVERIFY(!row.Heading);
                QCOMPARE(row.Cells.size(), headings.size());
                if (row.Kinds.contains(QStringLiteral("th"))) {
                    labels << row.Cells.value(3);
                    QCOMPARE(row.Cells.value(4), QStringLiteral("%L1").arg(rows * (rows + 1) / 2 * 101 / 100.0, 0, 'f', 2));
                    continue;
                }
                ++record;
                QCOMPARE(row.Cells.value(0), LedgerReport::Ticket(record));
                QCOMPARE(row.Cells.value(1), QString::number(1000 + record));
                QCOMPARE(row.Cells.value(2), QDate(2026, 3, 1).addDays(record % 28).toString(QStringLiteral("MM/dd/yyyy")));
                QCOMPARE(row.Cells.value(3), LedgerReport::Remarks(record));
            }
        }
        QCOMPARE(record, rows);
        QCOMPARE(labels, QStringList({QStringLiteral("Sub Total"), QStringLiteral("Grand Total")}));
    }

    // Each written format names the report and the agency that made it.
    void documentTitle_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("PDF") << int(TReportOutputFormat::ofPDF);
        QTest::newRow("HTML") << int(TReportOutputFormat::ofHTM);
        QTest::newRow("RTF") << int(TReportOutputFormat::ofRTF);
    }
    void documentTitle()
    {
        QFETCH(int, format);
        MasterDetailReport r;
        r.RepTitle1 = QStringLiteral("Blue Lagoon Travel");
        r.SetOutputFormat(TReportOutputFormat(format));
        r.GenerateReport();
        const QString file = r.ReportFileName();
        if (TReportOutputFormat(format) == TReportOutputFormat::ofPDF) {
            std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(file);
            QVERIFY(doc);
            QCOMPARE(doc->info(QStringLiteral("Title")), QStringLiteral("Invoices by Client"));
            QVERIFY2(doc->metadata().contains(QLatin1String("Blue Lagoon Travel")), qPrintable(doc->metadata()));
        } else {
            const QString text = QString::fromLatin1(ReadAll(file));
            if (TReportOutputFormat(format) == TReportOutputFormat::ofHTM) {
                QVERIFY(text.contains(QLatin1String("<title>Invoices by Client</title>")));
                QVERIFY(text.contains(QLatin1String("<meta name=\"author\" content=\"Blue Lagoon Travel\">")));
            } else {
                QVERIFY(text.contains(QLatin1String("{\\info{\\title Invoices by Client}{\\author Blue Lagoon Travel}}")));
            }
        }
        QFile::remove(file);
    }

    // Every page's footer counts the pages: "Page 2 of 5" on the second of five, in each
    // kind of file; a right-aligned count ends at its item's right edge.
    void pageOfPages_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("PDF") << int(TReportOutputFormat::ofPDF);
        QTest::newRow("HTML") << int(TReportOutputFormat::ofHTM);
        QTest::newRow("RTF") << int(TReportOutputFormat::ofRTF);
        QTest::newRow("text") << int(TReportOutputFormat::ofText);
    }
    void pageOfPages()
    {
        QFETCH(int, format);
        auto generate = [](TReportOutputFormat f) {
            MasterDetailReport r(false, 40, 3);
            auto *page = static_cast<TSDText *>(
                r.PageFooter().AddControl(TScaleType::stInches, TChildControl::ctText, 5.0, 0.05, 2.0, 0.2));
            page->SetCaption(QStringLiteral("\u00ABPage #\u00BB"));
            page->SetAlignment(TAlignment::taRightJustify);
            // A plain text right-aligned in the same width, under it.
            auto *edge = static_cast<TSDText *>(
                r.PageFooter().AddControl(TScaleType::stInches, TChildControl::ctText, 5.0, 0.3, 2.0, 0.2));
            edge->SetCaption(QStringLiteral("Edge"));
            edge->SetAlignment(TAlignment::taRightJustify);
            r.SetOutputFormat(f);
            r.GenerateReport();
            return r.ReportFileName();
        };
        const QString pdf = generate(TReportOutputFormat::ofPDF);
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
        QVERIFY(doc);
        const int pages = doc->numPages();
        QVERIFY(pages >= 3);
        if (TReportOutputFormat(format) == TReportOutputFormat::ofPDF) {
            for (int i = 0; i < pages; ++i) {
                const QString text = doc->page(i)->text(QRectF()).simplified();
                const QString expected = QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages);
                QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
                // The count ends where the plain text under it ends.
                const auto words = doc->page(i)->textList();
                auto at = [&](const QString &w) {
                    auto it = std::find_if(words.rbegin(), words.rend(), [&](const auto &b) { return b->text() == w; });
                    return it == words.rend() ? -1.0 : (*it)->boundingBox().right();
                };
                const double count = at(QString::number(pages)), edge = at(QStringLiteral("Edge"));
                QVERIFY(count > 0 && edge > 0);
                QVERIFY2(qAbs(count - edge) < 0.5, qPrintable(QString::number(count) + u'/' + QString::number(edge)));
            }
            doc.reset();
            QFile::remove(pdf);
            return;
        }
        doc.reset();
        QFile::remove(pdf);
        const QString file = generate(TReportOutputFormat(format));
        const QString text = QString::fromLatin1(ReadAll(file));
        QFile::remove(file);
        // Plain text has rows of its own height, so pages of its own: one footer each.
        const int own = int(text.count(QLatin1String("Edge")));
        QVERIFY(own >= 2);
        for (int i = 1; i <= own; ++i)
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(i).arg(own)), qPrintable(QString::number(i)));
        QVERIFY(!text.contains(QStringLiteral("Page %1 ").arg(own + 1)));
    }

    // The RTF flows as a word processor lays text out: no frame placed on the page, each
    // report page after the first starts a new page, and every word the PDF shows is there.
    void rtfFlowsLikeThePdf()
    {
        auto generate = [](TReportOutputFormat f) {
            MasterDetailReport r(false, 40, 3);
            r.SetOutputFormat(f);
            r.GenerateReport();
            return r.ReportFileName();
        };
        const QString pdf = generate(TReportOutputFormat::ofPDF), rtf = generate(TReportOutputFormat::ofRTF);
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
        QVERIFY(doc);
        const int pages = doc->numPages();
        QVERIFY(pages >= 2);
        QStringList pdfWords;
        for (int i = 0; i < pages; ++i)
            for (const auto &box : doc->page(i)->textList())
                pdfWords << box->text();
        doc.reset();
        const QString text = QString::fromLatin1(ReadAll(rtf));
        QFile::remove(pdf);
        QFile::remove(rtf);
        for (const char *framed : {"\\posx", "\\posy", "\\pvpg", "\\phpg", "\\absw"})
            QVERIFY2(!text.contains(QLatin1String(framed)), framed);
        QCOMPARE(int(text.count(QLatin1String("\\pagebb"))), pages - 1);
        // The words of the runs, in file order.
        QStringList rtfWords;
        static const QRegularExpression run(QStringLiteral("\\{\\\\f[0-9]+\\\\fs[0-9]+(?:\\\\[a-z]+)* ([^}]*)\\}"));
        for (auto it = run.globalMatch(text); it.hasNext();)
            rtfWords << it.next().captured(1).split(u' ', Qt::SkipEmptyParts);
        rtfWords.sort();
        pdfWords.sort();
        QCOMPARE(rtfWords, pdfWords);
    }
};

QTEST_MAIN(tst_DocumentReadBack)
#include "tst_DocumentReadBack.moc"
