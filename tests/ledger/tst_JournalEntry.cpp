/*
 * Runs each ledger scenario as a data-driven Qt test on the engines listed by TestDatabases. One
 * database per engine is created at the start and shared by the whole run, so a test isolates
 * itself by taking a new agency number and leaves its rows behind. Entries go in through the
 * client module, posting and voiding are called on the server module directly, and the results are
 * read back with plain SQL over a connection of their own. Expected errors are compared as message
 * text, where an empty string stands for success.
 */
#include "support/StandInUpdateModule.h"
#include "support/SqlEngineMetaType.h"

#include "ledger/client/TDMLocalNewJE.h"
#include "ledger/server/TdmServerNewJE.h"
#include "platform/Exception.h"
#include "platform/sql/TSqlConnection.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

// Journal entries against the real server module on each engine: the line
// amount in the normal sign, the opening end of period, posting into the
// running balances, the void of period entries, the server's own refusals,
// agencies kept apart, and posting racing another session.
class tst_JournalEntry : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    // Incremented before use, so the first agency is 11. The counter is shared by the engines and
    // not reset between tests, which keeps the rows of earlier tests out of every query that
    // filters on the agency.
    int m_nextAgency = 10;

    // Relies on initTestCase having filled the map; at() throws for an engine without a database
    // instead of adding an empty entry as operator[] would.
    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }

    // Uses a connection of its own and commits before returning, so open sessions can see the
    // change. Statements that must share a transaction cannot be split over several calls; the
    // purge case in voidPeriodEntries opens its own transaction for that reason.
    void Exec(TSqlEngine e, const QString &Sql, const QVariantMap &P = {})
    {
        auto c = Db(e).Connect();
        auto t = c->StartTransaction();
        t->Execute(Sql, P);
        t->Commit();
    }
    // Reads on a new connection and transaction, so it sees what the sessions have committed and
    // nothing that is still pending in one of them.
    QVariant Value(TSqlEngine e, const QString &Sql, const QVariantMap &P = {})
    {
        auto c = Db(e).Connect();
        auto t = c->StartTransaction();
        QVariant v = t->SelectValue(Sql, P);
        t->Commit();
        return v;
    }
    // Reads one running balance. A negative Branch selects the row whose branch is null, which
    // needs its own SQL text because "= :b" never matches null. The parameter b is passed in both
    // cases. The balance is in the account's normal sign, so 300 credited to sales reads as 300,
    // not -300.
    qint64 Balance(TSqlEngine e, int Agency, int GLNo, int Branch = -1)
    {
        return Value(e,
                     Branch < 0 ? QStringLiteral("select balance from gldetail where agency_linkno=:a and gl_linkno=:g and "
                                                 "glbranch_linkno is null")
                                : QStringLiteral("select balance from gldetail where agency_linkno=:a and gl_linkno=:g and "
                                                 "glbranch_linkno=:b"),
                     {{QStringLiteral("a"), Agency}, {QStringLiteral("g"), GLNo}, {QStringLiteral("b"), Branch}})
            .toLongLong();
    }
    // Counts entries without a post date, whatever their type or date. Budget, recurring and end
    // of period entries are therefore included, and tests must add them to the expected number.
    int Pending(TSqlEngine e, int Agency)
    {
        return Value(e, QStringLiteral("select count(*) from je where agency_linkno=:a and postdate is null"),
                     {{QStringLiteral("a"), Agency}})
            .toInt();
    }

    // A fresh agency: assets 1000-1999 and expenses 5000-5999 are debit
    // accounts, liabilities 2000-2999 and sales 4000-4999 credit accounts;
    // G/L branches 3 and 5.
    int NewAgency(TSqlEngine e)
    {
        // The number is taken before any insert, so a failing setup uses it up and the next test
        // still starts on an unused agency.
        const int a = ++m_nextAgency;
        const QVariantMap p{{QStringLiteral("a"), a}};
        // Category numbers restart at 1 for each agency, giving 1 to 4 here; the agency column
        // tells the rows apart.
        int cat = 0;
        // Each array holds category type, lowest account, highest account and post rule. Rule 1
        // makes a debit positive, rule -1 makes a credit positive, which is where the signs
        // expected in amountInNormalSign come from.
        for (auto [type, min, max, rule] : {std::array{1, 1000, 1999, 1}, std::array{2, 2000, 2999, -1},
                                            std::array{4, 4000, 4999, -1}, std::array{6, 5000, 5999, 1}})
            Exec(e,
                 QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                                "values (%1, :a, %2, %3, %4, %5)")
                     .arg(++cat)
                     .arg(type)
                     .arg(min)
                     .arg(max)
                     .arg(rule),
                 p);
        for (int b : {3, 5})
            Exec(e, QStringLiteral("insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (%1, :a, 'B')").arg(b), p);
        // arg() replaces both occurrences of %1, so 1000 gives account 1000 named 'A1000'. No
        // gldetail rows are inserted here: they appear along with the accounts and branches, as
        // balanceRowsForNewAccountsAndBranches checks.
        for (int g : {1000, 1010, 2010, 4010, 5010})
            Exec(e, QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName) values (%1, :a, 'A%1')").arg(g), p);
        return a;
    }

    // One user's working set: a client connection, a database session bound to one agency, and the
    // server module on that same session. Tests that need competing users create several of these,
    // each with its own database session.
    struct TSession
    {
        std::unique_ptr<TDMAppServerClient> Connection;
        std::unique_ptr<TBaseDatabaseDataModule> Database;
        std::unique_ptr<TdmServerNewJE> Server;
        // AllowBranch decides where branch lines are posted: with 1 they go to the account's row
        // without branch, with 3 to the row of their branch. The posting test covers both.
        TSession(TTestDatabase &Db, int Agency, int AllowBranch = 1)
        {
            // Gives each session a distinct alias, JE1, JE2 and so on. The counter is a plain int,
            // so sessions have to be created on the test's own thread; the posting threads only
            // use sessions that exist already.
            static int aliasNo = 0;
            Connection = std::make_unique<TDMAppServerClient>();
            Connection->Connect(QString());
            Database = Db.NewSession(QStringLiteral("JE%1").arg(++aliasNo), Agency);
            Database->SetAllowBranch(AllowBranch);
            // The connection and the server module both receive a raw pointer, while ownership
            // stays with Database. It must outlive both.
            Connection->SetLocalDatabaseConnection(Database.get());
            Server = std::make_unique<TdmServerNewJE>();
            Server->SetDatabaseDM(Database.get());
        }
        // Members are destroyed in reverse order of declaration, which would end Database before
        // Connection. Resetting the server and then the connection here makes Database the last to
        // go, after everything that was given its pointer.
        ~TSession()
        {
            Server.reset();
            Connection.reset();
        }
        // Makes a new client module on each call, so no record or pending edit carries over from
        // one entry to the next. The module uses the session's connection and has to be destroyed
        // before the session; callers get this by declaring it after the session.
        std::unique_ptr<TDMLocalNewJE> Client() { return TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(Connection.get()); }
    };

    // One line of an entry. Branch -1 means no branch. Amounts are whole hundredths: 10100 against
    // 10000 is reported by the server as a difference of 1.00.
    struct TLine
    {
        int GL;
        int Branch;
        qint64 Debit, Credit;
    };
    // Saves an entry through the client module and the real server module.
    static qint64 Save(TSession &S, int Type, const QDate &Date, const QList<TLine> &Lines,
                       const QString &Remarks = QString())
    {
        // The steps follow the client's order: create the header, fill in remarks, add the lines,
        // then send everything with ApplyUpdates. The server's refusals come out of that last call
        // as exceptions, so a caller expecting one wraps Save in Failure. The returned number is
        // the jerecordno that the other queries use.
        auto je = S.Client();
        je->NewJE(Type, Date, true);
        if (!Remarks.isEmpty()) {
            je->MainQueryDataset()->Edit();
            je->MainQueryDataset()->FieldByName(QStringLiteral("remarks"))->SetAsString(Remarks);
            je->MainQueryDataset()->Post();
        }
        for (const TLine &l : Lines) {
            qint64 d = l.Debit, c = l.Credit;
            // The flag true with position -1 adds a line. serverRefusals passes false with 1 or 2
            // to change a line that exists.
            je->SaveJEDtl(l.GL, QString(), l.Branch, d, c, QString(), QString(), true, -1);
        }
        return je->ApplyUpdates(QStringLiteral("JE"));
    }
    // Turns an exception into its message so that success and refusal can be compared in one
    // QCOMPARE, with an empty string for success. It also keeps exceptions inside the posting
    // threads, where one that escaped would end the whole program.
    static QString Failure(const std::function<void()> &Work)
    {
        try {
            Work();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
    // Midnight UTC of the day, used as the cutoff for posting. Entries dated on that day are still
    // included: in the posting test the cutoff At(d) picks up the entries saved for d and leaves
    // the one for d + 1.
    static QDateTime At(const QDate &D) { return QDateTime(D, QTime(0, 0), Qt::UTC); }

    static void EngineColumn() { QTest::addColumn<TSqlEngine>("engine"); }
    // Names the row "engine: case" and already streams the engine, so callers continue with the
    // second column. EngineColumn must have been called first, and further columns must be added
    // in the order in which the values are streamed.
    static QTestData &Row(TSqlEngine e, const char *Case)
    {
        return QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(": ") + QLatin1String(Case))) << e;
    }
    // Data for tests that vary by engine alone; the case part of the row name stays empty.
    static void EngineRows()
    {
        EngineColumn();
        for (TSqlEngine e : TestDatabases::Engines())
            Row(e, "");
    }

private slots:
    // The schema is created once per engine, before any test runs. Tests must not count rows
    // without an agency filter, since the rows of other tests are in the same tables.
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("journal"));
    }
    void cleanupTestCase() { m_dbs.clear(); }

    // The expected amount is debit minus credit times the account's post rule. A debit of 10000 on
    // liability 2010 gives (10000 - 0) * -1 = -10000, and a credit of 2500 on expense 5010 gives
    // (0 - 2500) * 1 = -2500.
    void amountInNormalSign_data()
    {
        EngineColumn();
        QTest::addColumn<int>("gl");
        QTest::addColumn<qint64>("debit");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<qint64>("amount");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "debit on an asset") << 1010 << qint64(10000) << qint64(0) << qint64(10000);
            Row(e, "debit on a liability") << 2010 << qint64(10000) << qint64(0) << qint64(-10000);
            Row(e, "credit on a liability") << 2010 << qint64(0) << qint64(10000) << qint64(10000);
            Row(e, "credit on sales") << 4010 << qint64(0) << qint64(2500) << qint64(2500);
            Row(e, "credit on an expense") << 5010 << qint64(0) << qint64(2500) << qint64(-2500);
        }
    }
    void amountInNormalSign()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, gl);
        QFETCH(qint64, debit);
        QFETCH(qint64, credit);
        const int a = NewAgency(engine);
        TSession s(Db(engine), a);
        qint64 no = 0;
        // The line on account 1000 mirrors the tested one with debit and credit swapped, because
        // an entry that does not balance would be refused before its amount could be checked.
        QCOMPARE(Failure([&] { no = Save(s, 1, QDate(2026, 3, 2), {{gl, -1, debit, credit}, {1000, -1, credit, debit}}); }),
                 QString());
        QFETCH(qint64, amount);
        QCOMPARE(Value(engine, QStringLiteral("select amount from jedtl where jerecord_linkno=:n and gl_linkno=:g"),
                       {{QStringLiteral("n"), no}, {QStringLiteral("g"), gl}})
                     .toLongLong(),
                 amount);
        // Changing the line keeps it in step.
        Exec(engine, QStringLiteral("update jedtl set debitamount=null, creditamount=null where jerecord_linkno=:n"),
             {{QStringLiteral("n"), no}});
        QCOMPARE(Value(engine, QStringLiteral("select amount from jedtl where jerecord_linkno=:n and gl_linkno=:g"),
                       {{QStringLiteral("n"), no}, {QStringLiteral("g"), gl}})
                     .toLongLong(),
                 qint64(0));
        // Lines go with their entry.
        Exec(engine, QStringLiteral("delete from je where jerecordno=:n"), {{QStringLiteral("n"), no}});
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from jedtl where jerecord_linkno=:n"), {{QStringLiteral("n"), no}})
                     .toInt(),
                 0);
    }

    void balanceRowsForNewAccountsAndBranches_data() { EngineRows(); }
    void balanceRowsForNewAccountsAndBranches()
    {
        QFETCH(TSqlEngine, engine);
        const int a = NewAgency(engine);
        // 5 accounts, each without branch and per branch 3 and 5.
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from gldetail where agency_linkno=:a"), {{QStringLiteral("a"), a}})
                     .toInt(),
                 15);
        // A branch added after the accounts must get a row for each existing account, here 5 more.
        // Without them, posting to the new branch would have no balance row to update.
        Exec(engine, QStringLiteral("insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (7, :a, 'B')"),
             {{QStringLiteral("a"), a}});
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from gldetail where agency_linkno=:a and glbranch_linkno=7"),
                       {{QStringLiteral("a"), a}})
                     .toInt(),
                 5);
    }

    void openingEndOfPeriod_data() { EngineRows(); }
    void openingEndOfPeriod()
    {
        QFETCH(TSqlEngine, engine);
        const int a = NewAgency(engine);
        TSession s(Db(engine), a);
        const QDate d(2026, 1, 31);
        // Saving one end of period gives two entries of type 2 when the agency has none yet: the
        // requested one and an opening one dated the day before, here 30 January.
        Save(s, 2, d, {});
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a and jetype_linkno=2"),
                       {{QStringLiteral("a"), a}})
                     .toInt(),
                 2);
        QCOMPARE(Value(engine, QStringLiteral("select min(creationdate) from je where agency_linkno=:a and jetype_linkno=2"),
                       {{QStringLiteral("a"), a}})
                     .toDate(),
                 d.addDays(-1));
        // The same date again must be refused. This comes before the February entry so that the
        // count of 3 below also shows that the refused attempt left nothing behind.
        QCOMPARE(Failure([&] { Save(s, 2, d, {}); }), QStringLiteral("An End Of Period already exists for this date range."));
        // The second end of period adds itself alone.
        Save(s, 2, QDate(2026, 2, 28), {});
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a and jetype_linkno=2"),
                       {{QStringLiteral("a"), a}})
                     .toInt(),
                 3);
    }

    // The change column selects the branch taken in the test. An empty message means that the
    // change must be accepted.
    void serverRefusals_data()
    {
        EngineColumn();
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        const QString posted = QStringLiteral("Posted Journal Entries cannot be changed.");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "debits over credits") << QStringLiteral("debits")
                                          << QStringLiteral("Credits and Debits do not balance: Difference is: 1.00");
            Row(e, "credits over debits") << QStringLiteral("credits")
                                          << QStringLiteral("Credits and Debits do not balance: Difference is: -1.00");
            Row(e, "posted date") << QStringLiteral("date") << posted;
            Row(e, "posted line amount") << QStringLiteral("amount") << posted;
            Row(e, "posted line added") << QStringLiteral("line") << posted;
            Row(e, "posted remarks are fine") << QStringLiteral("remarks") << QString();
        }
    }
    void serverRefusals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        QFETCH(QString, message);
        const int a = NewAgency(engine);
        TSession s(Db(engine), a);
        if (change == QLatin1String("debits") || change == QLatin1String("credits")) {
            const bool debits = change == QLatin1String("debits");
            // One side is 100 higher, and the difference is debits minus credits: 10100 - 10000
            // gives 1.00, and 10000 - 10100 gives -1.00.
            QCOMPARE(Failure([&] {
                         Save(s, 1, QDate(2026, 3, 1),
                              {{1010, -1, debits ? 10100 : 10000, 0}, {4010, -1, 0, debits ? 10000 : 10100}});
                     }),
                     message);
            // A refused save must leave neither the header nor any line behind, so both tables are
            // checked.
            for (const char *table : {"je", "jedtl"})
                QCOMPARE(Value(engine, QStringLiteral("select count(*) from %1 where agency_linkno=:a").arg(QLatin1String(table)),
                               {{QStringLiteral("a"), a}})
                             .toInt(),
                         0);
            return;
        }
        // The remaining cases start from an entry that balances and is posted, so that a refusal
        // can only come from the change made afterwards.
        const qint64 no = Save(s, 1, QDate(2026, 3, 1), {{1010, -1, 10000, 0}, {4010, -1, 0, 10000}});
        QCOMPARE(s.Server->PostJournalEntries(QDateTime(), false, no), 1);
        auto je = s.Client();
        je->LoadJE(no);
        TDataSet &h = *je->MainQueryDataset();
        h.Edit();
        // Only the date case touches the date. The amount and line cases also change the remarks,
        // which is allowed on its own, so their refusal has to come from the lines.
        if (change == QLatin1String("date"))
            h.FieldByName(QStringLiteral("creationDate"))->SetAsDateTime(At(QDate(2026, 3, 5)));
        else
            h.FieldByName(QStringLiteral("remarks"))->SetAsString(QStringLiteral("later note"));
        h.Post();
        // Both lines go from 10000 to 20000, so the entry still balances and the refusal cannot be
        // the one about credits and debits. The cursor is moved to the line before each change.
        if (change == QLatin1String("amount")) {
            je->JEDtlCDS().First();
            qint64 d = 20000, c = 0;
            je->SaveJEDtl(1010, QString(), -1, d, c, QString(), QString(), false, 1);
            je->JEDtlCDS().Last();
            d = 0, c = 20000;
            je->SaveJEDtl(4010, QString(), -1, d, c, QString(), QString(), false, 2);
        } else if (change == QLatin1String("line")) {
            // The added line carries zero on both sides for the same reason: the totals stay equal
            // and only the rule about posted entries can stop it.
            qint64 d = 0, c = 0;
            je->SaveJEDtl(5010, QString(), -1, d, c, QString(), QString(), true, -1);
        }
        QCOMPARE(Failure([&] { je->ApplyUpdates(QStringLiteral("JE")); }), message);
        // Holds for every case, the accepted remarks included: changing a posted entry must not
        // move the running balance of 10000.
        QCOMPARE(Balance(engine, a, 1010), qint64(10000));
    }

    // The last two columns are the balances of account 5010 after posting, first in the row
    // without branch and then in the row of branch 3. Their sum is 15000 in each case; the mode
    // and the line's branch decide which row gets it.
    void posting_data()
    {
        EngineColumn();
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<int>("branch");
        QTest::addColumn<qint64>("noBranchRow");
        QTest::addColumn<qint64>("branchRow");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "single balance sheet: branch line to the row without branch") << 1 << 3 << qint64(15000) << qint64(0);
            Row(e, "multiple balance sheets: branch line to its branch") << 3 << 3 << qint64(0) << qint64(15000);
            Row(e, "multiple balance sheets: line without branch") << 3 << -1 << qint64(15000) << qint64(0);
        }
    }
    void posting()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, allowBranch);
        QFETCH(int, branch);
        const int a = NewAgency(engine);
        TSession s(Db(engine), a, allowBranch);
        const QDate d(2026, 4, 30);
        // Two entries on one account and branch: their sum goes in once.
        Save(s, 1, d, {{5010, branch, 10000, 0}, {1000, -1, 0, 10000}});
        Save(s, 1, d.addDays(-3), {{5010, branch, 5000, 0}, {1000, -1, 0, 5000}});
        Save(s, 1, d.addDays(1), {{5010, branch, 700, 0}, {1000, -1, 0, 700}});
        Save(s, 5, d, {{5010, branch, 900, 0}, {1000, -1, 0, 900}});
        Save(s, 4, d, {{5010, branch, 800, 0}, {1000, -1, 0, 800}});
        Save(s, 1, d, {}); // without lines: stamped, changes nothing
        // With true the call only counts. The next call must still find the same 3 entries: the
        // two with amounts up to the cutoff and the one without lines.
        QCOMPARE(s.Server->PostJournalEntries(At(d), true, -1), 3);
        QCOMPARE(s.Server->PostJournalEntries(At(d), false, -1), 3);
        QFETCH(qint64, noBranchRow);
        QFETCH(qint64, branchRow);
        QCOMPARE(Balance(engine, a, 5010), noBranchRow);
        QCOMPARE(Balance(engine, a, 5010, 3), branchRow);
        // The credits on asset account 1000 reduce it, hence the negative sign. These lines have
        // no branch and go to the row without branch in both modes.
        QCOMPARE(Balance(engine, a, 1000), qint64(-15000));
        // The later entry and the budget and recurring entries wait.
        QCOMPARE(Pending(engine, a), 3);
        // A second run up to the same date finds nothing, so the entry without lines was stamped
        // as well and is not offered again.
        QCOMPARE(s.Server->PostJournalEntries(At(d), false, -1), 0);
    }

    void postingOneEntry_data() { EngineRows(); }
    void postingOneEntry()
    {
        QFETCH(TSqlEngine, engine);
        const int a = NewAgency(engine);
        TSession s(Db(engine), a);
        const qint64 no = Save(s, 1, QDate(2026, 5, 2), {{1010, -1, 300, 0}, {4010, -1, 0, 300}});
        const qint64 budget = Save(s, 5, QDate(2026, 5, 2), {{1010, -1, 300, 0}, {4010, -1, 0, 300}});
        // A number in the last argument selects a single entry without a date. Naming a budget
        // entry does not force it through: it returns 0, as does an entry that is posted already,
        // so repeating a call cannot double a balance.
        QCOMPARE(s.Server->PostJournalEntries(QDateTime(), false, budget), 0);
        QCOMPARE(s.Server->PostJournalEntries(QDateTime(), false, no), 1);
        QCOMPARE(s.Server->PostJournalEntries(QDateTime(), false, no), 0);
        QCOMPARE(Balance(engine, a, 1010), qint64(300));
        QCOMPARE(Balance(engine, a, 4010), qint64(300));
    }

    // The countToo column says whether the counting call is compared as well. For a pseudo end of
    // period it must fail with the same message as the real posting, so a user learns of it before
    // anything is attempted.
    void postingFailures_data()
    {
        EngineColumn();
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("countToo");
        QTest::addColumn<QString>("message");
        const QString pseudo = QStringLiteral("Pseudo EOP entries exist. You must void these entries before posting.");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "missing balance row") << QStringLiteral("norow") << false
                                          << QStringLiteral("UpdateGLBalancesNoBranch affected 0 rows for GL No 1000");
            Row(e, "pseudo end of period on the date") << QStringLiteral("pseudo0") << true << pseudo;
            Row(e, "pseudo end of period after the date") << QStringLiteral("pseudo1") << true << QString();
        }
    }
    void postingFailures()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, setup);
        QFETCH(bool, countToo);
        QFETCH(QString, message);
        const int a = NewAgency(engine);
        TSession s(Db(engine), a);
        const QDate d(2026, 6, 30);
        Save(s, 1, d, {{1010, -1, 400, 0}, {1000, -1, 0, 400}});
        // Every balance row of account 1000 is removed, while 1010 keeps its own. Posting can then
        // update one side of the entry but not the other.
        if (setup == QLatin1String("norow"))
            Exec(engine, QStringLiteral("delete from gldetail where agency_linkno=:a and gl_linkno=1000"),
                 {{QStringLiteral("a"), a}});
        else
            Save(s, 1, setup == QLatin1String("pseudo0") ? d : d.addDays(1), {},
                 QStringLiteral("Pseudo EOP: June"));
        const int pendingBefore = Pending(engine, a);
        if (countToo)
            QCOMPARE(Failure([&] { s.Server->PostJournalEntries(At(d), true, -1); }), message);
        QCOMPARE(Failure([&] { s.Server->PostJournalEntries(At(d), false, -1); }), message);
        if (!message.isEmpty()) {
            // A failed posting must undo everything. Neither a stamp on the entry nor the 400 on
            // account 1010 may remain, even though that account's row could be updated.
            QCOMPARE(Pending(engine, a), pendingBefore);
            QCOMPARE(Balance(engine, a, 1010), qint64(0));
        } else {
            QCOMPARE(Balance(engine, a, 1010), qint64(400));
        }
    }

    void voidPeriodEntries_data()
    {
        EngineColumn();
        QTest::addColumn<QString>("what");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "posted year end") << QStringLiteral("yearend");
            Row(e, "unposted end of period") << QStringLiteral("eop");
            Row(e, "check dates") << QStringLiteral("check");
            Row(e, "end of period before the year end") << QStringLiteral("order");
        }
    }
    void voidPeriodEntries()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, what);
        const int a = NewAgency(engine);
        TSession s(Db(engine), a);
        const QVariantMap p{{QStringLiteral("a"), a}};
        if (what == QLatin1String("yearend")) {
            // The expense of 4000 is posted first, then the year end entry takes it out again:
            // 5010 goes from 4000 to 0, and the debit on liability 2010 makes that -4000.
            Save(s, 1, QDate(2026, 12, 1), {{5010, -1, 4000, 0}, {1000, -1, 0, 4000}});
            s.Server->PostJournalEntries(At(QDate(2026, 12, 31)), false, -1);
            Save(s, 3, QDate(2026, 12, 31), {{5010, -1, 0, 4000}, {2010, -1, 4000, 0}}, QStringLiteral("Close 2026"));
            s.Server->PostJournalEntries(At(QDate(2026, 12, 31)), false, -1);
            QCOMPARE(Balance(engine, a, 5010), qint64(0));
            QDateTime from, to;
            bool posted = false;
            s.Server->CheckVoidJE(3, from, to, posted);
            QVERIFY(posted);
            QCOMPARE(to.date(), QDate(2026, 12, 31));
            // Voiding a posted year end puts the balances back, 5010 to 4000 and 2010 to 0. The
            // type 3 entry is gone afterwards, and a posted reversal with the same date and the
            // remarks prefixed by "Rev " takes its place.
            s.Server->VoidJE(3);
            QCOMPARE(Balance(engine, a, 5010), qint64(4000));
            QCOMPARE(Balance(engine, a, 2010), qint64(0));
            QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a and jetype_linkno=3"), p).toInt(), 0);
            QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a and remarks='Rev Close 2026' "
                                                  "and postdate is not null and creationdate=:d"),
                           {{QStringLiteral("a"), a}, {QStringLiteral("d"), QDate(2026, 12, 31)}})
                         .toInt(),
                     1);
            // The reversal is not itself of type 3, so a second void finds nothing to work on.
            QCOMPARE(Failure([&] { s.Server->VoidJE(3); }), QStringLiteral("Record Not Found."));
        } else if (what == QLatin1String("eop")) {
            // This saves the opening entry too. Voiding must remove both, because the agency has
            // to end up without any entry; being unposted, they need no reversal.
            Save(s, 2, QDate(2026, 1, 31), {});
            s.Server->VoidJE(2);
            QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a"), p).toInt(), 0);
        } else if (what == QLatin1String("check")) {
            // Without an earlier end of period the period's start is unknown.
            Exec(engine, QStringLiteral("insert into je (jerecordno, agency_linkno, jetype_linkno, creationdate, postedbybranch) "
                                        "values (:n, :a, 2, :d, 'N')"),
                 {{QStringLiteral("n"), qint64(a) * 1000000}, {QStringLiteral("a"), a},
                  {QStringLiteral("d"), QDate(2026, 1, 31)}});
            QDateTime from, to;
            // Starts as true so that the check for false below shows that the call has set it.
            bool posted = true;
            s.Server->CheckVoidJE(2, from, to, posted);
            QVERIFY(from.isNull());
            QVERIFY(!posted);
            Save(s, 2, QDate(2026, 2, 28), {});
            s.Server->CheckVoidJE(2, from, to, posted);
            // With January's end of period in place the range is known: it starts the day after
            // the previous end, 1 February, and runs to the end of period itself, 28 February.
            QCOMPARE(from.date(), QDate(2026, 2, 1));
            QCOMPARE(to.date(), QDate(2026, 2, 28));
        } else {
            Save(s, 2, QDate(2026, 11, 30), {});
            Save(s, 3, QDate(2026, 12, 31), {});
            // The later year end must be voided first. Periods are taken back from the newest, so
            // November cannot go while December's year end stands.
            QCOMPARE(Failure([&] { s.Server->VoidJE(2); }), QStringLiteral("Must Void Prior Year-End Entry First."));
            // An ordinary entry cannot go on or before the year end.
            QVERIFY(!Failure([&] { Save(s, 1, QDate(2026, 12, 15), {{1010, -1, 1, 0}, {1000, -1, 0, 1}}); }).isEmpty());
            // Unless the transaction says it is a purge.
            auto c = Db(engine).Connect();
            auto t = c->StartTransaction();
            t->SelectValue(engine == TSqlEngine::Firebird
                               ? QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'VESKO_PURGE', '1') from rdb$database")
                               : QStringLiteral("select set_config('vesko.purge', '1', true)"));
            t->Execute(QStringLiteral("insert into je (jerecordno, agency_linkno, jetype_linkno, creationdate, postedbybranch) "
                                      "values (:n, :a, 1, :d, 'N')"),
                       {{QStringLiteral("n"), qint64(a) * 1000000 + 1}, {QStringLiteral("a"), a},
                        {QStringLiteral("d"), QDate(2026, 12, 15)}});
            t->Commit();
            QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a and creationdate=:d"),
                           {{QStringLiteral("a"), a}, {QStringLiteral("d"), QDate(2026, 12, 15)}})
                         .toInt(),
                     1);
        }
    }

    // Expected net balances by account. For 1010 the posted entries are 1000 before the date and
    // 200 after it, the pending ones 30 before and 4 after. As of the date that gives 1000, or
    // 1030 with pending; without a date 1200, or 1234 with pending.
    void balanceProcedures_data()
    {
        EngineColumn();
        QTest::addColumn<bool>("asOf");
        QTest::addColumn<QString>("pseudo");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("balances");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "as of, posted only") << true << QStringLiteral("N") << false << QStringLiteral("1010:1000;4010:1000");
            Row(e, "as of, pending too") << true << QStringLiteral("Y") << false << QStringLiteral("1010:1030;4010:1030");
            Row(e, "as of, group") << true << QStringLiteral("Y") << true << QStringLiteral("1010:1030");
            Row(e, "no date, posted only") << false << QStringLiteral("N") << false << QStringLiteral("1010:1200;4010:1200");
            Row(e, "no date, pending too") << false << QStringLiteral("Y") << false << QStringLiteral("1010:1234;4010:1234");
        }
    }
    void balanceProcedures()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, asOf);
        QFETCH(QString, pseudo);
        QFETCH(bool, group);
        const int a = NewAgency(engine);
        const int b = NewAgency(engine);
        // Session a posts by branch, so the amounts of one account are spread over several balance
        // rows. The query has to add them up again per account.
        TSession s(Db(engine), a, 3), other(Db(engine), b);
        const QDate d(2026, 9, 30);
        const qint64 before = Save(s, 1, d.addDays(-5), {{1010, 3, 1000, 0}, {4010, 3, 0, 1000}});
        const qint64 after = Save(s, 1, d.addDays(5), {{1010, -1, 200, 0}, {4010, 5, 0, 200}});
        Save(s, 1, d.addDays(-1), {{1010, 3, 30, 0}, {4010, -1, 0, 30}});
        Save(s, 1, d.addDays(1), {{1010, -1, 4, 0}, {4010, -1, 0, 4}});
        // A budget entry must not count even where pending entries do. Its 50000 is far larger
        // than the other amounts, so it would stand out in any result.
        Save(s, 5, d.addDays(-1), {{1010, -1, 50000, 0}, {4010, -1, 0, 50000}});
        s.Server->PostJournalEntries(QDateTime(), false, before);
        s.Server->PostJournalEntries(QDateTime(), false, after);
        // Another agency's posted entry on the same accounts.
        other.Server->PostJournalEntries(QDateTime(), false,
                                         Save(other, 1, d, {{1010, -1, 7, 0}, {4010, -1, 0, 7}}));
        // The agency number doubles as the group number, which keeps groups of different agencies
        // apart. Only 1010 is put into the group, so 4010 must vanish from the group case.
        Exec(engine, QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups) values (:g, :a, 'Bank')"),
             {{QStringLiteral("g"), qint64(a)}, {QStringLiteral("a"), a}});
        Exec(engine, QStringLiteral("insert into GLAcctGroups (Groups_LinkNo, GL_LinkNo, Agency_LinkNo) values (:g, 1010, :a)"),
             {{QStringLiteral("g"), qint64(a)}, {QStringLiteral("a"), a}});
        // The second procedure takes neither a date nor a group. The full set of parameters is
        // bound in both cases, although this text names only two of them.
        const QString from = asOf ? QStringLiteral("BalanceSheetAsOf1(:d, :p, 1000, 5999, :u, :g, :a)")
                                  : QStringLiteral("BalanceSheetAsOf2(:p, 1000, 5999, :a)");
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        const QList<QVariantList> rows = t->SelectRows(
            QStringLiteral("select GLNo, cast(sum(Balance) - sum(JDAmountSum) as bigint) from %1 group by GLNo order by GLNo").arg(from),
            {{QStringLiteral("d"), d},
             {QStringLiteral("p"), pseudo},
             {QStringLiteral("u"), group ? QStringLiteral("Y") : QStringLiteral("N")},
             {QStringLiteral("g"), group ? QVariant(qint64(a)) : QVariant()},
             {QStringLiteral("a"), qint64(a)}});
        t->Commit();
        QStringList got;
        // Accounts with a net of zero are skipped, so the expected text lists only accounts that
        // were used and does not depend on whether the procedure returns rows for the others.
        for (const QVariantList &r : rows)
            if (r.at(1).toLongLong() != 0)
                got << QStringLiteral("%1:%2").arg(r.at(0).toInt()).arg(r.at(1).toLongLong());
        QFETCH(QString, balances);
        QCOMPARE(got.join(u';'), balances);
    }

    void agenciesApart_data() { EngineRows(); }
    void agenciesApart()
    {
        QFETCH(TSqlEngine, engine);
        const int a = NewAgency(engine), b = NewAgency(engine);
        TSession sa(Db(engine), a), sb(Db(engine), b);
        const QDate d(2026, 7, 31);
        // Agency b gets an ordinary entry, a pseudo entry and an end of period, and the last one
        // brings its opening entry along. That makes the 4 pending entries checked below.
        const qint64 noB = Save(sb, 1, d, {{1010, -1, 100, 0}, {4010, -1, 0, 100}});
        Save(sb, 1, d, {}, QStringLiteral("Pseudo EOP: July"));
        Save(sa, 1, d, {{1010, -1, 200, 0}, {4010, -1, 0, 200}});
        Save(sb, 2, d, {});
        // Agency b's pseudo entry and end of period mean nothing to a.
        QCOMPARE(sa.Server->PostJournalEntries(At(d), true, -1), 1);
        QCOMPARE(sa.Server->PostJournalEntries(At(d), false, -1), 1);
        QCOMPARE(Balance(engine, b, 1010), qint64(0));
        QCOMPARE(Balance(engine, a, 1010), qint64(200));
        QCOMPARE(Pending(engine, b), 4);
        // Nor can a read, post or delete b's entry.
        auto je = sa.Client();
        je->LoadJE(noB);
        QCOMPARE(je->MainQueryDataset()->RecordCount(), 0);
        QCOMPARE(sa.Server->PostJournalEntries(QDateTime(), false, noB), 0);
        QCOMPARE(Failure([&] { sa.Server->VoidJE(2); }), QStringLiteral("Record Not Found."));
        // Deleting another agency's record raises no error here but must not remove anything, so
        // the count of b's pending entries is the actual check.
        sa.Server->DeleteRecord(noB);
        QCOMPARE(Pending(engine, b), 4);
    }

    void postingRace_data() { EngineRows(); }
    void postingRace()
    {
        QFETCH(TSqlEngine, engine);
        const int a = NewAgency(engine);
        TSession first(Db(engine), a), second(Db(engine), a), third(Db(engine), a);
        const QDate d(2026, 8, 31);
        for (int i = 0; i < 5; ++i)
            Save(third, 1, d, {{1010, -1, 100 + i, 0}, {4010, 3, 0, 100 + i}});
        // Another session holds the balance row while the first posts: the
        // first waits, then loses with a clear message and changes nothing.
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        // Setting the balance to itself keeps the value but still writes the row, which locks it
        // until the commit below. Posting needs this very row for account 1010 and has to wait.
        t->Execute(QStringLiteral("update gldetail set balance=balance where agency_linkno=:a and gl_linkno=1010 and "
                                  "glbranch_linkno is null"),
                   {{QStringLiteral("a"), a}});
        std::atomic<bool> done{false};
        QString firstFailure;
        // No QCOMPARE may stand between starting the thread and joining it: a failed one returns
        // from the test, and destroying a thread that is still joinable ends the program.
        std::thread poster([&] {
            firstFailure = Failure([&] { first.Server->PostJournalEntries(At(d), false, -1); });
            done = true;
        });
        // Gives the posting time to start and reach the locked row before the transaction goes on.
        QTest::qWait(300);
        // Meanwhile a third session saves one more entry.
        Save(third, 1, d, {{1010, -1, 1000, 0}, {4010, -1, 0, 1000}});
        t->Commit();
        // The join also makes firstFailure readable: the thread has finished writing it, so the
        // string needs no lock.
        poster.join();
        QVERIFY(done);
        QCOMPARE(firstFailure, QStringLiteral("Another user is posting or changing these journal entries. "
                                              "Nothing was posted; please try again."));
        // The five entries saved at the start and the one added during the wait are all still
        // pending; the loser has stamped none of them.
        QCOMPARE(Pending(engine, a), 6);
        QCOMPARE(Balance(engine, a, 1010), qint64(0));
        // Posting again, from two sessions in turn: each entry once.
        QCOMPARE(second.Server->PostJournalEntries(At(d), false, -1), 6);
        QCOMPARE(first.Server->PostJournalEntries(At(d), false, -1), 0);
        // The balance is compared with the posted lines themselves and then with the plain number:
        // 100 + 101 + 102 + 103 + 104 + 1000 = 1510.
        QCOMPARE(Balance(engine, a, 1010),
                 Value(engine, QStringLiteral("select cast(sum(jd.amount) as bigint) from jedtl jd join je j on j.jerecordno=jd.jerecord_linkno "
                                              "where j.agency_linkno=:a and jd.gl_linkno=1010 and j.postdate is not null"),
                       {{QStringLiteral("a"), a}})
                     .toLongLong());
        QCOMPARE(Balance(engine, a, 1010), qint64(1510));
    }

    // Two sessions post the agency at the same moment, three times, while a
    // third keeps saving entries: every entry is stamped once, each posting
    // counts only what it stamped, every balance row holds exactly its
    // posted lines, and a session that loses is told so in plain words.
    void concurrentPosting_data() { EngineRows(); }
    void concurrentPosting()
    {
        QFETCH(TSqlEngine, engine);
        const int a = NewAgency(engine);
        TSession first(Db(engine), a, 3), second(Db(engine), a, 3), saver(Db(engine), a, 3);
        const QDate d(2026, 9, 30);
        int entries = 0;
        // Odd i uses branch 3 and even i no branch, so half of the 5010 lines go to each kind of
        // row. The differing amounts, 100 to 119, make a lost or doubled entry visible in the
        // sums.
        for (int i = 0; i < 20; ++i, ++entries)
            Save(saver, 1, d.addDays(-(i % 5)), {{5010, i % 2 ? 3 : -1, 100 + i, 0}, {4010, 5, 0, 100 + i}});
        std::mutex lock;
        int posted = 0;
        QStringList failures;
        // Runs on the posting threads. Both spin until go is set so that they start as close
        // together as possible. On failure n stays 0, so a losing session adds nothing to the
        // total. Messages are collected and compared after the join, because a QCOMPARE in here
        // would return only from this lambda.
        auto post = [&](TSession &S, std::atomic<bool> &Go) {
            while (!Go)
                std::this_thread::yield();
            int n = 0;
            const QString failure = Failure([&] { n = S.Server->PostJournalEntries(At(d), false, -1); });
            std::lock_guard<std::mutex> guard(lock);
            posted += n;
            if (!failure.isEmpty())
                failures << failure;
        };
        for (int round = 0; round < 3; ++round) {
            std::atomic<bool> go{false};
            std::thread one([&] { post(first, go); }), two([&] { post(second, go); });
            go = true;
            // These saves overlap with both postings, so an entry may or may not be picked up in
            // its round. Nothing is assumed about that; entries only keeps the number saved.
            for (int i = 0; i < 3; ++i, ++entries)
                Save(saver, 1, d, {{1010, -1, 7, 0}, {4010, i == 0 ? 5 : -1, 0, 7}});
            one.join();
            two.join();
        }
        for (const QString &f : failures)
            QCOMPARE(f, QStringLiteral("Another user is posting or changing these journal entries. "
                                       "Nothing was posted; please try again."));
        const QVariantMap p{{QStringLiteral("a"), a}};
        const QString stamped = QStringLiteral("select count(*) from je where agency_linkno=:a and postdate is not null");
        // The sessions' own counts must add up to the entries actually stamped. An entry counted
        // by both, or counted by one whose work was undone, would make the two numbers differ.
        QCOMPARE(posted, Value(engine, stamped, p).toInt());
        // A last posting without competition takes whatever the rounds left over, after which all
        // 20 + 3 * 3 = 29 entries must be posted.
        posted += first.Server->PostJournalEntries(At(d), false, -1);
        QCOMPARE(posted, entries);
        QCOMPARE(Value(engine, stamped, p).toInt(), entries);
        // A branch line of an entry posted by branch goes to its branch's
        // row, every other line to the row without branch.
        QCOMPARE(Value(engine,
                       QStringLiteral(
                           "select count(*) from gldetail g where g.agency_linkno=:a and g.balance <> coalesce((select "
                           "sum(jd.amount) from jedtl jd join je j on j.jerecordno=jd.jerecord_linkno where "
                           "j.agency_linkno=:a and j.postdate is not null and jd.gl_linkno=g.gl_linkno and "
                           "((j.postedbybranch='Y' and jd.branch_linkno is not null and jd.branch_linkno=g.glbranch_linkno) "
                           "or ((j.postedbybranch<>'Y' or jd.branch_linkno is null) and g.glbranch_linkno is null))), 0)"),
                       p)
                     .toInt(),
                 0);
        // Sales on the credit side must equal expenses and assets on the debit side, each in its
        // normal sign: 2190 from the first 20 entries plus 63 from the rounds, 2253 on both sides.
        QCOMPARE(Balance(engine, a, 4010, 5) + Balance(engine, a, 4010),
                 Balance(engine, a, 5010) + Balance(engine, a, 5010, 3) + Balance(engine, a, 1010));
        // Branch 3 holds the entries with odd i only, 1100 in total. Account 1010 is used only in
        // the rounds: three entries of 7 in each of three rounds.
        QCOMPARE(Balance(engine, a, 5010, 3), qint64(101 + 103 + 105 + 107 + 109 + 111 + 113 + 115 + 117 + 119));
        QCOMPARE(Balance(engine, a, 1010), qint64(9 * 7));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_JournalEntry)
#include "tst_JournalEntry.moc"
