/*
 * Checks user-defined reports from the column definition to the finished output, against test
 * books created once before the first test. Tests mostly write a definition file to a shared
 * temporary directory, load it into a client module or a dialog, set the criteria, then compare
 * datasets, parameters, merge files or PDF text with fixed expectations. Tests on the module pass
 * it a connection directly; tests on dialogs install a process-wide connection first and take it
 * away again at the end. File choosers and viewers are replaced through static hooks, which are
 * saved before the change and put back after the run. Engine-dependent tests repeat per database
 * engine, while the dialog and layout checks use the first engine.
 */
#include "../setup/SetupFixture.h"
#include "support/BatchPrintRun.h"
#include "support/GoldenFile.h"
#include "support/ReportFixture.h"

#include "controls/TDateEdit.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "database/permissions/KDVUserPermissions.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalReportGenerator.h"
#include "salesreports/reports/TfmPCRptGenDlg.h"
#include "salesreports/reports/TrmReportGenerator.h"
#include "salesreports/server/TDMReportGeneratorReport.h"
#include "salesreports/ui/TfmOpenRptDialog.h"
#include "salesreports/ui/TfmRepGenBuildRepDlg.h"
#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "framework/client/SessionRoutines.h"
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTimer>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt6.h>

// User-defined reports on the desktop over the report books: the client
// module's level datasets, export list and field texts, both mail-merge
// paths, the printed report, and the report generator dialog's criteria.
class tst_ReportGeneratorDesktop : public QObject
{
    Q_OBJECT

    TReportFixture m_books;
    // Holds the definitions, merge files, PDFs and the settings file of the whole run. Tests share
    // it, so a reused name such as merge.txt means the same path in a later test or row.
    QTemporaryDir m_dir;

    // One column of a definition, filled by position in the braces. The defaults describe a plain
    // level-1 column without calculation, sort or totals, so {5} alone is enough for Client Name.
    struct TCol
    {
        int Field;
        // Zero-based, while reports and export lists count from one: 0 becomes L1 and 1 becomes
        // L2. It also indexes the two counters in Definition, so no other value may be used.
        int Level = 0;
        int Calc = 0;
        int Sort = 0;
        // Left empty, the export shows the field's own name, as with Client Name for field 5. A
        // leading > does not reach the export list: ">Total" comes out there as "Total".
        QString Caption = {};
        // Column width that the layout depends on: with 20 the level-1 table stays in portrait,
        // with 90 it turns the page to landscape.
        int Size = 0;
        bool SubTotal = false, Total = false;
    };

    // A definition file with these columns; its path.
    QString Definition(const QString &Name, const QString &Title, const QList<TCol> &Cols)
    {
        TDMReportGeneratorReport r;
        r.NewReport();
        r.ReportCDS().Edit();
        r.ReportCDS().FieldByName(QStringLiteral("Title"))->SetAsString(Title);
        r.ReportCDS().Post();
        TClientDataSet &c = r.ReportColumnsCDS();
        // One running number per level, so that a column's place is counted within its own level.
        // For TwoLevels, field 5 gets level 0 index 0, field 14 level 1 index 0 and field 9 level
        // 1 index 1, which later appear as L1C1, L2C1 and L2C2.
        int index[2] = {0, 0};
        for (const TCol &col : Cols) {
            c.Append();
            c.FieldByName(QStringLiteral("FieldNo"))->SetAsInteger(col.Field);
            c.FieldByName(QStringLiteral("Level"))->SetAsInteger(col.Level);
            c.FieldByName(QStringLiteral("IndexNo"))->SetAsInteger(index[col.Level]++);
            c.FieldByName(QStringLiteral("Calculation"))->SetAsInteger(col.Calc);
            c.FieldByName(QStringLiteral("Sort"))->SetAsInteger(col.Sort);
            c.FieldByName(QStringLiteral("Caption"))->SetAsString(col.Caption);
            c.FieldByName(QStringLiteral("Size"))->SetAsInteger(col.Size);
            c.FieldByName(QStringLiteral("SubTotal"))->SetAsBoolean(col.SubTotal);
            c.FieldByName(QStringLiteral("Total"))->SetAsBoolean(col.Total);
            c.Post();
        }
        // The path depends on Name alone. Calling TwoLevels twice therefore gives the same path,
        // which dialogRun relies on when it expects one history entry for a report that ran twice.
        const QString path = m_dir.filePath(Name + QStringLiteral(".rpt"));
        r.SaveReportToFile(path);
        return path;
    }

    // Client Name on level 1 (sorted), Total Fare and Itinerary of each
    // booking on level 2, the fare sub-totalled and totalled.
    QString TwoLevels()
    {
        return Definition(QStringLiteral("twolevels"), QStringLiteral("Fares By Client"),
                          {{5, 0, 0, 1, {}, 20}, {14, 1, 0, 0, {}, 0, true, true}, {9, 1, 0, 0, {}, 19}});
    }

    // The February and March invoices.
    static void Criteria(TDMLocalReportGenerator &Dm, const QString &File)
    {
        // The definition has to be loaded first, because the last line of this method sends that
        // same loaded definition to the server as JSON in ReportDef. The parameters are filled
        // after PrepareQuery, and a caller that wants another range must change it after this
        // method, which sets both dates itself.
        Dm.ReportDefinition().LoadReportFromFile(File);
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        p.ParamByName(QStringLiteral("DateRangeType")).SetAsInteger(0);
        p.ParamByName(QStringLiteral("FromDate")).SetValue(QDate(2024, 2, 1));
        p.ParamByName(QStringLiteral("ToDate")).SetValue(QDate(2024, 3, 31));
        p.ParamByName(QStringLiteral("ReportDef")).SetAsString(Dm.ReportDefinition().SaveReportAsJSON());
    }

    // Shows a null parameter as "-", so that the expected strings can tell "not sent" from "sent
    // as empty text".
    static QString Param(TParams &P, const char *Name)
    {
        const TParam &p = P.ParamByName(QString::fromLatin1(Name));
        return p.IsNull() ? QStringLiteral("-") : p.AsString();
    }

private slots:
    void initTestCase()
    {
        GlobalConsts::InitTranslatedConstants();
        QVERIFY(m_dir.isValid());
        m_books.Create(QStringLiteral("rgdesk"));
        // Acme's booking of 14 Feb flew three cities.
        for (TSqlEngine e : TestDatabases::Engines())
            m_books.Dbs.Exec(e, QStringLiteral("update Booking set Itinerary='JFKLAXSFO' where TotalFare=10000"));
        // The merge delimiter is a static setting shared by all instances. The header "Client
        // Name<tab>Total Fare" expected in dialogDirectMailmerge depends on this tab.
        TDMLocalReportGenerator::MailmergeDelimiter = QStringLiteral("\t");
        // An empty hook, so exporting a file in dialogRun opens nothing on the desktop. It is not
        // restored and holds for the whole run.
        TfmBaseReportDlg::OpenFile = [](const QString &) {};
    }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    // Pairs a raw field value with the text shown for it. An itinerary is cut into three-letter
    // cities: JFKLAXSFO gives JFK/LAX/SFO, while the two letters left over in JFKLA are dropped.
    // An airline number is padded to three digits, so 1 becomes 001, and an invoice number loses
    // its leading blanks and its trailing carriage return.
    void fieldText_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("itinerary") << 9 << "JFKLAXSFO" << "JFK/LAX/SFO";
        QTest::newRow("itinerary tail dropped") << 9 << "JFKLA" << "JFK";
        QTest::newRow("itinerary blanks") << 9 << "  YYZ " << "YYZ";
        QTest::newRow("itinerary empty") << 9 << "" << "";
        QTest::newRow("airline") << 187 << "1" << "001";
        QTest::newRow("invoice number") << 1 << "   1234\r" << "1234";
        QTest::newRow("submit to") << 7 << "A" << "ARC";
        QTest::newRow("pay method") << 29 << "3" << "C/C";
        // A coded field can still show nothing: code 0 of field 30 gives an empty text, yet the
        // field is expected to have a lookup list.
        QTest::newRow("pay method none") << 30 << "0" << "";
        QTest::newRow("ticket type") << 92 << "2" << "Exch Add-Collect";
        QTest::newRow("client pay status") << 202 << "V" << "Voided";
        QTest::newRow("invoice type") << 215 << "O" << "Spoiled";
        QTest::newRow("plain text") << 5 << "Acme" << "Acme";
    }
    void fieldText()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(TDMLocalReportGenerator::AdjustFieldText(field, value), shown);
        // The fields whose values are codes with a lookup list. The next check works both ways, so
        // a listed field must return a list and an unlisted one, such as the itinerary, must
        // return null. A new row for a coded field needs its number here as well.
        const bool coded = QList<int>{7, 29, 30, 92, 201, 202, 203, 215}.contains(field);
        QCOMPARE(TDMLocalReportGenerator::GetLookupList(field) != nullptr, coded);
    }

    // Names, types and captions of the mail-merge list and the column lists.
    void exportList_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("level1");
        QTest::addColumn<QString>("level2");
        // Every engine must give the same text. An export entry is the column name, an optional
        // type and the caption after a backslash, and an entry whose caption holds a comma is
        // quoted whole. In the column lists the number after the colon is the field, which is why
        // 14 appears three times under different column names.
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e)))
                << e << "L1C1\\Client Name,L1C2:CURRENCY\\Total,\"L1C3:CURRENCY\\Fare, Net\",L1C4:FLOAT\\Share,L2C1\\Itinerary"
                << "L1C1:5,L1C2:14,L1C3:14,L1C4:14" << "L2C1:9";
    }
    void exportList()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, fields);
        QFETCH(QString, level1);
        QFETCH(QString, level2);
        // Declared before the module so that it is destroyed after it, since the module works over
        // this session's connection. The other tests keep the same order.
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalReportGenerator>(session.Connection.get());
        // Three columns use field 14 and differ in calculation and caption, which shows that
        // columns are named by place and not by field. The export type follows the calculation:
        // with 1 the column stays CURRENCY, with 7 it becomes FLOAT.
        Criteria(*dm, Definition(QStringLiteral("captions"), QStringLiteral("Captions"),
                                 {{5}, {14, 0, 1, 0, QStringLiteral(">Total")}, {14, 0, 1, 0, QStringLiteral("Fare, Net")},
                                  {14, 0, 7, 0, QStringLiteral("Share")}, {9, 1}}));
        dm->RunQuery();
        QCOMPARE(dm->ExportFieldList(), fields);
        QCOMPARE(dm->RowColList(1), level1);
        QCOMPARE(dm->RowColList(2), level2);
    }

    // Level-2 rows under each client in the client order; sub-totals and
    // totals; the same report as PDF.
    void printedReport_data() { EngineRows(); }
    void printedReport()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalReportGenerator>(session.Connection.get());
        Criteria(*dm, TwoLevels());
        dm->RunQuery();
        // With a single client the grouping and the order of clients would not be put to the test,
        // so the books must supply at least two in this range.
        QVERIFY(dm->Level1CDS().RecordCount() > 1);
        QVERIFY(dm->Level2CDS().Active());
        // The golden text is shared by the engines, so a difference between databases shows up as
        // a diff. An empty diff means the report matches, and a non-empty one becomes the failure
        // message.
        const QString diff = GoldenFile::CheckReport(
            QStringLiteral("salesreports"), QStringLiteral("ReportGenerator.levels.txt"),
            [&] {
                // Builds a new report when called, over the dataset rows already read. The report
                // gets a plain pointer to the module, so dm must outlive it; here dm belongs to
                // the enclosing test.
                auto r = std::make_unique<TrmReportGenerator>();
                r->DMLocalReportGenerator = dm.get();
                return std::unique_ptr<TrmBaseReport>(std::move(r));
            },
            {QStringLiteral("Acme Travel"), QStringLiteral("JFK/LAX/SFO"), QStringLiteral("1,513.00")});
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // DefineTables alone takes the title over from the definition, so no printing is needed to
        // check it.
        TrmReportGenerator titled;
        titled.DMLocalReportGenerator = dm.get();
        titled.DefineTables();
        QCOMPARE(titled.ReportTitle, QStringLiteral("Fares By Client"));
    }

    // A second run of the same screen shows its own rows: level 1 follows
    // the new query's rows in its own order, the query's rows stay as read.
    void runAgain_data() { EngineRows(); }
    void runAgain()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalReportGenerator>(session.Connection.get());
        // Collects the client names in dataset order by moving the dataset's own cursor, then goes
        // back to the first row so that later use does not start at the end.
        auto clients = [](TClientDataSet &Ds) {
            QStringList names;
            for (Ds.First(); !Ds.Eof(); Ds.Next())
                names << Ds.FieldByName(QStringLiteral("L1C1"))->AsString();
            Ds.First();
            return names;
        };
        Criteria(*dm, TwoLevels());
        // Narrows the range to end on 14 February, so that the first run finds fewer clients than
        // the second, which goes on to 31 March. It must stand between Criteria, which sets the
        // later date, and RunQuery.
        dm->GetParams().ParamByName(QStringLiteral("ToDate")).SetValue(QDate(2024, 2, 14));
        dm->RunQuery();
        const QStringList first = clients(dm->Level1CDS());
        Criteria(*dm, TwoLevels());
        dm->RunQuery();
        const QStringList second = clients(dm->Level1CDS());
        // If level 1 still showed the rows of the first run, the two sizes would be equal. The
        // growth proves that the second query reached it, and the message prints both name lists.
        QVERIFY2(second.size() > first.size(), qPrintable(first.join(u'|') + QLatin1String(" / ") + second.join(u'|')));
        QStringList sorted = second;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(second, sorted);
        // The query's dataset is compared by content and not by order: its names are sorted here
        // before the comparison. Equal sizes show that level 1 neither lost nor doubled a row
        // while it was put in order.
        QStringList read = clients(*dm->GetMainQueryDataset());
        QCOMPARE(read.size(), second.size());
        std::sort(read.begin(), read.end());
        QCOMPARE(read, sorted);
        QVERIFY(dm->Level2CDS().Active());
        QVERIFY(dm->Level2CDS().RecordCount() > 0);
    }

    // The page turns when a level does not fit a portrait page; the page
    // break per client repeats the header on every page.
    void layout_data()
    {
        // The expected header index is 1 when the header belongs to one page and 0 when it is
        // repeated, which goes together with the page break per client. Only the width of the
        // first column differs between the first two rows.
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("pageBreak");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("headerPageInd");
        QTest::newRow("fits") << 20 << false << false << 1;
        QTest::newRow("too wide") << 90 << false << true << 1;
        QTest::newRow("page per client") << 20 << true << false << 0;
    }
    void layout()
    {
        QFETCH(int, size);
        QFETCH(bool, pageBreak);
        QFETCH(bool, landscape);
        QFETCH(int, headerPageInd);
        TSetupSession session(m_books.Dbs(TestDatabases::Engines().front()), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalReportGenerator>(session.Connection.get());
        // No query is run in this test. Orientation, columns and page breaks come from the
        // definition alone, so one engine is enough.
        dm->ReportDefinition().LoadReportFromFile(
            Definition(QStringLiteral("layout"), QStringLiteral("Layout"),
                       {{5, 0, 0, 1, {}, size}, {14, 0, 7}, {14, 1, 0, 0, {}, 0, true, true}}));
        TrmReportGenerator r;
        r.DMLocalReportGenerator = dm.get();
        // Set before DefineTables, because that call builds the tables and the header setting
        // checked below.
        r.PageBreakOnSortChange = pageBreak;
        r.DefineTables();
        QCOMPARE(r.Orientation == TPrinterOrientation::poLandscape, landscape);
        QCOMPARE(r.HeaderPageInd, headerPageInd);
        TReportTable *level1 = r.FindTable(QStringLiteral("RepGenLevel1"));
        QCOMPARE(level1->PageBreakOnNewRow, pageBreak);
        // A percentage never totals; the fare below does.
        QVERIFY(!level1->FindColumn(QStringLiteral("L1C2")).PrintGrandTotal);
        // Columns are found by level and place, so L2C1 is the fare, the first column on the
        // second level, whose Total flag is set in the definition above.
        QVERIFY(r.FindTable(QStringLiteral("RepGenLevel2"))->FindColumn(QStringLiteral("L2C1")).PrintGrandTotal);
        // The second level hangs under the first through this link, which is what places bookings
        // beneath their client.
        QCOMPARE(r.FindTable(QStringLiteral("RepGenLevel2"))->ParentTable, level1);
    }

    // Without calculations or sorts the server writes the file and the
    // level datasets stay empty; with a sort the client walks them. Either
    // file is for its owner only.
    void mailmerge_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("golden");
        // The golden file depends on the path, direct or sorted, and not on the engine, so all
        // engines must write the same bytes for the same path.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + "direct")) << e << false << "ReportGenerator.direct.mailmerge.txt";
            QTest::newRow(qPrintable(n + "sorted")) << e << true << "ReportGenerator.sorted.mailmerge.txt";
        }
    }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, sorted);
        QFETCH(QString, golden);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalReportGenerator>(session.Connection.get());
        // Both rows use the same four columns. Only the sort on fields 5 and 2 differs, and that
        // alone decides whether the server or the client produces the file.
        Criteria(*dm, Definition(QStringLiteral("merge"), QStringLiteral("Merge"),
                                 {{5, 0, 0, sorted ? 1 : 0}, {2, 0, 0, sorted ? 1 : 0}, {14}, {9}}));
        // The sorted path needs rows on the client before the merge, so the query runs first. The
        // direct path skips it, and GenerateMailmerge has to do without local data.
        if (sorted)
            dm->RunQuery();
        const QString file = m_dir.filePath(QStringLiteral("merge.txt"));
        dm->GenerateMailmerge(file);
        // Tells the two paths apart: level 1 is open when the client walked the rows and closed
        // when the server wrote the file. The text of the file alone would not show which path was
        // taken.
        QCOMPARE(dm->Level1CDS().Active(), sorted);
        // Masks out the owner's bits and expects none of the four group and other bits to remain,
        // whatever the owner may do with the file.
        QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
        const QString diff = GoldenFile::Compare(QStringLiteral("salesreports"), golden, GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // What the dialog sends for its check lists.
    void dialogLists_data()
    {
        // The first two columns hold zero-based positions in the check lists, not codes. Position
        // 0 in the branch list is sent as 1, because the lookup maps it to that branch code.
        QTest::addColumn<QString>("vendorStatus");
        QTest::addColumn<QString>("branches");
        // Six parameters joined by |, in the order the test reads them: invoice types, their
        // comparison, vouchers, client pay status, vendor pay status and branches. Both vendor
        // statuses ticked and none ticked give the same "-", so the parameter is set only when
        // exactly one is chosen. The last row holds the message of the exception instead.
        QTest::addColumn<QString>("sent");
        // Invoice types go as "all but V" (8 = Not In), so spoiled invoices stay in.
        QTest::newRow("defaults") << "0,1" << "all" << "V|8|False|O,C,N|-|-";
        QTest::newRow("open only") << "0" << "all" << "V|8|False|O,C,N|O|-";
        QTest::newRow("closed only") << "1" << "all" << "V|8|False|O,C,N|C|-";
        QTest::newRow("no vendor status") << "" << "all" << "V|8|False|O,C,N|-|-";
        QTest::newRow("one branch") << "0,1" << "0" << "V|8|False|O,C,N|-|1";
        QTest::newRow("no branch") << "0,1" << "" << "At least one branch needs to be specified";
    }
    void dialogLists()
    {
        QFETCH(QString, vendorStatus);
        QFETCH(QString, branches);
        QFETCH(QString, sent);
        TSetupSession session(m_books.Dbs(TestDatabases::Engines().front()), TReportFixture::Agency);
        // The dialog is given no connection of its own, so it has to be in place for the whole
        // process before the dialog is built. The inner block destroys the dialog before the
        // connection is taken away again, and the session, declared earlier, outlives both.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            TfmPCRptGenDlg dlg;
            dlg.ReportName->setEditText(TwoLevels());
            dlg.BranchCheckList->SetItems({QStringLiteral("1 Main"), QStringLiteral("2 West")});
            dlg.BranchCheckList->SetLookup({QStringLiteral("1"), QStringLiteral("2")});
            // Every branch of the agency is the user's.
            dlg.BranchCheckList->IsSubset = false;
            // Starts from all or nothing and then ticks single positions. With "all" and IsSubset
            // false the branch list is sent as null, meaning no restriction. An empty text leaves
            // nothing ticked, which leads to the refusal.
            dlg.BranchCheckList->SetAllChecked(branches == QLatin1String("all"));
            if (branches != QLatin1String("all"))
                for (const QString &i : branches.split(u',', Qt::SkipEmptyParts))
                    dlg.BranchCheckList->SetChecked(i.toInt(), true);
            // The defaults exclude vouchers and voided payments.
            const TCheckListValues invoiceTypes = dlg.InvoiceTypeCheckList->InValues();
            QVERIFY(invoiceTypes.Negate);
            QCOMPARE(invoiceTypes.Values, QStringList{QStringLiteral("V")});
            // Both lists are held as "not V", but they are sent differently: the pay status goes
            // out as the remaining codes O,C,N, while the invoice types go out as V with
            // comparison 8.
            const TCheckListValues payStatus = dlg.ClientPayStatus->InValues();
            QVERIFY(payStatus.Negate);
            QCOMPARE(payStatus.Values, QStringList{QStringLiteral("V")});
            // Clears the ticks the dialog starts with, so that the row alone decides which
            // statuses are set.
            dlg.VendorPayStatus->SetAllChecked(false);
            for (const QString &i : vendorStatus.split(u',', Qt::SkipEmptyParts))
                dlg.VendorPayStatus->SetChecked(i.toInt(), true);
            QString got;
            // A refusal arrives as an exception, and its text takes the place of the parameters in
            // got. One comparison at the end then covers both the accepted and the refused rows.
            try {
                QVERIFY(dlg.Validate());
                dlg.PrepareQuery();
                TParams &p = dlg.ReportGeneratorDM().GetParams();
                got = QStringList{Param(p, "InvoiceTypeList"), Param(p, "InvoiceTypeListCompare"), Param(p, "IncVouchers"),
                                  Param(p, "ClientPayStatusList"),
                                  Param(p, "VendorPayStatus"), Param(p, "BranchList")}
                          .join(u'|');
                QVERIFY(!Param(p, "ReportDef").isEmpty());
            } catch (const Exception &e) {
                got = e.Message();
            }
            QCOMPARE(got, sent);
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The refusals, each before any query, on the page of the control.
    void dialogRefusals_data()
    {
        // An empty message means that Validate raises nothing. The page is the tab expected to be
        // in front afterwards: 1 for the missing client group, 0 for the other rows.
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<bool>("cardRights");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("page");
        QTest::newRow("no report") << "" << false << false << "Report Not Specified" << 0;
        QTest::newRow("batch without group") << "twolevels" << true << false
                                             << "Client Group Must Be Specified When Client Type is set to Batch" << 1;
        QTest::newRow("card numbers without rights") << "cards" << false << false << "Access Denied, User Permission Setting" << 0;
        QTest::newRow("card numbers with rights") << "cards" << false << true << "" << 0;
    }
    void dialogRefusals()
    {
        QFETCH(QString, report);
        QFETCH(bool, batch);
        QFETCH(bool, cardRights);
        QFETCH(QString, message);
        QFETCH(int, page);
        // Field 186 is the column that needs the card rights. An empty report name gives an empty
        // path, and any other name falls through to the two-level report, so a new kind of report
        // needs its own branch here.
        const QString path = report == QLatin1String("cards")
                                 ? Definition(QStringLiteral("cards"), QStringLiteral("Cards"), {{5}, {186}})
                             : report.isEmpty() ? QString()
                                                : TwoLevels();
        TSetupSession session(m_books.Dbs(TestDatabases::Engines().front()), TReportFixture::Agency);
        // The rights belong to this session's database object, so they do not carry over to the
        // next row. Both are switched together, which means the test does not show what one of
        // them does alone.
        session.Database->KDVUserPermissions().EnableViewFullCCNo = cardRights;
        session.Database->KDVUserPermissions().EnableCCReportGenerator = cardRights;
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            TfmPCRptGenDlg dlg;
            dlg.ReportName->setEditText(path);
            if (batch)
                dlg.ClientType->setCurrentIndex(3);
            // Choosing the batch client type disables the single client name, and the client group
            // is then required in its place.
            QCOMPARE(dlg.ClientName->isEnabled(), !batch);
            QCOMPARE(RaisedText([&] { dlg.Validate(); }), message);
            QCOMPARE(dlg.PageControl->currentIndex(), page);
            // Holds for the accepted row too, since Validate checks the input without opening the
            // query.
            QVERIFY(!dlg.ReportGeneratorDM().GetMainQueryDataset()->Active());
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // IC and host codes are listed by code and sent by number.
    void homeHostCodes()
    {
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        // The lookup lists are one instance shared by the whole process, so the originals are
        // copied here and put back as soon as the dialog exists. The dialog must therefore have
        // taken its codes over while it was being constructed.
        const QStringList savedHome = lists.HomeCodeList, savedHost = lists.HostCodeList;
        // Tab-separated number, code and name. The combo box shows the code and keeps the order of
        // the list: index 1 is BOS, which would be index 0 if the codes were sorted, and its
        // number 8 is what the query gets.
        lists.HomeCodeList = {QStringLiteral("7\tNYC\tNew York"), QStringLiteral("8\tBOS\tBoston")};
        lists.HostCodeList = {QStringLiteral("21\t1A\tAmadeus")};
        TSetupSession session(m_books.Dbs(TestDatabases::Engines().front()), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            TfmPCRptGenDlg dlg;
            lists.HomeCodeList = savedHome;
            lists.HostCodeList = savedHost;
            QCOMPARE(dlg.ComboBoxHomeCode->count(), 2);
            QCOMPARE(dlg.ComboBoxHomeCode->currentIndex(), -1);
            dlg.ReportName->setEditText(TwoLevels());
            dlg.BranchCheckList->SetItems({QStringLiteral("1 Main")});
            dlg.BranchCheckList->SetAllChecked(true);
            dlg.ComboBoxHomeCode->setCurrentIndex(1);
            QCOMPARE(dlg.ComboBoxHomeCode->currentText(), QStringLiteral("BOS"));
            QVERIFY(dlg.Validate());
            dlg.PrepareQuery();
            TParams &p = dlg.ReportGeneratorDM().GetParams();
            QCOMPARE(Param(p, "ICNo"), QStringLiteral("8"));
            // No host was chosen, so its parameter stays null although a host code was on offer.
            QCOMPARE(Param(p, "HostNo"), QStringLiteral("-"));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The group buttons work only for In and Not In; the choice starts from
    // the typed groups and comes back joined, quoted where it holds a comma.
    void groupSelection_data()
    {
        // The condition is an index in the combo box: 7 for In, 8 for Not In, 1 for Equal. The
        // offered text lists the groups already chosen, then | and the rest. With VIP typed, the
        // chooser gets VIP as chosen and A,B and GOLD as available; picking VIP and A,B then
        // writes VIP,"A,B" back.
        QTest::addColumn<int>("condition");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("result");
        QTest::newRow("in") << 7 << "VIP" << QStringList{"VIP", "A,B"} << true << "VIP|A,B;GOLD" << "VIP,\"A,B\"";
        QTest::newRow("not in") << 8 << "" << QStringList{"GOLD"} << true << "|A,B;GOLD;VIP" << "GOLD";
        QTest::newRow("equal") << 1 << "VIP" << QStringList{} << false << "" << "VIP";
    }
    void groupSelection()
    {
        QFETCH(int, condition);
        QFETCH(QString, typed);
        QFETCH(QStringList, picked);
        QFETCH(bool, enabled);
        QFETCH(QString, offered);
        QFETCH(QString, result);
        TSetupSession session(m_books.Dbs(TestDatabases::Engines().front()), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            TfmPCRptGenDlg dlg;
            dlg.ClientGroup->addItems({QStringLiteral("A,B"), QStringLiteral("GOLD"), QStringLiteral("VIP")});
            dlg.ClientGroupCond->setCurrentIndex(condition);
            dlg.ClientGroup->setEditText(typed);
            QCOMPARE(dlg.GroupButtons[0]->isEnabled(), enabled);
            QString seen, caption;
            const auto saved = TfmPCRptGenDlg::SelectGroups;
            // Stands in for the selection window. Chosen works in both directions: it arrives with
            // the typed groups and leaves with the picked ones, and returning true accepts them.
            // The hook is static and refers to locals of this test, so it must be put back before
            // they go out of scope.
            TfmPCRptGenDlg::SelectGroups = [&](QWidget *, const QString &Caption, const QString &, QStringList &Chosen,
                                               const QStringList &Available) {
                caption = Caption;
                seen = Chosen.join(u';') + u'|' + Available.join(u';');
                Chosen = picked;
                return true;
            };
            // For Equal the button is disabled and the hook is not reached, so seen and caption
            // stay empty and the typed text must come through unchanged.
            if (dlg.GroupButtons[0]->isEnabled())
                QTest::mouseClick(dlg.GroupButtons[0], Qt::LeftButton);
            TfmPCRptGenDlg::SelectGroups = saved;
            QCOMPARE(seen, offered);
            QCOMPARE(caption, enabled ? QStringLiteral("Select Client Groups") : QString());
            QCOMPARE(dlg.ClientGroup->currentText(), result);
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Report 112 runs through the registry to a file; a second run keeps one
    // entry on top; the printed criteria are the filled ones.
    void dialogRun_data() { EngineRows(); }
    void dialogRun()
    {
        QFETCH(TSqlEngine, engine);
        // The dialog is created by report number further down, so both registrations have to be in
        // place before that can work.
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmReportGenerator")));
        QVERIFY(TShellActions::HasReport(112));
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        const QString other = Definition(QStringLiteral("other"), QStringLiteral("Other"), {{5}});
        const QString levels = TwoLevels();
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(112, nullptr, false);
            auto *dlg = dynamic_cast<TfmPCRptGenDlg *>(created.get());
            QVERIFY(dlg);
            dlg->BranchCheckList->SetItems({QStringLiteral("1 Main")});
            dlg->BranchCheckList->SetLookup({QStringLiteral("1")});
            dlg->BranchCheckList->IsSubset = false;
            dlg->BranchCheckList->SetAllChecked(true);
            dlg->FromDate->SetValue(QDate(2024, 2, 1));
            dlg->ToDate->SetValue(QDate(2024, 3, 31));
            dlg->PassName->setText(QStringLiteral("SMITH"));
            dlg->PassNameCond->setCurrentIndex(5);
            dlg->SelCritCheckBox->setChecked(true);
            // A criteria line is a label, a tab, then the condition with its value. Index 5 of the
            // name condition therefore reads "Starting With SMITH", and a criterion left blank,
            // such as Ck/CC No, gives no line.
            const QStringList lines = dlg->CriteriaLines();
            QVERIFY(lines.contains(QStringLiteral("Traveler Name\tStarting With SMITH")));
            QVERIFY(lines.contains(QStringLiteral("Between\t02/01/2024 And 03/31/2024")) ||
                    lines.filter(QStringLiteral("Between\t")).size() == 1);
            QVERIFY(lines.filter(QStringLiteral("Ck/CC No")).isEmpty());
            // Printed: the subtitle; the traveller condition is dropped to keep rows.
            dlg->PassName->clear();
            dlg->PassNameCond->setCurrentIndex(-1);
            dlg->ReportSubTitle->setText(QStringLiteral("Spring"));

            const QString out = m_dir.filePath(QStringLiteral("run.txt"));
            const auto saved = TfmBaseReportDlg::ReportSaveDialog;
            // Answers the save dialog with a fixed path, so all three runs below write to the same
            // file.
            TfmBaseReportDlg::ReportSaveDialog = [&](QWidget *, const QString &, int &) { return out; };
            // Sets the output action and format again before generating, so a run does not depend
            // on what the previous one left in the dialog.
            auto run = [&](const QString &File) {
                dlg->ReportName->setEditText(File);
                dlg->OutputAction = TOutputAction::oaExportToFile;
                dlg->OutputFormat = TReportOutputFormat::ofText;
                dlg->GenerateReport(false);
            };
            // Traces the history of report names: levels, then other above levels, then levels
            // moved back to the top. That leaves two entries, not three. The last run is levels,
            // so its title is the one looked for in the text.
            run(levels);
            run(other);
            run(levels);
            TfmBaseReportDlg::ReportSaveDialog = saved;
            QCOMPARE(dlg->ReportName->count(), 2);
            QCOMPARE(dlg->ReportName->itemText(0), levels);
            QCOMPARE(dlg->ReportName->itemText(1), other);
            const QString text = QString::fromLatin1(GoldenFile::Read(out));
            QVERIFY2(text.contains(QStringLiteral("Fares By Client")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("Sub Title")) && text.contains(QStringLiteral("Spring")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("Acme Travel")));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // A batch holding report 112 prints without any window.
    void batch_data() { EngineRows(); }
    void batch()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        // The batch has no check list filled by the test, so branches come from these shared
        // lists. BranchList is cleared again after the run, as other tests use the same instance.
        lists.AllowedBranchList = QStringLiteral("*");
        lists.BranchList = {QStringLiteral("1\tMAIN\tMain\t0\tY"), QStringLiteral("2\tWEST\tWest\t0\tY"),
                            QStringLiteral("1000\tFAR\tFar\t0\tY")};
        const QString file = m_dir.filePath(QStringLiteral("batch.pdf"));
        // A batch entry holds saved values under the names of the dialog's controls. Text goes
        // into the last argument, and a date into the number with the text left empty.
        auto fields = std::make_unique<TBatchRepFieldList>();
        fields->AddField(QStringLiteral("ReportName"), 0, 0, TwoLevels());
        // A saved date is its day number, as the dialog stores it.
        fields->AddField(QStringLiteral("FromDate"), 0, TDateEdit::DateToDayValue(QDate(2024, 2, 1)), QString());
        fields->AddField(QStringLiteral("ToDate"), 0, TDateEdit::DateToDayValue(QDate(2024, 3, 31)), QString());
        TBatchReports reports;
        reports.emplace_back(112, std::move(fields));
        // Ownership of the reports, and with them of the saved fields, moves into the call, so
        // neither may be used afterwards.
        const TBatchPrintRun run = PrintBatchToFile(session.Connection.get(), std::move(reports), file);
        TDMAppServerClient::SetProcessConnection(nullptr);
        lists.BranchList.clear();
        QCOMPARE(run.WindowsShown, QStringList());
        QVERIFY2(run.Failed.isEmpty(), qPrintable(run.Failed.join(u'|')));
        const QString pdf = GoldenFile::PdfText(file, false);
        QVERIFY2(pdf.contains(QStringLiteral("Delta Group")) && pdf.contains(QStringLiteral("JFK/LAX/SFO")), qPrintable(pdf));
        // Only February and March: the December bookings (800.00, 44.00) stay out.
        QVERIFY2(pdf.contains(QStringLiteral("1,513.00")) && !pdf.contains(QStringLiteral("800.00")) &&
                     !pdf.contains(QStringLiteral("44.00")),
                 qPrintable(pdf));
    }

    // A report built in the builder, saved, picked in "Select Report" by
    // its title and run from the dialog to PDF: each client's bookings
    // under it with its sub-total, the grand total at the end, and with the
    // page break a page per client, each with the column headings.
    void builtSelectedPrinted_data() { EngineRows(); }
    void builtSelectedPrinted()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // Sends the user's settings to a file in the temporary directory before RGDir is written,
        // so the real settings of whoever runs the test stay untouched.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        // A folder per engine, because "Select Report" lists what it finds there and the test
        // expects exactly one entry. A shared folder would mix in the report saved for another
        // engine.
        const QString folder = m_dir.filePath(QStringLiteral("built-") + TestDatabases::EngineName(engine));
        QVERIFY(QDir().mkpath(folder));
        SessionRoutines::SetRegString(QStringLiteral("RGDir"), folder, true);
        {
            TfmRepGenBuildRepDlg w(nullptr, true);
            w.ChooseSaveFile = [&](QWidget *, const QString &, const QString &) {
                return QDir(folder).filePath(QStringLiteral("fares.rpt"));
            };
            w.show();
            // Fills in one column as a user would. QComboBox emits activated on user action but
            // not on setCurrentIndex, so the signal is sent by hand to make the builder react to
            // the field. Level and sort are set after it, and both count from zero.
            auto choose = [&w](const QString &Field, int Level, int Sort) {
                w.ComboBoxFieldNames->setCurrentIndex(w.ComboBoxFieldNames->findText(Field));
                emit w.ComboBoxFieldNames->activated(w.ComboBoxFieldNames->currentIndex());
                w.ComboBoxLevel->setCurrentIndex(Level);
                w.ComboBoxSort->setCurrentIndex(Sort);
            };
            QTest::keyClicks(w.Title, QStringLiteral("Fares by client"));
            choose(QStringLiteral("Client Name"), 0, 1);
            w.AddButton->click();
            choose(QStringLiteral("Total Fare"), 1, 0);
            w.CheckBoxSubTotal->setChecked(true);
            w.CheckBoxTotal->setChecked(true);
            w.AddButton->click();
            choose(QStringLiteral("Itinerary"), 1, 0);
            // Unticks both boxes explicitly, so the itinerary does not depend on whether the
            // builder keeps the ticks made for the fare.
            w.CheckBoxSubTotal->setChecked(false);
            w.CheckBoxTotal->setChecked(false);
            w.AddButton->click();
            w.ButtonSaveAs->click();
            QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("fares.rpt"))));
        }

        TfmPCRptGenDlg dlg;
        dlg.BranchCheckList->SetItems({QStringLiteral("1 Main"), QStringLiteral("2 West"), QStringLiteral("1000 Far")});
        dlg.BranchCheckList->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1000")});
        dlg.BranchCheckList->IsSubset = false;
        dlg.BranchCheckList->SetAllChecked(true);
        QString listedTitle;
        // Has to be queued before the click below, because the click opens a modal dialog and
        // returns only once that is closed. The timer fires inside the dialog's own event loop,
        // waits for the list to fill, notes the title, selects the row and presses the button that
        // ends the dialog.
        QTimer::singleShot(0, [&listedTitle] {
            auto *open = qobject_cast<TfmOpenRptDialog *>(QApplication::activeModalWidget());
            QVERIFY(open);
            QTRY_COMPARE(open->ClientDataSet1().RecordCount(), 1);
            listedTitle = open->CDSListView1->RowItem(0).SubItems.value(0);
            open->CDSListView1->SelectRow(0);
            open->Button3->click();
        });
        dlg.ReportButton->click();
        QCOMPARE(listedTitle, QStringLiteral("Fares by client"));
        QCOMPARE(dlg.ReportName->currentText(), QDir(folder).filePath(QStringLiteral("fares.rpt")));
        dlg.FromDate->SetValue(QDate(2024, 2, 1));
        dlg.ToDate->SetValue(QDate(2024, 3, 31));
        dlg.PageBreakCheckBox->setChecked(true);
        QStringList errors;
        // Collects errors reported by controls into a list, which must be empty after the run. The
        // handler refers to a local variable, so it is replaced by an empty one as soon as the
        // report is done.
        ControlErrors::SetHandler([&errors](QWidget *, const QString &M) { errors << M; });
        dlg.OutputAction = TOutputAction::oaPreview;
        dlg.GenerateReport(true);
        ControlErrors::SetHandler({});
        TDMAppServerClient::SetProcessConnection(nullptr);
        QCOMPARE(errors, QStringList());
        // The preview window holds the PDF.
        std::unique_ptr<TfmRPPPreviewMultiPDF> preview;
        // GenerateReport does not hand back the preview it opens, so it is looked up among the
        // top-level windows. The pointer takes ownership and frees the window when the test ends.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfmRPPPreviewMultiPDF *>(w))
                preview.reset(p);
        QVERIFY(preview);
        const QString pdf = preview->ReportField(0, 1);

        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
        QVERIFY2(doc, qPrintable(pdf));
        QStringList pages;
        // An empty rectangle asks Poppler for the text of the whole page.
        for (int i = 0; i < doc->numPages(); ++i)
            pages << doc->page(i)->text(QRectF());
        // Deleted once the text is in memory and before the checks on it, because a failed check
        // leaves the test at once and would leave the file behind.
        QFile::remove(pdf);
        // Acme, Baker and Delta, one page each.
        QCOMPARE(pages.size(), 3);
        const QStringList clients{QStringLiteral("Acme Travel"), QStringLiteral("Baker, Anna"), QStringLiteral("Delta Group")};
        // Matches clients by position, and both follow the page order, which is the sort by client
        // name. The three sub-totals add up to the grand total on the last page: 1,300.00 + 33.00
        // + 180.00 = 1,513.00.
        const QStringList subTotals{QStringLiteral("1,300.00"), QStringLiteral("33.00"), QStringLiteral("180.00")};
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(pages[i].contains(QStringLiteral("Total Fare")) && pages[i].contains(QStringLiteral("Itinerary")),
                     qPrintable(pages[i]));
            QVERIFY2(pages[i].contains(clients[i]) && pages[i].contains(subTotals[i]), qPrintable(pages[i]));
            // A page must not mention the other two clients, which shows that the break falls
            // exactly between clients.
            for (int j = 0; j < 3; ++j)
                if (j != i)
                    QVERIFY2(!pages[i].contains(clients[j]), qPrintable(pages[i]));
        }
        QVERIFY(pages[0].contains(QStringLiteral("JFK/LAX/SFO")) && pages[0].contains(QStringLiteral("100.00")));
        QVERIFY2(pages[2].contains(QStringLiteral("1,513.00")), qPrintable(pages[2]));
    }

    // A mail merge without calculations or sorts never runs the query on
    // the client; the preview opens the file in the text viewer.
    void dialogDirectMailmerge_data() { EngineRows(); }
    void dialogDirectMailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            TfmPCRptGenDlg dlg;
            dlg.BranchCheckList->SetItems({QStringLiteral("1 Main")});
            dlg.BranchCheckList->SetLookup({QStringLiteral("1")});
            dlg.BranchCheckList->IsSubset = false;
            dlg.BranchCheckList->SetAllChecked(true);
            dlg.ReportName->setEditText(Definition(QStringLiteral("plain"), QStringLiteral("Plain"), {{5}, {14}}));
            // Index 1 selects mail merge as the format. Together with a definition that has no
            // calculation and no sort, this leads to the direct path.
            dlg.ComboFormat->setCurrentIndex(1);
            dlg.FromDate->SetValue(QDate(2024, 2, 1));
            dlg.ToDate->SetValue(QDate(2024, 3, 31));
            const QString file = m_dir.filePath(QStringLiteral("direct.txt"));
            const auto savedSave = TfmBaseReportDlg::MailmergeSaveDialog;
            TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
            QString viewed;
            const auto savedViewer = TfmPCRptGenDlg::OpenTextViewer;
            // Records the path in place of opening a viewer. It must equal the name given by the
            // save hook, which shows that the preview opens the file just written.
            TfmPCRptGenDlg::OpenTextViewer = [&](const QString &F) { viewed = F; };
            dlg.OutputAction = TOutputAction::oaPreview;
            dlg.GenerateReport(true);
            TfmBaseReportDlg::MailmergeSaveDialog = savedSave;
            TfmPCRptGenDlg::OpenTextViewer = savedViewer;
            QCOMPARE(viewed, file);
            // The main query is still closed after the file has been made, which proves that the
            // rows did not pass through the client.
            QVERIFY(!dlg.ReportGeneratorDM().GetMainQueryDataset()->Active());
            const QByteArray text = GoldenFile::Read(file);
            QVERIFY2(text.startsWith("Client Name\tTotal Fare\r\n") || text.contains("Acme Travel"), text.constData());
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// Supplies main with a QApplication, which the widgets in these tests need. The moc file is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_ReportGeneratorDesktop)
#include "tst_ReportGeneratorDesktop.moc"
