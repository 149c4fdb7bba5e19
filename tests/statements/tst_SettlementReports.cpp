/*
 * Runs the settlement report, the reconciliation and their dialogs against the fixture's books,
 * once per database engine. Each _data slot supplies rows to the slot of the same name, which
 * opens a session, fetches a data module or creates a dialog, and compares the outcome with a
 * golden file or with literal values. initTestCase builds the books and sets the shared format,
 * clock, delimiter and lookup list that the tests rely on. cleanupTestCase withdraws the clock and
 * clears the databases. The dialog tests also lend their session's connection to the process and
 * take it back at the end.
 */
#include "SettlementFixture.h"
#include "support/GoldenFile.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboARCNo.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "setup/client/TdmLocalGlobal.h"
#include "statements/server/TBalanceAging.h"
#include "statements/ui/TDMLocalARCBSPReconciliation.h"
#include "statements/ui/TDMLocalARCBSPReport.h"
#include "statements/ui/TfmARCReconDlg.h"
#include "statements/ui/TfmARCRptDlg.h"
#include "statements/ui/TrmARCBSPReconciliation.h"
#include "statements/ui/TrmARCBSPReport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// The settlement report (59) and the settlement reconciliation (68) over
// the settlement week: printed against golden files and in the PDF, their
// mail-merge files, and their dialogs offscreen.
class tst_SettlementReports : public QObject
{
    Q_OBJECT

    TSettlementFixture m_books;

private slots:
    // Qt Test calls this once before the first test. The settings made here are static, not part
    // of a session, so they hold for the tests that follow, and changing one can alter golden
    // files and dialog messages alike.
    void initTestCase()
    {
        m_books.Create(QStringLiteral("settleui"));
        // The current settings are copied, changed in one field and set again, so the other
        // formats stay as they were. The dialog tests type dates such as 03/04/2024 and expect
        // 03/15/2024 in a message, and both depend on this pattern.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        // Only the address of the fixture's clock is handed over, so the clock has to outlive its
        // use. cleanupTestCase passes nullptr while m_books still exists.
        TBalanceAging::SetClock(&m_books.Clock);
        TDMLocalARCBSPReport::MailmergeDelimiter = QStringLiteral(",");
        // One entry, written as number, tab and name. settlementDialog expects a newly created
        // dialog to hold the fixture's number already, without anyone choosing it.
        TGlobalLookupLists::Instance().ARCNoList = {QStringLiteral("12345678\tMain ARC")};
    }
    void cleanupTestCase()
    {
        TBalanceAging::SetClock(nullptr);
        m_books.Dbs.Clear();
    }

    // Card groups, "Credit Ttls", a new page, cash groups and "Cash Ttls",
    // the branch and the summary; the sales-tax columns, QST, landscape and
    // the authorized amount in the second country version; an empty week.
    void settlementReport_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("country");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        // The engine name leads each row name, which keeps the names distinct between engines.
        // Values must follow the order and types of the columns above; Qt Test turns a plain
        // string literal into a QString, so the golden names fit their column.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "first version"))
                << e << 1 << TSettlementFixture::From << "ARCBSPReport.txt"
                << QStringList{"Credit Sales", "Credit Ttls", "Cash Adjustments",
                               "Cash Ttls", "Net Remittance Amount", "398.00", "69.00", "Downtown Office", "240310"};
            // Country 2 is also the value for which settlementReport expects landscape. The 399.00
            // looked for in the PDF is the same figure as the 39900 that the server test expects
            // for its first agency.
            QTest::newRow(qPrintable(n + "second version"))
                << e << 2 << TSettlementFixture::From << "ARCBSPReport.v2.txt"
                << QStringList{"Comm QST", "Other Taxes", "Authorized Amount", "399.00"};
            // The range becomes 1 to 7 January 2024, because the test adds six days to the start.
            // The SubTotal and Summary texts must be printed even though the week brings no
            // documents.
            QTest::newRow(qPrintable(n + "empty week"))
                << e << 1 << QDate(2024, 1, 1) << "ARCBSPReport.empty.txt" << QStringList{"SubTotal", "Summary"};
        }
    }
    void settlementReport()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, country);
        QFETCH(QDate, from);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        // Locals are destroyed in reverse order, so the session, declared first, is still there
        // when the data module fetched through it goes away. Keep this order.
        TSetupSession session(m_books.Dbs(engine), TSettlementFixture::Agency);
        auto dm = TSettlementFixture::Fetch<TDMLocalARCBSPReport>(session, from, from.addDays(6));
        bool landscape = false;
        // CheckReport receives a function that builds the report, not a finished one, and owns
        // what it returns. The report keeps a bare pointer to the data module, which therefore has
        // to stay alive in this scope until CheckReport is done.
        const QString failed = GoldenFile::CheckReport(QStringLiteral("statements"), golden, [&]() -> std::unique_ptr<TrmBaseReport> {
            auto r = std::make_unique<TrmARCBSPReport>();
            r->LocalARCBSPReportDM = dm.get();
            r->CountryVersionNo = country;
            r->ReportTitle = QStringLiteral("ARC Sales Report ") + TrmARCBSPReport::FormatARCNo(TSettlementFixture::ARCNo);
            r->ARCNo = TrmARCBSPReport::FormatARCNo(TSettlementFixture::ARCNo);
            r->AuthNo = QStringLiteral("240310");
            r->BranchName = QStringLiteral("Downtown Office");
            r->BranchAddr = QStringLiteral("1 Main St");
            r->BranchCityStZip = QStringLiteral("Springfield IL 62701");
            // The orientation is noted from inside the report because CheckReport owns it and the
            // test has no pointer left afterwards. The handler captures the raw address, which
            // stays valid when the unique_ptr is moved out by the return; capturing r itself by
            // reference would dangle.
            r->OnAfterPrintReport = [&landscape, p = r.get()] {
                landscape = p->Orientation == TPrinterOrientation::poLandscape;
            };
            return r;
        }, inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(landscape, country == 2);
    }

    // Marks "*", "#" and "+", adjustments and voids, the cash and card
    // totals; the passenger column in landscape; the airline groups.
    void reconciliationReport_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // An empty map leaves the reconciliation at its default criteria, which means valid
            // documents without the voided one. The mark in front of a ticket number is part of
            // the text searched for, so a wrong mark fails the row.
            QTest::newRow(qPrintable(n + "standard"))
                << e << QVariantMap{} << false << "ARCBSPReconciliation.txt"
                << QStringList{"*0011000103", "#0011000104", "+0011000800", "Number of Tickets", "ARC Adjustments",
                               "Net Cash", "Net Credit"};
            // IncVoids 2 takes valid and voided documents together, whereas 1 would take the
            // voided ones alone. Ticket 0011000102 is the voided one, so finding it shows that the
            // choice reached the query.
            QTest::newRow(qPrintable(n + "with voids"))
                << e << QVariantMap{{"IncVoids", 2}} << false << "ARCBSPReconciliation.voids.txt"
                << QStringList{"Voided", "0011000102"};
            QTest::newRow(qPrintable(n + "expanded"))
                << e << QVariantMap{} << true << "ARCBSPReconciliation.wide.txt"
                << QStringList{"Passenger", "ADAMS/AMY"};
            QTest::newRow(qPrintable(n + "by airline"))
                << e << QVariantMap{{"ReportType", 1}} << false << "ARCBSPReconciliation.airline.txt"
                << QStringList{"American Airlines", "001"};
        }
    }
    void reconciliationReport()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(bool, wide);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_books.Dbs(engine), TSettlementFixture::Agency);
        auto dm = TSettlementFixture::Fetch<TDMLocalARCBSPReconciliation>(session, TSettlementFixture::From, TSettlementFixture::To, params);
        bool landscape = false;
        const QString failed = GoldenFile::CheckReport(QStringLiteral("statements"), golden, [&]() -> std::unique_ptr<TrmBaseReport> {
            auto r = std::make_unique<TrmARCBSPReconciliation>();
            r->LocalReconciliationDM = dm.get();
            r->ReportTitle = QStringLiteral("ARC Reconciliation Report (ARC #12345678)");
            // The same map drives the query and the layout, so that the grouping printed matches
            // the rows fetched. For rows without ReportType, value() gives an invalid QVariant,
            // toInt() turns it into 0 and the report is printed by ticket.
            r->ByAirline = params.value(QStringLiteral("ReportType")).toInt() == 1;
            r->SetWide(wide);
            r->OnAfterPrintReport = [&landscape, p = r.get()] {
                landscape = p->Orientation == TPrinterOrientation::poLandscape;
            };
            return r;
        }, inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // Only the "expanded" row sets wide, so the other three must come out in portrait. The
        // passenger column and the page orientation thus change together.
        QCOMPARE(landscape, wide);
    }

    void mailmerge_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("reconciliation");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "settlement")) << e << false << "ARCBSPReport.mm.csv";
            QTest::newRow(qPrintable(n + "reconciliation")) << e << true << "ARCBSPReconciliation.mm.csv";
        }
    }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, reconciliation);
        QFETCH(QString, golden);
        TSetupSession session(m_books.Dbs(engine), TSettlementFixture::Agency);
        // Each row gets its own directory, removed when the test function ends, so a file written
        // for one engine can't be compared by mistake for another. The file is read before that
        // happens.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("mm.csv"));
        // The data module is a temporary that lives to the end of the full statement, long enough
        // for GenerateMailmerge to write the file. Both branches write to the same path, and the
        // golden name tells the formats apart.
        if (reconciliation)
            TSettlementFixture::Fetch<TDMLocalARCBSPReconciliation>(session, TSettlementFixture::From, TSettlementFixture::To)
                ->GenerateMailmerge(file);
        else
            TSettlementFixture::Fetch<TDMLocalARCBSPReport>(session, TSettlementFixture::From, TSettlementFixture::To)->GenerateMailmerge(file);
        const QString diff = GoldenFile::Compare(QStringLiteral("statements"), golden, GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Report 59's dialog: the date messages, the authorization number and
    // title it prints, and its criteria fetching the week.
    void settlementDialog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "no from")) << e << "" << "03/10/2024" << "From Date Is Missing";
            QTest::newRow(qPrintable(n + "no to")) << e << "03/04/2024" << "" << "To Date Is Missing.";
            // The to date lies one day past the 03/15/2024 that the message names as the system
            // date. The message is compared as a whole, so the date format set in initTestCase
            // matters here too.
            QTest::newRow(qPrintable(n + "future"))
                << e << "03/04/2024" << "03/16/2024" << "To date is greater than system date (03/15/2024)";
            // An empty message means that Validate must raise nothing. It also switches on the
            // longer second half of settlementDialog, which needs a valid week in both fields.
            QTest::newRow(qPrintable(n + "week")) << e << "03/04/2024" << "03/10/2024" << "";
        }
    }
    void settlementDialog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        TSetupSession session(m_books.Dbs(engine), TSettlementFixture::Agency);
        // The dialog is created by report number and gets no session, so the connection is
        // supplied for the process beforehand. The inner block then destroys the dialog and its
        // data module before the connection is taken away again.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(59, nullptr, false);
            // Create returns the base type, and the cast proves that number 59 leads to this
            // dialog; any other class gives null and ends the test. Ownership stays with created.
            auto *dlg = dynamic_cast<TfmARCRptDlg *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("ARC Report"));
            QCOMPARE(dlg->EditARCNo->GetNumber(), qint64(TSettlementFixture::ARCNo));
            dlg->EditDate1->setText(from);
            dlg->EditDate2->setText(to);
            QCOMPARE(RaisedText([&] { dlg->Validate(); }), message);
            if (message.isEmpty()) {
                // Leaving a to date before the from date is pointed out.
                QString shown;
                // The handler writes to the local variable shown, so the previous one is kept and
                // put back before that variable goes out of scope.
                const ControlErrors::THandler before =
                    ControlErrors::SetHandler([&shown](QWidget *, const QString &Message) { shown = Message; });
                dlg->EditDate2->setText(QStringLiteral("03/01/2024"));
                // Setting the text from code does not count as leaving the field, so the signal is
                // emitted by hand. 03/01/2024 lies before the from date 03/04/2024 and must bring
                // up the message.
                emit dlg->EditDate2->editingFinished();
                QCOMPARE(shown, QStringLiteral("Invalid Date Range."));
                shown.clear();
                // The valid to date returns for two reasons: leaving the field must now show
                // nothing, and the query further down reads its week from these fields. Clearing
                // shown first keeps the old message from being mistaken for a new one.
                dlg->EditDate2->setText(to);
                emit dlg->EditDate2->editingFinished();
                QCOMPARE(shown, QString());
                ControlErrors::SetHandler(before);
                // With nothing typed, the number agrees with the to date 03/10/2024 written as
                // two-digit year, month and day. Once EditAuth holds text, that text is returned
                // instead.
                QCOMPARE(dlg->AuthNo(), QStringLiteral("240310"));
                dlg->EditAuth->setText(QStringLiteral("A1"));
                QCOMPARE(dlg->AuthNo(), QStringLiteral("A1"));
                QCOMPARE(dlg->Title(), QStringLiteral("ARC Sales Report 12 34567-8"));
                // The settlement branch replaces the agency's title lines.
                TdmLocalGlobal global(session.Connection.get());
                // The branches are loaded before the object becomes the shared instance that
                // SettlementBranch relies on. It is a local variable, so the instance has to be
                // reset before the block ends.
                global.RefreshARCBranchCDS();
                TdmLocalGlobal::SetInstance(&global);
                QString name = QStringLiteral("Agency"), address = QStringLiteral("Street"), city = QStringLiteral("Town");
                // The three strings go in filled and may be overwritten. An unknown number must
                // leave them alone, so the agency's own lines survive; the fixture's number must
                // replace all three.
                dlg->SettlementBranch(87654321, name, address, city);
                QCOMPARE(QStringList({name, address, city}), QStringList({"Agency", "Street", "Town"}));
                dlg->SettlementBranch(TSettlementFixture::ARCNo, name, address, city);
                // Reset ahead of the comparison, because a failing QCOMPARE returns at once and
                // would leave the shared pointer aimed at a destroyed local.
                TdmLocalGlobal::SetInstance(nullptr);
                QCOMPARE(QStringList({name, address, city}),
                         QStringList({"Downtown Office", "1 Main St", "Springfield IL 62701"}));
                dlg->UDIDVal->setText(QStringLiteral("corp"));
                dlg->PrepareQuery();
                dlg->ARCBSPReportDM().RunQuery();
                // 13 is the length of the full list the server test expects for its first agency,
                // including the two added conjunction tickets. The UDID text entered above,
                // without a UDID number being set here, must not narrow it: a working filter on
                // "corp" leaves one row there.
                QCOMPARE(dlg->ARCBSPReportDM().GetMainQueryDataset()->RecordCount(), 13);
            }
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Report 68's dialog: an empty date refused, the title, its criteria.
    void reconciliationDialog_data() { EngineRows(); }
    // Each date is emptied in turn, so both fields are shown to be required, and the filled pair
    // must then pass. The title carries the number without the spacing and hyphen used by report
    // 59.
    void reconciliationDialog()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TSettlementFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(68, nullptr, false);
            auto *dlg = dynamic_cast<TfmARCReconDlg *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->Title(), QStringLiteral("ARC Reconciliation Report (ARC #12345678)"));
            dlg->deFrom->setText(QString());
            QCOMPARE(RaisedText([&] { dlg->Validate(); }), QStringLiteral("Date must be filed in"));
            dlg->deFrom->setText(QStringLiteral("03/04/2024"));
            dlg->deTo->setText(QString());
            QCOMPARE(RaisedText([&] { dlg->Validate(); }), QStringLiteral("Date must be filed in"));
            dlg->deTo->setText(QStringLiteral("03/10/2024"));
            QCOMPARE(RaisedText([&] { dlg->Validate(); }), QString());
            // The third choice has to bring in the voided document as well. The server test lists
            // 12 valid documents and one voided, which makes the 13 expected below.
            dlg->cbTickStatus->setCurrentIndex(2);
            dlg->PrepareQuery();
            dlg->ReconciliationDM().RunQuery();
            QCOMPARE(dlg->ReconciliationDM().GetMainQueryDataset()->RecordCount(), 13);
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The macro supplies main() with the application object that the widgets need. The moc output is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(tst_SettlementReports)
#include "tst_SettlementReports.moc"
