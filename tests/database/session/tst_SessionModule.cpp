#include "database/BaseDatabaseDM.h"
#include "database/TDatabaseConnectionPool.h"
#include "foundation/DebugLog.h"
#include "platform/TClock.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QtTest>
#include <QThread>
#include <QUuid>

#include <algorithm>

Q_DECLARE_METATYPE(TSqlEngine)

namespace
{
QStringList g_lines;
QMutex g_linesLock;
void Collect(const QString &Line)
{
    QMutexLocker l(&g_linesLock);
    g_lines << Line;
}

struct TLogCapture
{
    TLogCapture()
    {
        DebugLog().RegisterListener(Collect);
        QMutexLocker l(&g_linesLock);
        g_lines.clear();
    }
    ~TLogCapture() { DebugLog().RegisterListener(Collect, true); }
    QString All() const
    {
        DebugLog().Flush();
        QMutexLocker l(&g_linesLock);
        return g_lines.join(QLatin1Char('\n'));
    }
};

const QString kAppName = QStringLiteral("VeskoTest");
const QString kKEK = QStringLiteral("00112233445566778899AABBCCDDEEFF");
} // namespace

class tst_SessionModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void nestedBorrowsHoldOneMember_data() { engines(); }
    void nestedBorrowsHoldOneMember();
    void releaseWithoutBorrowRefused();
    void leftOpenTransactionNotPassedOn_data() { engines(); }
    void leftOpenTransactionNotPassedOn();
    void agencyContextPerTransaction_data() { engines(); }
    void agencyContextPerTransaction();
    void innerRollbackDecidesOuterCommit_data() { engines(); }
    void innerRollbackDecidesOuterCommit();
    void generatorBlock_data() { engines(); }
    void generatorBlock();
    void generatorBlocksNeverOverlap_data() { engines(); }
    void generatorBlocksNeverOverlap();
    void resultDataset_data() { engines(); }
    void resultDataset();
    void versionChecks_data();
    void versionChecks();
    void lastUpdateFailureText_data();
    void lastUpdateFailureText();
    void globalSettings_data() { engines(); }
    void globalSettings();

private:
    void engines();
    TTestDatabase &Db(TSqlEngine Engine) { return *m_dbs[int(Engine)]; }
    // A session on the engine's database under an alias of its own (so the
    // per-alias caches start empty).
    std::unique_ptr<TBaseDatabaseDataModule> Session(TSqlEngine Engine, TTestDatabase *Database = nullptr,
                                                     bool Admin = true);
    void Exec(TTestDatabase &Database, const QString &Sql);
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
        Exec(*m_dbs[int(e)], QStringLiteral("create sequence TEST_SESSION_GEN"));
    }
}

void tst_SessionModule::cleanupTestCase()
{
    for (auto &db : m_dbs)
        db.reset();
}

void tst_SessionModule::Exec(TTestDatabase &Database, const QString &Sql)
{
    auto c = Database.Connect();
    auto t = c->StartTransaction();
    t->ExecuteDirect(Sql);
    t->Commit();
}

std::unique_ptr<TBaseDatabaseDataModule> tst_SessionModule::Session(TSqlEngine Engine, TTestDatabase *Database,
                                                                    bool Admin)
{
    TTestDatabase &db = Database ? *Database : Db(Engine);
    const TSqlConnectParams &p = db.Params();
    auto s = std::make_unique<TBaseDatabaseDataModule>();
    const QString alias = QStringLiteral("SESS%1").arg(++m_aliasNo);
    if (Engine == TSqlEngine::Firebird)
        s->SetDBInfo(0, alias, p.Database, QStringLiteral("SYSDBA"), p.Password, QString(), QString());
    else
        s->SetDBInfo(1, alias, QStringLiteral("%1/%2:%3").arg(p.Host).arg(p.Port).arg(p.Database), p.User, p.Password,
                     Admin ? p.User : QString(), Admin ? p.Password : QString());
    s->SetAgencyNo(1);
    s->SetAppUserName(QStringLiteral("bob"));
    s->SetAppName(kAppName);
    s->SetAppType(1);
    s->SetSessionID(QUuid::createUuid().toString());
    return s;
}

void tst_SessionModule::nestedBorrowsHoldOneMember()
{
    QFETCH(TSqlEngine, engine);
    auto s = Session(engine);
    TDatabaseConnectionPool &pool = Pool(engine);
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
    s->ReleaseDatabaseConnection();
    QVERIFY(!s->DatabaseConnection());
    QCOMPARE(s->DatabaseConnectionCount(), 0);
    QCOMPARE(pool.GetActiveCount(), active);
    // The module went back to the pool and is lent again.
    s->GrabDatabaseConnection(QStringLiteral("Again"));
    QCOMPARE(s->DatabaseConnection(), held);
    s->ReleaseDatabaseConnection();
}

void tst_SessionModule::releaseWithoutBorrowRefused()
{
    auto s = Session(TSqlEngine::Firebird);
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
    s->ReleaseDatabaseConnection();
    QCOMPARE(held->NestedTransactionCount(), 0);
    auto c = Db(engine).Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    QCOMPARE(t->SelectValue(QStringLiteral("select count(*) from Vesko_Global where Agency_LinkNo=777")).toLongLong(), 0);
}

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
    s->ReleaseDatabaseConnection();
    // The next session on the same pooled module works for its own agency.
    auto other = Session(engine);
    other->SetAgencyNo(43);
    other->SetAppUserName(QStringLiteral("ann"));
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

void tst_SessionModule::innerRollbackDecidesOuterCommit()
{
    QFETCH(TSqlEngine, engine);
    auto s = Session(engine);
    s->GrabDatabaseConnection(QStringLiteral("Nest"));
    s->StartDBTransaction(false, QStringLiteral("Outer"));
    s->SetGlobalSetting(9001, QStringLiteral("NESTTEST"), QStringLiteral("x"), 0);
    s->StartDBTransaction(true, QStringLiteral("Inner"));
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
    const qint64 next = s->GetGeneratorValue(QStringLiteral("TEST_SESSION_GEN"), 1);
    QCOMPARE(next, first + 10);
    try {
        s->GetGeneratorValue(QStringLiteral(" "), 1);
        QFAIL("blank name accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("TBaseDatabaseDataModule.GetGeneratorValue Error: Generator Name is blank"));
    }
    QVERIFY_THROWS_EXCEPTION(Exception, s->GetGeneratorValue(QStringLiteral("x; drop table Agency"), 1));
}

void tst_SessionModule::generatorBlocksNeverOverlap()
{
    QFETCH(TSqlEngine, engine);
    const int rounds = 40;
    QList<qint64> blocks[2];
    QString errors[2];
    std::unique_ptr<TBaseDatabaseDataModule> sessions[2] = {Session(engine), Session(engine)};
    std::unique_ptr<QThread> threads[2];
    for (int i = 0; i < 2; ++i) {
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
    for (int i = 1; i < all.size(); ++i)
        QVERIFY2(all[i] - all[i - 1] >= 10, qPrintable(QStringLiteral("%1 and %2 overlap").arg(all[i - 1]).arg(all[i])));
}

void tst_SessionModule::resultDataset()
{
    QFETCH(TSqlEngine, engine);
    auto s = Session(engine);
    s->SetGlobalSetting(9101, QStringLiteral("RESULTA"), QStringLiteral("alpha"), 0);
    s->SetGlobalSetting(9102, QStringLiteral("RESULTB"), QString(), 2000);
    s->GrabDatabaseConnection(QStringLiteral("Result"));
    s->ReadOnlyCDS();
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
    QVERIFY(!s->RunQueryEOF(QStringLiteral("select FieldNo from Vesko_Settings where FieldNo>9100"), false, false));
    QVERIFY(!ds.Active());
    QVERIFY(s->RunQueryEOF(QStringLiteral("select FieldNo from Vesko_Settings where FieldNo=-5"), false, false));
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
        const QString required = e == TSqlEngine::Firebird ? QStringLiteral("117.3") : QStringLiteral("117.0");
        QTest::newRow(qPrintable(n + QStringLiteral(" major too old"))) << e << 116 << 9 << old.arg(required);
        QTest::newRow(qPrintable(n + QStringLiteral(" 117.2")))
            << e << 117 << 2 << (e == TSqlEngine::Firebird ? old.arg(required) : QString());
        QTest::newRow(qPrintable(n + QStringLiteral(" too new"))) << e << 999 << 1 << tooNew;
    }
}

void tst_SessionModule::versionChecks()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, message);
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
    QCOMPARE(s->DatabaseConnectionCount(), 0);
    s.reset();
    // Pooled connections to the dropped database go with it.
    Pool(engine).ReleaseTag(QStringLiteral("*"));
}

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

QTEST_GUILESS_MAIN(tst_SessionModule)
#include "tst_SessionModule.moc"
