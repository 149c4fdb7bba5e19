/*
 * Runs the purge modules against each test engine and compares the database before and after. A
 * typical test clears its tables, writes numbered rows around the day D, opens a session with a
 * chosen authorization, asks GetPurgeCount, calls Purge, and then checks the surviving rows, the
 * balances and the change log. Rows written by hand have low numbers while the sequences start at
 * 1000, which is how the checks tell a purge's opening entries from the test's own rows. Both
 * engines' databases live for the whole run, so each test has to clear what earlier ones left.
 */
#include "../setup/SetupFixture.h"

#include "foundation/log/DebugLog.h"
#include "foundation/text/FormatSettings.h"
#include "ledger/client/TDMLocalPurgeCCData.h"
#include "ledger/client/TDMLocalPurgeInvoice.h"
#include "ledger/client/TDMLocalPurgeChangeLog.h"
#include "ledger/client/TDMLocalPurgeInterfaceLogs.h"
#include "ledger/client/TDMLocalPurgeJE.h"
#include "ledger/client/TDMLocalPurgePNRHistory.h"
#include "ledger/client/TDMLocalPurgePayment.h"
#include "support/ZoneForTest.h"

#include <QtTest>

namespace {

// Statement log lines gathered during cardData. They outlive a data row, so the test empties them
// before it purges.
QStringList g_lines;
// Held for each access to g_lines, since the log may call Collect while the test is running.
QMutex g_linesLock;
// A plain function rather than a lambda, so that the same listener can be named again when it is
// taken off the log.
void Collect(const QString &Line)
{
    QMutexLocker l(&g_linesLock);
    g_lines << Line;
}

} // namespace

// The purges through their client modules and in-process servers, for
// agency 1 of a database where agency 2 keeps look-alike rows.
class tst_Purges : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 1;
    static constexpr int OtherAgency = 2;
    // The purge day used by most tests; rows are placed relative to it so that both sides of the
    // limit are covered.
    const QDate D{2025, 6, 30};

    void Exec(TSqlEngine E, const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); }
    int Int(TSqlEngine E, const QString &Sql, const QVariantMap &P = {}) { return m_dbs.Value(E, Sql, P).toInt(); }

    // The year end has to go first: with one in place the database refuses entries dated before
    // it, as the end of journalEntries shows. Retyped to 1 it no longer counts as a year end when
    // the deletes run. Lines are removed before their entries, and the stored balances return to
    // zero so that totals start afresh.
    void ResetJE(TSqlEngine E)
    {
        Exec(E, "update JE set JEType_LinkNo=1 where JEType_LinkNo=3");
        Exec(E, "delete from JEDtl");
        Exec(E, "delete from JE");
        Exec(E, "delete from ChangeLog");
        Exec(E, "update gldetail set balance=0");
    }
    // Type 1 is an ordinary entry, 2 an end of period and 3 a year end. A posted entry gets its
    // creation date as post date; an unposted one gets a typed null, which is what Net and the
    // purge tell it by.
    void Entry(TSqlEngine E, int No, int Type, const QDate &Created, bool Posted, bool ByBranch, int AgencyNo = Agency)
    {
        Exec(E, "insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, PostedByBranch) "
                "values (:N, :A, :T, :C, :P, :B)",
             {{"N", No}, {"A", AgencyNo}, {"T", Type}, {"C", Created},
              {"P", Posted ? QVariant(Created) : QVariant(QMetaType(QMetaType::QDate))},
              {"B", ByBranch ? QStringLiteral("Y") : QStringLiteral("N")}});
    }
    // An invalid Branch becomes a typed integer null, the form used for entries not posted by
    // branch. Debit and credit are both stored; the net amount that Net sums is not written here
    // but comes from the database.
    void Line(TSqlEngine E, int Entry, int No, int GLNo, const QVariant &Branch, qint64 Debit, qint64 Credit,
              int AgencyNo = Agency)
    {
        Exec(E, "insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, GL_LinkNo, DebitAmount, "
                "CreditAmount) values (:N, :A, :B, :J, :G, :D, :C)",
             {{"N", No}, {"A", AgencyNo}, {"B", Branch.isValid() ? Branch : QVariant(QMetaType(QMetaType::Int))},
              {"J", Entry}, {"G", GLNo}, {"D", Debit}, {"C", Credit}});
    }
    // Per account and branch, the net of the agency's posted lines up to a
    // day: what the trial balance of that day is built from.
    QString Net(TSqlEngine E, const QDate &AsOf, int AgencyNo = Agency)
    {
        // Sums that come to zero are left out, so purging entries that cancel out leaves the text
        // unchanged. For History on D, account 1000 without a branch has 10000 in debit against
        // 2500 and 300 in credit, 7200 net, while account 6000 in branch 1 does not appear at all.
        return m_dbs.Texts(E, "select cast(jd.gl_linkno as varchar(10)) || '/' || coalesce(cast(jd.branch_linkno as "
                              "varchar(10)), '-') || ':' || cast(sum(jd.amount) as varchar(20)) from je j join jedtl jd "
                              "on jd.jerecord_linkno=j.jerecordno where j.agency_linkno=:A and j.postdate is not null "
                              "and j.creationdate<=:D group by jd.gl_linkno, jd.branch_linkno "
                              "having sum(jd.amount)<>0 order by jd.gl_linkno, jd.branch_linkno",
                           {{"A", AgencyNo}, {"D", AsOf}});
    }
    // The trial balance procedure's account totals as of a day.
    QString Totals(TSqlEngine E, const QDate &AsOf)
    {
        // Unlike Net, this goes through the database's own procedure, so it would also show a
        // purge that kept the lines consistent but upset the balances that procedure reads.
        return m_dbs.Texts(E, "select cast(GLNo as varchar(10)) || ':' || cast(sum(Balance) - sum(JDAmountSum) as "
                              "varchar(20)) from AccountTotalsAsOf(:D, 'N', 0, 99999, :A) group by GLNo order by GLNo",
                           {{"A", Agency}, {"D", AsOf}});
    }
    // Authorization 0 is a manager, 1 an ordinary user and 2 an administrator. Callers declare S
    // before the purge module, so the module, which works on the session's connection, is
    // destroyed first.
    void Session(TSqlEngine E, std::unique_ptr<TSetupSession> &S, int Authorization)
    {
        S = std::make_unique<TSetupSession>(m_dbs(E), Agency);
        S->Database->SetUserAuthorization(Authorization);
    }
    QString LogActions(TSqlEngine E)
    {
        // Purges log themselves under the table name 'System', which sets them apart from the 'GL'
        // rows that histories writes as test data. Ordered by number, two purges read "Purge
        // JE,Purge JE".
        return m_dbs.Texts(E, "select LogAction from ChangeLog where TableName='System' and Agency_LinkNo=1 "
                              "order by ChangeLogNo");
    }

    // A history of agency 1: entries of both balance sheets before and on D,
    // one after it, one unposted, an end of period, and agency 2's entry.
    void History(TSqlEngine E)
    {
        // For a purge on D, entries 1 to 4 are due: ordinary, posted and created no later than D.
        // Entry 5 is a day too late, 6 is unposted, 7 is an end of period and 8 belongs to the
        // other agency.
        ResetJE(E);
        Entry(E, 1, 1, D.addDays(-40), true, false);
        Line(E, 1, 1, 1000, {}, 10000, 0);
        Line(E, 1, 2, 4000, {}, 0, 10000);
        Entry(E, 2, 1, D, true, false);
        Line(E, 2, 3, 5000, {}, 2500, 0);
        Line(E, 2, 4, 1000, {}, 0, 2500);
        Line(E, 2, 5, 9000, {}, 300, 0); // an account in no category
        Line(E, 2, 6, 1000, {}, 0, 300);
        // Posted by branch, with its two lines in different branches, so the opening entry has to
        // carry 4000 for branch 1 and 1000 for branch 2 separately.
        Entry(E, 3, 1, D.addDays(-10), true, true);
        Line(E, 3, 7, 4000, 1, 0, 700);
        Line(E, 3, 8, 1000, 2, 700, 0);
        Entry(E, 4, 1, D.addDays(-5), true, true); // nets to nothing
        Line(E, 4, 9, 6000, 1, 100, 0);
        Line(E, 4, 10, 6000, 1, 0, 100);
        Entry(E, 5, 1, D.addDays(1), true, false);
        Line(E, 5, 11, 1000, {}, 50, 0);
        Line(E, 5, 12, 4000, {}, 0, 50);
        Entry(E, 6, 1, D.addDays(-3), false, false);
        Line(E, 6, 13, 1000, {}, 1, 0);
        Line(E, 6, 14, 4000, {}, 0, 1);
        Entry(E, 7, 2, D.addDays(-30), true, false);
        Entry(E, 8, 1, D.addDays(-20), true, false, OtherAgency);
        Line(E, 8, 15, 1000, {}, 9, 0, OtherAgency);
        Line(E, 8, 16, 4000, {}, 0, 9, OtherAgency);
    }

    // The purge module of a history: "pnr", "interface" or "changes".
    static std::unique_ptr<TDMBaseLocalPurge> HistoryPurge(const QString &Member, TSetupSession &S)
    {
        // The module borrows the connection of S, so S must outlive the returned pointer. Any
        // other key gives the change log module.
        if (Member == QLatin1String("pnr"))
            return TDMBaseLocalDatasnap::Create<TDMLocalPurgePNRHistory>(S.Connection.get());
        if (Member == QLatin1String("interface"))
            return TDMBaseLocalDatasnap::Create<TDMLocalPurgeInterfaceLogs>(S.Connection.get());
        return TDMBaseLocalDatasnap::Create<TDMLocalPurgeChangeLog>(S.Connection.get());
    }
    // The rows a history purge left: "changes:..." or "text:...;msg:...".
    QString HistoryLeft(TSqlEngine E, const QString &Member)
    {
        // The 'System' rows are left out because the purge itself writes one into the same table.
        if (Member == QLatin1String("changes"))
            return QStringLiteral("changes:") + m_dbs.Texts(E, "select cast(ChangeLogNo as varchar(10)) from ChangeLog "
                                                             "where TableName<>'System' order by 1");
        // Interface_Text and Interface_Msg are reported together, so a purge that touches the
        // wrong one of the two shows up as well.
        return QStringLiteral("text:") + m_dbs.Texts(E, "select cast(RecNo as varchar(10)) from Interface_Text order by 1") +
               QStringLiteral(";msg:") + m_dbs.Texts(E, "select cast(RecNo as varchar(10)) from Interface_Msg order by 1");
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("PURGES"));
        struct TCategory
        {
            int No, Type, Min, Max, Rule;
        };
        // Each category spans one block of a thousand numbers. Account 9000 falls outside them
        // all, which lets History check that a purge also carries forward an account in no
        // category.
        const TCategory categories[] = {{1, 1, 1000, 1999, 1}, {2, 2, 2000, 2999, -1}, {3, 3, 3000, 3999, -1},
                                        {4, 4, 4000, 4999, -1}, {5, 5, 5000, 5999, 1}, {6, 6, 6000, 6999, 1}};
        const QList<int> accounts = {1000, 4000, 5000, 6000, 9000};
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Generated numbers start above the ones the tests write by hand, so
            // "JERecordNo>=1000" picks out exactly the entries a purge created.
            Exec(e, "alter sequence JENo_Generator restart with 1000");
            Exec(e, "alter sequence JEDtlNo_Generator restart with 1000");
            Exec(e, "alter sequence PaymentNo_Generator restart with 1000");
            // Both agencies get the same branch, category and account numbers, so a statement that
            // forgets the agency would hit the other one's rows too.
            for (int agency : {Agency, OtherAgency}) {
                for (int b : {1, 2})
                    Exec(e, "insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (:B, :A, 'Branch')",
                         {{"B", b}, {"A", agency}});
                for (const TCategory &c : categories)
                    Exec(e, "insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule, "
                            "Name) values (:N, :A, :T, :MI, :MA, :R, 'x')",
                         {{"N", c.No}, {"A", agency}, {"T", c.Type}, {"MI", c.Min}, {"MA", c.Max}, {"R", c.Rule}});
                for (int no : accounts)
                    Exec(e, "insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) values "
                            "(:N, :A, 'Account', 'D', 'Y', 0)",
                         {{"N", no}, {"A", agency}});
            }
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Purging up to D keeps every account's and branch's net from D on, in
    // at most two posted opening entries on D; a second, later purge takes
    // those too and restates them; a year end after D does not stop it.
    void journalEntries_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("yearEnd");
        QTest::addColumn<bool>("twice");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " once")) << e << false << false;
            QTest::newRow(qPrintable(n + " once, year end later")) << e << true << false;
            // The second purge runs to D plus 3 days, past entry 5 and past the first pair of
            // opening entries.
            QTest::newRow(qPrintable(n + " twice")) << e << false << true;
        }
    }
    void journalEntries()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, yearEnd);
        QFETCH(bool, twice);
        History(engine);
        // Dated two days after D, so the purge has to remove and write entries that lie before a
        // year end.
        if (yearEnd)
            Entry(engine, 9, 3, D.addDays(2), true, false);
        // A payment booked by an entry that goes.
        Exec(engine, "delete from Payment where PaymentNo=77");
        // Entry 3 is among those purged; the payment must stay and merely lose its link to it.
        Exec(engine, "insert into Payment (PaymentNo, Agency_LinkNo, JERecord_LinkNo, Amount) values (77, 1, 3, 700)");
        // The last day purged, and so the day on which the remaining opening entries must stand.
        const QDate through = twice ? D.addDays(3) : D;
        // Taken before the purge, as the yardstick for afterwards. The net five days after D also
        // covers entry 5, so it shows that later postings still add up on top of the opening
        // entries.
        const QString netThrough = Net(engine, through), netLater = Net(engine, D.addDays(5)), totals = Totals(engine, through);
        const QString other = Net(engine, D, OtherAgency);
        std::unique_ptr<TSetupSession> s;
        Session(engine, s, 0);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPurgeJE>(s->Connection.get());
        QCOMPARE(dm->GetPurgeCount(QDateTime(D, QTime(0, 0))), 4);
        dm->Purge(QDateTime(D, QTime(0, 0)));
        if (twice) {
            // Due now are the two opening entries of the first purge and entry 5. The unposted
            // entry 6 is passed over again.
            QCOMPARE(dm->GetPurgeCount(QDateTime(through, QTime(0, 0))), 3);
            dm->Purge(QDateTime(through, QTime(0, 0)));
        }
        QCOMPARE(Net(engine, through), netThrough);
        QCOMPARE(Net(engine, D.addDays(5)), netLater);
        QCOMPARE(Totals(engine, through), totals);
        QCOMPARE(Net(engine, D, OtherAgency), other);
        // What stays: the opening entries, the unposted entry, the end of
        // period (and year end), the later entry.
        QCOMPARE(m_dbs.Texts(engine, "select cast(JERecordNo as varchar(10)) from JE where Agency_LinkNo=1 and "
                                     "JERecordNo<1000 order by JERecordNo"),
                 yearEnd ? QStringLiteral("5,6,7,9") : twice ? QStringLiteral("6,7") : QStringLiteral("5,6,7"));
        // One entry for lines without a branch and one for those posted by branch, both posted and
        // dated on the last purged day.
        QCOMPARE(m_dbs.Texts(engine, "select Remarks from JE where Agency_LinkNo=1 and JERecordNo>=1000 and "
                                     "JEType_LinkNo=1 and PostDate is not null and CreationDate=:D order by Remarks",
                             {{"D", through}}),
                 QStringLiteral("Beginning Balances After Purge (Multi Balance Sheet),"
                                "Beginning Balances After Purge (Single Balance Sheet)"));
        // Still two after a second purge, because the first pair was purged and replaced rather
        // than added to.
        QCOMPARE(Int(engine, "select count(*) from JE where Agency_LinkNo=1 and JERecordNo>=1000"), 2);
        // The branch-posted opening entry keeps its lines' branches.
        QCOMPARE(m_dbs.Texts(engine, "select cast(jd.GL_LinkNo as varchar(10)) || '/' || cast(jd.Branch_LinkNo as "
                                     "varchar(10)) from JEDtl jd join JE j on j.JERecordNo=jd.JERecord_LinkNo where "
                                     "j.Remarks like '%Multi%' and j.JERecordNo>=1000 order by 1"),
                 QStringLiteral("1000/2,4000/1"));
        QCOMPARE(Int(engine, "select count(*) from Payment where PaymentNo=77 and JERecord_LinkNo is null"), 1);
        QCOMPARE(LogActions(engine), twice ? QStringLiteral("Purge JE,Purge JE") : QStringLiteral("Purge JE"));
        // The purge worked on entries before the year end, yet an ordinary insert dated before it
        // must still be refused once the purge is over.
        if (yearEnd) {
            // The guards still hold for everyone else.
            QVERIFY(!RaisedText([&] { Entry(engine, 10, 1, D.addDays(1), true, false); }).isEmpty());
        }
    }

    // A purge that fails leaves every entry as it was and still logs.
    void journalEntriesFailure_data() { EngineRows(); }
    void journalEntriesFailure()
    {
        QFETCH(TSqlEngine, engine);
        History(engine);
        // A line number drawn twice stops the opening entries.
        Exec(engine, "alter sequence JEDtlNo_Generator restart with 11");
        const QString before = m_dbs.Texts(engine, "select cast(JERecordNo as varchar(10)) from JE order by 1");
        const QString net = Net(engine, D);
        std::unique_ptr<TSetupSession> s;
        Session(engine, s, 2);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPurgeJE>(s->Connection.get());
        // What the error says differs by engine, so it is enough that one is raised.
        QVERIFY(!RaisedText([&] { dm->Purge(QDateTime(D, QTime(0, 0))); }).isEmpty());
        QCOMPARE(m_dbs.Texts(engine, "select cast(JERecordNo as varchar(10)) from JE order by 1"), before);
        QCOMPARE(Net(engine, D), net);
        // The log row survives although the entries were restored, so a failed attempt can still
        // be traced.
        QCOMPARE(LogActions(engine), QStringLiteral("Purge JE"));
        // Moves the sequence clear of the numbers in use, for the tests that follow.
        Exec(engine, "alter sequence JEDtlNo_Generator restart with 2000");
    }

    // A user is refused already by the count, and nothing is logged.
    void userRefused_data() { EngineRows(); }
    void userRefused()
    {
        QFETCH(TSqlEngine, engine);
        History(engine);
        std::unique_ptr<TSetupSession> s;
        Session(engine, s, 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPurgeJE>(s->Connection.get());
        const QString refused = QStringLiteral("You must be a Manager or Admin user to complete this function.");
        QCOMPARE(RaisedText([&] { dm->GetPurgeCount(QDateTime(D, QTime(0, 0))); }), refused);
        QCOMPARE(RaisedText([&] { dm->Purge(QDateTime(D, QTime(0, 0))); }), refused);
        // Entries 1 to 7 of the agency, all still there.
        QCOMPARE(Int(engine, "select count(*) from JE where Agency_LinkNo=1"), 7);
        QCOMPARE(LogActions(engine), QString());
    }

    // PNR history and interface logs take rows strictly before D, the
    // change history those on D too; each of the agency only.
    void histories_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("action");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Only text 1 goes: 3 is stamped at the very start of D, 6 is later, 2, 4 and 5 have
            // other types, and 9 is the other agency's. The messages are left alone.
            QTest::newRow(qPrintable(n + " PNR history")) << e << "pnr" << 1 << "text:2,3,4,5,6,9;msg:1,2,9"
                                                          << "Purge PNR History";
            // Counts across two tables: text 2 and message 1 make 2.
            QTest::newRow(qPrintable(n + " interface logs")) << e << "interface" << 2 << "text:1,3,4,5,6,9;msg:2,9"
                                                             << "Purge Interface Logs";
            // Row 2 is stamped 15:00 on D and goes, while row 3, at midnight of the next day,
            // stays. The limit is thus the start of the day after D, itself not included.
            QTest::newRow(qPrintable(n + " change history")) << e << "changes" << 2 << "changes:3,9"
                                                             << "Purge Change Log";
        }
    }
    void histories()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, member);
        QFETCH(int, count);
        QFETCH(QString, left);
        QFETCH(QString, action);
        ResetJE(engine);
        Exec(engine, "delete from Interface_Text");
        Exec(engine, "delete from Interface_Msg");
        // The three stamps lie an hour before D, exactly at its start and exactly at its end, to
        // pin down which side of each limit is purged.
        const QDateTime before(D.addDays(-1), QTime(23, 0)), on(D, QTime(0, 0)), after(D.addDays(1), QTime(0, 0));
        struct TRow
        {
            int No, Type;
            QDateTime Stamp;
            int AgencyNo;
        };
        // Type 0: PNR history; type 2: interface log text; others stay.
        const TRow texts[] = {{1, 0, before, 1}, {2, 2, before, 1}, {3, 0, on, 1}, {4, 2, on, 1},
                              {5, 1, before, 1}, {6, 0, after, 1},  {9, 0, before, 2}};
        for (const TRow &r : texts)
            Exec(engine, "insert into Interface_Text (RecNo, IF_Type, Time_Stamp, Agency_LinkNo) values (:N, :T, :S, :A)",
                 {{"N", r.No}, {"T", r.Type}, {"S", r.Stamp}, {"A", r.AgencyNo}});
        const TRow msgs[] = {{1, 0, before, 1}, {2, 0, on, 1}, {9, 0, before, 2}};
        for (const TRow &r : msgs)
            Exec(engine, "insert into Interface_Msg (RecNo, Time_Stamp, Msg, Agency_LinkNo) values (:N, :S, 'x', :A)",
                 {{"N", r.No}, {"S", r.Stamp}, {"A", r.AgencyNo}});
        const TRow changes[] = {{1, 0, before, 1}, {2, 0, on.addSecs(15 * 3600), 1}, {3, 0, after, 1}, {9, 0, before, 2}};
        for (const TRow &r : changes)
            Exec(engine, "insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, Agency_LinkNo) values "
                         "(:N, 'GL', :S, 'Edit', :A)",
                 {{"N", r.No}, {"S", r.Stamp}, {"A", r.AgencyNo}});
        std::unique_ptr<TSetupSession> s;
        Session(engine, s, 2);
        std::unique_ptr<TDMBaseLocalPurge> dm = HistoryPurge(member, *s);
        const QDateTime asOf(D, QTime(0, 0));
        QCOMPARE(dm->GetPurgeCount(asOf), count);
        dm->Purge(asOf);
        // Count and purge must select the same rows, so nothing may be left to count.
        QCOMPARE(dm->GetPurgeCount(asOf), 0);
        QCOMPARE(HistoryLeft(engine, member), left);
        QCOMPARE(LogActions(engine), action);
    }

    // Stamps are kept in UTC, the purge date is the user's: in New York the
    // day starts at 04:00 UTC in summer. Rows stamped an hour either side.
    void historiesAwayFromUtc_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("left");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Text 1, stamped 03:00 UTC, is 23:00 of the previous day in New York and goes.
            // Compared with midnight UTC instead, it would seem to lie on the purge day and stay.
            QTest::newRow(qPrintable(n + " PNR history")) << e << "pnr" << 1 << "text:2,3,4;msg:1,2";
            QTest::newRow(qPrintable(n + " interface logs")) << e << "interface" << 2 << "text:1,2,4;msg:2";
            // The stamps are moved on by a day: 03:00 UTC on the 18th is still 23:00 on the 17th
            // in New York and goes, while 05:00 UTC is 01:00 on the 18th and stays.
            QTest::newRow(qPrintable(n + " change history")) << e << "changes" << 1 << "changes:2";
        }
    }
    void historiesAwayFromUtc()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, member);
        QFETCH(int, count);
        QFETCH(QString, left);
        // Set before the session and the purge date are made, because a QDateTime without an
        // explicit zone is read in the local one.
        TZoneForTest zone("America/New_York");
        const QDate day(2026, 6, 17);
        ResetJE(engine);
        Exec(engine, "delete from Interface_Text");
        Exec(engine, "delete from Interface_Msg");
        // One hour before and one hour after New York's midnight, which is 04:00 UTC on this day.
        const QDateTime lateBefore(day, QTime(3, 0), Qt::UTC), early(day, QTime(5, 0), Qt::UTC);
        // Type 0: PNR history; type 2: interface log text.
        const std::tuple<int, int, QDateTime> texts[] = {
            {1, 0, lateBefore}, {2, 0, early}, {3, 2, lateBefore}, {4, 2, early}};
        for (const auto &[no, type, stamp] : texts)
            Exec(engine, "insert into Interface_Text (RecNo, IF_Type, Time_Stamp, Agency_LinkNo) values (:N, :T, :S, 1)",
                 {{"N", no}, {"T", type}, {"S", stamp}});
        for (const auto &[no, stamp] : {std::pair{1, lateBefore}, std::pair{2, early}})
            Exec(engine, "insert into Interface_Msg (RecNo, Time_Stamp, Msg, Agency_LinkNo) values (:N, :S, 'x', 1)",
                 {{"N", no}, {"S", stamp}});
        // The change history takes the day itself too: up to 04:00 UTC the next day.
        for (const auto &[no, stamp] : {std::pair{1, lateBefore.addDays(1)}, std::pair{2, early.addDays(1)}})
            Exec(engine, "insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, Agency_LinkNo) values "
                         "(:N, 'GL', :S, 'Edit', 1)",
                 {{"N", no}, {"S", stamp}});
        std::unique_ptr<TSetupSession> s;
        Session(engine, s, 2);
        std::unique_ptr<TDMBaseLocalPurge> dm = HistoryPurge(member, *s);
        // As the purge window asks: the chosen day at the desk's midnight.
        const QDateTime asOf(day, QTime(0, 0));
        QCOMPARE(dm->GetPurgeCount(asOf), count);
        dm->Purge(asOf);
        QCOMPARE(dm->GetPurgeCount(asOf), 0);
        QCOMPARE(HistoryLeft(engine, member), left);
    }

    // Amounts are in cents, positive for money into the bank and negative for money out. An
    // invalid Cleared means not yet cleared, and an invalid JE means not booked by an entry; both
    // are stored as typed nulls. The payment is stamped 10:00, so one paid on D lies after the
    // midnight that the purge is given.
    void Pay(TSqlEngine E, int No, int Type, int Method, int Bank, qint64 Cents, const QDate &Paid,
             const QDateTime &Cleared, int AgencyNo = Agency, const QVariant &JE = {})
    {
        Exec(E, "insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Bank_LinkNo, Amount, "
                "PaymentDate, DateCleared, JERecord_LinkNo) values (:N, :A, :T, :M, :B, :C, :P, :D, :J)",
             {{"N", No}, {"A", AgencyNo}, {"T", Type}, {"M", Method}, {"B", Bank}, {"C", Cents},
              {"P", QDateTime(Paid, QTime(10, 0))},
              {"D", Cleared.isValid() ? QVariant(Cleared) : QVariant(QMetaType(QMetaType::QDateTime))},
              {"J", JE.isValid() ? JE : QVariant(QMetaType(QMetaType::LongLong))}});
    }
    // Ties a receipt to the deposit that contains it; both are rows of Payment.
    void OnDeposit(TSqlEngine E, int No, int Deposit, int Receipt)
    {
        Exec(E, "insert into DepositDtl (DepositDtlNo, Agency_LinkNo, Deposit_LinkNo, Receipt_LinkNo) values "
                "(:N, 1, :D, :R)",
             {{"N", No}, {"D", Deposit}, {"R", Receipt}});
    }
    // Each bank's cleared balance, in all and as of a day.
    QString Cleared(TSqlEngine E, const QDate &AsOf = {})
    {
        // Counts what cleared before the start of the next day, so a check cleared at 15:00 on D
        // belongs to D. Without a day the limit is the year 2100, which takes in everything here.
        // Banks that come to zero are left out.
        return m_dbs.Texts(E, "select cast(Bank_LinkNo as varchar(10)) || ':' || cast(sum(Amount) as varchar(20)) "
                              "from Payment where Agency_LinkNo=1 and DateCleared is not null and DateCleared<:D "
                              "group by Bank_LinkNo having sum(Amount)<>0 order by Bank_LinkNo",
                           {{"D", QDateTime(AsOf.isValid() ? AsOf.addDays(1) : QDate(2100, 1, 1), QTime(0, 0))}});
    }

    // Payments and payables up to D go; each bank keeps its cleared balance
    // through one cleared opening deposit the day before; receipts on a
    // deposit that stays stay.
    void payments_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("closed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " open")) << e << false;
            QTest::newRow(qPrintable(n + " end of period on the day")) << e << true;
        }
    }
    void payments()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, closed);
        ResetJE(engine);
        Exec(engine, "delete from DepositDtl");
        Exec(engine, "delete from Payment");
        Exec(engine, "delete from Payable");
        const QDateTime none;
        auto at = [](const QDate &Day, int Hour = 9) { return QDateTime(Day, QTime(Hour, 0)); };
        // Receipts 11 and 12 add up to this deposit, 600 and 400 making 1000, and are not cleared
        // themselves; they go because their deposit goes.
        Pay(engine, 1, 3, 0, 1, 1000, D.addDays(-5), at(D.addDays(-4))); // cleared deposit: goes
        Pay(engine, 11, 1, 1, 1, 600, D.addDays(-6), none);              // its receipts go with it
        Pay(engine, 12, 1, 1, 1, 400, D.addDays(-6), none);
        OnDeposit(engine, 1, 1, 11);
        OnDeposit(engine, 2, 1, 12);
        // Paid before D but cleared after it, so it is not yet settled on the purge day. Its
        // receipt 13 is older still and must stay with it.
        Pay(engine, 2, 3, 0, 1, 500, D.addDays(-2), at(D.addDays(2))); // cleared after D: stays
        Pay(engine, 13, 1, 1, 1, 500, D.addDays(-3), none);
        OnDeposit(engine, 3, 2, 13);
        Pay(engine, 3, 3, 0, 1, 200, D.addDays(-1), none); // uncleared: stays
        Pay(engine, 14, 1, 1, 1, 200, D.addDays(-3), none);
        OnDeposit(engine, 4, 3, 14);
        Pay(engine, 21, 4, 0, 2, -300, D.addDays(-10), at(D.addDays(-9))); // withdrawal
        Pay(engine, 22, 2, 2, 2, -100, D, at(D, 15));                       // check cleared on D
        Pay(engine, 23, 2, 2, 2, -50, D.addDays(-1), none);                 // uncleared check: stays
        // Goes without having been cleared, unlike the check above; the same receipt a day later
        // stays.
        Pay(engine, 24, 1, 3, 2, 80, D, none);                              // card receipt on D
        Pay(engine, 25, 1, 3, 2, 80, D.addDays(1), none);                   // later: stays
        Pay(engine, 26, 3, 0, 3, 70, D.addDays(-8), at(D.addDays(-8)), Agency, 555); // booked: stays
        Pay(engine, 31, 4, 0, 4, -20, D.addDays(-7), at(D.addDays(-7))); // nets to nothing
        Pay(engine, 32, 1, 6, 4, 20, D.addDays(-7), at(D.addDays(-7)));
        Pay(engine, 41, 3, 0, 1, 900, D.addDays(-5), at(D.addDays(-4)), OtherAgency);
        // Payable 1 is due. Payable 2 stays for its status and payable 3 for its date.
        for (auto [no, status, created] : {std::tuple{1, 2, D.addDays(-3)}, {2, 1, D.addDays(-3)}, {3, 2, D.addDays(1)}})
            Exec(engine, "insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, CreationDate) values "
                         "(:N, 1, :S, :C)",
                 {{"N", no}, {"S", status}, {"C", at(created)}});
        if (closed)
            Entry(engine, 7, 2, D, true, false);
        // By hand, bank 1 has 1000 cleared by D and 1500 in all, bank 2 has -400, bank 3 has 70,
        // and bank 4 cancels out and is not listed.
        const QString cleared = Cleared(engine), clearedD = Cleared(engine, D);
        std::unique_ptr<TSetupSession> s;
        Session(engine, s, 0);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPurgePayment>(s->Connection.get());
        const QDateTime asOf(D, QTime(0, 0));
        // An end of period on D itself already blocks the purge, in the count as well as in Purge,
        // and the refusal leaves all 16 payments and the log untouched.
        if (closed) {
            const QString refused = QStringLiteral("Payment/Payable Purge Date Must Be Prior To First End Of Period Date");
            QCOMPARE(RaisedText([&] { dm->GetPurgeCount(asOf); }), refused);
            QCOMPARE(RaisedText([&] { dm->Purge(asOf); }), refused);
            QCOMPARE(Int(engine, "select count(*) from Payment"), 16);
            QCOMPARE(LogActions(engine), QString());
            return;
        }
        // Eight payments, 1, 11, 12, 21, 22, 24, 31 and 32, and payable 1.
        QCOMPARE(dm->GetPurgeCount(asOf), 9);
        dm->Purge(asOf);
        // The opening deposits are cleared history themselves: a later purge
        // restates them.
        QCOMPARE(dm->GetPurgeCount(asOf), 2);
        QCOMPARE(m_dbs.Texts(engine, "select cast(p.PaymentNo as varchar(10)) from Payment p where p.PaymentNo<100 "
                                     "order by p.PaymentNo"),
                 QStringLiteral("2,3,13,14,23,25,26,41"));
        QCOMPARE(m_dbs.Texts(engine, "select cast(PayableNo as varchar(10)) from Payable order by 1"),
                 QStringLiteral("2,3"));
        // Bank 1 gets back deposit 1, and bank 2 its withdrawal of 300 and check of 100. Bank 3
        // needs no opening deposit since its payment stays, and bank 4 none since its two payments
        // cancel.
        QCOMPARE(m_dbs.Texts(engine, "select cast(Bank_LinkNo as varchar(10)) || ':' || cast(Amount as varchar(20)) "
                                     "from Payment where PaymentNo>=100 and PayType_LinkNo=3 and PaymentDate=:P and "
                                     "Remarks='Set Beginning Balance After Purge' order by Bank_LinkNo",
                             {{"P", QDateTime(D.addDays(-1), QTime(0, 0))}}),
                 QStringLiteral("1:1000,2:-400"));
        // Both views have to match: the balance on D, and the later one that includes deposit 2,
        // cleared two days after D.
        QCOMPARE(Cleared(engine), cleared);
        QCOMPARE(Cleared(engine, D), clearedD);
        QCOMPARE(LogActions(engine), QStringLiteral("Purge Payments"));
    }

    // Card numbers of payments and bookings before D keep only their masked
    // form, also in the enciphered column; neither the key nor a full number
    // reaches the statement log.
    void cardData_data() { EngineRows(); }
    void cardData()
    {
        QFETCH(TSqlEngine, engine);
        ResetJE(engine);
        Exec(engine, "delete from Payment");
        Exec(engine, "delete from Booking");
        Exec(engine, "delete from Invoice");
        std::unique_ptr<TSetupSession> s;
        Session(engine, s, 0);
        TBaseDatabaseDataModule &db = *s->Database;
        const QString full = QStringLiteral("4111111111111111");
        // The expected form comes from the database module itself, so the test does not fix how
        // many digits stay visible.
        const QString masked = db.MaskNo(full, true);
        QVERIFY(TBaseDatabaseDataModule::IsMaskedNumber(masked));
        struct TCard
        {
            int No, Method;
            QDate Paid;
            bool Legacy; // the visible column still full
        };
        // 51 and 54 are due. 52 is paid on D, which is too late here, and 53 has a payment method
        // whose number is left alone. In 54 the readable column still holds the full number, so
        // both columns have to be rewritten.
        for (const TCard &c : {TCard{51, 3, D.addDays(-1), false}, TCard{52, 3, D, false},
                               TCard{53, 1, D.addDays(-1), false}, TCard{54, 5, D.addDays(-1), true}})
            Exec(engine, "insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Amount, "
                         "PaymentDate, CkCCNo, CkCCNoEncrypt, CCDataMasked) values (:N, 1, 1, :M, 100, :P, :V, :E, 'N')",
                 {{"N", c.No}, {"M", c.Method}, {"P", QDateTime(c.Paid, QTime(10, 0))},
                  {"V", c.Legacy ? full : masked}, {"E", db.EncryptParam(full)}});
        // A booking has no date of its own here; the issue date of its invoice decides, so 61 is
        // due and 62 is not.
        for (auto [no, issued] : {std::pair{61, D.addDays(-1)}, {62, D}}) {
            Exec(engine, "insert into Invoice (InvoiceNo, InvoiceNumber, Agency_LinkNo, IssueDate) values (:N, :M, 1, :I)",
                 {{"N", no}, {"M", no}, {"I", issued}});
            Exec(engine, "insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, QuorvelCCNo, "
                         "QuorvelCCNoEncrypt, CCDataMasked) values (:N, 1, :N, :V, :E, 'N')",
                 {{"N", no}, {"V", masked}, {"E", db.EncryptParam(full)}});
        }
        // Listening starts only now, after the rows are in, so that the test's own inserts of the
        // full number stay out of the lines searched below.
        DebugLog().SetLogPriority(0);
        DebugLog().RegisterListener(Collect);
        {
            QMutexLocker l(&g_linesLock);
            g_lines.clear();
        }
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPurgeCCData>(s->Connection.get());
        const QDateTime asOf(D, QTime(0, 0));
        // Payments 51 and 54 and booking 61.
        QCOMPARE(dm->GetPurgeCount(asOf), 3);
        dm->Purge(asOf);
        QCOMPARE(dm->GetPurgeCount(asOf), 0);
        // Lines still waiting in the log have to reach Collect before the listener is taken off
        // and the text is searched.
        DebugLog().Flush();
        DebugLog().RegisterListener(Collect, true);
        const QString log = [] {
            QMutexLocker l(&g_linesLock);
            return g_lines.join(QLatin1Char('\n'));
        }();
        // With nothing collected, the two checks that follow would pass without proving anything.
        QVERIFY(log.contains(QStringLiteral("Purge")) || !log.isEmpty());
        QVERIFY(!log.contains(full));
        QVERIFY(!log.contains(db.CipherKeyString()));
        // Reads each row as flag, readable number and deciphered number. The last part shows what
        // the enciphered column really holds, which the other two columns cannot tell.
        auto card = [&](const QString &Sql) {
            auto c = m_dbs(engine).Connect();
            auto t = c->StartTransaction();
            QStringList out;
            for (const QVariantList &r : t->SelectRows(Sql))
                out << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString() + QLatin1Char('/') +
                           db.DecryptBytes(r.value(2));
            return out;
        };
        const QString n = masked;
        // In payment order: 51 and 54 are masked in both columns and flagged, while 52 and 53
        // still decipher to the full number.
        QCOMPARE(card("select CCDataMasked, CkCCNo, CkCCNoEncrypt from Payment order by PaymentNo"),
                 QStringList({"Y/" + n + "/" + n, "N/" + n + "/" + full, "N/" + n + "/" + full, "Y/" + n + "/" + n}));
        QCOMPARE(card("select CCDataMasked, QuorvelCCNo, QuorvelCCNoEncrypt from Booking order by BookingNo"),
                 QStringList({"Y/" + n + "/" + n, "N/" + n + "/" + full}));
        QCOMPARE(LogActions(engine), QStringLiteral("Purge CC Data"));
    }

    // Settled invoices up to D go; one with a partial payment, an open or
    // reservation-linked booking, a payment applied or a paid agent booking
    // stays.
    void invoices_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("hold");
        QTest::addColumn<bool>("kept");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // An empty hold leaves the invoice settled in every respect; each other row changes
            // one thing, so a failure points to the rule concerned.
            QTest::newRow(qPrintable(n + "settled")) << e << "" << false;
            QTest::newRow(qPrintable(n + "open")) << e << "open" << true;
            QTest::newRow(qPrintable(n + "partial payment")) << e << "partial" << true;
            QTest::newRow(qPrintable(n + "open booking")) << e << "booking" << true;
            QTest::newRow(qPrintable(n + "reservation link")) << e << "reservation" << true;
            QTest::newRow(qPrintable(n + "payment applied")) << e << "paydtl" << true;
            QTest::newRow(qPrintable(n + "paid agent booking")) << e << "agent" << true;
            QTest::newRow(qPrintable(n + "issued after")) << e << "later" << true;
            QTest::newRow(qPrintable(n + "end of period on the day")) << e << "closed" << true;
        }
    }
    void invoices()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, hold);
        QFETCH(bool, kept);
        ResetJE(engine);
        // The rows below use fixed numbers, so those of the previous data row have to be gone
        // first.
        for (const char *t : {"TaxDetail", "Segments", "Booking", "Invoice", "PayDtl", "AgentBkg"})
            Exec(engine, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Issued on D itself, which is still within the purge; "later" moves it one day past the
        // limit.
        Exec(engine, "insert into Invoice (InvoiceNo, InvoiceNumber, Agency_LinkNo, IssueDate, PayStatus_LinkCode, "
                     "PartPayAmt) values (71, 71, 1, :I, :S, :P)",
             {{"I", hold == QLatin1String("later") ? D.addDays(1) : D},
              {"S", hold == QLatin1String("open") ? QStringLiteral("O") : QStringLiteral("C")},
              {"P", hold == QLatin1String("partial") ? 500 : 0}});
        // The invoice is marked settled even when its booking is open, so the "booking" row shows
        // that the purge looks at the bookings too.
        Exec(engine, "insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, ClientPayStatus_LinkCode, "
                     "VendorPayStatus_LinkCode, Reservation_LinkNo) values (81, 1, 71, :C, 'C', :R)",
             {{"C", hold == QLatin1String("booking") ? QStringLiteral("O") : QStringLiteral("C")},
              {"R", hold == QLatin1String("reservation") ? QVariant(5) : QVariant(QMetaType(QMetaType::LongLong))}});
        Exec(engine, "insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, IndexNo) "
                     "values (83, 1, 71, 81, 1)");
        // Linked to the booking alone, so the purge can find it only by way of the invoice's
        // bookings.
        Exec(engine, "insert into TaxDetail (RecNo, Agency_LinkNo, Booking_LinkNo, Code, Amount) "
                     "values (84, 1, 81, 'XG', 700)");
        if (hold == QLatin1String("paydtl"))
            Exec(engine, "insert into PayDtl (PayDtlNo, Agency_LinkNo, Invoice_LinkNo) values (91, 1, 71)");
        if (hold == QLatin1String("agent"))
            Exec(engine, "insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Invoice_LinkNo, Payment_LinkNo) values "
                         "(92, 1, 71, 7)");
        // Another agency's settled invoice.
        Exec(engine, "insert into Invoice (InvoiceNo, InvoiceNumber, Agency_LinkNo, IssueDate, PayStatus_LinkCode, "
                     "PartPayAmt) values (72, 72, 2, :I, 'C', 0)",
             {{"I", D.addDays(-9)}});
        std::unique_ptr<TSetupSession> s;
        Session(engine, s, 0);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPurgeInvoice>(s->Connection.get());
        const QDateTime asOf(D, QTime(0, 0));
        // The end of period is entered after the module has been created, so the refusal shows
        // that the check is made at the time of the call.
        if (hold == QLatin1String("closed")) {
            Entry(engine, 7, 2, D, true, false);
            const QString refused = QStringLiteral("Invoice Purge Date Must Be Prior To First End Of Period Date");
            QCOMPARE(RaisedText([&] { dm->GetPurgeCount(asOf); }), refused);
            QCOMPARE(RaisedText([&] { dm->Purge(asOf); }), refused);
        } else {
            QCOMPARE(dm->GetPurgeCount(asOf), kept ? 0 : 1);
        }
        // Only the settled invoice goes on to an actual purge; for the held ones the count of 0
        // shows that they are not due.
        if (!kept)
            dm->Purge(asOf);
        // Invoice 72 is settled and older than D, so nothing but its agency keeps it, and it has
        // to remain in every row.
        QCOMPARE(m_dbs.Texts(engine, "select cast(InvoiceNo as varchar(10)) from Invoice order by 1"),
                 kept ? QStringLiteral("71,72") : QStringLiteral("72"));
        // A purged invoice takes its bookings and their rows with it.
        QCOMPARE(m_dbs.Texts(engine, "select count(*) from Booking"), kept ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(m_dbs.Texts(engine, "select count(*) from Segments where Invoice_LinkNo=71"),
                 kept ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(m_dbs.Texts(engine, "select count(*) from TaxDetail where Booking_LinkNo=81"),
                 kept ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Only an administrator purges the change history.
    void changeHistoryManagerRefused_data() { EngineRows(); }
    void changeHistoryManagerRefused()
    {
        QFETCH(TSqlEngine, engine);
        std::unique_ptr<TSetupSession> s;
        // A manager may purge journal entries, payments and invoices, but for the change history
        // is stopped as early as the count.
        Session(engine, s, 0);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPurgeChangeLog>(s->Connection.get());
        QCOMPARE(RaisedText([&] { dm->GetPurgeCount(QDateTime(D, QTime(0, 0))); }),
                 QStringLiteral("You must be an Admin user to perform this function"));
    }
};

// These tests open no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_Purges)
#include "tst_Purges.moc"
