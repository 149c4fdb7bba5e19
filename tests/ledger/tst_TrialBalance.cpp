/*
 * Seeds a ledger once per engine, then runs the trial balance module over it and compares what
 * comes out as figures, files and dialog state. Most database tests follow one path: a session for
 * an agency, a module on its connection, SetParams, RunQuery, and then either Lines for a compact
 * string or a report or mail-merge file to read back. The dialog tests reach the module through a
 * process-wide connection instead. Ledger rows are written only from initTestCase, so the expected
 * figures can be shared between tests. The splitting and gathering tests need no database.
 */
#include "../setup/SetupFixture.h"
#include "reporting/engines/TableReadBack.h"

#include "foundation/text/FormatSettings.h"
#include "ledger/ui/reports/TDMLocalTrialBalance.h"
#include "ledger/ui/reports/TfmTrialBalanceDlg.h"
#include "ledger/ui/reports/TrmTrialBalance.h"
#include "ledger/server/TGLSummaryGathering.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "support/PrintedValues.h"
#include <QComboBox>
#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"

#include <QCheckBox>
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt6.h>

// The trial balance over a small ledger of two agencies sharing account
// numbers: balances as of a date and current ones, pending entries counted
// with pseudo post, zero accounts on request, the G/L branch criteria, the
// debit and credit split by posting side and the mail-merge file, through
// the client module and its in-process server on each engine.
class tst_TrialBalance : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Both agencies get the same categories and account numbers, so a query that forgot to filter
    // by agency would change the expected figures.
    static constexpr int Agency = 801;
    static constexpr int OtherAgency = 802;

    // Amounts are in cents throughout. The expected strings in the data methods below are worked
    // out from these rows, so a change here moves the totals there and in the golden files.
    void Fill(TSqlEngine E)
    {
        struct TCategory
        {
            int No, Type, Min, Max, Rule;
        };
        // The ranges leave a gap from 5000 to 5999, so account 5500 falls in no category. A Rule
        // of 1 marks a debit-normal category and -1 a credit-normal one.
        const TCategory categories[] = {{1, 1, 1000, 1999, 1}, {2, 2, 2000, 2999, -1}, {3, 3, 3000, 3999, -1},
                                        {4, 4, 4000, 4999, -1}, {6, 6, 6000, 6999, 1}};
        struct TAccount
        {
            int No;
            const char *Name;
        };
        // Petty Cash (1500) gets no balance and no entry line, so it appears only when zero
        // accounts are asked for.
        const TAccount accounts[] = {{1000, "Cash"},    {1500, "Petty Cash"}, {2000, "Accounts Payable"},
                                     {2100, "Accrued"}, {3000, "Capital"},    {4000, "Sales"},
                                     {6000, "Rent"},    {5500, "Suspense"}};
        for (int agency : {Agency, OtherAgency}) {
            for (const TCategory &c : categories)
                m_dbs.Exec(E,
                           QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, "
                                          "MaxGLNo, PostRule, Name) values (:N, :A, :T, :MI, :MA, :R, 'x')"),
                           {{"N", c.No}, {"A", agency}, {"T", c.Type}, {"MI", c.Min}, {"MA", c.Max}, {"R", c.Rule}});
            for (const TAccount &a : accounts)
                m_dbs.Exec(E,
                           QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, "
                                          "Balance) values (:N, :A, :NAME, 'D', 'Y', 0)"),
                           {{"N", a.No}, {"A", agency}, {"NAME", QString::fromLatin1(a.Name)}});
        }
        // Posted running balances by G/L branch, in the accounts' normal sign;
        // they hold a cash sale of 70.00 posted on 1/10/2024.
        const QList<std::tuple<int, int, qint64>> balances = {
            {1000, 4, 60000}, {1000, 7, 47000}, {2000, 4, 50000}, {2100, 4, -2000},
            {3000, 4, 41000}, {4000, 4, 37000}, {5500, 4, 1000}, {6000, 7, 18000}};
        // Cash is split over two branches, 60000 at branch 4 and 47000 at branch 7, which gives
        // 107000 now and 100000 before the later sale of 7000. The -2000 on account 2100 is a
        // liability on its unusual side and must print as a debit.
        for (const auto &[gl, branch, cents] : balances)
            m_dbs.Exec(E,
                       QStringLiteral("insert into gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno, balance) "
                                      "values (:A, :G, :B, :C)"),
                       {{"A", Agency}, {"G", gl}, {"B", branch}, {"C", cents}});
        // These amounts are far larger than the first agency's, so one leaking into the other's
        // report is plain in the totals. Cash and Capital carry the same amount, which keeps this
        // agency in balance too.
        m_dbs.Exec(E,
                   QStringLiteral("insert into gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno, balance) values "
                                  "(:A, 1000, 4, 9999900)"),
                   {{"A", OtherAgency}});
        m_dbs.Exec(E,
                   QStringLiteral("insert into gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno, balance) values "
                                  "(:A, 3000, 4, 9999900)"),
                   {{"A", OtherAgency}});
        // The later sale, posted by branch; a pending rent of 50.00; and a
        // budget entry that never counts.
        Entry(E, Agency, 1, 1, QDate(2024, 1, 10), QDate(2024, 1, 10), "Y", {{1000, 7, 7000, 0}, {4000, 4, 0, 7000}});
        // Pending, so it counts only with pseudo post: Rent goes from 18000 to 23000 and Sales, as
        // of year end, from 30000 to 35000.
        Entry(E, Agency, 2, 1, QDate(2023, 12, 15), QDate(), "N", {{6000, 7, 5000, 0}, {4000, 4, 0, 5000}});
        // The entry type is 4 here and 1 in the other entries. It is dated inside the reporting
        // period and unposted like the pending rent, so the type is what must keep its 123400 out.
        Entry(E, Agency, 3, 4, QDate(2023, 12, 1), QDate(), "N", {{6000, 7, 123400, 0}, {4000, 4, 0, 123400}});
        // The other agency's pending sale: 777700 shows up in its own report and nowhere in the
        // first agency's.
        Entry(E, OtherAgency, 4, 1, QDate(2023, 12, 15), QDate(), "N", {{6000, 7, 777700, 0}, {4000, 4, 0, 777700}});
        // Group West holds branch 7.
        m_dbs.Exec(E, QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo) values "
                                     "(9, :A, 'West', 1)"),
                   {{"A", Agency}});
        m_dbs.Exec(E, QStringLiteral("insert into GLBranchGroups (Groups_LinkNo, GLBranch_LinkNo, Agency_LinkNo) "
                                     "values (9, 7, :A)"),
                   {{"A", Agency}});
        // This group belongs to the other agency but holds branch 4, where the first agency has
        // balances. Asking for group 10 as the first agency must therefore give nothing, not
        // branch 4's figures.
        m_dbs.Exec(E, QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo) values "
                                     "(10, :A, 'East', 1)"),
                   {{"A", OtherAgency}});
        m_dbs.Exec(E, QStringLiteral("insert into GLBranchGroups (Groups_LinkNo, GLBranch_LinkNo, Agency_LinkNo) "
                                     "values (10, 4, :A)"),
                   {{"A", OtherAgency}});
    }
    // Writes one journal entry with its lines. An invalid Posted date means the entry is still
    // pending.
    void Entry(TSqlEngine E, int AgencyNo, int No, int Type, QDate Created, QDate Posted, const char *ByBranch,
               const QList<std::tuple<int, int, qint64, qint64>> &Lines)
    {
        // A pending entry binds a null that still carries the date type, so the parameter has a
        // type even without a value.
        m_dbs.Exec(E,
                   QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, "
                                  "PostedByBranch) values (:N, :A, :T, :C, :P, :B)"),
                   {{"N", 8000 + No}, {"A", AgencyNo}, {"T", Type}, {"C", Created},
                    {"P", Posted.isValid() ? QVariant(Posted) : QVariant(QMetaType(QMetaType::QDate))},
                    {"B", QString::fromLatin1(ByBranch)}});
        // Lines are numbered from 1 inside a block of ten per entry: entry 2 gets 80021 and 80022.
        // An eleventh line would take the number of the next entry's first line.
        int line = 0;
        for (const auto &[gl, branch, debit, credit] : Lines)
            m_dbs.Exec(E,
                       QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, "
                                      "GL_LinkNo, DebitAmount, CreditAmount) values (:N, :A, :BR, :J, :G, :D, :C)"),
                       {{"N", 80000 + No * 10 + ++line}, {"A", AgencyNo}, {"BR", branch}, {"J", 8000 + No},
                        {"G", gl}, {"D", debit}, {"C", credit}});
    }

    // The criteria of one run, with defaults for what a test leaves out: pseudo post on, zero
    // accounts off and no branch choice. Callers fill it by position, so the order of the fields
    // matters. An empty AsOf asks for current balances.
    struct TRun
    {
        QString AsOf;
        QString Pseudo = QStringLiteral("Y");
        bool Zero = false;
        QVariant BranchNo, BranchList, BranchGroup;
    };
    // The report over Dm written in Format; its file's name.
    static QString Printed(TDMLocalTrialBalance &Dm, bool PrintBalance, TReportOutputFormat Format)
    {
        // The report object lives only for this call, but the file it wrote stays; the caller
        // reads it and then deletes it. The module must have run its query already, since nothing
        // here does so.
        TrmTrialBalance r;
        r.DMLocalGLReport = &Dm;
        r.PrintBalance = PrintBalance;
        r.SetOutputFormat(Format);
        r.GenerateReport();
        return r.ReportFileName();
    }
    // Puts the criteria of R into the module's parameters. It does not run the query; the caller
    // does that next.
    static void SetParams(TDMLocalTrialBalance &Dm, const TRun &R)
    {
        // The parameters are fetched and set after this call, and RunQuery comes after both.
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        // An empty AsOf leaves the parameter as PrepareQuery left it, which is how the "current"
        // rows ask for balances without a date. An invalid QTime in a QDateTime with a valid date
        // becomes midnight.
        if (!R.AsOf.isEmpty())
            p.ParamByName(QStringLiteral("AsOfDate")).SetValue(QDateTime(QDate::fromString(R.AsOf, Qt::ISODate), QTime()));
        p.ParamByName(QStringLiteral("PseudoPost")).SetAsString(R.Pseudo);
        p.ParamByName(QStringLiteral("IncZeroBalances")).SetValue(R.Zero);
        // The three branch criteria are set independently, so a test can send several at once and
        // see which one the module obeys.
        if (R.BranchNo.isValid())
            p.ParamByName(QStringLiteral("BranchNo")).SetValue(R.BranchNo);
        if (R.BranchList.isValid())
            p.ParamByName(QStringLiteral("BranchList")).SetValue(R.BranchList);
        if (R.BranchGroup.isValid())
            p.ParamByName(QStringLiteral("BranchGroup")).SetValue(R.BranchGroup);
    }
    // "type:account debit/credit" per printed account in category and
    // account order, then the two totals.
    static QString Lines(TDMLocalTrialBalance &Dm)
    {
        QStringList out;
        qint64 debits = 0, credits = 0;
        TClientDataSet &main = *Dm.GetMainQueryDataset();
        // Taken once, this dataset shows the accounts of whichever category is current in main,
        // which is why it is rewound for each category.
        TClientDataSet &accounts = Dm.GLSummaryCDS();
        for (main.First(); !main.Eof(); main.Next()) {
            const TField *type = main.FieldByName(QStringLiteral("Cat_Type"));
            for (accounts.First(); !accounts.Eof(); accounts.Next()) {
                const TField *rule = accounts.FieldByName(QStringLiteral("PostRule"));
                qint64 d = 0, c = 0;
                // The net amount is Balance less JDAmountSum. A missing PostRule, as for account
                // 5500, is passed as 0.
                TDMLocalTrialBalance::SplitBalance(accounts.FieldByName(QStringLiteral("Balance"))->AsCurrency() -
                                                       accounts.FieldByName(QStringLiteral("JDAmountSum"))->AsCurrency(),
                                                   rule->IsNull() ? 0 : int(rule->AsLargeInt()), d, c);
                debits += d;
                credits += c;
                // Accounts without a category print "-" as their type, so Suspense comes out as
                // "-:5500 1000/0".
                out << QStringLiteral("%1:%2 %3/%4")
                           .arg(type->IsNull() ? QStringLiteral("-") : type->AsString(),
                                accounts.FieldByName(QStringLiteral("GLNo"))->AsString())
                           .arg(d)
                           .arg(c);
            }
        }
        out << QStringLiteral("total %1/%2").arg(debits).arg(credits);
        return out.join(QStringLiteral("; "));
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("trialbal"));
        // Every engine gets identical rows, which lets one expected string or golden file serve
        // them all.
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void split_data()
    {
        QTest::addColumn<qint64>("net");
        QTest::addColumn<int>("postRule");
        QTest::addColumn<qint64>("debits");
        QTest::addColumn<qint64>("credits");
        // With a rule of -1 a positive net is a credit, and with 1 it is a debit; a negative net
        // moves to the opposite side as a positive amount. So -2000 on a liability gives 2000/0,
        // and on an asset 0/2000.
        QTest::newRow("liability in credit") << qint64(50000) << -1 << qint64(0) << qint64(50000);
        QTest::newRow("liability in debit") << qint64(-2000) << -1 << qint64(2000) << qint64(0);
        QTest::newRow("asset in credit") << qint64(-2000) << 1 << qint64(0) << qint64(2000);
        QTest::newRow("asset in debit") << qint64(2000) << 1 << qint64(2000) << qint64(0);
        // Rule 0 behaves like a debit-normal account: -100 becomes a credit of 100.
        QTest::newRow("no category") << qint64(-100) << 0 << qint64(0) << qint64(100);
        QTest::newRow("zero") << qint64(0) << -1 << qint64(0) << qint64(0);
    }
    void split()
    {
        QFETCH(qint64, net);
        QFETCH(int, postRule);
        QFETCH(qint64, debits);
        QFETCH(qint64, credits);
        // Starting from -1 makes the test fail if SplitBalance leaves a side unwritten, since no
        // row expects -1.
        qint64 d = -1, c = -1;
        TDMLocalTrialBalance::SplitBalance(net, postRule, d, c);
        QCOMPARE(d, debits);
        QCOMPARE(c, credits);
    }

    void balances_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("asOf");
        QTest::addColumn<QString>("pseudo");
        QTest::addColumn<bool>("zero");
        QTest::addColumn<QVariant>("branchNo");
        QTest::addColumn<QVariant>("branchList");
        QTest::addColumn<QVariant>("branchGroup");
        QTest::addColumn<QString>("expected");
        const QVariant none;
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine name starts every row name, so a failure shows which database it came
            // from and the names stay distinct.
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Debits are 1000 + 100000 + 2000 + 23000 = 126000 and credits 50000 + 41000 + 35000 =
            // 126000. Cash is without the January sale, while Rent and Sales include the pending
            // 5000.
            QTest::newRow(qPrintable(n + "as of year end, pseudo post"))
                << e << "2023-12-31" << "Y" << false << none << none << none
                << "-:5500 1000/0; 1:1000 100000/0; 2:2000 0/50000; 2:2100 2000/0; 3:3000 0/41000; 4:4000 0/35000; "
                   "6:6000 23000/0; total 126000/126000";
            // Without pseudo post the pending 5000 drops from both Rent and Sales, so both totals
            // fall from 126000 to 121000.
            QTest::newRow(qPrintable(n + "as of year end, posted only"))
                << e << "2023-12-31" << "N" << false << none << none << none
                << "-:5500 1000/0; 1:1000 100000/0; 2:2000 0/50000; 2:2100 2000/0; 3:3000 0/41000; 4:4000 0/30000; "
                   "6:6000 18000/0; total 121000/121000";
            // With no date the sale of 1/10/2024 counts as well: Cash is 107000, Sales 37000 and
            // both totals 128000.
            QTest::newRow(qPrintable(n + "current, posted only"))
                << e << QString() << "N" << false << none << none << none
                << "-:5500 1000/0; 1:1000 107000/0; 2:2000 0/50000; 2:2100 2000/0; 3:3000 0/41000; 4:4000 0/37000; "
                   "6:6000 18000/0; total 128000/128000";
            QTest::newRow(qPrintable(n + "current, pseudo post"))
                << e << QString() << "Y" << false << none << none << none
                << "-:5500 1000/0; 1:1000 107000/0; 2:2000 0/50000; 2:2100 2000/0; 3:3000 0/41000; 4:4000 0/42000; "
                   "6:6000 23000/0; total 133000/133000";
            // The totals match the posted-only row; the one difference is the extra "1:1500 0/0".
            QTest::newRow(qPrintable(n + "zero accounts asked for"))
                << e << "2023-12-31" << "N" << true << none << none << none
                << "-:5500 1000/0; 1:1000 100000/0; 1:1500 0/0; 2:2000 0/50000; 2:2100 2000/0; 3:3000 0/41000; "
                   "4:4000 0/30000; 6:6000 18000/0; total 121000/121000";
            // Branch 7 holds 47000 of Cash less the later 7000, and 18000 of Rent. Pseudo post is
            // on, yet the pending 5000 is not in the Rent expected here. The totals differ because
            // the offsetting credits sit at branch 4.
            QTest::newRow(qPrintable(n + "one branch"))
                << e << "2023-12-31" << "Y" << false << QVariant(7) << none << none
                << "1:1000 40000/0; 6:6000 18000/0; total 58000/0";
            // Branches 4 and 7 together hold every balance, but the figures equal the posted-only
            // ones although pseudo post is on: choosing branches leaves the pending entry out.
            QTest::newRow(qPrintable(n + "two branches"))
                << e << "2023-12-31" << "Y" << false << none << QVariant(QStringLiteral("4,7")) << none
                << "-:5500 1000/0; 1:1000 100000/0; 2:2000 0/50000; 2:2100 2000/0; 3:3000 0/41000; 4:4000 0/30000; "
                   "6:6000 18000/0; total 121000/121000";
            // Group 9 holds branch 7 while the other two criteria name branch 4, so the branch 7
            // figures show that the group took precedence.
            QTest::newRow(qPrintable(n + "a group wins"))
                << e << "2023-12-31" << "Y" << false << QVariant(4) << QVariant(QStringLiteral("4")) << QVariant(9)
                << "1:1000 40000/0; 6:6000 18000/0; total 58000/0";
            // No accounts and zero totals are expected, not an error and not the unfiltered
            // report.
            QTest::newRow(qPrintable(n + "another agency's group"))
                << e << "2023-12-31" << "Y" << false << none << none << QVariant(10) << "total 0/0";
        }
    }
    void balances()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, asOf);
        QFETCH(QString, pseudo);
        QFETCH(bool, zero);
        QFETCH(QVariant, branchNo);
        QFETCH(QVariant, branchList);
        QFETCH(QVariant, branchGroup);
        QFETCH(QString, expected);
        // The session is declared before the module because the module works on the session's
        // connection; locals are destroyed in reverse order, so the module goes first.
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalTrialBalance>(session.Connection.get());
        SetParams(*dm, {asOf, pseudo, zero, branchNo, branchList, branchGroup});
        dm->RunQuery();
        QCOMPARE(Lines(*dm), expected);
    }

    // PostgreSQL runs a statement in one process when any function in it is
    // not marked parallel safe: the balance functions and the profile phone
    // the balance reports list must stay marked.
    void functionsParallelSafe_data()
    {
        QTest::addColumn<QString>("function");
        // The names are in lower case because PostgreSQL folds unquoted names that way and the
        // comparison with proname is case-sensitive.
        for (const char *f : {"balancesheetasof1", "balancesheetasof2", "accounttotalsasof", "profilepassengercomm"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void functionsParallelSafe()
    {
        if (!TestDatabases::PostgresAvailable())
            QSKIP("PostgreSQL only");
        QFETCH(QString, function);
        auto c = m_dbs(TSqlEngine::PostgreSQL).Connect();
        auto t = c->StartTransaction();
        // proparallel has the one-byte internal type "char", which the cast turns into ordinary
        // text.
        const QList<QVariantList> rows =
            t->SelectRows(QStringLiteral("select cast(proparallel as varchar(1)) from pg_proc where proname=:F"),
                          {{QStringLiteral("F"), function}});
        // Committed before the checks, because a failing QCOMPARE returns from the test at once.
        t->Commit();
        // Exactly one row: none would mean the function is missing from the database, and several
        // would mean overloads whose marks could differ.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).at(0).toString(), QStringLiteral("s"));
    }

    // A list that is not numbers never reaches the statement.
    void branchListRefused_data() { EngineRows(); }
    void branchListRefused()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalTrialBalance>(session.Connection.get());
        TRun run{QStringLiteral("2023-12-31")};
        // The text begins like a valid list and has balanced parentheses once placed inside a
        // bracketed one, so a check of its first character would not be enough.
        run.BranchList = QStringLiteral("4) or (1=1");
        SetParams(*dm, run);
        // SetParams has already accepted the value, so the error must come from RunQuery. Its
        // wording is not checked.
        QVERIFY(!RaisedText([&] { dm->RunQuery(); }).isEmpty());
    }

    void otherAgency_data() { EngineRows(); }
    void otherAgency()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), OtherAgency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalTrialBalance>(session.Connection.get());
        // Only the date is given, so pseudo post stays on by default and the other agency's
        // pending 777700 is counted: 9999900 + 777700 = 10777600 on each side.
        SetParams(*dm, {QStringLiteral("2023-12-31")});
        dm->RunQuery();
        QCOMPARE(Lines(*dm), QStringLiteral("1:1000 9999900/0; 3:3000 0/9999900; 4:4000 0/777700; 6:6000 777700/0; "
                                            "total 10777600/10777600"));
    }

    void mailmerge_data() { EngineRows(); }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalTrialBalance>(session.Connection.get());
        SetParams(*dm, {QStringLiteral("2023-12-31")});
        dm->RunQuery();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tb.txt"));
        // The delimiter is a static member shared by all modules in the process, so both tests
        // that compare this golden file set it themselves and do not depend on which runs first.
        TDMLocalTrialBalance::MailmergeDelimiter = QStringLiteral("\t");
        dm->GenerateMailmerge(file);
        // VESKO_SOURCE_DIR must point at the source tree, or the golden file will not open. This
        // file is compared byte for byte and is not rewritten by VESKO_UPDATE_GOLDEN, which only
        // the text report test reads.
        QFile got(file), golden(qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/ledger/golden/TrialBalance.mailmerge.txt"));
        QVERIFY(got.open(QIODevice::ReadOnly));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), golden.readAll());
    }

    // The printed report as text (compared with its golden file;
    // VESKO_UPDATE_GOLDEN=1 writes it) and the same figures in the PDF.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("printBalance");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The golden name carries no engine, so the text must come out identical on each of
            // them.
            QTest::newRow(qPrintable(n + "with balances")) << e << true << "TrialBalance.txt";
            QTest::newRow(qPrintable(n + "accounts only")) << e << false << "TrialBalance.accounts.txt";
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, printBalance);
        QFETCH(QString, golden);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalTrialBalance>(session.Connection.get());
        SetParams(*dm, {QStringLiteral("2023-12-31")});
        dm->RunQuery();
        // One query feeds both outputs, so the text and the PDF are printed from the same data.
        auto print = [&](TReportOutputFormat Format) { return Printed(*dm, printBalance, Format); };
        const QString text = print(TReportOutputFormat::ofText);
        QFile got(text);
        QVERIFY(got.open(QIODevice::ReadOnly));
        const QByteArray actual = got.readAll();
        got.close();
        // Deleted as soon as its bytes are read, so a failed comparison further down leaves no
        // file behind.
        QFile::remove(text);
        const QString goldenPath =
            qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/ledger/golden/") + golden;
        // When updating, the new bytes are written first and then compared with themselves, so the
        // comparison passes. The inner scope closes the file, and so flushes it, before it is
        // opened again for reading.
        if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
            QFile g(goldenPath);
            QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
            g.write(actual);
        }
        QFile expected(goldenPath);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(actual, expected.readAll());

        const QString pdf = print(TReportOutputFormat::ofPDF);
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
        QVERIFY(doc);
        QString pdfText;
        for (int i = 0; i < doc->numPages(); ++i)
            pdfText += doc->page(i)->text(QRectF()) + u'\n';
        // The document is released before its file is deleted, since some platforms refuse to
        // delete a file that is still open.
        doc.reset();
        QFile::remove(pdf);
        // The year-end figures with pseudo post, now in currency form: 100000 cents of Cash is
        // 1,000.00 and the total of 126000 is 1,260.00.
        const QStringList figures = {QStringLiteral("1,000.00"), QStringLiteral("500.00"), QStringLiteral("20.00"),
                                     QStringLiteral("410.00"), QStringLiteral("350.00"), QStringLiteral("230.00"),
                                     QStringLiteral("1,260.00")};
        // Works in both directions: with balances each figure must be in the PDF, and with
        // accounts only none of them may be.
        for (const QString &f : figures)
            QCOMPARE(pdfText.contains(f), printBalance);
        // Account names and category headings are expected in both variants.
        for (const QString &t : {QStringLiteral("Accounts Payable"), QStringLiteral("Liabilities"),
                                 QStringLiteral("Expenses (6000)")})
            QVERIFY2(pdfText.contains(t), qPrintable(t));
    }

    // The report as a spreadsheet and an HTML page, read through their cells: the
    // account numbers as text under "Account" (not a column to the left), each
    // account's name and balance on its row, and both totals on one labelled row.
    void reportAsTables_data() { EngineRows(); }
    void reportAsTables()
    {
        using namespace TableReadBack;
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalTrialBalance>(session.Connection.get());
        SetParams(*dm, {QStringLiteral("2023-12-31")});
        dm->RunQuery();
        // Balances are switched on for both formats, as the checks below read the amount columns.
        auto print = [&](TReportOutputFormat Format) { return Printed(*dm, true, Format); };
        const QString xlsx = print(TReportOutputFormat::ofXLS);
        const TSheet sheet = ReadSheet(xlsx);
        QFile::remove(xlsx);
        const QStringList headings = {QStringLiteral("Account"), QStringLiteral("Name"), QStringLiteral("Debits"),
            QStringLiteral("Credits")};
        QMap<QString, int> col;
        // Besides returning the heading rows, this fills col with the column of each heading, and
        // every cell lookup below goes through it. More than one heading row would make "below the
        // heading" ambiguous.
        const QList<int> headingRows = HeadingRows(sheet, headings, col);
        QCOMPARE(headingRows.size(), 1);
        const int account = col[QStringLiteral("Account")];
        // Amounts here are in currency units, not cents, with 0 on the side the account does not
        // use: 2100 holds -2000 cents as a liability and so shows 20 under Debits.
        const struct
        {
            const char *no, *name;
            double debit, credit;
        } expected[] = {{"5500", "Suspense", 10, 0}, {"1000", "Cash", 1000, 0}, {"2000", "Accounts Payable", 0, 500},
            {"2100", "Accrued", 20, 0}, {"3000", "Capital", 0, 410}, {"6000", "Rent", 230, 0}};
        for (const auto &e : expected) {
            const int row = RowWith(sheet, account, QLatin1String(e.no));
            // The account has to stand below the headings, not merely somewhere in the sheet.
            QVERIFY2(row > headingRows.first(), e.no);
            const auto cells = sheet.value(row);
            QVERIFY(!cells.value(account).IsNumber);
            QCOMPARE(cells.value(col[QStringLiteral("Name")]).Text, QLatin1String(e.name));
            QCOMPARE(cells.value(col[QStringLiteral("Debits")]).Number, e.debit);
            QCOMPARE(cells.value(col[QStringLiteral("Credits")]).Number, e.credit);
        }
        int totals = 0;
        for (auto it = sheet.begin(); it != sheet.end(); ++it) {
            // 1260 can only be the total, because the largest single debit is Cash with 1000.
            // Finding the row by its amount lets the test check its label, its bold type and its
            // credit side.
            if (it->value(col[QStringLiteral("Debits")]).Number != 1260)
                continue;
            ++totals;
            QCOMPARE(it->value(col[QStringLiteral("Credits")]).Number, 1260.0);
            QVERIFY(it->value(col[QStringLiteral("Debits")]).Bold);
            QCOMPARE(it->value(col[QStringLiteral("Name")]).Text, QStringLiteral("Total"));
        }
        // Guards against the loop finding no such row, in which case none of the checks inside it
        // would have run.
        QCOMPARE(totals, 1);

        const QString htm = print(TReportOutputFormat::ofHTM);
        const QList<THtmlTable> tables = ReadHtmlTables(htm);
        QFile::remove(htm);
        QStringList rows;
        // Rows with another number of cells and heading rows are skipped. Cells are joined with a
        // bar, so an empty amount stays visible: Cash, with no credit, ends in a bare "|".
        for (const THtmlTable &t : tables)
            for (const THtmlRow &r : t)
                if (r.Cells.size() == 4 && !r.Heading)
                    rows << r.Cells.join(u'|');
        QVERIFY2(rows.contains(QStringLiteral("1000|Cash|1,000.00|")), qPrintable(rows.join(u'\n')));
        QVERIFY2(rows.contains(QStringLiteral("2000|Accounts Payable||500.00")), qPrintable(rows.join(u'\n')));
        QVERIFY2(rows.contains(QStringLiteral("|Total|1,260.00|1,260.00")), qPrintable(rows.join(u'\n')));
    }

    // Every account number, name and balance printed is in the PDF whole.
    void valuesWholeInPdf_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("printBalance");
        QTest::addColumn<QStringList>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "with balances"))
                << e << true << QStringList{"1000", "Accounts Payable", "1,000.00", "1,260.00"};
            QTest::newRow(qPrintable(n + "accounts only")) << e << false << QStringList{"2100", "Accounts Payable", "Suspense"};
        }
    }
    void valuesWholeInPdf()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, printBalance);
        QFETCH(QStringList, expected);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalTrialBalance>(session.Connection.get());
        SetParams(*dm, {QStringLiteral("2023-12-31")});
        dm->RunQuery();
        TrmTrialBalance r;
        r.DMLocalGLReport = dm.get();
        r.PrintBalance = printBalance;
        QStringList printed;
        // The result names the expected values that were not found and is empty when there are
        // none missing, so it doubles as the failure message.
        const QString missing = PrintedValues::PrintAndCheck(r, expected, &printed);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        // Makes sure that a reasonable number of values was really collected from the report,
        // beyond the few named in the row.
        QVERIFY(printed.size() > 10);
    }

    // The dialog offscreen: its criteria become the parameters (a group wins
    // over ticked branches, one ticked branch goes alone, several as a list,
    // all or none as nothing), the title and subtitle, and the run.
    void dialog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("pseudo");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("subTitle");
        QTest::addColumn<QString>("expected");
        // The branch 7 figures, expected both for the group West and for branch 7 ticked alone.
        const QString branch7 = QStringLiteral("1:1000 40000/0; 6:6000 18000/0; total 58000/0");
        const QString all = QStringLiteral("-:5500 1000/0; 1:1000 100000/0; 2:2000 0/50000; 2:2100 2000/0; "
                                           "3:3000 0/41000; 4:4000 0/35000; 6:6000 23000/0; total 126000/126000");
        const QString allPosted = QStringLiteral("-:5500 1000/0; 1:1000 100000/0; 2:2000 0/50000; 2:2100 2000/0; "
                                                 "3:3000 0/41000; 4:4000 0/30000; 6:6000 18000/0; total 121000/121000");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // In these rows ticked holds zero-based positions in the branch list, not branch
            // numbers: 0 is branch 4, 1 is branch 7 and 2 is branch 9. A group of -1 matches no
            // record and stands for no group.
            QTest::newRow(qPrintable(n + "a group wins")) << e << "0" << 9 << true << false << "group 9"
                                                          << "(Pseudo Post, Branch Group West)" << branch7;
            QTest::newRow(qPrintable(n + "one branch")) << e << "1" << -1 << true << false << "branch 7"
                                                        << "(Pseudo Post, Branch No [7 Harbor])" << branch7;
            QTest::newRow(qPrintable(n + "two branches")) << e << "0,1" << -1 << false << false << "list 4,7"
                                                          << "(Branch No [4 Downtown/7 Harbor])" << allPosted;
            // Ticking everything sends no branch criterion, so the pending entry counts and the
            // totals are 126000. The restricted row below ticks the same boxes but sends a list,
            // and expects 121000.
            QTest::newRow(qPrintable(n + "all branches")) << e << "0,1,2" << -1 << true << false << "none"
                                                          << "(Pseudo Post)" << all;
            // A user kept to some branches who ticks them all still asks for them.
            QTest::newRow(qPrintable(n + "all of a user's branches"))
                << e << "0,1,2" << -1 << true << true << "list 4,7,9"
                << "(Pseudo Post, Branch No [4 Downtown/7 Harbor/9 Airport])" << allPosted;
            // Nothing ticked means no branch criterion, just as with everything ticked, and with
            // pseudo post off the subtitle is empty.
            QTest::newRow(qPrintable(n + "no branch, no pseudo post")) << e << "" << -1 << false << false << "none" << ""
                                                                       << allPosted;
        }
    }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, ticked);
        QFETCH(int, group);
        QFETCH(bool, pseudo);
        QFETCH(bool, restricted);
        QFETCH(QString, params);
        QFETCH(QString, subTitle);
        QFETCH(QString, expected);
        TSetupSession session(m_dbs(engine), Agency);
        // The dialog is given no connection of its own, so the process-wide one must be set before
        // it is built.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // The user's short date format.
        TFormatSettings us = TFormatSettings::Current();
        // The title prints the date in this format, so the expected 12/31/2023 does not depend on
        // the machine's locale.
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        // Stands in for the group lookup behind the combo box. It is declared outside the dialog's
        // scope so that it outlives the dialog that points to it. Number 9 matches the group
        // seeded in Fill, which is what the query itself uses.
        TClientDataSet groups;
        groups.FieldDefs().Add(QStringLiteral("GroupNo"), ftLargeint);
        groups.FieldDefs().Add(QStringLiteral("Groups"), ftString, 40);
        groups.CreateDataSet();
        groups.AppendRecord({qint64(9), QStringLiteral("West")});
        {
            TfmTrialBalanceDlg dlg;
            dlg.ComboBranch->SetItems({QStringLiteral("4 Downtown"), QStringLiteral("7 Harbor"), QStringLiteral("9 Airport")});
            // The lookup values run parallel to the items: position 1 shows "7 Harbor" and sends
            // 7.
            dlg.ComboBranch->SetLookup({QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("9")});
            dlg.ComboBranch->IsSubset = restricted;
            dlg.BranchGroup->SetAllowBlank(true);
            dlg.BranchGroup->SetDataset(&groups);
            // Called after the lists are filled, so the checks that follow see the defaults
            // applied to real items: both boxes ticked and, for an unrestricted user, all branches
            // ticked.
            dlg.Reset(false);
            QCOMPARE(dlg.chPrintBal->isChecked(), true);
            QCOMPARE(dlg.chPseudoPost->isChecked(), true);
            QVERIFY(dlg.ComboBranch->AllChecked() || restricted);
            // Clears what Reset ticked, so that exactly the row's positions are ticked afterwards.
            dlg.ComboBranch->SetAllChecked(false);
            for (const QString &i : ticked.split(QLatin1Char(','), Qt::SkipEmptyParts))
                dlg.ComboBranch->SetChecked(i.toInt(), true);
            dlg.BranchGroup->SetValue(group);
            dlg.chPseudoPost->setChecked(pseudo);
            dlg.edAsOfDate->SetValue(QDate(2023, 12, 31));
            // Moves the criteria from the controls into the module's parameters; they have to be
            // set before this call, and the query runs separately further down.
            dlg.PrepareQuery();
            TParams &p = dlg.TrialBalanceDM().GetParams();
            // Describes the first criterion that is set, looking at group, single branch and list
            // in that order, and stays "none" if all three are null.
            QString sent = QStringLiteral("none");
            if (!p.ParamByName(QStringLiteral("BranchGroup")).IsNull())
                sent = QStringLiteral("group ") + p.ParamByName(QStringLiteral("BranchGroup")).AsString();
            else if (!p.ParamByName(QStringLiteral("BranchNo")).IsNull())
                sent = QStringLiteral("branch ") + p.ParamByName(QStringLiteral("BranchNo")).AsString();
            else if (!p.ParamByName(QStringLiteral("BranchList")).IsNull())
                sent = QStringLiteral("list ") + p.ParamByName(QStringLiteral("BranchList")).AsString();
            QCOMPARE(sent, params);
            QCOMPARE(dlg.Title(), QStringLiteral("Trial Balance As Of 12/31/2023"));
            QCOMPARE(dlg.SubTitle(), subTitle);
            // Running the query with the dialog's own parameters ties the criteria to the figures,
            // not just to their text.
            dlg.TrialBalanceDM().RunQuery();
            QCOMPARE(Lines(dlg.TrialBalanceDM()), expected);
            // An empty date must drop the "As Of" part from the title.
            dlg.edAsOfDate->setText(QString());
            QCOMPARE(dlg.Title(), QStringLiteral("Trial Balance"));
        }
        // Cleared after the dialog's scope has ended and before the session that owns the
        // connection goes away.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Report 93 opens this dialog and its layout is found by name; "Mail
    // Merge" writes the file the user names instead of a report.
    void registeredAndMailMerge_data() { EngineRows(); }
    void registeredAndMailMerge()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmTrialBalance")));
        TSetupSession session(m_dbs(engine), Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            // Created by report number, as a menu would not know the class; the cast then proves
            // which dialog the number leads to.
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(93, nullptr, false);
            auto *dlg = dynamic_cast<TfmTrialBalanceDlg *>(created.get());
            QVERIFY(dlg);
            dlg->edAsOfDate->SetValue(QDate(2023, 12, 31));
            // Position 1 in the format list is the mail merge choice, which makes ExecuteReport
            // below write the file.
            dlg->ComboFormat->setCurrentIndex(1);
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("tb.txt"));
            const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
            TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
            TDMLocalTrialBalance::MailmergeDelimiter = QStringLiteral("\t");
            dlg->PrepareQuery();
            dlg->TrialBalanceDM().RunQuery();
            dlg->ExecuteReport(false);
            TfmBaseReportDlg::MailmergeSaveDialog = saved;
            QFile got(file), golden(qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/ledger/golden/TrialBalance.mailmerge.txt"));
            QVERIFY(got.open(QIODevice::ReadOnly));
            QVERIFY(golden.open(QIODevice::ReadOnly));
            // The golden file is the one used for the module's own mail merge, so going through
            // the dialog must not change a byte.
            QCOMPARE(got.readAll(), golden.readAll());
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Accounts gathered under their summary accounts, category by category.
    void gathering_data()
    {
        QTest::addColumn<bool>("ownRow");
        QTest::addColumn<QString>("expected");
        // 1100 has 500 of its own and gathers 1000 and 2000, giving 3500, and it keeps its place
        // before 1300.
        QTest::newRow("summary with postings of its own")
            << true
            << "1: 1100 3500 [1110 1000, 1120 2000]; 1300 100 []; 2: 2100 1000 [2110 700, 2120 300]";
        // Without a row of its own, 1100 is made from its members with 1000 + 2000 = 3000 and
        // comes after 1300. Category 2 has no summary row in either case: 700 + 300 = 1000.
        QTest::newRow("summary without a row of its own")
            << false << "1: 1300 100 []; 1100 3000 [1110 1000, 1120 2000]; 2: 2100 1000 [2110 700, 2120 300]";
    }
    void gathering()
    {
        QFETCH(bool, ownRow);
        QFETCH(QString, expected);
        // Built in memory with the three levels that gathering works on: categories, their
        // accounts, and under each account the detail rows, which start out empty.
        TClientDataSet cats;
        cats.FieldDefs().Add(QStringLiteral("Cat_Type"), ftInteger);
        TFieldDefs &acc = cats.FieldDefs().Add(QStringLiteral("GLSummaryCDS"), ftDataSet).ChildDefs();
        acc.Add(QStringLiteral("GLNo"), ftInteger);
        acc.Add(QStringLiteral("GLName"), ftString, 40);
        acc.Add(QStringLiteral("Amount"), ftCurrency);
        acc.Add(QStringLiteral("SumGLNo"), ftInteger);
        acc.Add(QStringLiteral("SumGLName"), ftString, 40);
        TFieldDefs &det = acc.Add(QStringLiteral("GLDetailCDS"), ftDataSet).ChildDefs();
        det.Add(QStringLiteral("GLNo"), ftInteger);
        det.Add(QStringLiteral("GLName"), ftString, 40);
        det.Add(QStringLiteral("Amount"), ftCurrency);
        cats.CreateDataSet();
        // Returns the nested dataset of D's current record, so moving D changes which rows are
        // seen through it.
        auto nested = [](TDataSet &D, const char *Name) -> TClientDataSet & {
            return *static_cast<TDataSetField *>(D.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
        };
        // Adds an account to the current category. An empty Sum leaves SumGLNo null, which marks
        // an account that belongs under no summary.
        auto account = [&](int No, qint64 Cents, QVariant Sum, const char *SumName) {
            TClientDataSet &a = nested(cats, "GLSummaryCDS");
            a.Append();
            a.FieldByName(QStringLiteral("GLNo"))->SetValue(No);
            a.FieldByName(QStringLiteral("GLName"))->SetValue(QStringLiteral("Account %1").arg(No));
            a.FieldByName(QStringLiteral("Amount"))->SetAsCurrency(Cents);
            a.FieldByName(QStringLiteral("SumGLNo"))->SetValue(Sum);
            if (SumName)
                a.FieldByName(QStringLiteral("SumGLName"))->SetValue(QString::fromLatin1(SumName));
            a.Post();
        };
        // The appended category becomes the current one, so the account calls that follow go into
        // it until the next category is appended.
        cats.AppendRecord({1});
        if (ownRow)
            account(1100, 500, {}, nullptr);
        account(1110, 1000, 1100, "Cash Accounts");
        // Placed between two members of 1100, so gathering cannot rely on members being next to
        // each other.
        account(1300, 100, {}, nullptr);
        account(1120, 2000, 1100, "Cash Accounts");
        cats.AppendRecord({2});
        account(2120, 300, 2100, "Payables");
        account(2110, 700, 2100, "Payables");

        // The list names the amount columns to be added up into the summary row.
        TGLSummaryGathering::Gather(cats, {QStringLiteral("Amount")});

        QStringList out;
        for (cats.First(); !cats.Eof(); cats.Next()) {
            QStringList rows;
            TClientDataSet &a = nested(cats, "GLSummaryCDS");
            for (a.First(); !a.Eof(); a.Next()) {
                QStringList members;
                TClientDataSet &d = nested(a, "GLDetailCDS");
                for (d.First(); !d.Eof(); d.Next())
                    members << d.FieldByName(QStringLiteral("GLNo"))->AsString() + QLatin1Char(' ') +
                                   QString::number(d.FieldByName(QStringLiteral("Amount"))->AsCurrency());
                // Sorted because the order of the members is not part of the check: 2120 was
                // entered before 2110. The order of the account rows is checked and so is left as
                // it is.
                members.sort();
                rows << QStringLiteral("%1 %2 [%3]")
                            .arg(a.FieldByName(QStringLiteral("GLNo"))->AsString())
                            .arg(a.FieldByName(QStringLiteral("Amount"))->AsCurrency())
                            .arg(members.join(QStringLiteral(", ")));
            }
            out << cats.FieldByName(QStringLiteral("Cat_Type"))->AsString() + QStringLiteral(": ") +
                       rows.join(QStringLiteral("; "));
        }
        QCOMPARE(out.join(QStringLiteral("; ")), expected);
    }
};

// The full application object is needed here because the tests create widgets.
QTEST_MAIN(tst_TrialBalance)
#include "tst_TrialBalance.moc"
