/*
 * Tests the balance sheet from its query up to the finished document, on each database engine.
 * Fill loads the ledger once, before the first test, and the expected figures derive from those
 * rows. Run hands the criteria to a client module, and Lines flattens the nested datasets into one
 * string, so a whole result is compared in a single step. The later tests take the same figures
 * through the mail merge file, the printed report and the dialog.
 */
#include "GLReportFixture.h"

#include "ledger/ui/reports/TDMLocalBalanceSheet.h"
#include "ledger/ui/reports/TrmBalanceSheet.h"
#include "ledger/ui/reports/TfmBalanceSheetDlg.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"

#include <QCheckBox>
#include <QComboBox>
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt6.h>

// The balance sheet over a small ledger of two agencies sharing account
// numbers: assets 10,000.00 (two of them members of the summary account
// Receivables), liabilities 4,000.00 and capital 5,000.00 at year end, a
// later posted entry taken back as of that date, a zero account and the
// sales accounts left out, the G/L branch criteria, through the client
// module and its in-process server on each engine.
class tst_BalanceSheet : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 811;
    static constexpr int OtherAgency = 812;

    // Loads one engine's database. Amounts are whole cents, so 620000 is 6,200.00. Both agencies
    // get the same categories and accounts; the journal entry and the branch group go to Agency
    // alone.
    void Fill(TSqlEngine E)
    {
        struct TCategory
        {
            int No, Type, Min, Max, Rule;
        };
        // The last number is stored as PostRule: 1 for assets, whose debits raise the balance, and
        // -1 for the three types raised by credits. Type 4 is loaded so that its account can be
        // seen to stay off the report.
        const TCategory categories[] = {
            {1, 1, 1000, 1999, 1}, {2, 2, 2000, 2999, -1}, {3, 3, 3000, 3999, -1}, {4, 4, 4000, 4999, -1}};
        // From and To are the member range of an account of type S. They stay invalid for type D
        // and are bound as nulls below.
        struct TAccount
        {
            int No;
            const char *Name;
            const char *Type;
            QVariant From, To;
        };
        // Receivables takes in 1110 and 1120, so those two show up as its members and not as lines
        // of their own. Petty Cash gets no gldetail row below.
        const TAccount accounts[] = {{1000, "Cash", "D", {}, {}},
                                     {1100, "Receivables", "S", 1110, 1120},
                                     {1110, "Client A", "D", {}, {}},
                                     {1120, "Client B", "D", {}, {}},
                                     {1500, "Petty Cash", "D", {}, {}},
                                     {2000, "Accounts Payable", "D", {}, {}},
                                     {3000, "Capital", "D", {}, {}},
                                     {4000, "Sales", "D", {}, {}}};
        for (int agency : {Agency, OtherAgency}) {
            for (const TCategory &c : categories)
                m_dbs.Exec(E,
                           QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, "
                                          "MaxGLNo, PostRule, Name) values (:N, :A, :T, :MI, :MA, :R, 'x')"),
                           {{"N", c.No}, {"A", agency}, {"T", c.Type}, {"MI", c.Min}, {"MA", c.Max}, {"R", c.Rule}});
            // A default QVariant carries no type, so accounts without a range bind a null typed as
            // Int, to match the integers bound for 1100.
            for (const TAccount &a : accounts)
                m_dbs.Exec(E,
                           QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, "
                                          "Balance, FromAcct, ToAcct) values (:N, :A, :NAME, :T, 'Y', 0, :F, :TO)"),
                           {{"N", a.No},
                            {"A", agency},
                            {"NAME", QString::fromLatin1(a.Name)},
                            {"T", QString::fromLatin1(a.Type)},
                            {"F", a.From.isValid() ? a.From : QVariant(QMetaType(QMetaType::Int))},
                            {"TO", a.To.isValid() ? a.To : QVariant(QMetaType(QMetaType::Int))}});
        }
        // Posted running balances by G/L branch in the normal sign; they hold
        // 200.00 bought on account and posted on 1/10/2024.
        const QList<std::tuple<int, int, qint64>> balances = {{1000, 4, 620000}, {1110, 4, 250000}, {1120, 7, 150000},
                                                              {2000, 4, 420000}, {3000, 4, 500000}, {4000, 4, 100000}};
        // Branch 7 holds nothing but 1120, so its 150000 is the whole result of a run limited to
        // that branch.
        for (const auto &[gl, branch, cents] : balances)
            m_dbs.Exec(E,
                       QStringLiteral("insert into gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno, balance) "
                                      "values (:A, :G, :B, :C)"),
                       {{"A", Agency}, {"G", gl}, {"B", branch}, {"C", cents}});
        // 99,999.00 on both sides keeps the other agency in balance and is large enough to stand
        // out if it slips into a result of Agency.
        for (int gl : {1000, 3000})
            m_dbs.Exec(E,
                       QStringLiteral("insert into gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno, balance) "
                                      "values (:A, :G, 4, 9999900)"),
                       {{"A", OtherAgency}, {"G", gl}});
        // The entry is dated after 2023-12-31 and already posted, so the balances above include it
        // and a run as of year end must take it back out: 620000 - 20000 = 600000 for account
        // 1000, and 420000 - 20000 = 400000 for 2000, where the credit had raised the balance.
        m_dbs.Exec(E,
                   QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, "
                                  "PostedByBranch) values (8101, :A, 1, :D, :D, 'Y')"),
                   {{"A", Agency}, {"D", QDate(2024, 1, 10)}});
        const QList<std::tuple<int, int, qint64, qint64>> lines = {{1, 1000, 20000, 0}, {2, 2000, 0, 20000}};
        for (const auto &[no, gl, debit, credit] : lines)
            m_dbs.Exec(E,
                       QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, "
                                      "GL_LinkNo, DebitAmount, CreditAmount) values (:N, :A, 4, 8101, :G, :D, :C)"),
                       {{"N", 81010 + no}, {"A", Agency}, {"G", gl}, {"D", debit}, {"C", credit}});
        // Group West holds branch 7 and no other, so a run for group 19 must equal a run for
        // branch 7.
        m_dbs.Exec(E, QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo) values "
                                     "(19, :A, 'West', 1)"),
                   {{"A", Agency}});
        m_dbs.Exec(E, QStringLiteral("insert into GLBranchGroups (Groups_LinkNo, GLBranch_LinkNo, Agency_LinkNo) "
                                     "values (19, 7, :A)"),
                   {{"A", Agency}});
    }

    // "type:account balance [member balance, ...]" per account in category
    // and account order.
    static QString Lines(TDMLocalBalanceSheet &Dm)
    {
        QStringList out;
        TClientDataSet &main = *Dm.GetMainQueryDataset();
        TClientDataSet &accounts = Dm.GLSummaryCDS();
        TClientDataSet &members = Dm.GLDetailCDS();
        // The nesting relies on linked datasets: the row of main decides which accounts are
        // visible, and the row of accounts decides the members. That is why each inner loop starts
        // again with First.
        for (main.First(); !main.Eof(); main.Next())
            for (accounts.First(); !accounts.Eof(); accounts.Next()) {
                // The first arg call fills %1 and %2 together and the next fills %3. Cash at year
                // end becomes 1:1000 600000, still in cents.
                QString line = QStringLiteral("%1:%2 %3")
                                   .arg(main.FieldByName(QStringLiteral("Cat_Type"))->AsString(),
                                        accounts.FieldByName(QStringLiteral("GLNo"))->AsString())
                                   .arg(accounts.FieldByName(QStringLiteral("Balance"))->AsCurrency());
                QStringList m;
                for (members.First(); !members.Eof(); members.Next())
                    m << QStringLiteral("%1 %2")
                             .arg(members.FieldByName(QStringLiteral("GLNo"))->AsString())
                             .arg(members.FieldByName(QStringLiteral("Balance"))->AsCurrency());
                if (!m.isEmpty())
                    line += QStringLiteral(" [") + m.join(QStringLiteral(", ")) + QLatin1Char(']');
                out << line;
            }
        return out.join(QStringLiteral("; "));
    }

    // PrepareQuery comes first and RunQuery last, with the parameters set in between. A criterion
    // passed as an invalid QVariant is left as PrepareQuery left it.
    static void Run(TDMLocalBalanceSheet &Dm, const QString &AsOf, const QVariant &BranchNo = {},
                    const QVariant &BranchList = {}, const QVariant &BranchGroup = {})
    {
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        // An empty AsOf leaves the date unset, which gives the current balances with the January
        // entry still in. With an empty QTime the QDateTime starts at midnight.
        if (!AsOf.isEmpty())
            p.ParamByName(QStringLiteral("AsOfDate")).SetValue(QDateTime(QDate::fromString(AsOf, Qt::ISODate), QTime()));
        // The one journal entry is already posted, so this setting moves no figure here; the
        // dialog test expects the same balances with it off.
        p.ParamByName(QStringLiteral("PseudoPost")).SetAsString(QStringLiteral("Y"));
        if (BranchNo.isValid())
            p.ParamByName(QStringLiteral("BranchNo")).SetValue(BranchNo);
        if (BranchList.isValid())
            p.ParamByName(QStringLiteral("BranchList")).SetValue(BranchList);
        if (BranchGroup.isValid())
            p.ParamByName(QStringLiteral("BranchGroup")).SetValue(BranchGroup);
        Dm.RunQuery();
    }

private slots:
    // Qt Test calls this once before the first test and cleanupTestCase once after the last, so
    // the tests share the databases. A test that wrote to them could shift the figures of the
    // tests after it.
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("balsheet"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void balances_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("asOf");
        QTest::addColumn<QVariant>("branchNo");
        QTest::addColumn<QVariant>("branchList");
        QTest::addColumn<QVariant>("branchGroup");
        QTest::addColumn<QString>("expected");
        const QVariant none;
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine name keeps row names distinct across engines and shows which database
            // failed.
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The members add up to their summary account: 250000 + 150000 = 400000. Assets of
            // 1000000 exceed liabilities and capital by 100000, the balance of Sales, which has no
            // line here.
            QTest::newRow(qPrintable(n + "as of year end"))
                << e << "2023-12-31" << none << none << none
                << "1:1000 600000; 1:1100 400000 [1110 250000, 1120 150000]; 2:2000 400000; 3:3000 500000";
            QTest::newRow(qPrintable(n + "current"))
                << e << QString() << none << none << none
                << "1:1000 620000; 1:1100 400000 [1110 250000, 1120 150000]; 2:2000 420000; 3:3000 500000";
            // Branch 4 has no balance for 1120, so that member drops out and Receivables shrinks
            // to 250000.
            QTest::newRow(qPrintable(n + "one branch"))
                << e << "2023-12-31" << QVariant(4) << none << none
                << "1:1000 600000; 1:1100 250000 [1110 250000]; 2:2000 400000; 3:3000 500000";
            QTest::newRow(qPrintable(n + "branch list"))
                << e << "2023-12-31" << none << QVariant(QStringLiteral("7")) << none << "1:1100 150000 [1120 150000]";
            // Number and list both ask for branch 4 while the group holds branch 7. The result is
            // that of branch 7, so the group overrides both.
            QTest::newRow(qPrintable(n + "a group wins"))
                << e << "2023-12-31" << QVariant(4) << QVariant(QStringLiteral("4")) << QVariant(19)
                << "1:1100 150000 [1120 150000]";
        }
    }
    void balances()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, asOf);
        QFETCH(QVariant, branchNo);
        QFETCH(QVariant, branchList);
        QFETCH(QVariant, branchGroup);
        QFETCH(QString, expected);
        TSetupSession session(m_dbs(engine), Agency);
        // The module gets the session's connection as a raw pointer. Being declared after the
        // session, it is destroyed before it; keep that order in new tests.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBalanceSheet>(session.Connection.get());
        Run(*dm, asOf, branchNo, branchList, branchGroup);
        QCOMPARE(Lines(*dm), expected);
    }

    // A list that is not numbers never reaches the statement.
    void branchListRefused_data() { EngineRows(); }
    void branchListRefused()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBalanceSheet>(session.Connection.get());
        // Run is wrapped as a whole, so the refusal may come when the parameter is set or when the
        // query runs. Some error text is required, but its wording is not compared.
        QVERIFY(!RaisedText([&] { Run(*dm, QStringLiteral("2023-12-31"), {}, QStringLiteral("4) or (1=1")); })
                     .isEmpty());
    }

    void otherAgency_data() { EngineRows(); }
    void otherAgency()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), OtherAgency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBalanceSheet>(session.Connection.get());
        // The January entry belongs to the first agency, so the year-end date leaves both balances
        // here at the loaded 9999900.
        Run(*dm, QStringLiteral("2023-12-31"));
        QCOMPARE(Lines(*dm), QStringLiteral("1:1000 9999900; 3:3000 9999900"));
    }

    // One line per member of a summary account (with the summary account
    // named) and one per account without members, category after category;
    // compared byte for byte.
    void mailmerge_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariant>("branchNo");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "all branches")) << e << QVariant() << "BalanceSheet.mailmerge.txt";
            // Only a member in the first category, none after it.
            QTest::newRow(qPrintable(n + "one branch")) << e << QVariant(7) << "BalanceSheet.mailmerge7.txt";
        }
    }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariant, branchNo);
        QFETCH(QString, golden);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBalanceSheet>(session.Connection.get());
        Run(*dm, QStringLiteral("2023-12-31"), branchNo);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bs.txt"));
        // The delimiter is a static member: it has to be set before GenerateMailmerge and stays a
        // tab for whatever runs later in this process.
        TDMLocalBalanceSheet::MailmergeDelimiter = QStringLiteral("\t");
        dm->GenerateMailmerge(file);
        QVERIFY(GLReportFixture::MatchesGolden(GLReportFixture::ReadAll(file), golden));
    }

    // The printed report as text (compared with its golden file;
    // VESKO_UPDATE_GOLDEN=1 writes it) and the same figures in the PDF:
    // "Summary" and "Detail" give the same category totals and closing
    // lines, "Detail" adds the members.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "summary")) << e << false << "BalanceSheet.summary.txt";
            QTest::newRow(qPrintable(n + "detail")) << e << true << "BalanceSheet.detail.txt";
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, detail);
        QFETCH(QString, golden);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBalanceSheet>(session.Connection.get());
        Run(*dm, QStringLiteral("2023-12-31"));
        std::array<qint64, 3> totals{};
        // Prints through a new report object per format, while the module keeps the data of the
        // single Run above, so the second print walks the same datasets again. The report is
        // destroyed on return; the caller gets the name of a file that outlives it. Each call
        // overwrites totals, in the order assets, liabilities, capital.
        auto print = [&](TReportOutputFormat Format) {
            TrmBalanceSheet r;
            r.DMLocalGLReport = dm.get();
            r.IncludeSummaryAccts = detail;
            r.SetOutputFormat(Format);
            r.GenerateReport();
            totals = r.CategoryTotals;
            return r.ReportFileName();
        };
        const QString text = print(TReportOutputFormat::ofText);
        // The same totals are expected with and without members. Adding the members on top of
        // Receivables would give 1400000 for assets instead of 1000000.
        QCOMPARE(totals, (std::array<qint64, 3>{1000000, 400000, 500000}));
        const QByteArray actual = GLReportFixture::ReadAll(text);
        // Deleted before the check, because a failed QVERIFY returns at once and would leave the
        // file behind.
        QFile::remove(text);
        QVERIFY(GLReportFixture::MatchesGolden(actual, golden));

        const QString pdfText = GLReportFixture::PdfText(print(TReportOutputFormat::ofPDF));
        QCOMPARE(totals, (std::array<qint64, 3>{1000000, 400000, 500000}));
        // The closing lines follow from the totals: net income is 10,000.00 - 4,000.00 - 5,000.00
        // = 1,000.00, equity is 5,000.00 + 1,000.00 = 6,000.00, and liabilities plus equity come
        // to 10,000.00 again, equal to the assets.
        for (const QString &t : {QStringLiteral("Total Assets:"), QStringLiteral("10,000.00"),
                                 QStringLiteral("Total Liabilities:"), QStringLiteral("4,000.00"),
                                 QStringLiteral("Total Capital:"), QStringLiteral("5,000.00"),
                                 QStringLiteral("Net Income For Period"), QStringLiteral("1,000.00"),
                                 QStringLiteral("Total Equity"), QStringLiteral("6,000.00"),
                                 QStringLiteral("Total Liabilities and Equity"), QStringLiteral("Receivables")})
            QVERIFY2(pdfText.contains(t), qPrintable(t));
        // The members print only in "Detail".
        QCOMPARE(pdfText.contains(QStringLiteral("Client A")), detail);
        QCOMPARE(QString::fromUtf8(actual).contains(QStringLiteral("Client B")), detail);
    }

    // The dialog offscreen: the format and criteria become the parameters,
    // the title and subtitle, and the run of the chosen branches.
    void dialog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        // Positions in the branch list, not branch numbers: 0 is branch 4 and 1 is branch 7.
        QTest::addColumn<QString>("ticked");
        // -1 matches no group in the lookup and means that none is chosen.
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("pseudo");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("subTitle");
        QTest::addColumn<QString>("expected");
        const QString all =
            QStringLiteral("1:1000 600000; 1:1100 400000 [1110 250000, 1120 150000]; 2:2000 400000; 3:3000 500000");
        const QString west = QStringLiteral("1:1100 150000 [1120 150000]");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // With both branches ticked no branch criterion is sent, and the subtitle names no
            // branch.
            QTest::newRow(qPrintable(n + "summary, all branches"))
                << e << 0 << "0,1" << -1 << true << "0 false none" << "(Pseudo Post)" << all;
            QTest::newRow(qPrintable(n + "detail, one branch"))
                << e << 1 << "1" << -1 << true << "1 true branch 7" << "(G/L Branch: [7 Harbor], Pseudo Post)" << west;
            QTest::newRow(qPrintable(n + "one branch, posted only"))
                << e << 0 << "1" << -1 << false << "0 false branch 7" << "(G/L Branch: [7 Harbor])" << west;
            QTest::newRow(qPrintable(n + "a group wins"))
                << e << 1 << "0" << 19 << true << "1 true group 19" << "(G/L Branch Group: West, Pseudo Post)" << west;
            QTest::newRow(qPrintable(n + "a group, posted only"))
                << e << 0 << "" << 19 << false << "0 false group 19" << "(G/L Branch Group: West)" << west;
            QTest::newRow(qPrintable(n + "all branches, posted only")) << e << 0 << "0,1" << -1 << false
                                                                         << "0 false none" << "" << all;
        }
    }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(QString, ticked);
        QFETCH(int, group);
        QFETCH(bool, pseudo);
        QFETCH(QString, params);
        QFETCH(QString, subTitle);
        QFETCH(QString, expected);
        TSetupSession session(m_dbs(engine), Agency);
        // The dialog is handed no connection directly, so the process-wide one is put in place
        // before it is built.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // Fixing the date format makes the title read 12/31/2023 whatever the locale of the
        // machine.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        // An in-memory lookup of groups. It is declared outside the block below because the dialog
        // is given a pointer to it and must be destroyed first.
        TClientDataSet groups;
        groups.FieldDefs().Add(QStringLiteral("GroupNo"), ftLargeint);
        groups.FieldDefs().Add(QStringLiteral("Groups"), ftString, 40);
        groups.CreateDataSet();
        groups.AppendRecord({qint64(19), QStringLiteral("West")});
        {
            TfmBalanceSheetDlg dlg;
            // Items and lookup are parallel lists: position 1 shows 7 Harbor and has the value 7
            // behind it.
            dlg.ComboBranch->SetItems({QStringLiteral("4 Downtown"), QStringLiteral("7 Harbor")});
            dlg.ComboBranch->SetLookup({QStringLiteral("4"), QStringLiteral("7")});
            dlg.ComboBranch->IsSubset = false;
            dlg.BranchGroup->SetAllowBlank(true);
            dlg.BranchGroup->SetDataset(&groups);
            // Reset follows the filling of the lists so that there are branches to tick. Its
            // defaults are checked before the row's own choices replace them.
            dlg.Reset(false);
            QCOMPARE(dlg.cbFormat->currentText(), QStringLiteral("Summary"));
            QCOMPARE(dlg.chPseudoPost->isChecked(), true);
            QVERIFY(dlg.ComboBranch->AllChecked());
            QCOMPARE(dlg.Title(), QStringLiteral("Balance Sheet"));
            dlg.cbFormat->setCurrentIndex(format);
            dlg.ComboBranch->SetAllChecked(false);
            // SkipEmptyParts matters for the row without ticks: otherwise the empty text would
            // yield one empty part, toInt would make it 0 and the first branch would be ticked.
            for (const QString &i : ticked.split(QLatin1Char(','), Qt::SkipEmptyParts))
                dlg.ComboBranch->SetChecked(i.toInt(), true);
            dlg.BranchGroup->SetValue(group);
            dlg.chPseudoPost->setChecked(pseudo);
            dlg.deAsOf->SetValue(QDate(2023, 12, 31));
            // This has to follow the last change to the controls, as it turns them into the
            // parameters read below.
            dlg.PrepareQuery();
            TParams &p = dlg.BalanceSheetDM().GetParams();
            // The first criterion that is set decides, in the order group, number, list, so for a
            // group row the other two are not looked at.
            QString sent = QStringLiteral("none");
            if (!p.ParamByName(QStringLiteral("BranchGroup")).IsNull())
                sent = QStringLiteral("group ") + p.ParamByName(QStringLiteral("BranchGroup")).AsString();
            else if (!p.ParamByName(QStringLiteral("BranchNo")).IsNull())
                sent = QStringLiteral("branch ") + p.ParamByName(QStringLiteral("BranchNo")).AsString();
            else if (!p.ParamByName(QStringLiteral("BranchList")).IsNull())
                sent = QStringLiteral("list ") + p.ParamByName(QStringLiteral("BranchList")).AsString();
            QCOMPARE(QStringLiteral("%1 %2 %3")
                         .arg(p.ParamByName(QStringLiteral("Format")).AsString(),
                              p.ParamByName(QStringLiteral("IncludeSummaryAccts")).AsBoolean() ? QStringLiteral("true")
                                                                                              : QStringLiteral("false"),
                              sent),
                     params);
            QCOMPARE(dlg.Title(), QStringLiteral("Balance Sheet As Of 12/31/2023"));
            QCOMPARE(dlg.SubTitle(), subTitle);
            dlg.BalanceSheetDM().RunQuery();
            QCOMPARE(Lines(dlg.BalanceSheetDM()), expected);
        }
        // The end of the block above has destroyed the dialog, so it is gone before the connection
        // is withdrawn and the session closes.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// Supplies main and runs the private slots as tests. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_BalanceSheet)
#include "tst_BalanceSheet.moc"
