/*
 * Checks the G/L account history from the server's selection of lines up to the dialog, the
 * mail-merge file and the printed report. Fill writes the same small ledger to each engine once,
 * and the expected figures are sums over its eight entries. Run turns a TRun into parameters and
 * executes the module; Accounts walks the accounts and their lines and condenses them to one
 * string. The tests only read the ledger, while process-wide settings that the dialog tests
 * replace are put back at their end.
 */
#include "../setup/SetupFixture.h"

#include "foundation/text/FormatSettings.h"
#include "ledger/server/TdmServerGLAccountHistory.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKGLNoEdit.h"
#include "framework/client/TGlobalDefaults.h"
#include "ledger/ui/reports/TDMLocalGLAccountHistory.h"
#include "ledger/ui/reports/TfmAccountHistoryDlg.h"
#include "ledger/ui/reports/TrmGLAccountHistory.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt6.h>

// The account history over a small ledger of two agencies on each engine:
// the lines chosen by account, account group, dates, posted state, G/L
// branches, remarks, JE group and active accounts; the beginning balance of
// all branches from the balance procedure (that of 1979-12-31 without a
// from date); the payment and payable of an entry; and the mail-merge file
// of each format.
class tst_GLAccountHistory : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Both agencies use the account numbers 1000 and 4000 with lines, so a query that forgets the
    // agency changes the expected sums.
    static constexpr int Agency = 851;
    static constexpr int OtherAgency = 852;

    // One journal line in cents. A zero side is stored as null, and an empty remark likewise.
    struct TLine
    {
        int GL;
        int Branch;
        qint64 Debit, Credit;
        const char *Remarks;
    };
    // Writes a journal entry and its lines. An invalid Posted date is stored as null, which makes
    // the entry pending, and an empty Group is stored as null too. Nothing checks that the debits
    // equal the credits; the budget entry has a single line.
    void Entry(TSqlEngine E, int AgencyNo, int No, int Type, QDate Created, QDate Posted, const char *Remarks,
               const char *Group, const QList<TLine> &Lines)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, "
                                  "Remarks, PostedByBranch, JEGroup) values (:N, :A, :T, :C, :P, :R, 'N', :G)"),
                   {{"N", No},
                    {"A", AgencyNo},
                    {"T", Type},
                    {"C", Created},
                    {"P", Posted.isValid() ? QVariant(Posted) : QVariant(QMetaType(QMetaType::QDate))},
                    {"R", QString::fromLatin1(Remarks)},
                    {"G", *Group ? QVariant(QString::fromLatin1(Group)) : QVariant(QMetaType(QMetaType::QString))}});
        // Lines are numbered from 1 and get the key No * 10 + line, so entry 2 owns 21 and 22, the
        // numbers the mail-merge test expects. Ten or more lines would run into the next entry's
        // keys.
        int line = 0;
        for (const TLine &l : Lines) {
            ++line;
            // The null carries its type, so that the parameter is bound as a number and not as an
            // untyped value.
            const QVariant noCents(QMetaType(QMetaType::LongLong));
            m_dbs.Exec(E,
                       QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, "
                                      "GL_LinkNo, DebitAmount, CreditAmount, IndexNo, Remarks) values (:N, :A, :BR, "
                                      ":J, :G, :D, :C, :I, :R)"),
                       {{"N", No * 10 + line},
                        {"A", AgencyNo},
                        {"BR", l.Branch},
                        {"J", No},
                        {"G", l.GL},
                        {"D", l.Debit ? QVariant(l.Debit) : noCents},
                        {"C", l.Credit ? QVariant(l.Credit) : noCents},
                        {"I", line},
                        {"R", *l.Remarks ? QVariant(QString::fromLatin1(l.Remarks))
                                         : QVariant(QMetaType(QMetaType::QString))}});
        }
    }
    // Writes both agencies' accounts, the entries and the stored balances to one database.
    // Changing an amount here changes the balances below and most of the expected strings of the
    // tests.
    void Fill(TSqlEngine E)
    {
        for (int agency : {Agency, OtherAgency}) {
            // Gives the keys 8511 to 8513 and 8521 to 8523, distinct between the two agencies.
            int cat = agency * 10;
            // The last value is the sign of the postings in an account of that range: debit minus
            // credit, times the rule. A credit of 20000 on account 4000 thus posts +20000, and a
            // debit of 3000 on 2000 posts -3000.
            for (auto [type, min, max, rule] : {std::array{1, 1000, 1999, 1}, std::array{2, 2000, 2999, -1},
                                                std::array{4, 4000, 4999, -1}})
                m_dbs.Exec(E,
                           QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, "
                                          "MaxGLNo, PostRule, Name) values (:N, :A, :T, :MI, :MA, :R, 'c')"),
                           {{"N", ++cat}, {"A", agency}, {"T", type}, {"MI", min}, {"MA", max}, {"R", rule}});
            // Account 2000 is the inactive one, which the "active accounts only" row must drop.
            for (auto [gl, name, active] : {std::tuple{1000, "Cash", "Y"}, std::tuple{2000, "Payables", "N"},
                                            std::tuple{4000, "Sales", "Y"}})
                m_dbs.Exec(E,
                           QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, "
                                          "Balance) values (:G, :A, :N, 'D', :ACT, 0)"),
                           {{"G", gl},
                            {"A", agency},
                            {"N", QString::fromLatin1(name)},
                            {"ACT", QString::fromLatin1(active)}});
        }
        // 8: long ago; 1: before the range; 2: a tour sale over two
        // branches; 3: pending; 4: a payment's; 5: a payable's; 6: budget.
        Entry(E, Agency, 8, 1, QDate(1979, 6, 1), QDate(1979, 6, 30), "Opening", "",
              {{1000, 4, 100, 0, ""}, {4000, 4, 0, 100, ""}});
        // With entry 8 this makes up the balance at the end of 2023: 100 + 50000 = 50100 on both
        // 1000 and 4000.
        Entry(E, Agency, 1, 1, QDate(2023, 12, 15), QDate(2023, 12, 31), "December sale", "",
              {{1000, 4, 50000, 0, ""}, {4000, 4, 0, 50000, ""}});
        // The two sides lie in different branches, and only the second line has a remark, so
        // filters by branch, by the entry's group and by remark can be told apart.
        Entry(E, Agency, 2, 1, QDate(2024, 1, 10), QDate(2024, 1, 31), "Group sale", "TOUR",
              {{1000, 4, 20000, 0, ""}, {4000, 7, 0, 20000, "tour"}});
        // Without a post date this entry counts only when PseudoPost is on. It is also the one
        // entry whose line on account 1000 belongs to branch 7.
        Entry(E, Agency, 3, 1, QDate(2024, 1, 20), QDate(), "Cash sale", "",
              {{1000, 7, 5000, 0, "walk-in"}, {4000, 7, 0, 5000, ""}});
        Entry(E, Agency, 4, 1, QDate(2024, 2, 5), QDate(2024, 2, 10), "Vendor paid", "",
              {{2000, 4, 3000, 0, ""}, {1000, 4, 0, 3000, ""}});
        Entry(E, Agency, 5, 1, QDate(2024, 2, 15), QDate(2024, 2, 16), "Bill entered", "",
              {{1000, 4, 1000, 0, ""}, {2000, 4, 0, 1000, ""}});
        // Created in January on account 4000, so its 99900 would stand out if budget entries were
        // not left out.
        Entry(E, Agency, 6, 5, QDate(2024, 1, 15), QDate(), "Budget", "", {{4000, 4, 0, 99900, ""}});
        // Large amounts on the same accounts and dates, to show up at once in any sum that mixes
        // the agencies.
        Entry(E, OtherAgency, 7, 1, QDate(2024, 1, 10), QDate(2024, 1, 11), "Other agency", "",
              {{1000, 4, 777700, 0, ""}, {4000, 4, 0, 777700, ""}});
        // Ties payment 91 to entry 4 and, below, payable 62 to entry 5; lineColumns looks for both
        // numbers.
        m_dbs.Exec(E, QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, JERecord_LinkNo) values (91, :A, 4)"),
                   {{"A", Agency}});
        m_dbs.Exec(E, QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, JERecord_LinkNo) values (62, :A, 5)"),
                   {{"A", Agency}});
        // The posted running balances in the accounts' normal sign.
        m_dbs.Exec(E, QStringLiteral("delete from gldetail"), {});
        // These must agree with the posted entries above. Account 1000: 100 + 50000 + 20000 - 3000
        // + 1000 = 68100, without the pending 5000. Account 2000: -3000 + 1000 = -2000. Account
        // 4000: 100 + 50000 + 20000 = 70100.
        for (auto [agency, gl, cents] : {std::tuple{Agency, 1000, 68100}, std::tuple{Agency, 2000, -2000},
                                         std::tuple{Agency, 4000, 70100}, std::tuple{OtherAgency, 1000, 777700},
                                         std::tuple{OtherAgency, 4000, 777700}})
            m_dbs.Exec(E,
                       QStringLiteral("insert into gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno, balance) "
                                      "values (:A, :G, null, :C)"),
                       {{"A", agency}, {"G", gl}, {"C", qint64(cents)}});
        // Group 5 holds account 2000 alone.
        m_dbs.Exec(E, QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups) values (5, :A, 'PAY')"),
                   {{"A", Agency}});
        m_dbs.Exec(E,
                   QStringLiteral("insert into GLAcctGroups (Groups_LinkNo, GL_LinkNo, Agency_LinkNo) values (5, 2000, :A)"),
                   {{"A", Agency}});
    }

    // The criteria of one run. Zero, an invalid date or an empty string means "not asked for"; a
    // DetailCond of -1 goes with no filter on the line remarks, and Format is 1 for detail and 0
    // for summary.
    struct TRun
    {
        int GLNo = 0, GLGroup = 0;
        QDate From, To;
        bool PseudoPost = true, ActiveOnly = false;
        QString BranchList, JEGroup, DetailRemarks;
        int DetailCond = -1, Format = 1;
    };
    // Executes the module with the given criteria. Unused criteria are skipped, so that their
    // parameters stay as PrepareQuery left them, whereas the remarks condition, the flags and the
    // format are sent on every run.
    static void Run(TDMLocalGLAccountHistory &Dm, const TRun &R)
    {
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        if (R.GLNo > 0)
            p.ParamByName(QStringLiteral("GLNo")).SetAsInteger(R.GLNo);
        if (R.GLGroup > 0)
            p.ParamByName(QStringLiteral("GLGroup")).SetAsInteger(R.GLGroup);
        if (R.From.isValid())
            p.ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(R.From, QTime()));
        if (R.To.isValid())
            p.ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(R.To, QTime()));
        if (!R.BranchList.isEmpty())
            p.ParamByName(QStringLiteral("GLBranchList")).SetAsString(R.BranchList);
        if (!R.JEGroup.isEmpty())
            p.ParamByName(QStringLiteral("JEGroup")).SetAsString(R.JEGroup);
        p.ParamByName(QStringLiteral("DetailRemarksCond")).SetAsInteger(R.DetailCond);
        p.ParamByName(QStringLiteral("DetailRemarks")).SetAsString(R.DetailRemarks);
        p.ParamByName(QStringLiteral("PseudoPost")).SetAsBoolean(R.PseudoPost);
        p.ParamByName(QStringLiteral("ActiveOnly")).SetAsBoolean(R.ActiveOnly);
        p.ParamByName(QStringLiteral("Format")).SetAsInteger(R.Format);
        Dm.RunQuery();
    }
    // "account:begin/postings[entry entry ...]" per account in report order, in cents.
    static QString Accounts(TDMLocalGLAccountHistory &Dm)
    {
        QStringList out;
        TClientDataSet &main = *Dm.GetMainQueryDataset();
        for (main.First(); !main.Eof(); main.Next()) {
            QStringList lines;
            // The detail dataset follows the current account of the main one, so this inner loop
            // sees the lines of that account alone. It has to run before the outer Next.
            for (Dm.DetailCDS().First(); !Dm.DetailCDS().Eof(); Dm.DetailCDS().Next())
                lines << Dm.DetailCDS().FieldByName(QStringLiteral("JERecordNo"))->AsString();
            out << QStringLiteral("%1:%2/%3[%4]")
                       .arg(main.FieldByName(QStringLiteral("GLNo"))->AsString())
                       .arg(main.FieldByName(QStringLiteral("BeginBalance"))->AsCurrency())
                       .arg(main.FieldByName(QStringLiteral("Postings"))->AsCurrency())
                       .arg(lines.join(QLatin1Char(' ')));
        }
        return out.join(QLatin1Char(' '));
    }

private slots:
    void initTestCase()
    {
        // The mail-merge file and the printed report show dates in this process-wide format, so it
        // is fixed for the expected texts.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("glaccounthistory"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void beginBalanceDate_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("day");
        // March of a leap year, so the day before is February 29.
        QTest::newRow("the day before") << QDate(2024, 3, 1) << QDate(2024, 2, 29);
        QTest::newRow("no from date") << QDate() << QDate(1979, 12, 31);
    }
    void beginBalanceDate()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, day);
        // A plain calculation on the server class, which needs neither a session nor an engine.
        QCOMPARE(TdmServerGLAccountHistory::BeginBalanceDate(from), day);
    }

    void selection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("glNo");
        QTest::addColumn<int>("glGroup");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("pseudoPost");
        QTest::addColumn<bool>("activeOnly");
        QTest::addColumn<QString>("branches");
        QTest::addColumn<QString>("jeGroup");
        QTest::addColumn<int>("remarksCond");
        QTest::addColumn<QString>("remarks");
        QTest::addColumn<QString>("accounts");
        // "none" is an invalid date, which Run does not pass on.
        const QDate none, y2024(2024, 1, 1), end(2024, 12, 31);
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Beginning balance 100 + 50000 = 50100; postings 20000 + 5000 - 3000 + 1000 = 23000,
            // where the 5000 is pending.
            QTest::newRow(n + " one account, pending counted")
                << e << 1000 << 0 << y2024 << end << true << false << QString() << QString() << -1 << QString()
                << "1000:50100/23000[2 3 4 5]";
            // The same without the pending entry 3: 23000 - 5000 = 18000.
            QTest::newRow(n + " posted only") << e << 1000 << 0 << y2024 << end << false << false << QString()
                                              << QString() << -1 << QString() << "1000:50100/18000[2 4 5]";
            // Account 2000 has no line in January and is therefore missing, not shown with zeros.
            QTest::newRow(n + " every account, budget and other agency left out")
                << e << 0 << 0 << y2024 << QDate(2024, 1, 31) << true << false << QString() << QString() << -1
                << QString() << "1000:50100/25000[2 3] 4000:50100/25000[2 3]";
            // The postings are 100 of entry 8 plus 50000 of entry 1. Entry 8 comes first although
            // its number is higher, so the lines do not run by entry number.
            QTest::newRow(n + " without a from date the balance of 1979-12-31")
                << e << 4000 << 0 << none << QDate(2023, 12, 31) << false << false << QString() << QString() << -1
                << QString() << "4000:100/50100[8 1]";
            // Account 1000 is asked for as well, but the group takes its place and only its member
            // 2000 comes back: -3000 + 1000 = -2000.
            QTest::newRow(n + " an account group") << e << 1000 << 5 << y2024 << end << true << false << QString()
                                                   << QString() << -1 << QString() << "2000:0/-2000[4 5]";
            // Only the 5000 of entry 3 was booked to account 1000 in branch 7. The filter narrows
            // the lines, while 50100 still covers all branches.
            QTest::newRow(n + " one branch; the begin balance of all")
                << e << 1000 << 0 << y2024 << end << true << false << QStringLiteral("7") << QString() << -1
                << QString() << "1000:50100/5000[3]";
            // Every January line lies in branch 4 or 7, so the list must give the same as no
            // branch filter.
            QTest::newRow(n + " two branches") << e << 0 << 0 << y2024 << QDate(2024, 1, 31) << true << false
                                               << QStringLiteral("4,7") << QString() << -1 << QString()
                                               << "1000:50100/25000[2 3] 4000:50100/25000[2 3]";
            // The group is matched on the entry: both lines of entry 2 return, though only one of
            // them has "tour" as its own remark.
            QTest::newRow(n + " JE group of the entry, any case")
                << e << 0 << 0 << y2024 << end << true << false << QString() << QStringLiteral("tour") << -1
                << QString() << "1000:50100/20000[2] 4000:50100/20000[2]";
            // Here the match is on the line: entry 3's other line, on account 4000, has no remark
            // and stays out.
            QTest::newRow(n + " detail remarks containing") << e << 0 << 0 << y2024 << end << true << false
                                                            << QString() << QString() << 6 << QStringLiteral("WALK")
                                                            << "1000:50100/5000[3]";
            // The beginning balance takes in the pending entry as well: 50100 + 20000 + 5000 =
            // 75100. The postings are -3000 + 1000 = -2000, and account 2000 is dropped although
            // it has lines in the period.
            QTest::newRow(n + " active accounts only")
                << e << 0 << 0 << QDate(2024, 2, 1) << end << true << true << QString() << QString() << -1
                << QString() << "1000:75100/-2000[4 5]";
            // An account without lines is left out even when it is asked for by number and has a
            // balance.
            QTest::newRow(n + " nothing in range") << e << 1000 << 0 << QDate(2025, 1, 1) << none << true << false
                                                   << QString() << QString() << -1 << QString() << "";
        }
    }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, glNo);
        QFETCH(int, glGroup);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, pseudoPost);
        QFETCH(bool, activeOnly);
        QFETCH(QString, branches);
        QFETCH(QString, jeGroup);
        QFETCH(int, remarksCond);
        QFETCH(QString, remarks);
        QFETCH(QString, accounts);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLAccountHistory>(session.Connection.get());
        TRun run;
        run.GLNo = glNo;
        run.GLGroup = glGroup;
        run.From = from;
        run.To = to;
        run.PseudoPost = pseudoPost;
        run.ActiveOnly = activeOnly;
        run.BranchList = branches;
        run.JEGroup = jeGroup;
        run.DetailCond = remarksCond;
        run.DetailRemarks = remarks;
        // The accounts, their beginning balances and the order of the lines are all compared in
        // the one string below.
        Run(*dm, run);
        QCOMPARE(Accounts(*dm), accounts);
    }

    // The branch numbers are bound; anything else never reaches the statement.
    void branchListRefused_data() { EngineRows(); }
    void branchListRefused()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLAccountHistory>(session.Connection.get());
        TRun run;
        // Text that is not a list of numbers. Run passes it on unchanged, so the refusal has to
        // come from the module or the server.
        run.BranchList = QStringLiteral("4) or (1=1");
        // RaisedText returns the message of an error raised by the call, or an empty string
        // without one; the wording itself is left open here.
        QVERIFY(!RaisedText([&] { Run(*dm, run); }).isEmpty());
    }

    // The payment or payable an entry was written for, the line's sides and remarks.
    void lineColumns_data() { EngineRows(); }
    void lineColumns()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLAccountHistory>(session.Connection.get());
        TRun run;
        // From February on this account has exactly two lines, the payment's and then the
        // payable's, which are read in that order below.
        run.GLNo = 2000;
        run.From = QDate(2024, 2, 1);
        Run(*dm, run);
        TClientDataSet &lines = dm->DetailCDS();
        lines.First();
        QCOMPARE(lines.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt(), qint64(91));
        QVERIFY(lines.FieldByName(QStringLiteral("PayableNo"))->IsNull());
        QCOMPARE(lines.FieldByName(QStringLiteral("DebitAmount"))->AsCurrency(), qint64(3000));
        // A debit lowers this account, whose category has the rule -1, so the 3000 counts as
        // -3000.
        QCOMPARE(lines.FieldByName(QStringLiteral("Postings"))->AsCurrency(), qint64(-3000));
        // This is the remark of the entry, since the line itself has none; the line's remark is a
        // separate column, DTLREMARKS in the mail-merge file.
        QCOMPARE(lines.FieldByName(QStringLiteral("Remarks"))->AsString(), QStringLiteral("Vendor paid"));
        QCOMPARE(lines.FieldByName(QStringLiteral("PostDate"))->AsDate(), QDate(2024, 2, 10));
        lines.Next();
        QVERIFY(lines.FieldByName(QStringLiteral("PaymentNo"))->IsNull());
        QCOMPARE(lines.FieldByName(QStringLiteral("PayableNo"))->AsLargeInt(), qint64(62));
        QCOMPARE(lines.FieldByName(QStringLiteral("CreditAmount"))->AsCurrency(), qint64(1000));
    }

    // Detail: one line per journal line, account after account, an empty
    // side 0.00; summary: one line per account.
    void mailmerge_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " detail")
                << e << 1
                << "JERECORDNO\tCREATEDATE\tGLNO\tGLBRANCHNO\tJEDETAILNO\tPOSTINGS\tCREDITAMOUNT\tDEBITAMOUNT\tPOSTDATE\t"
                   "GLNAME\tPAYMENTNO\tARCADJNO\tPAYABLENO\tREMARKS\tDTLREMARKS\r\n"
                   "2\t01/10/2024\t1000\t4\t21\t200.00\t0.00\t200.00\t01/31/2024\tCash\t\t\t\tGroup sale\t\r\n"
                   "3\t01/20/2024\t1000\t7\t31\t50.00\t0.00\t50.00\t\tCash\t\t\t\tCash sale\twalk-in\r\n"
                   "2\t01/10/2024\t4000\t7\t22\t200.00\t200.00\t0.00\t01/31/2024\tSales\t\t\t\tGroup sale\ttour\r\n"
                   "3\t01/20/2024\t4000\t7\t32\t50.00\t50.00\t0.00\t\tSales\t\t\t\tCash sale\t\r\n";
            // Each account's two January postings added up: 200.00 + 50.00 = 250.00.
            QTest::newRow(n + " summary") << e << 0 << "GLNO\tGLNAME\tPOSTINGS\r\n1000\tCash\t250.00\r\n"
                                                        "4000\tSales\t250.00\r\n";
        }
    }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(QString, text);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLAccountHistory>(session.Connection.get());
        TRun run;
        run.From = QDate(2024, 1, 1);
        run.To = QDate(2024, 1, 31);
        run.Format = format;
        Run(*dm, run);
        // A static setting shared by all instances; it must be in place before the file is
        // generated, as the expected text is separated by tabs.
        TDMLocalGLAccountHistory::MailmergeDelimiter = QStringLiteral("\t");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.txt"));
        dm->GenerateMailmerge(path);
        QFile f(path);
        // Opened without text translation, so that the CR LF line ends are part of the comparison.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), text);
    }

    // The printed report as text (compared with its golden file;
    // VESKO_UPDATE_GOLDEN=1 writes it) and the same figures in the PDF: the
    // running balance from the beginning balance of all branches; a branch
    // filter without it leaves the balance columns out.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("branches");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QStringList>("absent");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The balance after each line of account 1000: 501.00 + 200.00 = 701.00, + 50.00 =
            // 751.00, - 30.00 = 721.00, + 10.00 = 731.00. 91 and 62 are the payment and payable
            // numbers.
            QTest::newRow(n + " running balance") << e << true << QString() << "GLAccountHistory.running.txt"
                                                  << QStringList{"501.00", "701.00", "751.00", "721.00", "731.00",
                                                                 "Running Bal", "Ending Bal", "91", "62"}
                                                  << QStringList{};
            // Branch 7 has one line on this account, so a balance from all branches would not add
            // up with it and must not be printed.
            QTest::newRow(n + " one branch without running balance")
                << e << false << QStringLiteral("7") << "GLAccountHistory.branch.txt" << QStringList{"50.00", "Cash sale"}
                << QStringList{"Begin Bal", "Ending Bal", "Running Bal", "501.00"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, running);
        QFETCH(QString, branches);
        QFETCH(QString, golden);
        QFETCH(QStringList, figures);
        QFETCH(QStringList, absent);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLAccountHistory>(session.Connection.get());
        TRun run;
        run.GLNo = 1000;
        run.From = QDate(2024, 1, 1);
        run.To = QDate(2024, 12, 31);
        run.BranchList = branches;
        Run(*dm, run);
        // Set after the query has run and before printing, so the choice affects the printed
        // columns and not the lines fetched.
        dm->GetParams().ParamByName(QStringLiteral("RunningBalance")).SetAsBoolean(running);
        // Prints with a new report object for each format and returns the file's name. The file
        // outlives the object, so the caller reads it and then removes it.
        auto print = [&](TReportOutputFormat Format) {
            TrmGLAccountHistory r;
            r.DMLocalGLAccountHistory = dm.get();
            r.ReportTitle = QStringLiteral("G/L Account History Report");
            r.SetOutputFormat(Format);
            r.GenerateReport();
            return r.ReportFileName();
        };
        const QString text = print(TReportOutputFormat::ofText);
        QFile got(text);
        QVERIFY(got.open(QIODevice::ReadOnly));
        const QByteArray actual = got.readAll();
        got.close();
        QFile::remove(text);
        const QString goldenPath =
            qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/ledger/golden/") + golden;
        // In this mode the golden file is overwritten with the current output, and the comparison
        // below then passes by itself. The inner scope closes the file before it is opened again
        // for reading.
        if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
            QFile g(goldenPath);
            QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
            g.write(actual);
        }
        QFile expected(goldenPath);
        QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(goldenPath));
        QCOMPARE(actual, expected.readAll());

        const QString pdf = print(TReportOutputFormat::ofPDF);
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
        QVERIFY(doc);
        QString pdfText;
        // An empty rectangle asks Poppler for the text of the whole page. The pages are joined, so
        // a figure may stand on any of them.
        for (int i = 0; i < doc->numPages(); ++i)
            pdfText += doc->page(i)->text(QRectF()) + u'\n';
        // The document is released before its file is deleted, because an open file cannot be
        // removed on every platform.
        doc.reset();
        QFile::remove(pdf);
        for (const QString &f : figures)
            QVERIFY2(pdfText.contains(f), qPrintable(f));
        // Texts that would betray a balance column in the report without one.
        for (const QString &f : absent)
            QVERIFY2(!pdfText.contains(f), qPrintable(f));
    }

    // "Running Balance" is offered in the detail format; with a filter
    // narrowing the lines only to agencies keeping a balance sheet per branch.
    void runningBalanceOffered_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("jeGroup");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<bool>("offered");
        // The branch setting of 3 would allow the box, so this row shows that the summary format
        // alone is enough to withhold it.
        QTest::newRow("summary") << 0 << QString() << 3 << false;
        QTest::newRow("detail") << 1 << QString() << 0 << true;
        QTest::newRow("detail, filtered") << 1 << QStringLiteral("TOUR") << 0 << false;
        QTest::newRow("detail, filtered, balance sheet per branch") << 1 << QStringLiteral("TOUR") << 3 << true;
    }
    void runningBalanceOffered()
    {
        QFETCH(int, format);
        QFETCH(QString, jeGroup);
        QFETCH(int, allowBranch);
        QFETCH(bool, offered);
        // One engine is enough here, since only the dialog's own logic is checked and no query is
        // run.
        TSetupSession session(m_dbs(TSqlEngine::Firebird), Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // The default is shared by the whole process, so it is kept and put back after the dialog
        // is gone.
        const int saved = TGlobalDefaults::Instance().AllowBranch;
        TGlobalDefaults::Instance().AllowBranch = allowBranch;
        {
            // The inner block ends the dialog's life while the connection and the changed default
            // are still in place.
            TfmAccountHistoryDlg dlg;
            dlg.Reset(false);
            QCOMPARE(dlg.cbFormat->currentText(), QStringLiteral("Detail"));
            // The state after a reset: detail format and no filter, so the box is available
            // whatever the agency's setting.
            QVERIFY(dlg.cbRunningBalance->isEnabled());
            // The combo's index equals the Format value, 0 for summary and 1 for detail.
            dlg.cbFormat->setCurrentIndex(format);
            dlg.JEGroup->setCurrentText(jeGroup);
            QCOMPARE(dlg.cbRunningBalance->isEnabled(), offered);
            // A disabled box can still be ticked by code. The parameter must then be false all the
            // same, so that a tick left from before does not reach the report.
            dlg.cbRunningBalance->setChecked(true);
            dlg.PrepareQuery();
            QCOMPARE(dlg.AccountHistoryDM().GetParams().ParamByName(QStringLiteral("RunningBalance")).AsBoolean(),
                     offered);
        }
        TGlobalDefaults::Instance().AllowBranch = saved;
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Every account only after a yes; the ticked branches go as a plain list
    // and the dialog's run lists their lines.
    void dialog_data() { EngineRows(); }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // Shared by the whole process. It is replaced before the dialog is created, which fills
        // its group box from it, and restored at the end.
        const QStringList groups = TGlobalDefaults::Instance().GroupNameLists[15];
        TGlobalDefaults::Instance().GroupNameLists[15] = QStringList{QStringLiteral("TOUR")};
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(92, nullptr, false);
            // The cast shows that report number 92 leads to this dialog class.
            auto *dlg = dynamic_cast<TfmAccountHistoryDlg *>(created.get());
            QVERIFY(dlg);
            // The agency's JE groups to pick from.
            QCOMPARE(dlg->JEGroup->count(), 1);
            QCOMPARE(dlg->JEGroup->itemText(0), QStringLiteral("TOUR"));
            QVERIFY(dlg->JEGroup->currentText().isEmpty());
            QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmGLAccountHistory")));
            // Two parallel lists: the captions shown, and the branch numbers that are sent for the
            // ticked positions.
            dlg->neBranch->SetItems({QStringLiteral("4 Downtown"), QStringLiteral("7 Harbor"), QStringLiteral("9 Airport")});
            dlg->neBranch->SetLookup({QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("9")});
            dlg->Reset(false);
            int asked = 0;
            bool answer = false;
            // Replaces the question to the user. It reads "answer" by reference, so changing the
            // variable later changes the next reply.
            dlg->ConfirmAllAccounts = [&] {
                ++asked;
                return answer;
            };
            // No account is chosen, so the question is asked, and a no must stop the report.
            QVERIFY(!dlg->Validate());
            answer = true;
            QVERIFY(dlg->Validate());
            // Validate asks each time it is called; an earlier reply is not remembered.
            QCOMPARE(asked, 2);
            // Position 2 is branch 9. The other two are still ticked after Reset, which leaves
            // "4,7" for the parameter.
            dlg->neBranch->SetChecked(2, false);
            dlg->deFrom->SetValue(QDate(2024, 1, 1));
            dlg->deTo->SetValue(QDate(2024, 1, 31));
            dlg->chActive->setChecked(false);
            dlg->PrepareQuery();
            TParams &p = dlg->AccountHistoryDM().GetParams();
            QCOMPARE(p.ParamByName(QStringLiteral("GLBranchList")).AsString(), QStringLiteral("4,7"));
            // An empty account field has to go as null, not as account 0, for the run to cover
            // every account.
            QVERIFY(p.ParamByName(QStringLiteral("GLNo")).IsNull());
            QCOMPARE(dlg->SubTitle(), QStringLiteral("Pseudo Post, Branch No ") + dlg->neBranch->text());
            dlg->AccountHistoryDM().RunQuery();
            // The same criteria and result as the "two branches" row of selection(), this time
            // reached through the dialog's controls.
            QCOMPARE(Accounts(dlg->AccountHistoryDM()), QStringLiteral("1000:50100/25000[2 3] 4000:50100/25000[2 3]"));
        }
        // Restored once the dialog is closed, so that later tests see the list they started with.
        TGlobalDefaults::Instance().GroupNameLists[15] = groups;
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The dialogs need widgets, so this main creates a full QApplication.
QTEST_MAIN(tst_GLAccountHistory)
#include "tst_GLAccountHistory.moc"
