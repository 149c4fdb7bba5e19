/*
 * Runs the database session module against real Firebird and, where available, PostgreSQL
 * databases, covering borrowed pool connections, nested transactions, agency context, generator
 * keys, settings and cipher keys. initTestCase makes one database per engine, which many slots
 * share, so they stay apart by using their own agency numbers, setting numbers and log actions. A
 * slot usually gets a session from Session(), works through it and then checks the stored result
 * over a separate connection. Pooled connections outlive the sessions, so they are freed before a
 * database is dropped.
 */
#include "database/session/BaseDatabaseDM.h"
#include "support/SqlEngineMetaType.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "database/schema/SchemaUpdater.h"
#include "platform/crypto/Aes128Ecb.h"
#include "foundation/log/DebugLog.h"
#include "platform/TClock.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QtTest>
#include <QThread>

#include <algorithm>
#include <functional>

namespace
{
// Appended to by Collect and cleared and read by TLogCapture. The lock lets Collect be called on a
// thread other than the one running the slot.
QStringList g_lines;
QMutex g_linesLock;
void Collect(const QString &Line)
{
    QMutexLocker l(&g_linesLock);
    g_lines << Line;
}

// Gathers the log lines written during its lifetime. The list is cleared after the listener is
// registered, so a late line from before is dropped too. There is one list for the whole program:
// a second capture made while the first still lives would clear the first one's lines.
struct TLogCapture
{
    TLogCapture()
    {
        DebugLog().RegisterListener(Collect);
        QMutexLocker l(&g_linesLock);
        g_lines.clear();
    }
    ~TLogCapture() { DebugLog().RegisterListener(Collect, true); }
    // Flushes first, so that lines logged just before the call are in the result. The lock is
    // taken only afterwards: Collect needs the same mutex, which is not recursive, and a flush
    // that delivers lines while it is held would deadlock.
    QString All() const
    {
        DebugLog().Flush();
        QMutexLocker l(&g_linesLock);
        return g_lines.join(QLatin1Char('\n'));
    }
};

// Also written out literally in the messages expected by versionChecks_data, so the two have to
// change together.
const QString kAppName = QStringLiteral("VeskoTest");
// 32 hex digits, that is the 16 bytes AES-128 takes. The same value goes into global_kek and
// enciphers the agency keys in the PostgreSQL slots; if the two differed, the session could not
// recover those keys.
const QString kKEK = QStringLiteral("00112233445566778899AABBCCDDEEFF");
} // namespace

class tst_SessionModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Qt Test calls the slot with the _data suffix first and then runs its partner once for each
    // row added. Where engines() supplies the rows, the slot runs once per engine under test.
    void nestedBorrowsHoldOneMember_data() { engines(); }
    void nestedBorrowsHoldOneMember();
    void releaseWithoutBorrowRefused();
    void leftOpenTransactionNotPassedOn_data() { engines(); }
    void leftOpenTransactionNotPassedOn();
    void agencyContextPerTransaction_data() { engines(); }
    void agencyContextPerTransaction();
    void pooledConnectionWorksForItsHolder_data();
    void pooledConnectionWorksForItsHolder();
    void olderDatabaseKeepsContextPerTransaction();
    void innerRollbackDecidesOuterCommit_data() { engines(); }
    void innerRollbackDecidesOuterCommit();
    void generatorBlock_data() { engines(); }
    void generatorBlock();
    void generatorBlocksNeverOverlap_data() { engines(); }
    void generatorBlocksNeverOverlap();
    void keysFromSessionBlocks_data() { engines(); }
    void keysFromSessionBlocks();
    void keysFromBlocksAcrossSessions_data() { engines(); }
    void keysFromBlocksAcrossSessions();
    void resultDataset_data() { engines(); }
    void resultDataset();
    void readsGoOnAfterFailedRead_data() { engines(); }
    void readsGoOnAfterFailedRead();
    void versionChecks_data();
    void versionChecks();
    void lastUpdateFailureText_data();
    void lastUpdateFailureText();
    void globalSettings_data() { engines(); }
    void globalSettings();

    void firstLoginCreatesKeyNextDerivesIt();
    void halfSetKeyRefused_data();
    void halfSetKeyRefused();
    void wrongKeyRefused();
    void unstorableKeyStopsLogin();
    void keyOutlivesCallersRollback();
    void agenciesSharingADatabaseKeepTheirKeys();
    void keyMadeMeanwhileIsTaken();
    void noNewKeyOverStoredCards();
    void postgresKeyFromKEK();
    void postgresCannotCreateKey();
    void cardNumberStoredMaskedAndEnciphered_data() { engines(); }
    void cardNumberStoredMaskedAndEnciphered();
    void encryptedFieldsAndPasswords();

private:
    void engines();
    // The array is indexed by the enum value and filled only for the engines in use. Without
    // PostgreSQL its entry stays null, so code that names that engine directly checks
    // PostgresAvailable() first.
    TTestDatabase &Db(TSqlEngine Engine) { return *m_dbs[int(Engine)]; }
    // A session on the engine's database under an alias of its own (so the
    // per-alias caches start empty).
    std::unique_ptr<TBaseDatabaseDataModule> Session(TSqlEngine Engine, TTestDatabase *Database = nullptr,
                                                     bool Admin = true);
    void Exec(TTestDatabase &Database, const QString &Sql);
    void FreePooledConnections();
    // PostgreSQL sessions draw their connections from OraDatabaseModPool, whatever its name
    // suggests, and Firebird sessions from IBDatabaseModPool.
    TDatabaseConnectionPool &Pool(TSqlEngine Engine)
    {
        return Engine == TSqlEngine::PostgreSQL ? OraDatabaseModPool() : IBDatabaseModPool();
    }

    std::unique_ptr<TTestDatabase> m_dbs[2];
    int m_aliasNo = 0;
};

void tst_SessionModule::engines()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

void tst_SessionModule::initTestCase()
{
    for (TSqlEngine e : TestDatabases::Engines()) {
        m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("session"));
        // Each engine's database gets the sequence, as the generator slots run on both and draw
        // from it under this one name.
        Exec(*m_dbs[int(e)], QStringLiteral("create sequence TEST_SESSION_GEN"));
    }
    TTestDatabase &fb = Db(TSqlEngine::Firebird);
    // The exception has to exist before the trigger that raises it. The trigger refuses just
    // setting 48, so setting 47 can be written first and unstorableKeyStopsLogin can see whether
    // it was taken back.
    Exec(fb, QStringLiteral("create exception E_TEST_SETTINGS 'settings refused'"));
    // Agency 666 cannot store its check value.
    Exec(fb, QStringLiteral("create trigger T_TEST_REFUSE for Vesko_Settings before insert as begin if "
                            "(new.Agency_LinkNo = 666 and new.FieldNo = 48) then exception E_TEST_SETTINGS; end"));
    // The active key-encryption value goes into the shared PostgreSQL database once. The slots
    // that store enciphered agency keys there rely on this row and do not add it again.
    if (TestDatabases::PostgresAvailable())
        Exec(Db(TSqlEngine::PostgreSQL),
             QStringLiteral("insert into global_kek (KEKNo, KEKVal, IsActive) values (1, '%1', 'Y')").arg(kKEK));
}

void tst_SessionModule::FreePooledConnections()
{
    // Idle pooled connections would keep the test databases from being dropped.
    // Firebird tags begin with the alias, PostgreSQL tags with the host.
    const QString pgHost = TestDatabases::PostgresAvailable()
                               ? Db(TSqlEngine::PostgreSQL).Params().Host.toUpper() + QLatin1Char('*')
                               : QStringLiteral("-");
    const QPair<TDatabaseConnectionPool *, QString> pools[] = {{&IBDatabaseModPool(), QStringLiteral("SESS*")},
                                                               {&OraDatabaseModPool(), pgHost}};
    // One call need not empty the pool, so it is repeated as long as the count falls. With a count
    // of 3 that drops to 1 and then stays at 1, the third call ends the loop, because the last
    // member is lent or carries another tag.
    for (const auto &[pool, tag] : pools)
        for (int before = pool->Count(); before > 0; before = pool->Count()) {
            pool->ReleaseTag(tag);
            if (pool->Count() == before)
                break;
        }
}

void tst_SessionModule::cleanupTestCase()
{
    // Has to come before the databases are reset, since an idle pooled connection would still be
    // attached to them.
    FreePooledConnections();
    for (auto &db : m_dbs)
        db.reset();
}

// Runs one statement on a connection of its own and commits it, so sessions and checks on other
// connections see the result at once. The text goes in as it is, without parameters; callers put
// their values into it with arg().
void tst_SessionModule::Exec(TTestDatabase &Database, const QString &Sql)
{
    auto c = Database.Connect();
    auto t = c->StartTransaction();
    t->ExecuteDirect(Sql);
    t->Commit();
}

// Without a Database the session works on the engine's shared one. It starts as agency 1 with
// login "bob"; slots that need another agency call SetAgencyNo before their first work. The alias
// must go on beginning with SESS, because FreePooledConnections finds Firebird members by that
// prefix.
std::unique_ptr<TBaseDatabaseDataModule> tst_SessionModule::Session(TSqlEngine Engine, TTestDatabase *Database,
                                                                    bool Admin)
{
    TTestDatabase &db = Database ? *Database : Db(Engine);
    auto s = db.NewSession(QStringLiteral("SESS%1").arg(++m_aliasNo), 1, Admin);
    s->SetAppUserName(QStringLiteral("bob"));
    s->SetAppName(kAppName);
    return s;
}

void tst_SessionModule::nestedBorrowsHoldOneMember()
{
    QFETCH(TSqlEngine, engine);
    auto s = Session(engine);
    TDatabaseConnectionPool &pool = Pool(engine);
    // Taken as a baseline, since the pool is shared by the whole process. The checks below look at
    // the difference, not at an absolute number.
    const int active = pool.GetActiveCount();
    s->GrabDatabaseConnection(QStringLiteral("Outer"));
    TDMBaseDatabaseConnection *held = s->DatabaseConnection();
    QVERIFY(held);
    QVERIFY(s->Connected());
    s->GrabDatabaseConnection(QStringLiteral("Inner"));
    QCOMPARE(s->DatabaseConnection(), held);
    QCOMPARE(s->DatabaseConnectionCount(), 2);
    QCOMPARE(pool.GetActiveCount(), active + 1);
    // Work that borrows on its own inside a borrow joins it.
    QCOMPARE(s->GetGlobalSetting(12345), QString());
    QCOMPARE(s->DatabaseConnectionCount(), 2);
    s->ReleaseDatabaseConnection();
    QCOMPARE(s->DatabaseConnection(), held);
    QCOMPARE(pool.GetActiveCount(), active + 1);
    // The borrow count went 1, 2 and back to 1 so far. This second release takes it to 0, and only
    // now does the module return to the pool and the session let go of its pointer.
    s->ReleaseDatabaseConnection();
    QVERIFY(!s->DatabaseConnection());
    QCOMPARE(s->DatabaseConnectionCount(), 0);
    QCOMPARE(pool.GetActiveCount(), active);
    // The module went back to the pool and is lent again.
    s->GrabDatabaseConnection(QStringLiteral("Again"));
    // The pool keeps the module after its return, so held is still valid and must be the very one
    // lent again.
    QCOMPARE(s->DatabaseConnection(), held);
    s->ReleaseDatabaseConnection();
}

void tst_SessionModule::releaseWithoutBorrowRefused()
{
    auto s = Session(TSqlEngine::Firebird);
    // Made before the refused call, because only lines logged from here on are kept. The refusal
    // has to show up both as an exception and in the log.
    TLogCapture log;
    try {
        s->ReleaseDatabaseConnection();
        QFAIL("released without a borrow");
    } catch (const EVeskoDatabaseException &e) {
        QCOMPARE(e.Message(), QStringLiteral("TBaseDatabaseDataModule.ReleaseDatabaseConnection: DatabaseConnectionCount=0"));
    }
    QVERIFY(log.All().contains(QStringLiteral("TBaseDatabaseDataModule.ReleaseDatabaseConnection: DatabaseConnectionCount=0")));
}

void tst_SessionModule::leftOpenTransactionNotPassedOn()
{
    QFETCH(TSqlEngine, engine);
    auto s = Session(engine);
    s->GrabDatabaseConnection(QStringLiteral("Leak"));
    TDMBaseDatabaseConnection *held = s->DatabaseConnection();
    s->StartDBTransaction(false, QStringLiteral("Leak"));
    s->ReadWriteTransaction()->Execute(
        QStringLiteral("insert into Vesko_Global (Agency_LinkNo) values (:A)"), {{QStringLiteral("A"), qint64(777)}});
    // The transaction is deliberately still open. Releasing the last borrow has to roll it back;
    // otherwise the next holder of the module would inherit the transaction, and its commit would
    // store this row.
    s->ReleaseDatabaseConnection();
    QCOMPARE(held->NestedTransactionCount(), 0);
    // Read over another connection, which sees committed rows only: agency 777 must not have
    // reached the table.
    auto c = Db(engine).Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    QCOMPARE(t->SelectValue(QStringLiteral("select count(*) from Vesko_Global where Agency_LinkNo=777")).toLongLong(), 0);
}

// StartDBTransaction writes the session's agency and its login in upper case ("bob" becomes "BOB")
// to TMP_AGENCYCONNECTION. The slot follows that row through commits, rollbacks and a transaction
// that bypasses the session.
void tst_SessionModule::agencyContextPerTransaction()
{
    QFETCH(TSqlEngine, engine);
    auto s = Session(engine);
    s->SetAgencyNo(42);
    s->GrabDatabaseConnection(QStringLiteral("Context"));
    s->StartDBTransaction(true, QStringLiteral("Context"));
    const QList<QVariantList> rows = s->ReadWriteTransaction()->SelectRows(
        QStringLiteral("select Agency_LinkNo, LoginName from TMP_AGENCYCONNECTION"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(0).toLongLong(), 42);
    QCOMPARE(rows.first().at(1).toString(), QStringLiteral("BOB"));
    s->CommitDBTransaction();
    // Each later transaction of the connection, after a commit or a
    // rollback, holds its own row only.
    const QString count = QStringLiteral("select count(*) from TMP_AGENCYCONNECTION");
    // The first pass starts after a commit and ends in a rollback. The second starts after that
    // rollback and ends in a commit, which the start below the loop then follows. A leftover row
    // from before would make the count 2.
    for (bool commit : {false, true}) {
        s->StartDBTransaction(true, QStringLiteral("Context"));
        QCOMPARE(s->ReadWriteTransaction()->SelectValue(count).toLongLong(), 1);
        if (commit)
            s->CommitDBTransaction();
        else
            s->RollbackDBTransaction();
    }
    s->StartDBTransaction(true, QStringLiteral("Context"));
    QCOMPARE(s->ReadWriteTransaction()->SelectValue(count).toLongLong(), 1);
    s->CommitDBTransaction();
    {
        // A transaction begun on the connection outside StartDBTransaction:
        // PostgreSQL's values end with their transaction, Firebird's belong
        // to the attachment and so to the session holding it.
        const bool kept = engine == TSqlEngine::Firebird;
        // Begun on the connection itself, so nothing writes the context for it. What it finds is
        // what the engine still holds: one row on Firebird, none on PostgreSQL.
        auto after = s->DatabaseConnection()->DBConnection()->StartTransaction(TSqlTransactionOptions::ReadWrite());
        QCOMPARE(after->SelectValue(count).toLongLong(), kept ? 1 : 0);
        after->Execute(QStringLiteral("insert into ChangeLog (TableName, LogAction) values ('CTX', 'Outside')"));
        // The insert above names neither agency nor login, so the values read here were filled in
        // by the database from its context. The row goes away with the rollback below.
        const QVariantList row = after->SelectRows(QStringLiteral("select Agency_LinkNo, LoginName from ChangeLog "
                                                                  "where LogAction='Outside'"))
                                     .first();
        if (kept) {
            QCOMPARE(row.at(0).toLongLong(), 42);
            QCOMPARE(row.at(1).toString(), QStringLiteral("BOB"));
        } else {
            QVERIFY(row.at(0).isNull());
            QVERIFY(row.at(1).isNull() || row.at(1).toString().isEmpty());
        }
        after->Rollback();
    }
    s->ReleaseDatabaseConnection();
    // The next session on the same pooled module works for its own agency.
    auto other = Session(engine);
    other->SetAgencyNo(43);
    other->SetAppUserName(QStringLiteral("ann"));
    // Called with no borrow and no transaction open, so LogMsg has to get a connection, write and
    // commit on its own. The check below reads over another connection and would find nothing if
    // it did not.
    other->LogMsg(QStringLiteral("Test"), QStringLiteral("Context"), 5, QStringLiteral("d"), QString(), QString(),
                  QString(), QString());
    auto c = Db(engine).Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    const QList<QVariantList> log = t->SelectRows(
        QStringLiteral("select Agency_LinkNo, LoginName from ChangeLog where LogAction='Context'"));
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().at(0).toLongLong(), 43);
    QCOMPARE(log.first().at(1).toString(), QStringLiteral("ANN"));
}

void tst_SessionModule::pooledConnectionWorksForItsHolder_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<int>("firstAgency");
    QTest::addColumn<QString>("firstLogin");
    QTest::addColumn<bool>("rollBackFirst");
    // When set, the idle module is disconnected between the two holders. Agency and login then
    // match the previous ones while the attachment is new and empty, so comparing values alone
    // would not tell that the context must be written again.
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<int>("secondAgency");
    QTest::addColumn<QString>("secondLogin");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
        QTest::newRow(qPrintable(n + "another agency after a commit")) << e << 44 << "amy" << false << false << 45 << "amy";
        QTest::newRow(qPrintable(n + "another agency after a rollback")) << e << 44 << "amy" << true << false << 45 << "amy";
        QTest::newRow(qPrintable(n + "another login of the agency")) << e << 44 << "amy" << false << false << 44 << "ben";
        QTest::newRow(qPrintable(n + "the same agency and login")) << e << 44 << "amy" << false << false << 44 << "amy";
        QTest::newRow(qPrintable(n + "the same values on a new attachment")) << e << 44 << "amy" << false << true << 44 << "amy";
    }
}

void tst_SessionModule::pooledConnectionWorksForItsHolder()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(int, firstAgency);
    QFETCH(QString, firstLogin);
    QFETCH(bool, rollBackFirst);
    QFETCH(bool, reconnect);
    QFETCH(int, secondAgency);
    QFETCH(QString, secondLogin);
    // Sessions of one alias and database user share pooled connections,
    // whatever agency and login they work for.
    const QString alias = QStringLiteral("SESS%1").arg(++m_aliasNo);
    // Marks the log rows of one data row. For alias number 7 they are Holder7-first,
    // Holder7-second and Holder7-moved, and the hyphen in the later search pattern keeps Holder1
    // from matching Holder10.
    const QString action = QStringLiteral("Holder%1").arg(m_aliasNo);
    const QString logChange = QStringLiteral("insert into ChangeLog (TableName, LogAction) values ('CTX', :A)");
    const QString context = QStringLiteral("select Agency_LinkNo, LoginName from TMP_AGENCYCONNECTION");

    auto first = Db(engine).NewSession(alias, firstAgency, true);
    first->SetAppUserName(firstLogin);
    first->GrabDatabaseConnection(action);
    // Kept beyond the release below, to show that the second session is given this same module and
    // to act on it while it lies idle.
    TDMBaseDatabaseConnection *held = first->DatabaseConnection();
    first->StartDBTransaction(true, action);
    first->ReadWriteTransaction()->Execute(logChange, {{QStringLiteral("A"), action + QStringLiteral("-first")}});
    if (rollBackFirst)
        first->RollbackDBTransaction();
    else
        first->CommitDBTransaction();
    first->ReleaseDatabaseConnection();
    // Done after the first session has returned the module and before the second borrows it, so
    // the second holder has to work on a fresh attachment.
    if (reconnect)
        held->Disconnect();

    auto second = Db(engine).NewSession(alias, secondAgency, true);
    second->SetAppUserName(secondLogin);
    second->GrabDatabaseConnection(action);
    QCOMPARE(second->DatabaseConnection(), held);
    {
        // Work outside StartDBTransaction never carries the previous holder's values.
        auto raw = held->DBConnection()->StartTransaction(TSqlTransactionOptions::ReadWrite());
        const QList<QVariantList> rows = raw->SelectRows(context);
        if (engine == TSqlEngine::Firebird) {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().at(0).toLongLong(), secondAgency);
            QCOMPARE(rows.first().at(1).toString(), secondLogin.toUpper());
        } else {
            QCOMPARE(rows.size(), 0);
        }
        raw->Rollback();
    }
    second->StartDBTransaction(true, action);
    const QList<QVariantList> rows = second->ReadWriteTransaction()->SelectRows(context);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(0).toLongLong(), secondAgency);
    QCOMPARE(rows.first().at(1).toString(), secondLogin.toUpper());
    second->ReadWriteTransaction()->Execute(logChange, {{QStringLiteral("A"), action + QStringLiteral("-second")}});
    second->CommitDBTransaction();
    // A login that moves the held connection to another agency moves its
    // next transaction too.
    held->SetAgencyNo(secondAgency + 100);
    second->StartDBTransaction(true, action);
    second->ReadWriteTransaction()->Execute(logChange, {{QStringLiteral("A"), action + QStringLiteral("-moved")}});
    second->CommitDBTransaction();
    second->ReleaseDatabaseConnection();

    auto c = Db(engine).Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    const QList<QVariantList> log = t->SelectRows(
        QStringLiteral("select LogAction, Agency_LinkNo, LoginName from ChangeLog where LogAction like :A order by ChangeLogNo"),
        {{QStringLiteral("A"), action + QStringLiteral("-%")}});
    // Listed in the order of insertion, as the query sorts by ChangeLogNo. For agency 44 followed
    // by 45, both as "amy", this is first/44/AMY, second/45/AMY and moved/145/AMY; a rolled back
    // first transaction leaves just the last two.
    QList<QVariantList> expected;
    if (!rollBackFirst)
        expected << QVariantList{action + QStringLiteral("-first"), firstAgency, firstLogin.toUpper()};
    expected << QVariantList{action + QStringLiteral("-second"), secondAgency, secondLogin.toUpper()}
             << QVariantList{action + QStringLiteral("-moved"), secondAgency + 100, secondLogin.toUpper()};
    // Compared before the loop, which runs over the log's size and uses the same index on
    // expected.
    QCOMPARE(log.size(), expected.size());
    for (int i = 0; i < log.size(); ++i) {
        QCOMPARE(log[i].at(0).toString(), expected[i].at(0).toString());
        QCOMPARE(log[i].at(1).toLongLong(), expected[i].at(1).toLongLong());
        QCOMPARE(log[i].at(2).toString(), expected[i].at(2).toString());
    }
}

void tst_SessionModule::olderDatabaseKeepsContextPerTransaction()
{
    // A Firebird database not yet upgraded keeps the values in a temporary
    // table: every transaction has to write its own row again.
    auto db = TestDatabases::CreateEmpty(TSqlEngine::Firebird, QStringLiteral("olderctx"));
    {
        auto c = db->Connect();
        // Every program step but the one that changes the agency context is applied, which leaves
        // a database with the earlier temporary table. The session has to recognise this from the
        // database it finds.
        QList<SchemaUpdater::TStep> steps;
        for (const SchemaUpdater::TStep &step : SchemaUpdater::ProgramSteps())
            if (step.Area + QLatin1Char('/') + step.Name != QStringLiteral("core/117.028_agencycontext"))
                steps << step;
        SchemaUpdater::Apply(*c, steps);
    }
    {
        auto s = Session(TSqlEngine::Firebird, db.get());
        s->SetAgencyNo(47);
        s->GrabDatabaseConnection(QStringLiteral("Older"));
        // Two rounds are needed: the row of the first transaction is gone by the second, so a
        // session that trusted the attachment to keep its values would find none the second time.
        for (int i = 0; i < 2; ++i) {
            s->StartDBTransaction(true, QStringLiteral("Older"));
            const QList<QVariantList> rows = s->ReadWriteTransaction()->SelectRows(
                QStringLiteral("select Agency_LinkNo, LoginName from TMP_AGENCYCONNECTION"));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().at(0).toLongLong(), 47);
            QCOMPARE(rows.first().at(1).toString(), QStringLiteral("BOB"));
            s->ReadWriteTransaction()->Execute(
                QStringLiteral("insert into ChangeLog (TableName, LogAction) values ('CTX', 'Older')"));
            s->CommitDBTransaction();
        }
        s->ReleaseDatabaseConnection();
    }
    // The session's scope has ended, so its module lies idle in the pool. It has to be freed
    // before db is dropped on leaving the slot; c and t are declared after db and so are destroyed
    // before it.
    FreePooledConnections();
    auto c = db->Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    QCOMPARE(t->SelectRows(QStringLiteral("select Agency_LinkNo, LoginName from ChangeLog where LogAction='Older'")),
             (QList<QVariantList>{{qint64(47), QStringLiteral("BOB")}, {qint64(47), QStringLiteral("BOB")}}));
}

// The setting is written in the outer transaction and the rollback comes from an inner one that
// did no work. Setting 9001 must stay unset all the same, because a rollback at any depth decides
// how the outermost commit ends.
void tst_SessionModule::innerRollbackDecidesOuterCommit()
{
    QFETCH(TSqlEngine, engine);
    auto s = Session(engine);
    s->GrabDatabaseConnection(QStringLiteral("Nest"));
    s->StartDBTransaction(false, QStringLiteral("Outer"));
    s->SetGlobalSetting(9001, QStringLiteral("NESTTEST"), QStringLiteral("x"), 0);
    s->StartDBTransaction(true, QStringLiteral("Inner"));
    // Ends the inner level only. The transaction stays open, as the next check shows, and the
    // commit after it closes the transaction without storing the setting.
    s->RollbackDBTransaction();
    QVERIFY(s->InTransaction());
    s->CommitDBTransaction();
    QVERIFY(!s->InTransaction());
    s->ReleaseDatabaseConnection();
    QCOMPARE(s->GetGlobalSetting(9001), QString());

    // Without an inner rollback the outermost commit stores everything.
    s->GrabDatabaseConnection(QStringLiteral("Nest"));
    s->StartDBTransaction(false, QStringLiteral("Outer"));
    s->SetGlobalSetting(9001, QStringLiteral("NESTTEST"), QStringLiteral("y"), 0);
    s->CommitDBTransaction();
    s->ReleaseDatabaseConnection();
    QCOMPARE(s->GetGlobalSetting(9001), QStringLiteral("y"));
}

void tst_SessionModule::generatorBlock()
{
    QFETCH(TSqlEngine, engine);
    // Values beyond 32 bits.
    Exec(Db(engine), QStringLiteral("alter sequence TEST_SESSION_GEN restart with 5000000100"));
    auto s = Session(engine);
    const qint64 first = s->GetGeneratorValue(QStringLiteral("TEST_SESSION_GEN"), 10);
    QVERIFY2(first > 5000000000LL, qPrintable(QString::number(first)));
    // GetGeneratorValue returns the first key of the block it reserves. If first is 5000000100,
    // the block of 10 runs to 5000000109 and the next draw gives 5000000110.
    const qint64 next = s->GetGeneratorValue(QStringLiteral("TEST_SESSION_GEN"), 1);
    QCOMPARE(next, first + 10);
    try {
        s->GetGeneratorValue(QStringLiteral(" "), 1);
        QFAIL("blank name accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("TBaseDatabaseDataModule.GetGeneratorValue Error: Generator Name is blank"));
    }
    // The name ends up naming a sequence, so text that is more than a plain identifier has to
    // raise an exception. A name of blanks only, as above, counts as no name.
    QVERIFY_THROWS_EXCEPTION(Exception, s->GetGeneratorValue(QStringLiteral("x; drop table Agency"), 1));
}

// Two sessions draw 40 blocks of 10 each from one sequence at the same time. Each thread uses its
// own session and its own entries of blocks and errors, so the arrays need no lock; they are read
// only after both threads have finished.
void tst_SessionModule::generatorBlocksNeverOverlap()
{
    QFETCH(TSqlEngine, engine);
    const int rounds = 40;
    QList<qint64> blocks[2];
    QString errors[2];
    std::unique_ptr<TBaseDatabaseDataModule> sessions[2] = {Session(engine), Session(engine)};
    std::unique_ptr<QThread> threads[2];
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value, since the loop goes on changing its variable while the
        // thread runs. An exception must not leave the thread function, so its text is kept and
        // compared after the wait.
        threads[i].reset(QThread::create([&, i] {
            try {
                for (int r = 0; r < rounds; ++r)
                    blocks[i] << sessions[i]->GetGeneratorValue(QStringLiteral("TEST_SESSION_GEN"), 10);
            } catch (const std::exception &e) {
                errors[i] = QString::fromUtf8(e.what());
            }
        }));
        threads[i]->start();
    }
    for (auto &t : threads)
        QVERIFY(t->wait(120000));
    QCOMPARE(errors[0], QString());
    QCOMPARE(errors[1], QString());
    QList<qint64> all = blocks[0] + blocks[1];
    QCOMPARE(all.size(), 2 * rounds);
    std::sort(all.begin(), all.end());
    // Sorted starting points of blocks of 10 must lie at least 10 apart. Starts of 100 and 105,
    // for example, would both contain 105 to 109.
    for (int i = 1; i < all.size(); ++i)
        QVERIFY2(all[i] - all[i - 1] >= 10, qPrintable(QStringLiteral("%1 and %2 overlap").arg(all[i - 1]).arg(all[i])));
}

// TakeGeneratorKey hands out keys one at a time from a block the session has reserved, and so
// seldom calls the generator. The slot checks what follows from that: rising keys, no reuse after
// a rollback, separate blocks for each generator and session, and a record of the keys drawn.
void tst_SessionModule::keysFromSessionBlocks()
{
    QFETCH(TSqlEngine, engine);
    const QString gen = QStringLiteral("TEST_SESSION_GEN");
    auto s = Session(engine);
    TLogCapture log;
    QList<qint64> keys;
    for (int i = 0; i < 100; ++i)
        keys << s->TakeGeneratorKey(gen);
    // A hundred keys in a handful of generator calls, not a hundred.
    const int calls = log.All().count(QStringLiteral("Getting Generator Value: ") + gen);
    // Each real generator call logs one line with the generator's name, so counting these lines
    // counts the calls. At least one is needed, because the keys have to come from somewhere.
    QVERIFY2(calls >= 1 && calls <= 6, qPrintable(QString::number(calls)));
    for (int i = 1; i < keys.size(); ++i)
        QVERIFY(keys[i] > keys[i - 1]);

    // The rest of the block is reserved: a draw of its own lies beyond it.
    const qint64 direct = s->GetGeneratorValue(gen, 1);
    // Comes from the rest of the reserved block or, if that is used up, from a new one. In both
    // cases it is above the last key taken and differs from the value drawn directly.
    const qint64 next = s->TakeGeneratorKey(gen);
    QVERIFY2(next != direct && next > keys.last(), qPrintable(QStringLiteral("%1 %2").arg(next).arg(direct)));

    // A key taken in a transaction that rolls back is not given again.
    s->GrabDatabaseConnection(QStringLiteral("Rollback"));
    s->StartDBTransaction(false, QStringLiteral("Rollback"));
    // Taking a key uses it up for good: the rollback below undoes the transaction but does not put
    // the key back into the session's block, so the next key taken must be higher.
    const qint64 lost = s->TakeGeneratorKey(gen);
    s->RollbackDBTransaction();
    s->ReleaseDatabaseConnection();
    QVERIFY(s->TakeGeneratorKey(gen) > lost);

    // Blocks are per generator.
    QVERIFY(s->TakeGeneratorKey(QStringLiteral("InvoiceNo_Generator")) > 0);
    QVERIFY(s->TakeGeneratorKey(gen) > lost);

    // Another session never gets a key this one holds in its block.
    auto other = Session(engine);
    const qint64 held = s->TakeGeneratorKey(gen);
    const qint64 theirs = other->TakeGeneratorKey(gen);
    QVERIFY(theirs != held);
    QVERIFY(s->TakeGeneratorKey(gen) != theirs);

    // Each session knows the keys it drew, under any spelling of the name,
    // and not the other's.
    const qint64 spelt = s->TakeGeneratorKey(QStringLiteral("test_session_gen"));
    // Had the lower-case spelling been treated as another generator, the session would have kept a
    // second block and a second record of drawn keys for the same sequence.
    QVERIFY(spelt > held);
    QVERIFY(s->DrewGeneratorKey(gen, held));
    QVERIFY(s->DrewGeneratorKey(QString(gen), spelt));
    QVERIFY(!s->DrewGeneratorKey(gen, theirs));
    QVERIFY(other->DrewGeneratorKey(gen, theirs));
    QVERIFY(!other->DrewGeneratorKey(gen, held));
    QVERIFY(!s->DrewGeneratorKey(QStringLiteral("INVOICENO_GENERATOR"), held));
}

// Three sessions draw 300 keys each from one sequence at the same time, two through their blocks
// and one directly. All 900 values must differ, which mixes reserved ranges with single draws.
void tst_SessionModule::keysFromBlocksAcrossSessions()
{
    QFETCH(TSqlEngine, engine);
    const int perThread = 300;
    QList<qint64> keys[3];
    QString errors[3];
    std::unique_ptr<TBaseDatabaseDataModule> sessions[3] = {Session(engine), Session(engine), Session(engine)};
    std::unique_ptr<QThread> threads[3];
    for (int i = 0; i < 3; ++i) {
        threads[i].reset(QThread::create([&, i] {
            try {
                // The third session draws plain blocks alongside the others.
                for (int r = 0; r < perThread; ++r)
                    keys[i] << (i < 2 ? sessions[i]->TakeGeneratorKey(QStringLiteral("TEST_SESSION_GEN"))
                                      : sessions[i]->GetGeneratorValue(QStringLiteral("TEST_SESSION_GEN"), 1));
            } catch (const std::exception &e) {
                errors[i] = QString::fromUtf8(e.what());
            }
        }));
        threads[i]->start();
    }
    for (auto &t : threads)
        QVERIFY(t->wait(120000));
    for (const QString &e : errors)
        QCOMPARE(e, QString());
    QList<qint64> all = keys[0] + keys[1] + keys[2];
    QCOMPARE(all.size(), 3 * perThread);
    // Sorting brings equal keys next to each other, so adjacent_find is enough to detect a
    // duplicate among all the threads.
    std::sort(all.begin(), all.end());
    QVERIFY(std::adjacent_find(all.begin(), all.end()) == all.end());
}

// Some queries here count settings numbered above 9100 in the shared database. Slots declared
// further down store 9201, 9202 and 9301, and Qt Test runs slots in the order declared; moved
// below them, this one would find more than its two rows.
void tst_SessionModule::resultDataset()
{
    QFETCH(TSqlEngine, engine);
    auto s = Session(engine);
    // The last argument is stored as the application type, where 0 becomes null and 2000 stays
    // 2000. The field checks on the two rows below rely on this.
    s->SetGlobalSetting(9101, QStringLiteral("RESULTA"), QStringLiteral("alpha"), 0);
    s->SetGlobalSetting(9102, QStringLiteral("RESULTB"), QString(), 2000);
    s->GrabDatabaseConnection(QStringLiteral("Result"));
    s->ReadOnlyCDS();
    // The reference is to the session's own result dataset, which later queries fill again. That
    // is why ds can be examined further down without being assigned anew. The first flag is true
    // where the text contains :AgencyNo and the parameter needs a value.
    TClientDataSet &ds = s->RunQuery(QStringLiteral("select FieldNo, FieldName, FieldStrValue, AppType_LinkNo from "
                                                    "Vesko_Settings where Agency_LinkNo=:AgencyNo and FieldNo>9100 "
                                                    "order by FieldNo"),
                                     true, false);
    QCOMPARE(ds.RecordCount(), 2);
    QCOMPARE(ds.FieldByName(QStringLiteral("FIELDNO"))->AsString(), QStringLiteral("9101"));
    QCOMPARE(ds.FieldByName(QStringLiteral("FIELDSTRVALUE"))->AsString(), QStringLiteral("alpha"));
    QVERIFY(ds.FieldByName(QStringLiteral("APPTYPE_LINKNO"))->IsNull());
    ds.Next();
    QCOMPARE(ds.FieldByName(QStringLiteral("APPTYPE_LINKNO"))->AsString(), QStringLiteral("2000"));
    // RunQueryEOF tells whether the result is empty, and with these flags it leaves the dataset
    // closed, as the next check confirms.
    QVERIFY(!s->RunQueryEOF(QStringLiteral("select FieldNo from Vesko_Settings where FieldNo>9100"), false, false));
    QVERIFY(!ds.Active());
    QVERIFY(s->RunQueryEOF(QStringLiteral("select FieldNo from Vesko_Settings where FieldNo=-5"), false, false));

    // Taking keys while walking a result leaves the result and a prepared
    // query alone.
    s->RunQuery(QStringLiteral("select FieldNo from Vesko_Settings where FieldNo>9100 order by FieldNo"), false, false);
    // The draw runs a statement of its own while ds is open. It must not go through the session's
    // result dataset, or the two rows and the position on 9101 would be lost.
    s->GetGeneratorValue(QStringLiteral("TEST_SESSION_GEN"), 2);
    QCOMPARE(ds.RecordCount(), 2);
    QCOMPARE(ds.Fields(0)->AsString(), QStringLiteral("9101"));
    // Here the draw falls between preparing and running. The prepared text and its :AgencyNo
    // parameter have to survive it.
    s->PrepareQuery(QStringLiteral("select FieldStrValue from Vesko_Settings where FieldNo=9101 and Agency_LinkNo=:AgencyNo"));
    s->GetGeneratorValue(QStringLiteral("TEST_SESSION_GEN"), 1);
    QCOMPARE(s->RunPreparedQuery(true, false).Fields(0)->AsString(), QStringLiteral("alpha"));
    s->ReleaseDatabaseConnection();
}

// The session's read transaction outlives requests: one failing read must
// not make every later read of the session fail.
void tst_SessionModule::readsGoOnAfterFailedRead()
{
    QFETCH(TSqlEngine, engine);
    auto s = Session(engine);
    // Puts at least one row into the table. The division by zero below is worked out per row, so
    // an empty table would raise no error.
    s->SetGlobalSetting(9301, QStringLiteral("FAILEDREAD"), QStringLiteral("x"), 0);
    s->GrabDatabaseConnection(QStringLiteral("FailedRead"));
    // PostgreSQL refuses further statements in a transaction once one has failed, until it is
    // rolled back. The session has to get past that, so that the next ReadOnlyTransaction() can
    // read again. This statement fails while running; the one after it names an unknown column and
    // so fails before it can run.
    QVERIFY_THROWS_EXCEPTION(std::exception, s->ReadOnlyTransaction()->SelectValue(
                                                 QStringLiteral("select 1 / (FieldNo - FieldNo) from Vesko_Settings")));
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             s->ReadOnlyTransaction()->SelectValue(QStringLiteral("select NoSuchColumn from Vesko_Settings")));
    QCOMPARE(s->ReadOnlyTransaction()->SelectValue(QStringLiteral("select count(*) from Vesko_Settings where FieldNo = -5"))
                 .toLongLong(),
             qint64(0));
    s->ReleaseDatabaseConnection();
}

void tst_SessionModule::versionChecks_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("message");
    const QString old = QStringLiteral("You must upgrade your database to version %1 before running VeskoTest. To "
                                       "perform the upgrade, run DBUP.EXE in the Vesko Common Files directory.");
    const QString tooNew = QStringLiteral("The database is at version 999.001, newer than this version of VeskoTest "
                                          "can use.\r\n\r\nPlease run VeskoTest version 9.9.9 or higher.");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e);
        // The version needed differs by engine, so 117.2 is too old on Firebird, which needs
        // 117.3, but accepted on PostgreSQL, where 117.0 is enough. An empty message in a row
        // stands for an accepted version.
        const QString required = e == TSqlEngine::Firebird ? QStringLiteral("117.3") : QStringLiteral("117.0");
        QTest::newRow(qPrintable(n + QStringLiteral(" major too old"))) << e << 116 << 9 << old.arg(required);
        QTest::newRow(qPrintable(n + QStringLiteral(" 117.2")))
            << e << 117 << 2 << (e == TSqlEngine::Firebird ? old.arg(required) : QString());
        // The minor number is padded to three digits in this message, so 999 and 1 appear as
        // 999.001. The version to run instead comes from the MinVersion column, which
        // versionChecks sets to 9.9.9.
        QTest::newRow(qPrintable(n + QStringLiteral(" too new"))) << e << 999 << 1 << tooNew;
    }
}

void tst_SessionModule::versionChecks()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, message);
    // A database of its own, because the change to TableVersion would make later logins on the
    // shared one fail.
    auto db = TestDatabases::CreateWithSchema(engine, QStringLiteral("sessver"));
    Exec(*db, QStringLiteral("update TableVersion set TableVersionNo=%1, KDVMinorVersionNo=%2, MinVersion='9.9.9' "
                             "where ActiveVersion='Y'")
                  .arg(major)
                  .arg(minor));
    if (engine == TSqlEngine::PostgreSQL) {
        // Type 1 needs its key provisioned to get past the version check.
        Exec(*db, QStringLiteral("insert into global_kek (KEKNo, KEKVal, IsActive) values (1, '%1', 'Y')").arg(kKEK));
    }
    auto s = Session(engine, db.get());
    try {
        s->LoadAgencySettings();
        if (!message.isEmpty())
            QFAIL("version accepted");
    } catch (const EVeskoDatabaseVersionException &e) {
        QCOMPARE(e.Message(), message);
    } catch (const Exception &e) {
        // Past the version check: only the key set-up of type 1 may refuse.
        QVERIFY2(message.isEmpty(), qPrintable(e.Message()));
    }
    // Whether the login was refused or not, LoadAgencySettings must have returned the connection
    // it borrowed.
    QCOMPARE(s->DatabaseConnectionCount(), 0);
    // The session goes first, then its idle pooled connection, so that nothing is attached when db
    // is dropped at the end of the slot.
    s.reset();
    FreePooledConnections();
}

// The setting is a list separated by semicolons: program, version, reason and a fourth field.
// "A;B;C;" gives all three parts of the text, and " A;B " shows that surrounding blanks are cut
// off. When only the fourth field is filled, the failure is still reported, but without any
// detail.
void tst_SessionModule::lastUpdateFailureText_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("only separators") << QStringLiteral(";;;") << QString();
    QTest::newRow("program, version and reason")
        << QStringLiteral("A;B;C;")
        << QStringLiteral("The last update to the database failed. (Reason: C)\r\n\r\nPlease run A version B or higher.");
    QTest::newRow("program and version") << QStringLiteral(" A;B ")
                                         << QStringLiteral("The last update to the database failed.\r\n\r\nPlease run A "
                                                           "version B or higher.");
    QTest::newRow("fourth field only") << QStringLiteral(";;;X") << QStringLiteral("The last update to the database failed.");
}

void tst_SessionModule::lastUpdateFailureText()
{
    QFETCH(QString, setting);
    QFETCH(QString, message);
    QCOMPARE(TBaseDatabaseDataModule::LastUpdateFailure(setting), message);
}

void tst_SessionModule::globalSettings()
{
    QFETCH(TSqlEngine, engine);
    auto s = Session(engine);
    s->SetGlobalSetting(9201, QStringLiteral("gsone"), QStringLiteral("first"), 0);
    s->SetGlobalSetting(9202, QStringLiteral("gstwo"), QStringLiteral("second"), 0);
    // Writing an existing number changes its value only. The name from the first call stays, in
    // upper case, which is why GSONE is expected below and not the name given here.
    s->SetGlobalSetting(9201, QStringLiteral("ignored"), QStringLiteral("changed"), 0);
    QCOMPARE(s->GetGlobalSetting(9201), QStringLiteral("changed"));
    QCOMPARE(s->GetGlobalSetting(9202), QStringLiteral("second"));
    auto c = Db(engine).Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    QCOMPARE(t->SelectValue(QStringLiteral("select FieldName from Vesko_Settings where FieldNo=9201")).toString(),
             QStringLiteral("GSONE"));
    // Another agency does not see them.
    auto other = Session(engine);
    other->SetAgencyNo(2);
    QCOMPARE(other->GetGlobalSetting(9201), QString());
}

namespace
{
// Reads one stored setting over a fresh connection, so only what has been committed counts. A
// setting that does not exist gives an empty string, and the slots use that to show nothing was
// stored.
QString Setting(TTestDatabase &Db, int Agency, int FieldNo)
{
    auto c = Db.Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    return t->SelectValue(QStringLiteral("select FieldStrValue from Vesko_Settings where Agency_LinkNo=:A and FieldNo=:F"),
                          {{QStringLiteral("A"), qint64(Agency)}, {QStringLiteral("F"), FieldNo}})
        .toString();
}

// Turns a refused login into its message, so slots can compare the text directly. An empty result
// means that LoadAgencySettings went through.
QString LoginError(TBaseDatabaseDataModule &S)
{
    try {
        S.LoadAgencySettings();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}
} // namespace

// For an agency without a key, the login makes one and stores two settings: 47, from which the key
// is derived, and 48, a check value of 64 characters. A later login derives the key again from
// what is stored.
void tst_SessionModule::firstLoginCreatesKeyNextDerivesIt()
{
    auto s = Session(TSqlEngine::Firebird);
    s->SetAgencyNo(101);
    TLogCapture log;
    s->LoadAgencySettings();
    const QString key = s->CipherKeyString();
    // The key as hex text: 32 digits for 16 bytes.
    QCOMPARE(key.size(), 32);
    QVERIFY(key != QString(32, QLatin1Char('0')));
    QVERIFY(!Setting(Db(TSqlEngine::Firebird), 101, 47).isEmpty());
    QCOMPARE(Setting(Db(TSqlEngine::Firebird), 101, 48).size(), 64);
    // The log is captured from before the login, so this covers all it writes while the key is
    // made and stored.
    QVERIFY(!log.All().contains(key));
    // Another process (no cached settings) derives the same key.
    auto next = Session(TSqlEngine::Firebird);
    next->SetAgencyNo(101);
    next->LoadAgencySettings();
    QCOMPARE(next->CipherKeyString(), key);
    // Another agency gets a key of its own.
    auto other = Session(TSqlEngine::Firebird);
    other->SetAgencyNo(102);
    other->LoadAgencySettings();
    QVERIFY(other->CipherKeyString() != key);
}

void tst_SessionModule::halfSetKeyRefused_data()
{
    QTest::addColumn<int>("removed");
    QTest::newRow("check value removed") << 48;
    QTest::newRow("agency GUID removed") << 47;
}

void tst_SessionModule::halfSetKeyRefused()
{
    QFETCH(int, removed);
    // Gives each data row an agency of its own, 158 and 157, so the half-deleted key of one row
    // does not get in the way of the other.
    const int agency = 110 + removed;
    auto s = Session(TSqlEngine::Firebird);
    s->SetAgencyNo(agency);
    s->LoadAgencySettings();
    Exec(Db(TSqlEngine::Firebird),
         QStringLiteral("delete from Vesko_Settings where Agency_LinkNo=%1 and FieldNo=%2").arg(agency).arg(removed));
    // A new session under a new alias, so it has to read the stored settings instead of finding
    // the complete pair in the per-alias cache.
    auto next = Session(TSqlEngine::Firebird);
    next->SetAgencyNo(agency);
    QCOMPARE(LoginError(*next), QStringLiteral("Database Partially Encrypted"));
    QCOMPARE(next->CipherKeyString(), QString(32, QLatin1Char('0')));
    QCOMPARE(next->DatabaseConnectionCount(), 0);
}

void tst_SessionModule::wrongKeyRefused()
{
    auto s = Session(TSqlEngine::Firebird);
    s->SetAgencyNo(120);
    s->LoadAgencySettings();
    // The replacement is a well-formed GUID, so a key can still be derived from it. It is the
    // wrong one, though, and setting 48, written under the first key, no longer matches; that is
    // how the login notices.
    Exec(Db(TSqlEngine::Firebird), QStringLiteral("update Vesko_Settings set FieldStrValue='{00000000-0000-0000-0000-000000000001}' "
                                                  "where Agency_LinkNo=120 and FieldNo=47"));
    auto next = Session(TSqlEngine::Firebird);
    next->SetAgencyNo(120);
    QCOMPARE(LoginError(*next), QStringLiteral("Invalid Encryption Key"));
}

void tst_SessionModule::unstorableKeyStopsLogin()
{
    auto s = Session(TSqlEngine::Firebird);
    s->SetAgencyNo(666);
    // The trigger set up in initTestCase refuses setting 48 for this agency. Setting 47 has to be
    // undone along with it, or the next login would find a half-set key and report that instead of
    // trying again.
    const QString error = LoginError(*s);
    QVERIFY2(error.startsWith(QStringLiteral("The new encryption key could not be stored")), qPrintable(error));
    // Nothing half-stored, no key in use.
    QCOMPARE(Setting(Db(TSqlEngine::Firebird), 666, 47), QString());
    QCOMPARE(s->CipherKeyString(), QString(32, QLatin1Char('0')));
    QCOMPARE(s->DatabaseConnectionCount(), 0);
    // The next login tries again from a clean state.
    auto next = Session(TSqlEngine::Firebird);
    next->SetAgencyNo(666);
    QVERIFY(LoginError(*next).startsWith(QStringLiteral("The new encryption key could not be stored")));
}

void tst_SessionModule::agenciesSharingADatabaseKeepTheirKeys()
{
    auto first = Session(TSqlEngine::Firebird);
    first->SetAgencyNo(190);
    first->LoadAgencySettings();
    // The same alias in the same process: the settings cache is no shortcut
    // to another agency's key.
    auto second = Session(TSqlEngine::Firebird);
    // Session() gave this one an alias of its own. Taking over the first session's database
    // information puts both under one alias, and so makes them share the per-alias settings cache
    // that is being checked.
    second->DatabaseInfo() = first->DatabaseInfo();
    second->SetAgencyNo(191);
    second->LoadAgencySettings();
    QVERIFY(second->CipherKeyString() != first->CipherKeyString());
    QCOMPARE(Setting(Db(TSqlEngine::Firebird), 191, 48).size(), 64);
    // A session of the first agency finds its record cached.
    auto again = Session(TSqlEngine::Firebird);
    // The shared alias again, now for an agency whose settings were loaded before. The cached
    // record must lead to the first agency's key and not to that of 191, which was loaded last.
    again->DatabaseInfo() = first->DatabaseInfo();
    again->SetAgencyNo(190);
    again->LoadAgencySettings();
    QCOMPARE(again->CipherKeyString(), first->CipherKeyString());
}

void tst_SessionModule::keyOutlivesCallersRollback()
{
    auto s = Session(TSqlEngine::Firebird);
    s->SetAgencyNo(170);
    s->GrabDatabaseConnection(QStringLiteral("Login"));
    s->StartDBTransaction(false, QStringLiteral("Login"));
    // Makes the key while the caller's transaction is open. If the two settings were written in
    // that transaction, the rollback below would remove them while this session went on
    // enciphering with a key that no later login could derive.
    s->LoadAgencySettings();
    s->RollbackDBTransaction();
    s->ReleaseDatabaseConnection();
    // The key in use is the stored one, whatever became of the caller's work.
    auto next = Session(TSqlEngine::Firebird);
    next->SetAgencyNo(170);
    next->LoadAgencySettings();
    QCOMPARE(next->CipherKeyString(), s->CipherKeyString());
}

namespace
{
// Another session stores its key just before this one tries to.
class TRacingSession : public TBaseDatabaseDataModule
{
public:
    // Has to be set before LoadAgencySettings is called on an agency without a key, because
    // calling an empty std::function throws.
    std::function<void()> Before;

protected:
    // Reached once the session has found no key for its agency. Running Before at this point
    // places the other session's work exactly between that finding and the attempt to store a key.
    void CreateCipherKey(RijndaelCipher::TKeyBlock &Key) override
    {
        Before();
        TBaseDatabaseDataModule::CreateCipherKey(Key);
    }
};
} // namespace

void tst_SessionModule::keyMadeMeanwhileIsTaken()
{
    auto winner = Session(TSqlEngine::Firebird);
    winner->SetAgencyNo(180);
    // Built directly and not through Session(), so database information, agency, user and
    // application name are set by hand. The alias still begins with SESS, so cleanup finds its
    // pooled connection.
    TRacingSession s;
    Db(TSqlEngine::Firebird).SetDBInfo(s, QStringLiteral("SESSRACE"));
    s.SetAgencyNo(180);
    s.SetAppUserName(QStringLiteral("bob"));
    s.SetAppName(kAppName);
    // The winner's complete login runs inside this session's CreateCipherKey. The base method then
    // has to notice the key stored in the meantime and take it; storing its own would leave the
    // winner with a key that no longer matches the database.
    s.Before = [&] { winner->LoadAgencySettings(); };
    s.LoadAgencySettings();
    QCOMPARE(s.CipherKeyString(), winner->CipherKeyString());
    auto next = Session(TSqlEngine::Firebird);
    next->SetAgencyNo(180);
    next->LoadAgencySettings();
    QCOMPARE(next->CipherKeyString(), winner->CipherKeyString());
}

void tst_SessionModule::noNewKeyOverStoredCards()
{
    // The booking holds card data although the agency has no key settings. A new key could not
    // decipher anything stored earlier, so the login must refuse to make one and must leave
    // setting 47 unwritten.
    Exec(Db(TSqlEngine::Firebird),
         QStringLiteral("insert into BOOKING (BookingNo, Agency_LinkNo, QuorvelCCNo) values (1300, 130, '41-XXXX-1111')"));
    auto s = Session(TSqlEngine::Firebird);
    s->SetAgencyNo(130);
    QCOMPARE(LoginError(*s), QStringLiteral("Cannot set encryption key on a database that already hass CC data"));
    QCOMPARE(Setting(Db(TSqlEngine::Firebird), 130, 47), QString());
}

void tst_SessionModule::postgresKeyFromKEK()
{
    if (!TestDatabases::PostgresAvailable())
        QSKIP("VESKO_TEST_PG not set");
    // The agency key as the key administrator stores it: one block enciphered
    // under the active key-encryption value.
    RijndaelCipher::TKeyBlock kek{}, agencyKey{};
    RijndaelCipher::HexKeyToBlock(kKEK, kek);
    RijndaelCipher::HexKeyToBlock(QStringLiteral("0F1E2D3C4B5A69788796A5B4C3D2E1F0"), agencyKey);
    TAes128Ecb aes(kek, true);
    // The agency key is 16 bytes, exactly one AES block, so it is enciphered as it stands.
    const QByteArray wrapped =
        aes.Process(QByteArray(reinterpret_cast<const char *>(agencyKey.data()), int(agencyKey.size())));
    TTestDatabase &db = Db(TSqlEngine::PostgreSQL);
    // On PostgreSQL, setting 47 holds the enciphered agency key as upper-case hex, where a
    // Firebird login stores a GUID. The login deciphers it with the active value from global_kek.
    Exec(db, QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) values "
                            "(47, 140, 'VESKOCIPHERGUID', '%1')")
                 .arg(QString::fromLatin1(wrapped.toHex().toUpper())));
    // The check value is a fixed text enciphered under the plain agency key, not under the
    // key-encryption value. It lets the login confirm that what it recovered from setting 47 is
    // right.
    Exec(db, QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) values "
                            "(48, 140, 'VESKOCIPHERTEST', '%1')")
                 .arg(RijndaelCipher::EncryptStrToHex(TBaseDatabaseDataModule::CipherTestText(), agencyKey)));
    auto s = Session(TSqlEngine::PostgreSQL);
    s->SetAgencyNo(140);
    s->LoadAgencySettings();
    QCOMPARE(s->CipherKeyString(), QStringLiteral("0F1E2D3C4B5A69788796A5B4C3D2E1F0"));
    QVERIFY(s->EUAEnabled());
    QCOMPARE(s->PasswordExpireXDays(), 90);
}

void tst_SessionModule::postgresCannotCreateKey()
{
    if (!TestDatabases::PostgresAvailable())
        QSKIP("VESKO_TEST_PG not set");
    // Agency 141 has neither setting, while the key-encryption value is there. The login must
    // still refuse to make a key on this engine, and must leave nothing behind.
    auto s = Session(TSqlEngine::PostgreSQL);
    s->SetAgencyNo(141);
    QCOMPARE(LoginError(*s), QStringLiteral("Cannot Set Encryption Key On Oracle Database"));
    QCOMPARE(Setting(Db(TSqlEngine::PostgreSQL), 141, 47), QString());
}

void tst_SessionModule::cardNumberStoredMaskedAndEnciphered()
{
    QFETCH(TSqlEngine, engine);
    TTestDatabase &db = Db(engine);
    const int agency = 150;
    auto s = Session(engine);
    s->SetAgencyNo(agency);
    // A Firebird login makes the key by itself. On PostgreSQL both settings have to be stored
    // first, in the same form as in postgresKeyFromKEK, or the login would be refused.
    if (engine == TSqlEngine::Firebird) {
        s->LoadAgencySettings();
    } else {
        // Type 1 keys are provisioned, not made at login.
        RijndaelCipher::TKeyBlock kek{}, agencyKey{};
        RijndaelCipher::HexKeyToBlock(kKEK, kek);
        RijndaelCipher::HexKeyToBlock(QStringLiteral("A0A1A2A3A4A5A6A7A8A9AAABACADAEAF"), agencyKey);
        TAes128Ecb aes(kek, true);
        const QByteArray wrapped =
            aes.Process(QByteArray(reinterpret_cast<const char *>(agencyKey.data()), int(agencyKey.size())));
        s->SetGlobalSetting(47, QStringLiteral("VESKOCIPHERGUID"), QString::fromLatin1(wrapped.toHex().toUpper()), 0);
        s->SetGlobalSetting(48, QStringLiteral("VESKOCIPHERTEST"),
                            RijndaelCipher::EncryptStrToHex(TBaseDatabaseDataModule::CipherTestText(), agencyKey), 0);
        s->LoadAgencySettings();
    }
    // SaveCardNumber works on a row that already exists and refuses one that does not, so the
    // payment is added first.
    Exec(db, QStringLiteral("insert into PAYMENT (PaymentNo, Agency_LinkNo) values (1500, %1)").arg(agency));
    const QString number = QStringLiteral("4111 1111 1111 1111");
    TLogCapture log;
    s->SaveCardNumber(QStringLiteral("payment"), 1500, number);

    auto c = db.Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    // The plain column gets the first two and last four digits, so 4111 1111 1111 1111 becomes
    // 41-XXXX-1111. The enciphered column holds the whole text: 19 characters with the blanks,
    // more than one cipher block of 16 bytes, hence two blocks or 32 bytes.
    const QVariantList row =
        t->SelectRows(QStringLiteral("select CkCCNo, CkCCNoEncrypt, CCDataMasked from PAYMENT where PaymentNo=1500")).first();
    t->Commit();
    QCOMPARE(row.at(0).toString(), QStringLiteral("41-XXXX-1111"));
    const QByteArray stored = row.at(1).toByteArray();
    QCOMPARE(stored.size(), 32);
    QVERIFY(!stored.contains("4111"));
    QCOMPARE(row.at(2).toString(), QStringLiteral("N"));
    // In full only through the decrypt call.
    QCOMPARE(s->ReadCardNumber(QStringLiteral("PAYMENT"), 1500), number);
    QCOMPARE(s->DecryptBytes(stored), number);

    // Saving back the masked text the user was shown keeps the full number.
    s->SaveCardNumber(QStringLiteral("PAYMENT"), 1500, QStringLiteral("41-XXXX-1111"));
    QCOMPARE(s->ReadCardNumber(QStringLiteral("PAYMENT"), 1500), number);

    // Covers saving, reading and saving again. The number is looked for with and without its
    // blanks, and the key is looked for as well.
    const QString lines = log.All();
    QVERIFY(!lines.contains(QStringLiteral("4111 1111")));
    QVERIFY(!lines.contains(QStringLiteral("41111111")));
    QVERIFY(!lines.contains(s->CipherKeyString()));

    // An empty text clears both columns.
    s->SaveCardNumber(QStringLiteral("PAYMENT"), 1500, QString());
    QCOMPARE(s->ReadCardNumber(QStringLiteral("PAYMENT"), 1500), QString());
    // The earlier read transaction has ended, so a new one is begun that sees the cleared column.
    auto t2 = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    QVERIFY(t2->SelectValue(QStringLiteral("select CkCCNoEncrypt from PAYMENT where PaymentNo=1500")).isNull());
    t2->Commit();

    // A row that is not there, or a table outside the list, is refused.
    QVERIFY_THROWS_EXCEPTION(Exception, s->SaveCardNumber(QStringLiteral("PAYMENT"), 99999, number));
    // The table name becomes part of a statement, so only names from a fixed list are taken;
    // above, "payment" in lower case was accepted too.
    QVERIFY_THROWS_EXCEPTION(Exception, s->SaveCardNumber(QStringLiteral("AGENCY"), 1, number));
}

void tst_SessionModule::encryptedFieldsAndPasswords()
{
    auto s = Session(TSqlEngine::Firebird);
    s->SetAgencyNo(160);
    s->LoadAgencySettings();
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("NumberEncrypt"), ftBlob);
    ds.CreateDataSet();
    // Puts the dataset into insert state, so that the field can be written. The record is never
    // posted; Cancel below drops it.
    ds.Append();
    TField &f = *ds.FieldByName(QStringLiteral("NumberEncrypt"));
    s->EncryptField(QStringLiteral("5500000000000004"), f);
    QVERIFY(!f.IsNull());
    QCOMPARE(s->DecryptField(f), QStringLiteral("5500000000000004"));
    // An empty text clears the field to null and is not enciphered, and DecryptField turns null
    // back into an empty string.
    s->EncryptField(QString(), f);
    QVERIFY(f.IsNull());
    QCOMPARE(s->DecryptField(f), QString());
    ds.Cancel();

    // The stored form depends on both the password and the cipher key. The checks below change one
    // thing at a time: the case of a letter, the key, and the stored text, which is left empty in
    // the last one. Each must make the comparison fail.
    const QString hash = TBaseDatabaseDataModule::HashAndEncryptPassword(QStringLiteral("Secret1!"), s->CipherKey128());
    QVERIFY(TBaseDatabaseDataModule::CheckPasswordAgainstEncryptedHash(QStringLiteral("Secret1!"), hash,
                                                                       s->CipherKey128()));
    QVERIFY(!TBaseDatabaseDataModule::CheckPasswordAgainstEncryptedHash(QStringLiteral("secret1!"), hash,
                                                                        s->CipherKey128()));
    // Filled with 7 in every byte, just to have a key that differs from the agency's.
    RijndaelCipher::TKeyBlock otherKey{};
    otherKey.fill(7);
    QVERIFY(!TBaseDatabaseDataModule::CheckPasswordAgainstEncryptedHash(QStringLiteral("Secret1!"), hash, otherKey));
    QVERIFY(!TBaseDatabaseDataModule::CheckPasswordAgainstEncryptedHash(QStringLiteral("Secret1!"), QString(),
                                                                        s->CipherKey128()));
}

QTEST_GUILESS_MAIN(tst_SessionModule)
#include "tst_SessionModule.moc"
