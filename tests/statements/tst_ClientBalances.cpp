/*
 * Checks the client balance module, its two printed reports, its mail-merge files and its dialog
 * against a fixed set of books, once per database engine. Most tests create a module on a
 * session's connection, fill its parameters through one helper, run the query and compare the
 * datasets or the output. The dialog and batch tests reach the same code through the process-wide
 * connection, which has to be set before a dialog exists and cleared after it is gone. A fixed
 * clock and date format, set before the first test, keep aging and golden files independent of the
 * day of the run.
 */
#include "controls/QueryThreadTestModules.h"
#include "support/BatchPrintRun.h"
#include "support/GoldenFile.h"
#include "support/ReportFixture.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/text/FormatSettings.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "platform/dataset/Params.h"
#include "framework/client/TGlobalLookupLists.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/dialogs/TfmBatchRep.h"
#include "reporting/engines/TPrintRenderEngine.h"
#include "framework/client/TBatchRepFieldList.h"
#include "reporting/reports/TReportClass.h"
#include "statements/server/TBalanceAging.h"
#include "statements/ui/TDMLocalClientBalances.h"
#include "statements/ui/TfmClientBalanceQuery.h"
#include "statements/ui/TrmClientBalances.h"
#include "statements/ui/TrmClientBalancesByAgent.h"

#include <QComboBox>
#include <QToolButton>
#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

// The client balance report over the report books: the client module's
// order and agent totals, the printed reports against golden files (and the
// same figures in the PDF), the mail-merge files, and report 53's dialog.
class tst_ClientBalances : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // Filled by position in the calls below, so the order of the members matters: {1, 0, 2} means
    // Format 1, Aging 0 and SortBy 2. Members left out keep their defaults.
    struct TCriteria
    {
        int Format = 0, Aging = 0, SortBy = 0;
        QString AsOf, BranchList;
    };
    // Puts the criteria of a test into the module. It has to be called before RunQuery, and before
    // any parameter that a test sets by itself.
    static void SetParams(TDMLocalClientBalances &Dm, const TCriteria &C)
    {
        // Comes first because the values below are meant to overrule what it prepares. In the
        // other order it could overwrite them.
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        p.ParamByName(QStringLiteral("Format")).SetAsInteger(C.Format);
        p.ParamByName(QStringLiteral("Aging")).SetAsInteger(C.Aging);
        p.ParamByName(QStringLiteral("SortBy")).SetAsInteger(C.SortBy);
        // An empty text means "not given": the date stays as PrepareQuery left it, and the same
        // goes for the branch list below. Otherwise the date is expected in ISO form, such as
        // 2024-03-10.
        if (!C.AsOf.isEmpty())
            p.ParamByName(QStringLiteral("AsOfDate")).SetValue(QDate::fromString(C.AsOf, Qt::ISODate));
        if (!C.BranchList.isEmpty())
            p.ParamByName(QStringLiteral("BranchList")).SetAsString(C.BranchList);
    }

private slots:
    // Builds the books once and sets what the whole run depends on: the clock, the date format and
    // the delimiter. They are process-wide settings, not ones of a single test.
    void initTestCase()
    {
        m_books.Create(QStringLiteral("clbalui"));
        // Aging counts days up to a date. With the clock of the fixture an invoice stays in the
        // same column however much later the tests run.
        TBalanceAging::SetClock(&m_books.Clock);
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        // The golden mail-merge files are comma-separated, so the delimiter must not depend on a
        // default.
        TDMLocalClientBalances::MailmergeDelimiter = QStringLiteral(",");
    }
    void cleanupTestCase()
    {
        // The clock belongs to the fixture, so the pointer to it is taken back before the fixture
        // goes away.
        TBalanceAging::SetClock(nullptr);
        m_books.Dbs.Clear();
    }

    // The order of the clients per sort choice, and the agent totals.
    void order_data()
    {
        // Sort choice 2, by agent, has no row here, since it fills other datasets and is tested in
        // agentSummary().
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("sortBy");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Individuals first, then by name.
            QTest::newRow(qPrintable(n + "name")) << e << 0 << "102,101,103,104";
            // Against the row above, 101 and 102 change places: 102 leads there as an individual,
            // here the number decides.
            QTest::newRow(qPrintable(n + "id")) << e << 1 << "101,102,103,104";
            // Least credit left first.
            QTest::newRow(qPrintable(n + "proximity")) << e << 3 << "102,103,104,101";
        }
    }
    // Reads the client numbers in the order in which the module delivers them and compares them as
    // one list.
    void order()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, sortBy);
        QFETCH(QString, expected);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        // The module is declared after the session whose connection it uses, so it is also
        // destroyed first.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientBalances>(session.Connection.get());
        SetParams(*dm, {0, 0, sortBy});
        dm->RunQuery();
        QStringList got;
        // The loop does not rewind. It relies on RunQuery leaving the dataset on its first record,
        // and a cursor left elsewhere would drop clients from the list.
        for (TClientDataSet &c = *dm->GetMainQueryDataset(); !c.Eof(); c.Next())
            got << c.FieldByName(QStringLiteral("ProfileNo"))->AsString();
        QCOMPARE(got.join(QLatin1Char(',')), expected);
    }

    // Sorted by agent: one row per agent, agentless clients together.
    void agentSummary_data() { EngineRows(); }
    // Walks two datasets, the agents and the bookings of the agent the first one stands on, and
    // makes one line of text per agent from both.
    void agentSummary()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientBalances>(session.Connection.get());
        // Detail without aging, sorted by agent.
        SetParams(*dm, {1, 0, 2});
        dm->RunQuery();
        QStringList got;
        TClientDataSet &agents = dm->AgentSummaryCDS();
        for (agents.First(); !agents.Eof(); agents.Next()) {
            QStringList invoices;
            // Read again for each agent, because the bookings follow the current agent record. The
            // inner loop has to start from the first booking each time.
            TClientDataSet &d = dm->AgentBookingCDS();
            for (d.First(); !d.Eof(); d.Next())
                invoices << d.FieldByName(QStringLiteral("InvoiceNumber"))->AsString() + QLatin1Char(':') +
                                d.FieldByName(QStringLiteral("PassengerName"))->AsString();
            got << agents.FieldByName(QStringLiteral("AgentName"))->AsString() + QLatin1Char(' ') +
                       QString::number(agents.FieldByName(QStringLiteral("InvoicesTotal"))->AsCurrency()) + QLatin1Char(' ') +
                       invoices.join(QLatin1Char('/'));
        }
        // The brackets around the list are needed: without them the macro would take its commas
        // for separators between arguments. Totals are in hundredths, so the 151000 of Agent Smith
        // is the 1,510.00 looked for in the printed report.
        QCOMPARE(got, (QStringList{
                          QStringLiteral("<No Agent Specified> 11000 6001:BAKER/ANNA/6002:BAKER/ANNA/6003:BAKER/ANNA/"
                                         "6004:BAKER/ANNA"),
                          QStringLiteral("Agent Jones 11000 7001:DELTA/ONE/7002:DELTA/THREE"),
                          QStringLiteral("Agent Smith 151000 5001:SMITH/JOHN/5002:SMITH/JANE/5003:SMITH/JOHN/"
                                         "5004:SMITH/JOHN/5005:SMITH/JOHN"),
                      }));
    }

    // The printed reports as text against their golden files, and the
    // figures in the PDF.
    void report_data()
    {
        // The columns format, aging and sortBy go to the query and also decide which report class
        // is built and how it is set up. An empty branches text means no limit.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("aging");
        QTest::addColumn<int>("sortBy");
        QTest::addColumn<QString>("branches");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Besides the total, the figures looked for include the negative amount -50.00, so the
            // sign has to survive into the PDF.
            QTest::newRow(qPrintable(n + "summary")) << e << 0 << 0 << 0 << "" << "ClientBalances.summary.txt"
                                                     << QStringList{"1,510.00", "Total Unapplied", "Balance Due", "-50.00"};
            // Aging 1 splits the balance into columns of thirty days, aging 4 in the next row into
            // calendar months named in the headings.
            QTest::newRow(qPrintable(n + "aged summary")) << e << 0 << 1 << 0 << "" << "ClientBalances.aged.txt"
                                                          << QStringList{"LT 30 Days", "31 - 60 Days", "61 - 90 Days",
                                                                         "Over 90 Days", "800.00"};
            QTest::newRow(qPrintable(n + "end of month")) << e << 0 << 4 << 0 << "" << "ClientBalances.month.txt"
                                                          << QStringList{"March", "February", "January", "Over 74 Days"};
            QTest::newRow(qPrintable(n + "aged detail")) << e << 1 << 1 << 0 << "" << "ClientBalances.ageddetail.txt"
                                                         << QStringList{"Hotel voucher", "6004 V", "SMITH/JANE"};
            // Same format, aging and order as the summary row, but limited to branches 1 and 2, so
            // it has a golden file of its own.
            QTest::newRow(qPrintable(n + "branches")) << e << 0 << 0 << 0 << "1,2" << "ClientBalances.branches.txt"
                                                      << QStringList{"1,510.00", "110.00"};
            // Sort choice 2 leads report() to the class for agents, which takes no aging, hence
            // the 0 in that column.
            QTest::newRow(qPrintable(n + "by agent")) << e << 1 << 0 << 2 << "" << "ClientBalances.agent.txt"
                                                      << QStringList{"<No Agent Specified>", "Agent Smith", "1,510.00"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(int, aging);
        QFETCH(int, sortBy);
        QFETCH(QString, branches);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientBalances>(session.Connection.get());
        // The empty text fills the place of the date, as the branches can be reached by position
        // only after it.
        SetParams(*dm, {format, aging, sortBy, QString(), branches});
        dm->RunQuery();
        // The function builds a finished report whenever CheckReport calls it. Its return type is
        // spelled out because the two branches create different classes.
        const QString failed = GoldenFile::CheckReport(QStringLiteral("statements"), golden, [&]() -> std::unique_ptr<TrmBaseReport> {
            if (sortBy == 2) {
                auto agent = std::make_unique<TrmClientBalancesByAgent>();
                // A bare pointer without ownership, here and in the other branch, so the module
                // has to outlive the report.
                agent->LocalClientBalancesDM = dm.get();
                agent->DetailFormat = format == 1;
                agent->ReportTitle = QStringLiteral("Client Balances");
                return agent;
            }
            auto clients = std::make_unique<TrmClientBalances>();
            clients->LocalClientBalancesDM = dm.get();
            clients->DetailFormat = format == 1;
            // The report is told the aging separately from the query. Both values come from the
            // same column, so the headings fit the amounts that were calculated.
            clients->Aging = aging;
            clients->ReportTitle = QStringLiteral("Client Balances");
            return clients;
        }, inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The mail-merge files; with aging and Detail the invoices are written.
    void mailmerge_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("aging");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "summary")) << e << 0 << 0 << "ClientBalances.mm.summary.csv";
            QTest::newRow(qPrintable(n + "aged summary")) << e << 0 << 1 << "ClientBalances.mm.aged.csv";
            QTest::newRow(qPrintable(n + "detail")) << e << 1 << 0 << "ClientBalances.mm.detail.csv";
            // Names the same golden file as the row above: in detail the invoices are written, and
            // aging must not alter the file.
            QTest::newRow(qPrintable(n + "aged detail")) << e << 1 << 1 << "ClientBalances.mm.detail.csv";
        }
    }
    // Runs the query, writes the file into a temporary directory and compares it. An empty
    // difference means that the files match.
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(int, aging);
        QFETCH(QString, golden);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientBalances>(session.Connection.get());
        SetParams(*dm, {format, aging, 0});
        dm->RunQuery();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("mm.csv"));
        // Writes what the query has loaded, so it has to come after RunQuery.
        dm->GenerateMailmerge(file);
        const QString diff = GoldenFile::Compare(QStringLiteral("statements"), golden, GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Report 53's dialog offscreen: its criteria as parameters, the titles,
    // the agent sort turning aging off, and its refusals.
    void dialog_data()
    {
        // "ticked" holds positions in the branch list, not branch numbers: position 2 is branch
        // 1000. "sent" is the short form of the parameters that dialog() puts together.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<int>("sortBy");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subTitle");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // With all branches ticked no list is sent at all, and the subtitle stays empty.
            QTest::newRow(qPrintable(n + "all branches")) << e << "0,1,2" << 0 << "aging 1" << "Aged Client Balances (As Of 03/10/2024)" << "";
            QTest::newRow(qPrintable(n + "one branch")) << e << "0" << 0 << "aging 1 list 1/7"
                                                        << "Aged Client Balances (As Of 03/10/2024)" << " (Branch [1 Main])";
            // Two of three branches are ticked, so the request carries the one left out: 2
            // together with the compare value 8, where the row above sends its ticked branch 1
            // with 7. The subtitle still names the ticked ones.
            QTest::newRow(qPrintable(n + "all but one")) << e << "0,2" << 1 << "aging 1 list 2/8"
                                                         << "Aged Client Balances (As Of 03/10/2024)"
                                                         << " (Branch [1 Main/1000 Airport])";
            // dialog() picks aging 1 before it picks the sort order, so "aging 0" shows that
            // sorting by agent overrules a choice already made.
            QTest::newRow(qPrintable(n + "by agent")) << e << "0,1,2" << 2 << "aging 0"
                                                      << "Client Balances By Agent (As Of 03/10/2024)" << "";
        }
    }
    // Creates the dialog by its report number, fills it in like a user, and checks the parameters,
    // both titles and a real run.
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, ticked);
        QFETCH(int, sortBy);
        QFETCH(QString, sent);
        QFETCH(QString, title);
        QFETCH(QString, subTitle);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        // The dialog finds its connection here. The block below ends the dialog's life before the
        // pointer is cleared.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            // The factory returns the base type, so the cast also proves that number 53 leads to
            // this dialog. A null result stops the test at the check after it.
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(53, nullptr, false);
            auto *dlg = dynamic_cast<TfmClientBalanceQuery *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->GetHelpContext(), 106);
            // Texts and keys belong together by position: entry 0 shows "1 Main" and stands for
            // branch 1. The two lists need the same length and order.
            dlg->neBranch->SetItems({QStringLiteral("1 Main"), QStringLiteral("2 North"), QStringLiteral("1000 Airport")});
            dlg->neBranch->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1000")});
            dlg->neBranch->IsSubset = false;
            // Comes after the branches are in place, since it is expected to tick them all and to
            // put aging back to its first choice.
            dlg->Reset(false);
            QVERIFY(dlg->neBranch->AllChecked());
            QCOMPARE(dlg->cbAging->currentIndex(), 0);
            dlg->cbAging->setCurrentIndex(1);
            dlg->cbSortBy->setCurrentIndex(sortBy);
            QCOMPARE(dlg->cbAging->isEnabled(), sortBy != 2);
            // Cleared first, so that exactly the positions named in the row end up ticked.
            dlg->neBranch->SetAllChecked(false);
            for (const QString &i : ticked.split(QLatin1Char(','), Qt::SkipEmptyParts))
                dlg->neBranch->SetChecked(i.toInt(), true);
            dlg->deAsOf->SetValue(QDate(2024, 3, 10));
            dlg->PrepareQuery();
            TParams &p = dlg->ClientBalancesDM().GetParams();
            QString got = QStringLiteral("aging ") + p.ParamByName(QStringLiteral("Aging")).AsString();
            // The list and its compare value are added only if a list was set, which is how "aging
            // 1" alone stands for all branches.
            if (!p.ParamByName(QStringLiteral("BranchList")).IsNull())
                got += QStringLiteral(" list ") + p.ParamByName(QStringLiteral("BranchList")).AsString() + QLatin1Char('/') +
                       p.ParamByName(QStringLiteral("BranchListCompare")).AsString();
            QCOMPARE(got, sent);
            QCOMPARE(p.ParamByName(QStringLiteral("AsOfDate")).AsDateTime().date(), QDate(2024, 3, 10));
            QCOMPARE(dlg->Title(), title);
            QCOMPARE(dlg->SubTitle(), subTitle);
            dlg->ClientBalancesDM().RunQuery();
            QVERIFY(dlg->ClientBalancesDM().GetMainQueryDataset()->RecordCount() > 0);
            // Nothing ticked: refused before any run.
            dlg->neBranch->SetAllChecked(false);
            // Runs on the same dialog with its other entries still valid, so the missing branch is
            // the one reason left for a refusal.
            QCOMPARE(RaisedText([&] { dlg->PrepareQuery(); }), QStringLiteral("At least one branch needs to be specified"));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The run on the query thread, cancelled from the progress window while
    // the server still holds it.
    void cancelled_data() { EngineRows(); }
    // Starts a slow query on the query thread, cancels it, and checks both the message and the
    // time it took.
    void cancelled()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalClientBalances>(session.Connection.get());
        SetParams(*dm, {0, 1, 0});
        // Slows the run down so that the cancel arrives while it is still busy. It is set after
        // SetParams, which prepares the parameters afresh.
        dm->ParamByName(QStringLiteral("delay")).SetAsInteger(10);
        const TQueryThreadRun run = RunOnQueryThread(*dm, QStringLiteral("Client Balances"), QString(), true);
        QCOMPARE(run.Raised, QStringLiteral("Query Cancelled"));
        // The message alone is not enough: the cancel also has to give control back soon, not
        // after the slow query has come to its end.
        QVERIFY(run.Elapsed < 10000);
    }

    // A batch of the three balance reports prints without a window: each
    // dialog runs unattended to the printer.
    void batch_data() { EngineRows(); }
    // Prints reports 53, 54 and 55 in one go into a PDF and checks that no window appeared and
    // none of them failed.
    void batch()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // The setup of this class leaves the allowed branches alone, so the test sets them before
        // the dialogs are created.
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("batch.pdf"));
        TBatchReports reports;
        for (int id : {53, 54, 55})
            reports.emplace_back(id, nullptr);
        // The list of reports is handed over by move and is not used again here.
        const TBatchPrintRun run = PrintBatchToFile(session.Connection.get(), std::move(reports), file);
        // Cleared before the comparisons, because a failing one returns at once and would leave
        // the pointer on a session that is gone.
        TDMAppServerClient::SetProcessConnection(nullptr);
        QCOMPARE(run.WindowsShown, QStringList());
        QCOMPARE(run.Failed, QStringList());
        // The last report of the batch is the settlement report.
        QVERIFY(GoldenFile::PdfText(file, false).contains(QStringLiteral("Branch 1000 Net Remit")));
    }

    // A run that finds nothing ends with "Record Not Found."; the client
    // picker's choice becomes the client criterion.
    void emptyAndPicker_data() { EngineRows(); }
    // Uses one dialog twice: first for a preview that finds nothing, then for choosing a client by
    // button.
    void emptyAndPicker()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // The session's profile picker answers the client edit.
        auto picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(session.Connection.get());
        {
            TfmClientBalanceQuery dlg;
            dlg.neBranch->SetItems({QStringLiteral("1 Main")});
            dlg.neBranch->SetLookup({QStringLiteral("1")});
            dlg.neBranch->IsSubset = false;
            dlg.neBranch->SetAllChecked(true);
            QWidget owner;
            dlg.PreviewOwner = &owner;
            // No client belongs to this group, so the query runs normally but returns nothing.
            dlg.EditClientGroup->setEditText(QStringLiteral("NOBODY"));
            QString raised;
            try {
                // click() calls the handler directly, so the error raised by the run arrives here
                // and its text can be compared.
                dlg.btnPreview->click();
            } catch (const Exception &E) {
                raised = E.Message();
            }
            QCOMPARE(raised, QStringLiteral("Record Not Found."));
            // Emptied so that the group does not go along as a criterion when the query is
            // prepared again below.
            dlg.EditClientGroup->setEditText(QString());
            // The hook is static and shared by all dialogs of this class, so the former one is
            // kept in order to be put back.
            const auto saved = TfmClientBalanceQuery::PickClient;
            QString typed;
            TfmClientBalanceQuery::PickClient = [&](const QString &Name) {
                typed = Name;
                return qint64(103);
            };
            dlg.EditClientName->setText(QStringLiteral("Cre"));
            dlg.ClientButton->click();
            // Put back before the comparisons: the replacement refers to the local "typed", and a
            // failing comparison would return and leave it installed after that variable is gone.
            TfmClientBalanceQuery::PickClient = saved;
            QCOMPARE(typed, QStringLiteral("Cre"));
            // Follows the number along its way: the picker returns 103, the edit keeps it as its
            // profile number, and PrepareQuery sends it as ClientNo.
            QCOMPARE(dlg.EditClientName->ProfileNo(), qint64(103));
            dlg.PrepareQuery();
            QCOMPARE(dlg.ClientBalancesDM().GetParams().ParamByName(QStringLiteral("ClientNo")).AsLargeInt(), qint64(103));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The application object set up here is needed for the dialogs, the printing and the progress
// window.
QTEST_MAIN(tst_ClientBalances)
#include "tst_ClientBalances.moc"
