/*
 * Drives the agent activity dialog as a user would and checks what comes out: parameters, rows,
 * criteria lines, the printed report and the mail merge file. The databases are created and filled
 * once, and each test opens its own session and dialog on them. Control values reach the report's
 * data module in PrepareQuery, and RunQuery then fetches the rows, so controls must be set before
 * the first and results read after the second. Most expectations rest on the dialog's default
 * period, May 2026.
 */
#include "AgentDialogFixture.h"
#include "AgentReportBooks.h"
#include "support/GoldenFile.h"

#include "controls/TDateEdit.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "salesreports/reports/TDMLocalAgentActivity.h"
#include "salesreports/reports/TfmAgentActDlg.h"
#include "salesreports/reports/TrmAgentActivity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

// The agent activity through its dialog on each engine. Invoice 7101 of 10
// May: an air booking of 100.01 (commission 10.01) sold by Adams and Brown,
// a supplier booking of 200.00 (20.00) by Adams alone; invoice 7102 of 12
// May: an air booking of 50.00 without any agent; invoice 7103 of July by
// Adams; the second agency's booking by its own agent.
class tst_AgentActivity : public QObject
{
    Q_OBJECT

    TAgentDialogFixture m_fx;
    // A reference into the fixture, so it must stay declared after m_fx, which has to be
    // constructed first.
    TSetupDatabases &m_dbs = m_fx.Dbs;
    static constexpr int Agency = 811;
    // Its booking must not turn up in any result, as the sessions are opened for Agency.
    static constexpr int OtherAgency = 812;
    // Profile number of the agent that the tests choose in the dialog.
    static constexpr int Adams = 8103;

    // Fills the database of one engine; the agencies go in before the activity that belongs to
    // them.
    void Fill(TSqlEngine E)
    {
        AgencyReportRows::AddAgencies(m_dbs, E, {Agency, OtherAgency}, {});
        // FillActivity knows nothing of engines, so the lambda ties its statements to this one.
        AgentReportBooks::FillActivity([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(E, Sql, P); }, Agency,
                                 OtherAgency);
    }

    std::unique_ptr<TfmAgentActDlg> Dialog(TSetupSession &S) { return m_fx.Open<TfmAgentActDlg>(S, 81); }
    // Ends each test that opened its dialog through Dialog.
    void Done() { m_fx.Done(); }

    // "id/name/fare/comm/agent/fareProd/commProd/bookings/invoices" per agent in report order.
    static QString Rows(TDMLocalAgentActivity &Dm)
    {
        QStringList out;
        TClientDataSet *rows = Dm.GetMainQueryDataset();
        for (rows->First(); !rows->Eof(); rows->Next()) {
            auto text = [rows](const char *Name) { return rows->FieldByName(QString::fromLatin1(Name))->AsString(); };
            // Gives the amount as a whole number of cents, so 300.01 reads 30001 and rounding
            // shows to the cent.
            auto cents = [rows](const char *Name) {
                return QString::number(rows->FieldByName(QString::fromLatin1(Name))->AsCurrency());
            };
            // The invoice count comes from a second dataset and is read while the main one stands
            // on the agent, because it has to be that agent's count. In the July row below it is 2
            // for Adams.
            out << QStringList{text("InterfaceID"), text("Name"), cents("TotalFare"), cents("CommAmt"), cents("AgentAmt"),
                               cents("FareProd"), cents("CommProd"), text("BookingCount"),
                               QString::number(Dm.InvoiceCDS().RecordCount())}
                       .join(u'/');
        }
        rows->First();
        return out.join(u' ');
    }

private slots:
    void initTestCase()
    {
        m_fx.Create(QStringLiteral("agentactivity"), [this](TSqlEngine E) { Fill(E); });
    }
    void cleanupTestCase()
    {
        // The connection of the process is dropped before the databases behind it are cleared.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    // A booking of two agents counts in full for each and half (to the even
    // cent) in each one's productivity; a chosen agent keeps it whole.
    void rows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // Changes to the dialog by name; what is not named keeps its default.
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Adams has 10001 + 20000 = 30001 in fares, but half of 10001 is 5000.5, which goes to
            // the even 5000 and gives 25000 in productivity. His commission goes the same way:
            // 1001 / 2 becomes 500, plus 2000 is 2500. The booking without an agent has an empty
            // ID, so its row begins with the slash.
            QTest::newRow(n + " every agent")
                << e << QVariantMap{}
                << "/No Agent Specified/5000/500/0/5000/500/1/1 ADAMS/Agent Adams/30001/3001/1500/25000/2500/2/1 "
                   "BROWN/Agent Brown/10001/1001/501/5000/500/1/1";
            // With one agent chosen nothing is split: fare productivity is the full 30001, not
            // 25000.
            QTest::newRow(n + " one agent chosen")
                << e << QVariantMap{{"agent", Adams}} << "ADAMS/Agent Adams/30001/3001/1500/30001/3001/2/1";
            // The later end date brings in invoice 7103, which adds 7000 in fares and 700 in
            // commission.
            QTest::newRow(n + " up to July") << e << QVariantMap{{"agent", Adams}, {"to", QDate(2026, 7, 31)}}
                                              << "ADAMS/Agent Adams/37001/3701/1850/37001/3701/3/2";
            // Leaves only the supplier booking of 200.00, which Adams sold alone, so fare and
            // productivity agree.
            QTest::newRow(n + " supplier bookings only")
                << e << QVariantMap{{"arcExcluded", true}} << "ADAMS/Agent Adams/20000/2000/1000/20000/2000/1/1";
            // No booking is left, and the result is no rows at all, not rows of zeros.
            QTest::newRow(n + " every category excluded") << e << QVariantMap{{"allExcluded", true}} << "";
        }
    }
    void rows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, set);
        QFETCH(QString, rows);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        if (set.contains("agent"))
            dlg->EditName->SetProfileNo(set.value("agent").toLongLong());
        if (set.contains("to"))
            dlg->DateEdit2->SetValue(set.value("to").toDate());
        QList<QComboBox *> excluded;
        // Excluding everything takes this group and the next one, seven combos together.
        if (set.contains("arcExcluded") || set.contains("allExcluded"))
            excluded << dlg->ComboBoxARCNonCC << dlg->ComboBoxARCCC << dlg->ComboBoxARCDCMemos << dlg->ComboBoxQuorvel;
        if (set.contains("allExcluded"))
            excluded << dlg->ComboBoxSuppNonCC << dlg->ComboBoxSuppCC << dlg->ComboBoxSuppCCNoRemit;
        // "Exclude" is the last item of each combo, but the lists differ in length, so the index
        // is taken from the count.
        for (QComboBox *c : excluded)
            c->setCurrentIndex(c->count() - 1);
        // Checks the input first, as PrepareQuery would otherwise take over criteria that the
        // dialog refuses.
        QVERIFY(dlg->Validate());
        dlg->PrepareQuery();
        dlg->AgentActivityDM().RunQuery();
        QCOMPARE(Rows(dlg->AgentActivityDM()), rows);
        Done();
    }

    // "Exclude" sends 0; the other items their date basis.
    void categoryValues_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("param");
        QTest::addColumn<int>("value");
        // The value follows the meaning of the item, not its position: index 1 sends 2 here, but 3
        // for the adjustments, where index 1 is the vendor payment.
        QTest::newRow("air by client payment") << "ComboBoxARCNonCC" << 1 << "ARCNonCC" << 2;
        QTest::newRow("air excluded") << "ComboBoxARCCC" << 3 << "ARCCC" << 0;
        QTest::newRow("adjustments by vendor payment") << "ComboBoxARCDCMemos" << 1 << "ARCAdj" << 3;
        QTest::newRow("commission tracking excluded") << "ComboBoxQuorvel" << 2 << "Quorvel" << 0;
        QTest::newRow("no remit by client payment") << "ComboBoxSuppCCNoRemit" << 1 << "SuppCCNoRemit" << 2;
        QTest::newRow("no remit excluded") << "ComboBoxSuppCCNoRemit" << 2 << "SuppCCNoRemit" << 0;
    }
    void categoryValues()
    {
        QFETCH(QString, combo);
        QFETCH(int, index);
        QFETCH(QString, param);
        QFETCH(int, value);
        // One engine is enough, since the test reads a parameter and runs no query.
        TSetupSession session(m_dbs(TestDatabases::Engines().first()), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // Finds the combo by its object name, so the names in the data rows must match those set
        // in the dialog.
        dlg->findChild<QComboBox *>(combo)->setCurrentIndex(index);
        dlg->PrepareQuery();
        QCOMPARE(dlg->AgentActivityDM().GetParams().ParamByName(param).AsInteger(), value);
        Done();
    }

    // A category dated by a payment leaves its status combos at "All" and off.
    void statusCombos()
    {
        TSetupSession session(m_dbs(TestDatabases::Engines().first()), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Agent Activity Report"));
        // The status combos are moved off "All" first; otherwise the return to "All" could not be
        // seen.
        dlg->ComboBoxARCCS->setCurrentIndex(1);
        dlg->ComboBoxARCVS->setCurrentIndex(2);
        dlg->ComboBoxSuppCS->setCurrentIndex(1);
        dlg->ComboBoxARCNonCC->setCurrentText(QStringLiteral("Client Pymt Date"));
        QVERIFY(!dlg->ComboBoxARCCS->isEnabled());
        QVERIFY(!dlg->ComboBoxARCVS->isEnabled());
        QCOMPARE(dlg->ComboBoxARCCS->currentText(), QStringLiteral("All"));
        QCOMPARE(dlg->ComboBoxARCVS->currentText(), QStringLiteral("All"));
        // The supplier status belongs to another group of categories and keeps the "Open" chosen
        // above.
        QVERIFY(dlg->ComboBoxSuppCS->isEnabled());
        QCOMPARE(dlg->ComboBoxSuppCS->currentText(), QStringLiteral("Open"));
        // An excluded category has no payment date either, so the status combos come back on.
        dlg->ComboBoxARCNonCC->setCurrentText(QStringLiteral("Exclude"));
        QVERIFY(dlg->ComboBoxARCCS->isEnabled());
        // Adjustments by vendor payment turn off the vendor status only.
        dlg->ComboBoxARCDCMemos->setCurrentText(QStringLiteral("Vendor Pymt Date"));
        QVERIFY(dlg->ComboBoxARCCS->isEnabled());
        QVERIFY(!dlg->ComboBoxARCVS->isEnabled());
        // The same rule for commission tracking, which has a vendor status combo of its own.
        dlg->ComboBoxQuorvelVS->setCurrentIndex(2);
        dlg->ComboBoxQuorvel->setCurrentText(QStringLiteral("Vendor Pymt Date"));
        QVERIFY(!dlg->ComboBoxQuorvelVS->isEnabled());
        QCOMPARE(dlg->ComboBoxQuorvelVS->currentIndex(), 0);
        Done();
    }

    // The selection-criteria lines: each control's caption, a TAB and what it shows.
    void criteria_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("lines");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The default period takes in invoices 7101 and 7102 and leaves out 7103 of July; the
            // rows and report tests count on it as well.
            QTest::newRow(n + " defaults") << e << ""
                                           << QStringList{"Format\tSummary", "ARC Non-CC\tIssue Dt",
                                                          "ARC Client Status\tAll", "From\t05/01/2026",
                                                          "To\t05/31/2026", "Agent Status\tAll", "Agent Name\t",
                                                          "Preferred Vendor Status\tAll"};
            QTest::newRow(n + " detail") << e << "detail" << QStringList{"Format\tDetail"};
            // Dating by client payment also shows in the status line, which reads "All" because
            // that combo is reset.
            QTest::newRow(n + " paid by the client")
                << e << "clientPaid" << QStringList{"ARC Non-CC\tClient Pymt Date", "ARC Client Status\tAll"};
            QTest::newRow(n + " an agent") << e << "agent" << QStringList{"Agent Name\tAgent Adams"};
            // An empty date still gives its line: the caption and the TAB with nothing after it.
            QTest::newRow(n + " no from date") << e << "noFrom" << QStringList{"From\t", "To\t05/31/2026"};
        }
    }
    void criteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        QFETCH(QStringList, lines);
        TSetupSession session(m_dbs(engine), Agency);
        // Gets the session and the name of the change instead of a dialog, so this test calls
        // neither Dialog nor Done. An empty result means that all went well; otherwise it is the
        // text to report.
        const QString failed = m_fx.CheckCriteria<TfmAgentActDlg>(session, 81, change, 23, lines);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void incompleteAgent_data() { EngineRows(); }
    void incompleteAgent()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // A typed name that belongs to no agent must be refused, not quietly treated as no choice.
        dlg->EditName->setText(QStringLiteral("Nobody Known"));
        QCOMPARE(RaisedText([&] { dlg->Validate(); }), QStringLiteral("Agent Name Is Incomplete."));
        // Reset clears the unknown name, and with no agent named the dialog is valid again.
        dlg->Reset(false);
        QVERIFY(dlg->Validate());
        Done();
    }

    // Summary and detail printed against their golden files, and the PDF.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // In the summary, 250.00 is the fare productivity of Adams and 300.01 his full fares.
            QTest::newRow(n + " summary") << e << 0 << "AgentActivitySummary.txt"
                                          << QStringList{"No Agent Specified", "Fare Productivity", "250.00", "300.01"};
            // 350.00 is the productivity of all three rows: 50.00 without an agent, 250.00 for
            // Adams and 50.00 for Brown. Halving 100.01 to the even cent twice loses one cent of
            // the 350.01 sold.
            QTest::newRow(n + " detail") << e << 1 << "AgentActivityDetail.txt"
                                         << QStringList{"Agent Brown", "7101", "50.00", "350.00"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // Index 0 is the summary and 1 the detail; the same number is given to the report below.
        dlg->ComboBoxFormat->setCurrentIndex(format);
        dlg->PrepareQuery();
        dlg->AgentActivityDM().RunQuery();
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("salesreports"), golden,
            [&] {
                auto r = std::make_unique<TrmAgentActivity>();
                // The report reads the rows of the dialog's own data module, so the dialog must
                // stay alive until the check is done.
                r->DMLocalAgentActivity = &dlg->AgentActivityDM();
                r->Format = format;
                r->ReportTitle = QStringLiteral("Agent Activity Report");
                return r;
            },
            inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        Done();
    }

    // The mail merge from the dialog: a line per agent, or per invoice with
    // its agent's columns.
    void mailmerge_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " summary") << e << 0 << "AgentActivitySummary.mailmerge.txt";
            QTest::newRow(n + " detail") << e << 1 << "AgentActivityDetail.mailmerge.txt";
        }
    }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(QString, golden);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // Takes in the July invoice, so Adams has two invoices and the detail file more than one
        // line for him.
        dlg->DateEdit2->SetValue(QDate(2026, 7, 31));
        dlg->ComboBoxFormat->setCurrentIndex(format);
        // Two combos with similar names: ComboBoxFormat picks summary or detail, ComboFormat the
        // kind of output.
        dlg->ComboFormat->setCurrentText(QStringLiteral("Mail Merge"));
        // The directory and the file in it vanish at the end of the test, so the file is compared
        // before that.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("agents.txt"));
        // The hook that asks for a file name is shared by all report dialogs; it is kept here to
        // be put back later.
        const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
        // Answers with the path at once, so no window waits for a user. It refers to the local
        // variable file and must not be called after this test.
        TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
        // Set explicitly, as the golden files are compared with TAB-separated columns.
        TDMLocalAgentActivity::MailmergeDelimiter = QStringLiteral("\t");
        dlg->PrepareQuery();
        dlg->AgentActivityDM().RunQuery();
        dlg->ExecuteReport(false);
        // Put back before the checks, since a failed check leaves the function at once.
        TfmBaseReportDlg::MailmergeSaveDialog = saved;
        const QString diff = GoldenFile::Compare(QStringLiteral("salesreports"), golden, GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        Done();
    }
};

// The combos and edits are widgets and need the application object that this macro creates before
// it runs the tests.
QTEST_MAIN(tst_AgentActivity)
#include "tst_AgentActivity.moc"
