/*
 * Drives the Firebird and PostgreSQL connection modules, and the pool that hands them out, against
 * scratch databases made once per run. Slots with a _data partner run once per engine, the others
 * pick an engine themselves. Module() builds an unconnected module, the test connects it, and
 * results are read back through the module or through a second connection that sees committed rows
 * only. The databases are not emptied between tests, so ChangeLog rows are kept apart by
 * TableName. Modules and pools share one test clock, set back by init(), so elapsed time and
 * sleeps are simulated.
 */
#include "database/pools/TDatabaseConnectionPool.h"
#include "support/SqlEngineMetaType.h"
#include "database/connection/TIBDatabaseDataModule.h"
#include "database/connection/TOraDatabaseDataModule.h"
#include "foundation/log/DebugLog.h"
#include "platform/RegistryStore.h"
#include "platform/TClock.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QtTest>

#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Global because Collect is a plain function with no object to write to. Two captures alive at
// once would therefore share this list and clear each other's lines.
QStringList g_lines;
void Collect(const QString &Line)
{
    // Drops everything up to the first tab and keeps later tabs: "time\tid\ttext" becomes
    // "id\ttext", which sessionIdMaskedInLog relies on. A line without a tab is stored as an empty
    // string.
    g_lines << Line.section(QLatin1Char('\t'), 1);
}

// Log lines written while it lives, without their time stamps.
struct TLogCapture
{
    TLogCapture()
    {
        g_lines.clear();
        DebugLog().RegisterListener(Collect);
        // The second clear drops lines that reach Collect during the registration itself, so
        // counting starts from nothing.
        g_lines.clear();
    }
    ~TLogCapture() { DebugLog().RegisterListener(Collect, true); }
    // Counts lines that contain Text, case-sensitively. A line holding it twice still counts once.
    int Count(const QString &Text) const { return static_cast<int>(g_lines.filter(Text).size()); }
};
}

class tst_ConnectionModules : public QObject
{
    Q_OBJECT

private slots:
    // QtTest knows these three by name: initTestCase runs before the first test, cleanupTestCase
    // after the last, and init before each test and again before each data row of it.
    void initTestCase();
    void cleanupTestCase();
    void init();

    // QtTest pairs a test with its data slot by the _data suffix. Renaming only one of the two
    // leaves the test without its rows, and QFETCH then finds no "engine" column.
    void connectsAndTests_data() { engines(); }
    void connectsAndTests();
    void nestedRollbackIsOneRollback_data() { engines(); }
    void nestedRollbackIsOneRollback();
    void nestedCommitCommitsOnce_data() { engines(); }
    void nestedCommitCommitsOnce();
    void transactionRefusals_data() { engines(); }
    void transactionRefusals();
    void changeLogRow_data() { engines(); }
    void changeLogRow();
    void changeLogJoinsOuterTransaction_data() { engines(); }
    void changeLogJoinsOuterTransaction();
    void runQueryParameters_data() { engines(); }
    void runQueryParameters();
    void generatorAndServerTime_data() { engines(); }
    void generatorAndServerTime();
    void generatorDrawsSideBySide_data() { engines(); }
    void generatorDrawsSideBySide();
    void reconnectsAfterLoss_data() { engines(); }
    void reconnectsAfterLoss();
    void badDatabaseRefused_data() { engines(); }
    void badDatabaseRefused();
    void pooledConnections_data() { engines(); }
    void pooledConnections();

    void badLoginNotRetried();
    void sessionIdMaskedInLog();
    void poolSettingsFromAppServerKey();
    void firebirdUserNames_data();
    void firebirdUserNames();
    void firebirdGrantRefusals();
    void firebirdMinorUpdates();
    void firebirdSyncGuid();
    void postgresKeyEncryptionValue();
    void connectionParams();

private:
    void engines();
    std::unique_ptr<TDMBaseDatabaseConnection> Module(TSqlEngine Engine, const QString &User = QString());
    // The engine's integer value is the index, so the enum values in use must stay 0 and 1. An
    // engine that is not in Engines() leaves its slot null, and this would dereference it; tests
    // that name PostgreSQL check PostgresAvailable() first.
    TTestDatabase &Db(TSqlEngine Engine) { return *m_dbs[int(Engine)]; }
    // Rows of ChangeLog seen from a connection of its own (committed data only).
    qint64 CountRows(TSqlEngine Engine, const QString &Where);

    std::unique_ptr<TTestDatabase> m_dbs[2];
    // Modules and pools are given its address, so it has to outlive them. They are locals of the
    // tests, while the clock lives as long as the test object.
    TTestClock m_clock;
};

// Makes one data row per usable engine, named after it so that a failure shows which engine broke.
// Column and QFETCH both need TSqlEngine to be known to Qt's meta type system.
void tst_ConnectionModules::engines()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

void tst_ConnectionModules::initTestCase()
{
    for (TSqlEngine e : TestDatabases::Engines())
        m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("connmod"));
}

// Releases the databases within the run instead of waiting for the test object to be destroyed.
// Resetting the null slot of an absent engine does nothing.
void tst_ConnectionModules::cleanupTestCase()
{
    for (auto &db : m_dbs)
        db.reset();
}

void tst_ConnectionModules::init()
{
    // A moment in whole seconds, so that changeLogRow can compare a stored time stamp for equality
    // without a fraction getting in the way.
    m_clock.Set(QDateTime(QDate(2026, 4, 1), QTime(9, 30, 15)));
    m_clock.ClearSleeps();
}

// Returns a module that has its login data but no connection yet. User replaces only the name; the
// password stays that of the test database, which is how badLoginNotRetried gets a login the
// server refuses. The last two SetDBInfo arguments stay empty here; postgresKeyEncryptionValue
// shows what filling them changes.
std::unique_ptr<TDMBaseDatabaseConnection> tst_ConnectionModules::Module(TSqlEngine Engine, const QString &User)
{
    const TTestDatabase &db = Db(Engine);
    std::unique_ptr<TDMBaseDatabaseConnection> m;
    if (Engine == TSqlEngine::Firebird)
        m = std::make_unique<TIBDatabaseDataModule>(&m_clock);
    else
        m = std::make_unique<TOraDatabaseDataModule>(&m_clock);
    m->SetDBInfo(QStringLiteral("testalias"), db.DatabasePath(), User.isEmpty() ? db.DBUsername() : User,
                 db.Params().Password, QString(), QString());
    return m;
}

// Opens a fresh connection for each call, so rows still held in a module's open transaction are
// not counted. Where is pasted into the statement as it stands and must be a complete SQL
// condition. The transaction is declared after its connection and so is destroyed before it.
qint64 tst_ConnectionModules::CountRows(TSqlEngine Engine, const QString &Where)
{
    auto c = Db(Engine).Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    return t->SelectValue(QStringLiteral("select count(*) from ChangeLog where ") + Where).toLongLong();
}

void tst_ConnectionModules::connectsAndTests()
{
    QFETCH(TSqlEngine, engine);
    auto m = Module(engine);
    // Module() passes "testalias"; the alias is kept in upper case.
    QCOMPARE(m->DatabaseInfo().AliasName, QStringLiteral("TESTALIAS"));
    // The path stays empty until Connect and equals GetDatabaseName() from then on.
    QVERIFY(m->DatabasePath().isEmpty());
    m->Connect(7, QStringLiteral("BOB"));
    QVERIFY(m->Connected());
    QCOMPARE(m->AgencyNo(), 7);
    QCOMPARE(m->AppUsername(), QStringLiteral("BOB"));
    // The module's own type number and the enum have to stay in step, since callers get a plain
    // int.
    QCOMPARE(m->DBType(), int(engine));
    QCOMPARE(m->DatabasePath(), m->GetDatabaseName());
    m->TestConnection(0);
    QVERIFY(!m->ConnectionInvalid());
}

// Nested starts share one database transaction and a counter. A rollback at an inner level dooms
// the whole, but the database rollback waits for the outermost call. Here the counter goes from 2
// to 0, and the outer CommitDBTransaction throws nothing although the row is gone, so an outer
// caller can't learn of the failure from the commit.
void tst_ConnectionModules::nestedRollbackIsOneRollback()
{
    QFETCH(TSqlEngine, engine);
    auto m = Module(engine);
    m->Connect(1, QStringLiteral("BOB"));
    m->StartDBTransaction(true);
    m->StartDBTransaction(true);
    QCOMPARE(m->NestedTransactionCount(), 2);
    m->ReadWriteTransaction()->Execute(
        QStringLiteral("insert into ChangeLog (TableName, LogAction) values ('NESTRB', 'X')"));
    m->RollbackDBTransaction(); // the inner caller gives up
    QVERIFY(m->GetTransactionActive()); // nothing reached the database yet
    m->CommitDBTransaction();           // becomes the one rollback
    QCOMPARE(m->NestedTransactionCount(), 0);
    QVERIFY(!m->GetTransactionActive());
    QCOMPARE(CountRows(engine, QStringLiteral("TableName = 'NESTRB'")), 0);
    // The next transaction starts clean and commits.
    m->StartDBTransaction(true);
    m->ReadWriteTransaction()->Execute(
        QStringLiteral("insert into ChangeLog (TableName, LogAction) values ('NESTRB2', 'X')"));
    m->CommitDBTransaction();
    QCOMPARE(CountRows(engine, QStringLiteral("TableName = 'NESTRB2'")), 1);
}

void tst_ConnectionModules::nestedCommitCommitsOnce()
{
    QFETCH(TSqlEngine, engine);
    auto m = Module(engine);
    m->Connect(1, QStringLiteral("BOB"));
    m->StartDBTransaction(true);
    m->StartDBTransaction(true);
    m->ReadWriteTransaction()->Execute(
        QStringLiteral("insert into ChangeLog (TableName, LogAction) values ('NESTC', 'X')"));
    m->CommitDBTransaction();
    // The inner commit only steps the counter down; the second connection still finds 0 rows. The
    // outer commit makes it 1.
    QCOMPARE(CountRows(engine, QStringLiteral("TableName = 'NESTC'")), 0);
    m->CommitDBTransaction();
    QCOMPARE(CountRows(engine, QStringLiteral("TableName = 'NESTC'")), 1);
    // The transaction's user was set for the triggers and cleared at the end.
    QCOMPARE(CountRows(engine, QStringLiteral("TableName = 'NESTC' and LoginName = 'BOB' and Agency_LinkNo = 1")), 1);
}

void tst_ConnectionModules::transactionRefusals()
{
    QFETCH(TSqlEngine, engine);
    auto m = Module(engine);
    m->Connect(1, QStringLiteral("BOB"));
    // QFAIL records the failure and returns from the test; it does not throw, so the catch below
    // can't swallow it. The same pattern is used in the later refusal tests.
    try {
        m->CommitDBTransaction();
        QFAIL("committed");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("DB transaction not started"));
    }
    m->StartDBTransaction(true);
    try {
        // A nested start with true joins an open one, as the tests above show. Asking for false
        // inside it is refused, and the counter must stay at 1, or the single rollback below would
        // not close the transaction.
        m->StartDBTransaction(false);
        QFAIL("nested");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Nested Transaction Already Started"));
    }
    QCOMPARE(m->NestedTransactionCount(), 1);
    QVERIFY(m_clock.Sleeps().isEmpty()); // a refusal is not retried
    m->RollbackDBTransaction();
    try {
        m->RollbackDBTransaction();
        QFAIL("rolled back");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("DB transaction not started"));
    }
    // Without any user the transaction is refused and nothing stays open.
    auto nobody = Module(engine);
    nobody->Connect(1, QString());
    // Both names have to be blank: the application user passed to Connect and the database login
    // in the info. The login is cleared only after Connect, because the connection itself still
    // needs it.
    nobody->SetDatabaseInfo([&] {
        TDatabaseInfo i = nobody->DatabaseInfo();
        i.Username.clear();
        return i;
    }());
    try {
        nobody->StartDBTransaction(true);
        QFAIL("started");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("SetAgencyConnectionValues LOGINNAME cannot be blank."));
    }
    // The refusal comes out of StartDBTransaction itself, so the caller has nothing to roll back.
    // A counter left at 1 would make the next start look nested.
    QCOMPARE(nobody->NestedTransactionCount(), 0);
    QVERIFY(!nobody->GetTransactionActive());
}

void tst_ConnectionModules::changeLogRow()
{
    QFETCH(TSqlEngine, engine);
    auto m = Module(engine);
    m->Connect(3, QStringLiteral("BOB"));
    // The record number -1 means no record and is stored as null. The last argument replaces the
    // login name for this one row, in upper case: "carol" becomes CAROL, while AppUsername() is
    // still BOB afterwards.
    m->LogMsg(QStringLiteral("INVOICE"), QStringLiteral("Void"), -1, QStringLiteral("voided by test"),
              QStringLiteral("STATUS"), QStringLiteral("A"), QStringLiteral("V"), QStringLiteral("carol"));
    QCOMPARE(m->AppUsername(), QStringLiteral("BOB"));
    QCOMPARE(m->NestedTransactionCount(), 0);
    m->LogMsg(QStringLiteral("INVOICE"), QStringLiteral("Edit"), 4711, QString(), QString(), QString(), QString(),
              QStringLiteral("bob"));

    // Reading through another connection proves that LogMsg, called with no transaction open,
    // started and committed one of its own.
    auto c = Db(engine).Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    // ChangeLogNo rises with each insert, so rows[0] is the "Void" entry and rows[1] the "Edit"
    // entry.
    const QList<QVariantList> rows = t->SelectRows(
        QStringLiteral("select LogAction, RecNo, Description, FieldName, OldValue, NewValue, Agency_LinkNo, LoginName, "
                       "Time_Stamp from ChangeLog where TableName = 'INVOICE' order by ChangeLogNo"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][0].toString(), QStringLiteral("Void"));
    QVERIFY(rows[0][1].isNull());
    QCOMPARE(rows[0][2].toString(), QStringLiteral("voided by test"));
    QCOMPARE(rows[0][3].toString(), QStringLiteral("STATUS"));
    QCOMPARE(rows[0][4].toString(), QStringLiteral("A"));
    QCOMPARE(rows[0][5].toString(), QStringLiteral("V"));
    QCOMPARE(rows[0][6].toLongLong(), 3);
    QCOMPARE(rows[0][7].toString(), QStringLiteral("CAROL"));
    // The time stamp comes from the module's clock, not from the server, or it could not equal the
    // simulated time.
    QCOMPARE(rows[0][8].toDateTime(), m_clock.Now());
    QCOMPARE(rows[1][1].toLongLong(), 4711);
    QCOMPARE(rows[1][7].toString(), QStringLiteral("BOB"));
}

// Inside an open transaction LogMsg adds its row to that transaction: the counter is still 1
// afterwards, and rolling back the caller's work removes the log row with it.
void tst_ConnectionModules::changeLogJoinsOuterTransaction()
{
    QFETCH(TSqlEngine, engine);
    auto m = Module(engine);
    m->Connect(1, QStringLiteral("BOB"));
    m->StartDBTransaction(true);
    m->LogMsg(QStringLiteral("OUTER"), QStringLiteral("X"), 1, QString(), QString(), QString(), QString(), QString());
    QCOMPARE(m->NestedTransactionCount(), 1);
    m->RollbackDBTransaction();
    QCOMPARE(CountRows(engine, QStringLiteral("TableName = 'OUTER'")), 0);
}

void tst_ConnectionModules::runQueryParameters()
{
    QFETCH(TSqlEngine, engine);
    auto m = Module(engine);
    m->Connect(5, QStringLiteral("BOB"));
    // Covers three rules for the list. A null value leaves a parameter as set before, so A stays
    // "kept"; a name the SQL does not use is skipped without an error; an ordinary value is set.
    // AgencyNo is not listed at all and is filled in from Connect, giving 5.
    const TQueryParams params{{QStringLiteral("A"), QVariant()},
                              {QStringLiteral("NotInSql"), 1},
                              {QStringLiteral("B"), QStringLiteral("bee")}};
    TSqlStatement &q = m->PrepareQuery(QStringLiteral("select cast(:A as varchar(10)) A, cast(:B as varchar(10)) B, "
                                                      "cast(:AgencyNo as integer) N from ")
                                       + m->GenericTableName());
    q.SetParam(QStringLiteral("A"), QStringLiteral("kept"));
    TSqlResult &r = m->RunPreparedQuery(true, true, &params);
    QVERIFY(r.Next());
    QCOMPARE(r.Value(QStringLiteral("A")).toString(), QStringLiteral("kept"));
    QCOMPARE(r.Value(QStringLiteral("B")).toString(), QStringLiteral("bee"));
    QCOMPARE(r.Value(QStringLiteral("N")).toInt(), 5);

    // Only the throw is checked, because the text for an unknown column comes from the server and
    // differs between the engines.
    try {
        m->RunQuery(QStringLiteral("select nosuchcolumn from ") + m->GenericTableName(), false, false);
        QFAIL("ran");
    } catch (const Exception &) {
    }
    // A failed read leaves the module usable.
    TSqlResult &again = m->RunQuery(QStringLiteral("select 2 from ") + m->GenericTableName(), false, false);
    QVERIFY(again.Next());
    QCOMPARE(again.Value(0).toInt(), 2);
}

void tst_ConnectionModules::generatorAndServerTime()
{
    QFETCH(TSqlEngine, engine);
    auto m = Module(engine);
    m->Connect(1, QStringLiteral("BOB"));
    // The three-argument arg() fills all the places in one pass, so a percent sign inside an
    // inserted SQL fragment is not taken for another place.
    TSqlResult &r = m->RunQuery(QStringLiteral("select %1, cast(%2 as timestamp) from %3")
                                    .arg(m->GetGeneratorSQL(QStringLiteral("ChangeLogNo_Generator"), 5),
                                         m->GetCurrentServerTimeSQL(), m->GenericTableName()),
                                false, false);
    QVERIFY(r.Next());
    // The query yields the last number of the block. If it gives 105, the caller owns 101 to 105
    // and the next single draw has to give 106. The value is copied out before the next RunQuery,
    // so nothing depends on r staying valid.
    const qint64 last = r.Value(0).toLongLong();
    QVERIFY(r.Value(1).toDateTime().isValid());
    TSqlResult &r2 = m->RunQuery(
        QStringLiteral("select %1 from %2")
            .arg(m->GetGeneratorSQL(QStringLiteral("ChangeLogNo_Generator"), 1), m->GenericTableName()),
        false, false);
    QVERIFY(r2.Next());
    QCOMPARE(r2.Value(0).toLongLong(), last + 1); // the block of 5 was reserved whole
    // The generator name becomes part of the SQL text, where a bound parameter can't stand, so a
    // name that is more than an identifier must throw before any SQL is built.
    QVERIFY_THROWS_EXCEPTION(Exception, m->GetGeneratorSQL(QStringLiteral("x; drop table ChangeLog"), 1));
}

// Single values and blocks drawn at once from several connections: every
// value is handed out once, and a block is whole.
void tst_ConnectionModules::generatorDrawsSideBySide()
{
    QFETCH(TSqlEngine, engine);
    constexpr int kThreads = 6;
    constexpr int kDraws = 40;
    std::vector<std::unique_ptr<TSqlConnection>> connections;
    // Each thread gets a connection of its own, opened here before any thread starts, so that only
    // the draws run side by side.
    for (int i = 0; i < kThreads; ++i)
        connections.push_back(Db(engine).Connect());
    std::mutex lock;
    QList<qint64> values;
    QStringList failures;
    std::vector<std::thread> threads;
    // The lambda takes i by value because the loop goes on changing it. All else is taken by
    // reference and stays alive until the joins below.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            TSqlConnection &c = *connections[i];
            try {
                for (int n = 0; n < kDraws; ++n) {
                    // Every third thread reserves blocks of 3 now and then.
                    const qint64 count = (i % 3 == 0 && n % 4 == 0) ? 3 : 1;
                    auto t = c.StartTransaction();
                    // The source has exactly one row on either engine, so the generator expression
                    // is evaluated once per select. With more rows it would draw once for each.
                    const qint64 last =
                        t->SelectValue(QStringLiteral("select %1 from %2")
                                           .arg(c.GeneratorSQL(QStringLiteral("ChangeLogNo_Generator"), count),
                                                engine == TSqlEngine::Firebird ? QStringLiteral("rdb$database")
                                                                               : QStringLiteral("(select 1) as dual")))
                            .toLongLong();
                    t->Commit();
                    // Taken only after the commit: the lock guards the two lists and must not
                    // cover the draw, or the threads would queue up and never compete for the
                    // generator.
                    std::lock_guard<std::mutex> l(lock);
                    // Turns the last number back into the block: count 3 and last 12 give 10, 11
                    // and 12.
                    for (qint64 v = last - count + 1; v <= last; ++v)
                        values << v;
                }
            } catch (const std::exception &e) {
                // An exception that leaves a thread function ends the whole program, and a QVERIFY
                // here would return from the lambda only. Failures are therefore collected and
                // checked after the joins.
                std::lock_guard<std::mutex> l(lock);
                failures << QString::fromUtf8(e.what());
            }
        });
    for (std::thread &t : threads)
        t.join();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    const QSet<qint64> distinct(values.cbegin(), values.cend());
    QCOMPARE(distinct.size(), values.size());
    // Single draws give 6 * 40 = 240 values. Threads 0 and 3 take a block at n = 0, 4, ... 36,
    // which is 10 blocks each with 2 extra values: 2 * 2 * 10 = 40, so 280 in all. Changing
    // kThreads means recounting the block threads, the first 2 in the formula.
    QCOMPARE(values.size(), kThreads * kDraws + 2 * 2 * (kDraws / 4));
}

void tst_ConnectionModules::reconnectsAfterLoss()
{
    QFETCH(TSqlEngine, engine);
    auto m = Module(engine);
    m->Connect(1, QStringLiteral("BOB"));
    TSqlConnection *before = m->DBConnection();
    m->FDConnectionLosted();
    // Has to be read before Connected(), which does more than report: it restores a lost
    // connection, so the flag is false after it.
    QVERIFY(m->ConnectionInvalid());
    QVERIFY(m->Connected());
    // A new connection may land at the old address, so a changed pointer can't be demanded. The
    // old pointer is only compared, not followed, since its object may be gone.
    QVERIFY(m->DBConnection() != before || !m->ConnectionInvalid());
    QVERIFY(!m->ConnectionInvalid());
    m->TestConnection(0);
}

void tst_ConnectionModules::badDatabaseRefused()
{
    QFETCH(TSqlEngine, engine);
    std::unique_ptr<TDMBaseDatabaseConnection> m;
    // A database of the test's own kind that was never made (Firebird: in a missing folder too).
    TSqlConnectParams p = TestDatabases::FreshParams(engine, QStringLiteral("missing"));
    if (engine == TSqlEngine::Firebird) {
        p.Database = QDir(TestDatabases::ScratchDir()).filePath("no/such/file.fdb");
        m = std::make_unique<TIBDatabaseDataModule>(&m_clock);
        m->SetDBInfo("none", TestDatabases::DatabasePath(p), "SYSDBA", "", "", "");
    } else {
        m = std::make_unique<TOraDatabaseDataModule>(&m_clock);
        m->SetDBInfo("none", TestDatabases::DatabasePath(p), p.User, p.Password, "", "");
    }
    try {
        // No Connect() comes first: TestConnection opens the connection itself when there is none.
        m->TestConnection(1);
        QFAIL("connected");
    } catch (const EVeskoDatabaseConnectInvalidUserNamePasswordException &) {
        QFAIL("taken for a bad login");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().contains(QStringLiteral(".DoConnect: Protocol=")), qPrintable(e.Message()));
    }
    QVERIFY(m->ConnectionInvalid());
    // The fallback is written into the module's own info, so the host name is still there after
    // the attempt has failed.
    if (engine == TSqlEngine::Firebird) // the local attempt was retried through the local server
        QCOMPARE(m->DatabaseInfo().HostName, QStringLiteral("localhost"));
}

void tst_ConnectionModules::pooledConnections()
{
    QFETCH(TSqlEngine, engine);
    TDatabaseConnectionPool pool(QStringLiteral("TestConnPool"), 0, &m_clock);
    // These are the values used when the registry gives none; poolSettingsFromAppServerKey covers
    // values that are set.
    QCOMPARE(pool.IdleConnectionThreshold(), 120);
    QCOMPARE(pool.MaxRetries(), 1);
    auto *member = pool.GrabRetry(QStringLiteral("BOB"), QStringLiteral("TESTALIAS/SYSDBA"), QStringLiteral("Login"),
                                  true, 50);
    QVERIFY(member->Item == nullptr); // the taker makes the module
    // release() hands the module over to the pool member, so the test must not delete it. The raw
    // pointer below serves to recognise the same module when it comes back.
    member->Item = Module(engine).release();
    member->Item->Connect(1, QStringLiteral("BOB"));
    TDMBaseDatabaseConnection *module = member->Item;
    pool.Release(member, false);

    // Within the test threshold the module comes back untested; after it, tested.
    m_clock.AdvanceSecs(61);
    // The key matches whatever its case, and another application user, ANN, may take over BOB's
    // module. The clock now stands at 09:31:16, and LastTestTime must show that moment, which
    // proves the module was tested during this call.
    member = pool.GrabRetry(QStringLiteral("ANN"), QStringLiteral("testalias/sysdba"), QStringLiteral("Save"), true, 50);
    QCOMPARE(member->Item, module);
    QVERIFY(member->LastTestTime == m_clock.Now());
    // A broken module is repaired by its test (one retry) and handed out.
    member->Item->FDConnectionLosted();
    pool.Release(member, false);
    m_clock.AdvanceSecs(61);
    // The star stands for any database user of the alias, so the entry stored under SYSDBA fits.
    member = pool.GrabRetry(QStringLiteral("ANN"), QStringLiteral("TESTALIAS/*"), QStringLiteral("Save"), true, 50);
    QCOMPARE(member->Item, module);
    QVERIFY(!module->ConnectionInvalid());
    // Passing true drops the member instead of keeping it for reuse, hence the count of 0. The
    // module pointer is not used after this.
    pool.Release(member, true);
    QCOMPARE(pool.Count(), 0);
}

void tst_ConnectionModules::badLoginNotRetried()
{
    if (!TestDatabases::PostgresAvailable())
        QSKIP("embedded Firebird checks no logins; needs VESKO_TEST_PG");
    auto m = Module(TSqlEngine::PostgreSQL, QStringLiteral("no_such_login_role"));
    TLogCapture log;
    // Three retries are allowed, yet a refused login is final: the error is logged once and no
    // reconnect is tried. Repeating it could not succeed and might lock the account on some
    // servers.
    QVERIFY_THROWS_EXCEPTION(EVeskoDatabaseConnectInvalidUserNamePasswordException, m->TestConnection(3));
    QCOMPARE(log.Count(QStringLiteral("TDatabaseDataModule.TestConnection Error: ")), 1);
    QCOMPARE(log.Count(QStringLiteral("Reconnecting")), 0);
}

void tst_ConnectionModules::sessionIdMaskedInLog()
{
    auto m = Module(TestDatabases::Engines().constFirst());
    m->SetSessionID(QStringLiteral("{1234567890-ABCDEF}"));
    // Starts before Connect, so that the connect line is captured and checked for the session id
    // as well.
    TLogCapture log;
    m->Connect(1, QStringLiteral("BOB"));
    m->RunQuery(QStringLiteral("select 1 from ") + m->GenericTableName(), false, true);
    // The brace and the first five characters of the id are kept, the rest becomes XXXX. The tab
    // after it is the second one of the raw line, since Collect cut the line at the first.
    QVERIFY(log.Count(QStringLiteral("{12345-XXXX}\tRunQuery [SQL] select 1 from ")) == 1);
    QCOMPARE(log.Count(QStringLiteral("67890")), 0);
    QCOMPARE(log.Count(QStringLiteral(".DoConnect: Protocol=")), 1);
}

void tst_ConnectionModules::poolSettingsFromAppServerKey()
{
    QTemporaryDir dir;
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, dir.filePath("hklm.ini"));
    {
        // The inner scope closes the store, and with it writes the values, before the pool opens
        // the same file.
        auto s = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        s->setValue("Software/vesko/appserver/IdleConnectionThreshold", 45);
        // Zero is a valid setting and must not be treated as missing, which would bring back the
        // default of 1.
        s->setValue("Software/vesko/appserver/MaxRetries", 0);
    }
    TDatabaseConnectionPool pool(QStringLiteral("KeyPool"), 0, &m_clock);
    // The redirection is global, so it is undone before the checks: a failing QCOMPARE returns at
    // once and would leave later tests pointing at a deleted folder. It also proves that the pool
    // reads its settings when constructed, not when asked.
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, QString());
    QCOMPARE(pool.IdleConnectionThreshold(), 45);
    QCOMPARE(pool.MaxRetries(), 0);
}

// An empty sql column marks a name or password that has to be refused. Names are restricted
// because they go into the statement as text, while a quote in a password is allowed and doubled.
void tst_ConnectionModules::firebirdUserNames_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sql");
    QTest::newRow("plain name upper-cased and quoted") << "clerk1" << "pw" << "CREATE USER \"CLERK1\" PASSWORD 'pw' ACTIVE";
    QTest::newRow("quote in password doubled") << "CLERK" << "it's" << "CREATE USER \"CLERK\" PASSWORD 'it''s' ACTIVE";
    QTest::newRow("statement in name refused") << "x; drop table ChangeLog" << "pw" << "";
    QTest::newRow("quote in name refused") << "a\"b" << "pw" << "";
    QTest::newRow("blank in name refused") << "a b" << "pw" << "";
    QTest::newRow("empty name refused") << "" << "pw" << "";
    QTest::newRow("too long refused") << QString(32, QLatin1Char('A')) << "pw" << "";
    QTest::newRow("empty password refused") << "CLERK" << "" << "";
}

void tst_ConnectionModules::firebirdUserNames()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, sql);
    if (sql.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(EVeskoDatabaseException, TIBDatabaseDataModule::UserStatement(0, user, password));
        return;
    }
    QCOMPARE(TIBDatabaseDataModule::UserStatement(0, user, password), sql);
    // The first argument selects the statement, 0 for create and 1 for drop. Dropping needs no
    // password, so the empty one that is refused above is accepted here; clerk1 gives DROP USER
    // "CLERK1".
    QCOMPARE(TIBDatabaseDataModule::UserStatement(1, user, QString()),
             QStringLiteral("DROP USER %1").arg(TIBDatabaseDataModule::QuotedUserName(user)));
}

void tst_ConnectionModules::firebirdGrantRefusals()
{
    auto m = Module(TSqlEngine::Firebird);
    m->Connect(1, QStringLiteral("BOB"));
    try {
        m->GrantOrRevoke(true, QStringLiteral("SYSDBA"), false);
        QFAIL("granted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Cannot Grant/Revoke access To System Administrator."));
    }
    try {
        m->GrantOrRevoke(false, QStringLiteral("x from y; drop"), false);
        QFAIL("revoked");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable to revoke access to user x from y; drop"));
    }
    m->GrantOrRevoke(true, QString(), false); // nothing to do
    // The role exists: granting it to a user name works on the database.
    m->GrantOrRevoke(true, QStringLiteral("clerk7"), false);
    m->GrantOrRevoke(false, QStringLiteral("clerk7"), false);
    QCOMPARE(m->NestedTransactionCount(), 0);
}

void tst_ConnectionModules::firebirdMinorUpdates()
{
    {
        auto c = Db(TSqlEngine::Firebird).Connect();
        auto t = c->StartTransaction();
        // All four rows start with type 9, which the update assigns to none of them, so a changed
        // row can be told from an untouched one: 22 and 25 become 3, 34 becomes 0, and 40 keeps 9.
        for (int n : {22, 25, 34, 40})
            t->Execute(QStringLiteral("insert into CCNO_LOOKUP (CCNO, CCTYPE_LINKNO) values (:N, 9)"),
                       {{QStringLiteral("N"), n}});
        t->Commit();
    }
    // The cast holds because Module() makes this very class for Firebird. Ownership is released
    // here and taken up again by owner on the next line, before anything can throw.
    auto *m = static_cast<TIBDatabaseDataModule *>(Module(TSqlEngine::Firebird).release());
    std::unique_ptr<TIBDatabaseDataModule> owner(m);
    m->Connect(1, QStringLiteral("SYSDBA"));
    m->PerformMinorUpdates();
    // A new connection sees the new values only if PerformMinorUpdates has committed them itself.
    auto c = Db(TSqlEngine::Firebird).Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    const auto rows = t->SelectRows(QStringLiteral("select CCNO, CCTYPE_LINKNO from CCNO_LOOKUP order by CCNO"));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0][1].toInt(), 3);
    QCOMPARE(rows[1][1].toInt(), 3);
    QCOMPARE(rows[2][1].toInt(), 0);
    QCOMPARE(rows[3][1].toInt(), 9);
}

void tst_ConnectionModules::firebirdSyncGuid()
{
    auto m = Module(TSqlEngine::Firebird);
    m->Connect(1, QStringLiteral("BOB"));
    // With no sync GUID stored, the module answers with 0 and an empty string instead of throwing.
    QCOMPARE(m->GetSyncGuidNo(), 0);
    QVERIFY(m->GetSyncGuid().isEmpty());
    // On-disk structure 12 belongs to Firebird 3, so this check and the next state the same
    // minimum.
    QVERIFY(m->DBODSVersion() >= 12);
    QVERIFY(m->DBServerVersion() >= 3);
    QVERIFY(!m->DBServerVersionStr().isEmpty());
    QString udf;
    m->CheckUDFVersion(udf); // no external library: nothing to refuse
    QCOMPARE(m->GetPPSQL(QStringLiteral("P"), QString(), 2), QStringLiteral("ProfilePassengerComm(P.ProfileNo, 2)"));
}

void tst_ConnectionModules::postgresKeyEncryptionValue()
{
    if (!TestDatabases::PostgresAvailable())
        QSKIP("VESKO_TEST_PG not set");
    {
        auto c = Db(TSqlEngine::PostgreSQL).Connect();
        auto t = c->StartTransaction();
        t->Execute(QStringLiteral("insert into global_kek (KEKNo, KEKVal, IsActive) values (1, :V, 'Y')"),
                   {{QStringLiteral("V"), QStringLiteral("00112233445566778899AABBCCDDEEFF")}});
        t->Commit();
    }
    const TTestDatabase &db = Db(TSqlEngine::PostgreSQL);
    const TSqlConnectParams &p = db.Params();
    TOraDatabaseDataModule m(&m_clock);
    m.SetDBInfo("pg", db.DatabasePath(), p.User, p.Password, QString(), QString());
    m.Connect(1, "BOB");
    // The active key row is committed, but a module without the second login reports no key, and
    // Connect still succeeds.
    QVERIFY(!m.HasKEK());
    TOraDatabaseDataModule admin(&m_clock);
    // The same login is given twice, so the filled last pair is the only difference from the
    // module above, and it is what makes the key available. The ordinary user name must still be
    // in the info afterwards.
    admin.SetDBInfo("pg", db.DatabasePath(), p.User, p.Password, p.User, p.Password);
    admin.Connect(1, "BOB");
    QVERIFY(admin.HasKEK());
    QCOMPARE(admin.DatabaseInfo().Username, p.User);
    QVERIFY(admin.GetDatabaseName().contains(QStringLiteral("dbname=") + p.Database));
}

void tst_ConnectionModules::connectionParams()
{
    TIBDatabaseDataModule m(&m_clock);
    m.SetConnectionParam(QStringLiteral("user_name"), QStringLiteral("A"));
    // Names are compared without case and stored in upper case, so this replaces the first value
    // instead of adding a second entry. Only the first equals sign separates: USER_NAME=B=C reads
    // back as "B=C".
    m.SetConnectionParam(QStringLiteral("User_Name"), QStringLiteral("B=C"));
    QCOMPARE(m.GetConnectionParam(QStringLiteral("USER_NAME")), QStringLiteral("B=C"));
    QCOMPARE(m.ConnectionParams().filter(QStringLiteral("USER_NAME")).size(), 1);
    QVERIFY(m.ConnectionParams().contains(QStringLiteral("USER_NAME=B=C")));
    // The role is already set by the constructor, before any SetDBInfo or Connect.
    QCOMPARE(m.GetConnectionParam(QStringLiteral("RoleName")), QStringLiteral("VESKO_USER"));
}

// Runs with a QCoreApplication, so no display is needed. The .moc file has to be included because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ConnectionModules)
#include "tst_ConnectionModules.moc"
