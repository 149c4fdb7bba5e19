/*
 * Checks the chart of accounts on each engine at three levels: the rows the query yields, the
 * printed listing as text and PDF, and the dialog that sets the criterion. The databases are
 * filled once before the first test and then shared. Run applies the single criterion, ActiveOnly,
 * and Lines turns the nested category and account datasets into one string to compare. The dialog
 * test does without Run and lets the dialog set the parameter itself.
 */
#include "GLReportFixture.h"

#include "framework/client/TDMAppServerClient.h"
#include "ledger/ui/reports/TDMLocalChartOfAccounts.h"
#include "ledger/ui/reports/TfmChartOfAcctsDlg.h"
#include "ledger/ui/reports/TrmChartOfAccts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QCheckBox>
#include <QtTest>

using namespace GLReportFixture;

// The chart of accounts listing over two agencies sharing account numbers:
// a summary account with its range, an inactive account, an account in no
// category, through the client module and its in-process server.
class tst_ChartOfAccounts : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 821;
    static constexpr int OtherAgency = 822;

    void Fill(TSqlEngine E)
    {
        // The ranges leave 5000 to 5999 uncovered, which is what puts account 5500 in no category.
        AddCategories(m_dbs, E, Agency,
                      {{1, 1, 1000, 1999, 1, "Assets"},
                       {2, 2, 2000, 2999, -1, "Liabilities"},
                       {4, 4, 4000, 4999, -1, "Sales"},
                       {6, 6, 6000, 6999, 1, "Expenses"}});
        // 1110 lies in the range of 1100 and is still listed as an account of its own. The range
        // end 1120 has no account, and 1190 is the inactive one, marked N. 5500 is added last but
        // expected first, so the listing does not follow the order of insertion.
        AddAccounts(m_dbs, E, Agency,
                    {{1000, "Cash", "D"},
                     {1100, "Receivables", "S", 1110, 1120},
                     {1110, "Client A", "D"},
                     {1190, "Old Deposits", "D", {}, {}, "N"},
                     {2000, "Accounts Payable", "D"},
                     {4000, "Air Sales", "D"},
                     {6000, "Rent", "D"},
                     {5500, "Suspense", "D"}});
        AddCategories(m_dbs, E, OtherAgency, {{1, 1, 1000, 1999, 1, "Assets"}});
        AddAccounts(m_dbs, E, OtherAgency, {{1000, "Other Cash", "D"}, {1300, "Other Bank", "D"}});
        // Just one account gets an ExpType, so Rent alone ends in F in the expected lines.
        m_dbs.Exec(E, QStringLiteral("update GL set ExpType='F' where GLNo=6000 and Agency_LinkNo=:A"), {{"A", Agency}});
    }

    // "type:account name kind from-to exp" per account.
    static QString Lines(TDMLocalChartOfAccounts &Dm)
    {
        QStringList out;
        TClientDataSet &main = *Dm.GetMainQueryDataset();
        TClientDataSet &accounts = Dm.GLSummaryCDS();
        // Accounts holds the rows of the current category, so its loop restarts for each row of
        // main. Suspense comes under a row whose Cat_Type is empty.
        for (main.First(); !main.Eof(); main.Next())
            for (accounts.First(); !accounts.Eof(); accounts.Next()) {
                auto f = [&](const char *Name) { return accounts.FieldByName(QString::fromLatin1(Name))->AsString(); };
                // Empty fields keep their separators: Cash has neither range nor ExpType and
                // becomes "1:1000 Cash D - " with a space at the end, which the expected strings
                // must keep.
                out << QStringLiteral("%1:%2 %3 %4 %5-%6 %7")
                           .arg(main.FieldByName(QStringLiteral("Cat_Type"))->AsString(), f("GLNo"), f("GLName"),
                                f("GLType_LinkCode"), f("FromAcct"), f("ToAcct"), f("ExpType"));
            }
        return out.join(QStringLiteral("; "));
    }

    static void Run(TDMLocalChartOfAccounts &Dm, bool ActiveOnly)
    {
        // The parameter is set after PrepareQuery and before RunQuery, the same order the dialog
        // test follows.
        Dm.PrepareQuery();
        Dm.GetParams().ParamByName(QStringLiteral("ActiveOnly")).SetValue(ActiveOnly);
        Dm.RunQuery();
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("chartaccts"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void accounts_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("agency");
        QTest::addColumn<bool>("activeOnly");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "active only"))
                << e << int(Agency) << true
                << ":5500 Suspense D - ; 1:1000 Cash D - ; 1:1100 Receivables S 1110-1120 ; 1:1110 Client A D - ; "
                   "2:2000 Accounts Payable D - ; 4:4000 Air Sales D - ; 6:6000 Rent D - F";
            QTest::newRow(qPrintable(n + "inactive too"))
                << e << int(Agency) << false
                << ":5500 Suspense D - ; 1:1000 Cash D - ; 1:1100 Receivables S 1110-1120 ; 1:1110 Client A D - ; "
                   "1:1190 Old Deposits D - ; 2:2000 Accounts Payable D - ; 4:4000 Air Sales D - ; 6:6000 Rent D - F";
            // Inactive accounts are let in here, so an account of the first agency would show up
            // whether it is active or not.
            QTest::newRow(qPrintable(n + "the other agency"))
                << e << int(OtherAgency) << false << "1:1000 Other Cash D - ; 1:1300 Other Bank D - ";
        }
    }
    void accounts()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, agency);
        QFETCH(bool, activeOnly);
        QFETCH(QString, expected);
        TSetupSession session(m_dbs(engine), agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalChartOfAccounts>(session.Connection.get());
        Run(*dm, activeOnly);
        QCOMPARE(Lines(*dm), expected);
    }

    // The printed listing as text (golden file) and the same in the PDF:
    // category headings, the kind as a word, the range of the summary
    // account only.
    void report_data() { EngineRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalChartOfAccounts>(session.Connection.get());
        Run(*dm, false);
        // Both formats print from the data of the single Run above, each through a new report
        // object. The title is set by hand since no dialog takes part.
        auto print = [&](TReportOutputFormat Format) {
            TrmChartOfAccts r;
            r.DMLocalGLReport = dm.get();
            r.ReportTitle = QStringLiteral("Chart Of Accounts");
            r.SetOutputFormat(Format);
            r.GenerateReport();
            return r.ReportFileName();
        };
        const QByteArray actual = TakeFile(print(TReportOutputFormat::ofText));
        QVERIFY(MatchesGolden(actual, QStringLiteral("ChartOfAccounts.txt")));
        const QString pdf = PdfText(print(TReportOutputFormat::ofPDF));
        // 1120 is not an account here, so finding it shows that the range of Receivables is
        // printed. Old Deposits is expected because Run was called with false.
        for (const char *t : {"Assets", "Liabilities", "Sales", "Expenses (6000)", "Receivables",
                              "Summary", "Detail", "1110", "1120", "Old Deposits", "Exp Type"})
            QVERIFY2(pdf.contains(QString::fromLatin1(t)), t);
    }

    // Report 96 opens the dialog: the box is ticked after a reset and
    // becomes ActiveOnly; the run lists what it says.
    void dialog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("activeOnly");
        QTest::addColumn<bool>("listsInactive");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "ticked")) << e << true << false;
            QTest::newRow(qPrintable(n + "cleared")) << e << false << true;
        }
    }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, activeOnly);
        QFETCH(bool, listsInactive);
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmChartOfAccts")));
        TSetupSession session(m_dbs(engine), Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            // The dialog is owned by created, and dlg is just a view of it. The cast gives a null
            // pointer if the number leads to another class, and the check below then ends the test
            // before dlg is used.
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(96, nullptr, false);
            auto *dlg = dynamic_cast<TfmChartOfAcctsDlg *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Chart Of Accounts"));
            // Cleared first, so that the tick found afterwards must come from Reset and not from
            // the starting state.
            dlg->chActiveOnly->setChecked(false);
            dlg->Reset(false);
            QVERIFY(dlg->chActiveOnly->isChecked());
            dlg->chActiveOnly->setChecked(activeOnly);
            dlg->PrepareQuery();
            QCOMPARE(dlg->ChartDM().GetParams().ParamByName(QStringLiteral("ActiveOnly")).AsBoolean(), activeOnly);
            dlg->ChartDM().RunQuery();
            QCOMPARE(Lines(dlg->ChartDM()).contains(QStringLiteral("Old Deposits")), listsInactive);
        }
        // The dialog went with the block above, so it no longer exists when the connection is
        // withdrawn and the session ends.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_ChartOfAccounts)
#include "tst_ChartOfAccounts.moc"
