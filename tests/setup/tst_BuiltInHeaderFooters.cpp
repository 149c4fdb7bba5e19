/*
 * Checks the header/footer setups that a new agency starts with, on each database engine: their
 * stored rows, their lookup as defaults, their numbering, their printed look and their protection
 * in the list dialog. One set of databases, each with a first agency, is made before the tests and
 * shared by them, while the two upgrade tests build databases of their own so that they can leave
 * a schema step out. Print checks generate a real PDF and read its words and boxes back. The
 * dialog test adds a row to the shared database, so it has to stay after the test that expects
 * exactly four rows; Qt Test runs slots in the order they are declared.
 */
#include "SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "database/schema/BuiltInHeaderFooters.h"
#include "database/schema/EmbeddedDatabase.h"
#include "database/schema/SchemaUpdater.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/text/FormatSettings.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "reporting/reports/TrmBaseKDVReport.h"
#include "setup/client/TDMLocalHeaderFooter.h"
#include "setup/ui/TfmEditHeaderFooterDlg.h"
#include "setup/ui/TfmSelHeaderFooterDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <poppler-qt6.h>

namespace
{
// A report whose document fields (invoice, client) come from a table, as the invoice
// and statement reports give them from their rows.
class TFieldsReport : public TrmBaseKDVReport
{
public:
    // Values by document field name. A name missing from the map keeps what the base report gives,
    // so an empty map prints a plain report.
    QVariantMap Fields;
    void ProcessField(const QString &FieldName, QString &FieldValue) override
    {
        // The base goes first and the map second, so a name in both takes the map's value. Only
        // the key is tested, so an entry with an empty value blanks the field.
        TrmBaseKDVReport::ProcessField(FieldName, FieldValue);
        if (Fields.contains(FieldName))
            FieldValue = Fields.value(FieldName).toString();
    }
};

// A piece of text read back from the PDF and its place on the page, in points. The vertical
// coordinate grows downwards, so a smaller top means higher on the page.
struct TWord
{
    QString Text;
    QRectF Box;
};

// Reads the first page only, while Pages reports the length of the whole document. A file that
// can't be loaded gives 0 pages and an empty list, so callers compare Pages with 1 to catch a
// failed print as well as an overflowing one.
QList<TWord> PdfWords(const QString &File, int &Pages)
{
    QList<TWord> words;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(File);
    Pages = doc ? doc->numPages() : 0;
    if (!doc || Pages == 0)
        return words;
    // Text and box are copied out of the Poppler objects, so the returned list doesn't depend on
    // the document, which is closed on return.
    for (const auto &box : doc->page(0)->textList())
        words << TWord{box->text(), box->boundingBox()};
    return words;
}
} // namespace

// A new agency's built-in header/footer setups 0 to 3 on each engine: a default of
// every kind for printing, none of them changed through the list dialog, and the
// user's own setups numbered above them.
class tst_BuiltInHeaderFooters : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages the control error handler received during the current test; a dialog test that
    // expects no complaint checks that it is empty.
    QStringList m_shown;
    // AgencyNo of the first agency, keyed by the engine's enum value as an int. Reading it with []
    // for an engine that initTestCase did not fill would quietly give 0.
    std::map<int, qint64> m_agency;

    // Selects the setup numbered No in the list, as a click would, and returns false with the
    // selection untouched when no row has that number.
    static bool Select(TfmSelHeaderFooterDlg &Dlg, int No)
    {
        TClientDataSet &ds = *Dlg.ClientDataset1;
        for (int r = 0; r < Dlg.CDSListView1->ItemCount(); ++r) {
            // List rows count from 0 and records from 1, so row 2 is read from record 3. This
            // holds only while the list shows the dataset's records in the same order and without
            // gaps.
            ds.SetRecNo(r + 1);
            if (ds.FieldByName(QStringLiteral("HeaderFooterNo"))->AsInteger() == No) {
                Dlg.CDSListView1->SelectRow(r);
                return true;
            }
        }
        return false;
    }

    // Kind's default header/footer of Agency printed to PDF around one body line: the
    // words of its first page and its page count.
    static QList<TWord> PrintedDefault(TTestDatabase &Db, qint64 Agency, int Kind, const QString &Title,
                                       const QVariantMap &Fields, int &Pages, bool Range = true,
                                       const QDate &AsOf = {})
    {
        // The expected texts hold dates such as 03/31/2026, so the short date format is fixed here
        // rather than left to the machine's settings.
        TFormatSettings dates = TFormatSettings::Current();
        dates.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(dates);
        // Declared before the module that works on its connection, so it is destroyed after it.
        TSetupSession session(Db, int(Agency));
        auto module = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(session.Connection.get());
        module->LoadHeaderFooters(1);
        // A reference to a dataset that the module hands out, so the module has to live until the
        // sections have been read from it.
        TDataSet &row = module->FindDefaultHeaderFooter(Kind);
        TFieldsReport r;
        r.LoadHeaderFooterSections(row.FindField(QStringLiteral("Header")), row.FindField(QStringLiteral("Footer")),
                                   row.FindField(QStringLiteral("ReportHeader")),
                                   row.FindField(QStringLiteral("ReportFooter")));
        // Fields, titles and dates must all be in place before GenerateReport, since the header
        // and footer are filled from them while printing.
        r.Fields = Fields;
        r.RepTitle1 = QStringLiteral("Blue Lagoon Travel");
        r.RepTitle2 = QStringLiteral("12 Harbour Road");
        r.ReportTitle = Title;
        // Only kind 0 gets a subtitle; the plain report row of printedHeadings looks for it.
        r.ReportSubTitle = Kind == 0 ? QStringLiteral("All Branches") : QString();
        // Without Range the report has no end date, which is how a balance at a single day is
        // printed. An AsOf left at its default is an invalid QDate and stands for no date.
        if (Range)
            r.ToDate = QDateTime(QDate(2026, 3, 31), QTime(0, 0));
        r.AsOfDate = AsOf;
        // The body is a single word without spaces, so it comes back from the PDF as one box that
        // the other words can be measured against. The lambda refers to r, which lives until the
        // end of this method.
        r.OnBeforePrintReportBody = [&r] { r.PrintTextLeft(QStringLiteral("Bodyline"), {}, 0, 3); };
        r.SetOutputFormat(TReportOutputFormat::ofPDF);
        r.GenerateReport();
        const QList<TWord> words = PdfWords(r.ReportFileName(), Pages);
        // The file can go only after PdfWords has read it; the report chose its name, so it is
        // asked for it again.
        QFile::remove(r.ReportFileName());
        return words;
    }

    // Puts a space after every word, the last one too. A search for "Invoice 1000 " then matches
    // the end of a whole word and would not accept "Invoice 10001".
    static QString Joined(const QList<TWord> &Words)
    {
        QString text;
        for (const TWord &w : Words)
            text += w.Text + u' ';
        return text;
    }

private slots:
    void initTestCase()
    {
        // Set before any database or dialog work, so that error messages are collected in m_shown
        // for the tests to inspect.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        GlobalConsts::InitTranslatedConstants();
        m_dbs.Create(QStringLiteral("builtinheaders"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto c = m_dbs(e).Connect();
            EmbeddedDatabase::CreateFirstAgency(*c, QStringLiteral("Agency"), QStringLiteral("Tr0ub4dor&3"));
            // The query has no condition because the database holds just the agency created on the
            // line before.
            m_agency[int(e)] = m_dbs.Value(e, QStringLiteral("select AgencyNo from Agency")).toLongLong();
        }
    }
    void cleanupTestCase()
    {
        // The handler captured this object, so it is taken off before the object goes away.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // Qt Test calls this before each data row, not just each test function, so a message from one
    // engine is not blamed on the next.
    void init() { m_shown.clear(); }

    void rowsOfANewAgency_data() { EngineRows(); }
    void rowsOfANewAgency()
    {
        QFETCH(TSqlEngine, engine);
        // Each row becomes number:SetupInd:IsDefault:AppType_LinkNo:Description, with commas
        // between rows. So "2:2:Y:1:Standard Statement" is setup 2, the default of kind 2. Blank
        // Report shares kind 0 with Standard Report but carries N, which leaves one default for
        // each kind. The casts give || text to join, and the order by keeps the result comparable.
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select cast(HeaderFooterNo as varchar(5)) || ':' || cast(SetupInd as "
                                            "varchar(5)) || ':' || IsDefault || ':' || cast(AppType_LinkNo as "
                                            "varchar(5)) || ':' || Description from ReportHeaderFooter where "
                                            "Agency_LinkNo=:A order by HeaderFooterNo"),
                             {{QStringLiteral("A"), m_agency[int(engine)]}}),
                 QStringLiteral("0:0:Y:1:Standard Report,1:1:Y:1:Standard Invoice,2:2:Y:1:Standard Statement,"
                                "3:0:N:1:Blank Report"));
    }

    // Each kind's default is found, as reports, invoices and statements look it up.
    void defaultOfEachKind_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("no");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // For the three defaults the kind and the setup number are the same. Setup 3 has no
            // row here because it is not a default.
            QTest::newRow(n + " report") << e << 0 << 0;
            QTest::newRow(n + " invoice") << e << 1 << 1;
            QTest::newRow(n + " statement") << e << 2 << 2;
        }
    }
    void defaultOfEachKind()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(int, no);
        TSetupSession session(m_dbs(engine), int(m_agency[int(engine)]));
        auto module = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(session.Connection.get());
        module->LoadHeaderFooters(1);
        // The 0 asks for the kind's default although it is also the number of a real setup: with
        // kind 1 the answer must be setup 1, not setup 0.
        QCOMPARE(module->FindHeaderFooter(0, kind).FieldByName(QStringLiteral("HeaderFooterNo"))->AsInteger(), no);
    }

    // A database made before the built-ins, whose own setups went past them: its
    // generator is not set back, so the next setup gets a number still free.
    void olderDatabaseKeepsItsNumbers_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("used");
        QTest::addColumn<qint64>("next");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The next number is the larger of 4 and used + 1. With 0 or 2 numbers used the
            // built-ins' own range 0 to 3 decides, giving 4; with 10 used the generator is already
            // past it and gives 11.
            QTest::newRow(n + " none used") << e << 0 << qint64(4);
            QTest::newRow(n + " two used") << e << 2 << qint64(4);
            QTest::newRow(n + " ten used") << e << 10 << qint64(11);
        }
    }
    void olderDatabaseKeepsItsNumbers()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, used);
        QFETCH(qint64, next);
        // A database of its own, because the shared ones already have every schema step applied.
        auto db = TestDatabases::CreateEmpty(engine, QStringLiteral("olderheaders"));
        auto c = db->Connect();
        QList<SchemaUpdater::TStep> before, all = SchemaUpdater::ProgramSteps();
        for (const SchemaUpdater::TStep &s : all)
            if (s.Name != QLatin1String("117.016_headerfooters"))
                before << s;
        // Shows that the name above matched exactly one step. If the step were renamed, nothing
        // would be left out and the upgrade below would have nothing to do.
        QCOMPARE(before.size(), all.size() - 1);
        SchemaUpdater::Apply(*c, before);
        // Moves the generator on as earlier setups would have done: a block of 10 uses up 1 to 10.
        // With none used the generator is left untouched.
        if (used > 0) {
            auto t = c->StartTransaction();
            t->ReserveGeneratorBlock(QStringLiteral("HeaderFooterNo_Gen"), used);
            t->Commit();
        }
        // Apply returns the steps it ran, as area/name. Only the one left out may appear, so the
        // earlier steps are recognised as done.
        QCOMPARE(SchemaUpdater::Apply(*c), QStringList{QStringLiteral("setup/117.016_headerfooters")});
        auto t = c->StartTransaction();
        QCOMPARE(t->ReserveGeneratorBlock(QStringLiteral("HeaderFooterNo_Gen")), next);
        t->Commit();
    }

    // Each kind's default layout printed: the agency's title lines, the titles, dates and
    // page number, and for invoices and statements whom they are for; the body starts
    // under the header and ends above the footer, nothing drawn over anything else.
    void printedHeadings_data()
    {
        // The columns are filled by position in each newRow below, so a column added or moved here
        // has to change in every row. The text in absent must not appear anywhere on the page.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("range");
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<QString>("absent");
        const QDate asOf(2026, 3, 15);
        const QVariantMap client{{QStringLiteral("Profile Name"), QStringLiteral("Acme Widgets")},
                                 {QStringLiteral("Profile Address 1"), QStringLiteral("1 Main St")},
                                 {QStringLiteral("Profile City"), QStringLiteral("Springfield")},
                                 {QStringLiteral("Profile State"), QStringLiteral("IL")},
                                 {QStringLiteral("Profile Zip"), QStringLiteral("62701")}};
        // An invoice prints the same client address as a statement, so it starts from the client's
        // fields and adds its own.
        QVariantMap invoice = client;
        invoice.insert({{QStringLiteral("Invoice Number"), QStringLiteral("1000")},
                        {QStringLiteral("Invoice Type"), QStringLiteral("Sale")},
                        {QStringLiteral("Issue Date"), QStringLiteral("03/02/2026")}});
        const QStringList agency{QStringLiteral("Blue Lagoon Travel"), QStringLiteral("12 Harbour Road"),
                                 QStringLiteral("Page 1 of 1")};
        // City, state and zip are three separate fields but must come out on one line, in this
        // order and with single spaces.
        const QStringList address{QStringLiteral("Acme Widgets"), QStringLiteral("1 Main St"),
                                  QStringLiteral("Springfield IL 62701")};
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " report") << e << 0 << QStringLiteral("Trial Balance") << QVariantMap()
                                          << agency + QStringList{QStringLiteral("Trial Balance"),
                                                                  QStringLiteral("All Branches"),
                                                                  QStringLiteral("To: 03/31/2026")}
                                          << true << QDate() << "As Of";
            // A balance without a range states the day it stands at; a range wins.
            QTest::newRow(n + " report as of") << e << 0 << QStringLiteral("Client Balances") << QVariantMap()
                                                << agency + QStringList{QStringLiteral("Client Balances"),
                                                                        QStringLiteral("As Of 03/15/2026")}
                                                << false << asOf << "To:";
            QTest::newRow(n + " report range and as of")
                << e << 0 << QStringLiteral("Trial Balance") << QVariantMap()
                << agency + QStringList{QStringLiteral("To: 03/31/2026")} << true << asOf << "As Of";
            // The title passed in is not among the expected texts: an invoice is headed by its own
            // number, so "Invoice 1000" is looked for instead.
            QTest::newRow(n + " invoice") << e << 1 << QStringLiteral("Invoice Printing") << invoice
                                           << agency + address + QStringList{QStringLiteral("Invoice 1000"),
                                                                             QStringLiteral("Sale"),
                                                                             QStringLiteral("Date: 03/02/2026")}
                                           << true << QDate() << "As Of";
            QTest::newRow(n + " statement") << e << 2 << QStringLiteral("Client Statement") << client
                                             << agency + address + QStringList{QStringLiteral("Client Statement"),
                                                                               QStringLiteral("To: 03/31/2026")}
                                             << true << QDate() << "As Of";
        }
    }
    // Checks the text first and then the geometry. In the last step each box is shrunk by half a
    // point on every side before pairs are compared, so neighbours that merely touch pass: boxes
    // from 10 to 20 and 20 to 30 become 10.5 to 19.5 and 20.5 to 29.5.
    void printedHeadings()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QVariantMap, fields);
        QFETCH(QStringList, expected);
        QFETCH(bool, range);
        QFETCH(QDate, asOf);
        QFETCH(QString, absent);
        int pages = 0;
        const QList<TWord> words =
            PrintedDefault(m_dbs(engine), m_agency[int(engine)], kind, title, fields, pages, range, asOf);
        QCOMPARE(pages, 1);
        const QString text = Joined(words);
        for (const QString &e : expected)
            QVERIFY2(text.contains(e + u' '), qPrintable(e + QStringLiteral(" not in: ") + text));
        // Layouts mark a field by putting its name between « and », so an opening mark left in the
        // print means that a field was not replaced.
        QVERIFY2(!text.contains(u'\u00AB'), qPrintable(text));
        QVERIFY2(!text.contains(absent), qPrintable(absent + QStringLiteral(" in: ") + text));
        auto body = std::find_if(words.begin(), words.end(), [](const TWord &w) { return w.Text == u"Bodyline"; });
        QVERIFY(body != words.end());
        for (const TWord &w : words) {
            // Compares addresses, not texts, so just the one box found above is skipped; a second
            // "Bodyline" would still be checked.
            if (&w == &*body)
                continue;
            // Half a point is allowed for rounding. With a body from 100 to 112, a word ending at
            // 100.4 counts as header and one starting at 111.6 as footer, while a word from 95 to
            // 105 is neither and fails.
            const bool header = w.Box.bottom() <= body->Box.top() + 0.5;
            const bool footer = w.Box.top() >= body->Box.bottom() - 0.5;
            QVERIFY2(header || footer, qPrintable(w.Text + QStringLiteral(" overlaps the body")));
            if (w.Text == u"Page" || w.Text == u"Printed")
                QVERIFY2(footer, qPrintable(w.Text + QStringLiteral(" above the body")));
            // Whole words that belong above the body. One list serves every kind: a word that a
            // layout doesn't print never matches and is passed over.
            for (const char *top : {"Blue", "Harbour", "Invoice", "Acme", "Springfield", "Trial", "Client", "To:", "Date:", "As"})
                if (w.Text == QLatin1String(top))
                    QVERIFY2(header, qPrintable(w.Text + QStringLiteral(" below the body")));
        }
        // No two header texts drawn over each other.
        for (int i = 0; i < words.size(); ++i)
            for (int j = i + 1; j < words.size(); ++j)
                QVERIFY2(!words[i].Box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(words[j].Box.adjusted(0.5, 0.5, -0.5, -0.5)),
                         qPrintable(words[i].Text + QStringLiteral(" over ") + words[j].Text));
    }

    // A database whose built-in setups were made empty, before the program wrote their
    // layouts: upgraded, the empty ones print the agency, titles and page number; a
    // built-in the agency gave a section of its own, and the agency's own setups, stay
    // as they were.
    void olderDatabaseGetsBuiltInLayouts_data() { EngineRows(); }
    void olderDatabaseGetsBuiltInLayouts()
    {
        QFETCH(TSqlEngine, engine);
        const QString step = QStringLiteral("setup/117.029_builtinlayouts");
        auto db = TestDatabases::CreateEmpty(engine, QStringLiteral("emptyheaders"));
        qint64 agency = 0;
        // The user's letterhead: a built-in layout whose title field became plain text.
        QByteArray own = BuiltInHeaderFooters::Report().Header;
        // The layout bytes hold « and » as the single bytes AB and BB. Replacing the whole field,
        // marks included, leaves plain text with nothing for the report to fill in.
        own.replace("\xABReport Title\xBB", "Our Own Letterhead");
        // replace does nothing when the field isn't found, and the setup would then be an
        // unchanged built-in header instead of one the user edited.
        QVERIFY(own.contains("Our Own Letterhead"));
        {
            // The block ends the connection and its transactions before the print below opens a
            // session of its own on the same database.
            auto c = db->Connect();
            QList<SchemaUpdater::TStep> before;
            for (const SchemaUpdater::TStep &s : SchemaUpdater::ProgramSteps())
                if (s.Area + u'/' + s.Name != step)
                    before << s;
            SchemaUpdater::Apply(*c, before);
            EmbeddedDatabase::CreateFirstAgency(*c, QStringLiteral("Agency"), QStringLiteral("Tr0ub4dor&3"));
            auto t = c->StartTransaction();
            agency = t->SelectValue(QStringLiteral("select AgencyNo from Agency")).toLongLong();
            // Clears the sections of all four setups, whatever CreateFirstAgency stored in them,
            // to get the state of a database whose built-ins were made empty.
            t->Execute(QStringLiteral("update ReportHeaderFooter set Header=null, Footer=null, ReportHeader=null, "
                                      "ReportFooter=null"));
            // Setup 2 now has a header but no footer. The upgrade has to judge the setup as a
            // whole: filling just its empty sections would add a footer to the user's letterhead.
            t->Execute(QStringLiteral("update ReportHeaderFooter set Header=:H where HeaderFooterNo=2"),
                       {{QStringLiteral("H"), own}});
            // Entirely empty like the built-ins, but numbered above 3, so the upgrade must tell it
            // apart by something other than its empty sections.
            t->Execute(QStringLiteral("insert into ReportHeaderFooter (HeaderFooterNo, Agency_LinkNo, Description, "
                                      "SetupInd, IsDefault, AppType_LinkNo) values (7, :A, 'Own report', 0, 'N', 1)"),
                       {{QStringLiteral("A"), agency}});
            // Committed before Apply, so that the step finds the altered rows.
            t->Commit();
            QCOMPARE(SchemaUpdater::Apply(*c), QStringList{step});
            // A second run has nothing left to do, which shows that the step was recorded and
            // won't overwrite later changes.
            QCOMPARE(SchemaUpdater::Apply(*c), QStringList());
            auto r = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
            QCOMPARE(r->SelectValue(QStringLiteral("select Header from ReportHeaderFooter where HeaderFooterNo=1")).toByteArray(),
                     BuiltInHeaderFooters::Invoice().Header);
            QCOMPARE(r->SelectValue(QStringLiteral("select Header from ReportHeaderFooter where HeaderFooterNo=2")).toByteArray(),
                     own);
            // Of the five rows only setups 0 and 1 have gained a footer.
            QCOMPARE(r->SelectValue(QStringLiteral("select count(*) from ReportHeaderFooter where Footer is null")).toInt(),
                     3); // the blank report, the statement the agency changed, its own setup
        }
        int pages = 0;
        const QString report = Joined(PrintedDefault(*db, agency, 0, QStringLiteral("Trial Balance"), {}, pages));
        QCOMPARE(pages, 1);
        for (const char *e : {"Blue Lagoon Travel ", "Trial Balance ", "To: 03/31/2026 ", "Page 1 of 1 ", "Printed "})
            QVERIFY2(report.contains(QLatin1String(e)), qPrintable(QLatin1String(e) + QStringLiteral("not in: ") + report));
        // The client name is supplied and must still not appear, because the letterhead replaced
        // the statement layout that prints it. "Page" must be missing too, as this setup's footer
        // stayed null.
        const QString statement = Joined(PrintedDefault(*db, agency, 2, QStringLiteral("Client Statement"),
                                                        {{QStringLiteral("Profile Name"), QStringLiteral("Acme")}}, pages));
        QVERIFY2(statement.contains(QLatin1String("Our Own Letterhead")), qPrintable(statement));
        QVERIFY2(!statement.contains(QLatin1String("Acme")) && !statement.contains(QLatin1String("Page")),
                 qPrintable(statement));
    }

    // Through the list dialog: the built-ins stay as they are, and a setup added beside
    // them gets a number above 3 that the dialog lets its user change.
    void ownSetupAboveBuiltIns_data() { EngineRows(); }
    void ownSetupAboveBuiltIns()
    {
        QFETCH(TSqlEngine, engine);
        const qint64 agency = m_agency[int(engine)];
        TSetupSession session(m_dbs(engine), int(agency));
        {
            TfmSelHeaderFooterDlg dlg(nullptr, session.Connection.get());
            dlg.show();
            // Covers all four numbers, Blank Report included: it is no default but is locked like
            // the others.
            for (int no = 0; no <= 3; ++no) {
                QVERIFY(Select(dlg, no));
                QVERIFY(!dlg.ModifyButton->isEnabled());
                QVERIFY(!dlg.DeleteButton->isEnabled());
            }
            // The click on Add doesn't return while the edit dialog is open, so the answer is
            // arranged beforehand. The timer fires once, from the dialog's own event loop, fills
            // in the description and presses OK. If some other window is modal by then, it does
            // nothing.
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, [] {
                if (auto *editor = qobject_cast<TfmEditHeaderFooterDlg *>(QApplication::activeModalWidget())) {
                    editor->EditDescription->setText(QStringLiteral("Own report"));
                    editor->OkButton->click();
                }
            });
            timer.start(0);
            dlg.AddButton->click();
            // Closes the list dialog with OK before the database is queried for the new setup.
            dlg.OkButton->click();
            QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(QLatin1Char('|'))));
        }
        const QVariantMap a{{QStringLiteral("A"), agency}};
        const qint64 own = m_dbs.Value(engine,
                                       QStringLiteral("select HeaderFooterNo from ReportHeaderFooter where "
                                                      "Agency_LinkNo=:A and Description='Own report'"),
                                       a)
                               .toLongLong();
        // A setup that was not saved fails here as well, since a null value converts to 0.
        QVERIFY2(own > 3, qPrintable(QString::number(own)));
        // The four built-ins and the one just added. The new row stays in the shared database
        // after this test.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from ReportHeaderFooter where Agency_LinkNo=:A"), a)
                     .toInt(),
                 5);
        // A new dialog on the same connection, opened after the first is gone, so the buttons are
        // judged on the setup as it was stored.
        TfmSelHeaderFooterDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QVERIFY(Select(dlg, int(own)));
        QVERIFY(dlg.ModifyButton->isEnabled());
        QVERIFY(dlg.DeleteButton->isEnabled());
    }
};

// Supplies main with a QApplication, which the dialogs need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_BuiltInHeaderFooters)
#include "tst_BuiltInHeaderFooters.moc"
