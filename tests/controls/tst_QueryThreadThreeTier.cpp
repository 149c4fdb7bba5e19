/*
 * Repeats the query thread checks with a real login to an application server running within the
 * test. Setup prepares a fixture, an agency, a clerk and an alias for each engine, then starts one
 * server that serves them all. Module() logs the clerk in through the alias of the wanted engine
 * and builds the query module on that client's connection. After each test the client logs out,
 * and at the end the server goes before the pools and fixtures it worked with.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "QueryThreadTestModules.h"

#include "QtDispatch.h"
#include "platform/dataset/ClientDataSet.h"

#include <QTemporaryDir>
#include <QtTest>

// The query thread three-tier: the search runs in the application server on loopback,
// the thread waits for the answer; Cancel stops the server's query, and the server's
// failure reaches the GUI thread with its message.
class tst_QueryThreadThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's integer value, like m_aliases, so that value must be 0 or 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];
    // Owns the connection that the module from Module() uses, so it must stay until the test's
    // local module is gone; cleanup() runs after that.
    std::unique_ptr<TThreeTierServer::TClient> m_client;

    void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    std::unique_ptr<TDMLocalQtItemQuery> Module(TSqlEngine Engine)
    {
        // The name and password must match the clerk added in initTestCase(), and the alias
        // decides which engine the session works on.
        m_client = m_server->LogIn(m_aliases[int(Engine)], QStringLiteral("QTCLERK"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalQtItemQuery>(&m_client->Connection);
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("allowCancel")).SetAsBoolean(true);
        return dm;
    }

private slots:
    void initTestCase()
    {
        // Done before any alias is added. The directory is a member, so it lasts until the test
        // object itself is destroyed.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            // f refers to the array slot, so the fixture stays alive after the loop and until
            // cleanupTestCase().
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("QTHREAD3"));
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::AddClerk(*f, QStringLiteral("QTCLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            ClientTestTables::Create(f->Db());
            ClientTestTables::Exec(f->Db(), QStringLiteral("insert into CFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) "
                                                           "values (1, 1, 'A', 'First')"));
        }
        m_server = std::make_unique<TThreeTierServer>();
        // The classes are registered before their list is read on the next line, which enters them
        // as classes that need no rights.
        QtDispatch::RegisterAll(m_server->Server().Dispatcher(), m_server->Server().Store());
        m_server->Server().AddClassesWithoutRights(QtDispatch::RegisteredClasses());
    }
    void cleanup()
    {
        // The pointer is empty when a test ended before its login succeeded. Logging out needs the
        // client, so it comes before the reset.
        if (m_client)
            m_client->Methods->Logout();
        m_client.reset();
    }
    void cleanupTestCase()
    {
        // The server is stopped first, so nothing is using the pools when they are released or the
        // databases when their fixtures go.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void quickQueryAnswers_data() { Engines(); }
    void quickQueryAnswers()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Module(engine);
        // Makes sure the module really goes through the server; with a local one the test would
        // only repeat the two-tier case.
        QVERIFY(!dm->LocalAppServer());
        const TQueryThreadRun run = RunOnQueryThread(*dm, QStringLiteral("Items"), QString(), false);
        QCOMPARE(run.Raised, QString());
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 1);
    }

    void cancelStopsTheServer_data() { Engines(); }
    void cancelStopsTheServer()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Module(engine);
        dm->ParamByName(QStringLiteral("delay")).SetAsInteger(120);
        // The empty message asks for the standard wording, which the next line expects.
        const TQueryThreadRun run = RunOnQueryThread(*dm, QStringLiteral("Invoice Query"), QString(), true);
        QCOMPARE(run.Raised, QStringLiteral("Query Cancelled"));
        QVERIFY2(run.ShownAfter >= 1900, qPrintable(QString::number(run.ShownAfter)));
        QCOMPARE(run.Title, QStringLiteral("Processing Invoice Query"));
        // The server let go of the query long before its own end, and the session serves
        // the next search.
        QVERIFY2(run.Elapsed < 60000, qPrintable(QString::number(run.Elapsed)));
        // The same connection and module are used again, so the cancel flag and the delay are both
        // taken back. The second run is then an ordinary quick search and shows that the session
        // survived the cancel.
        m_client->Connection.CancelQuery = false;
        dm->ParamByName(QStringLiteral("delay")).Clear();
        const TQueryThreadRun next = RunOnQueryThread(*dm, QStringLiteral("Items"), QString(), false);
        QCOMPARE(next.Raised, QString());
        // Exactly one row means the second search delivered its own full result after the
        // interrupted one.
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 1);
    }

    void keyViolationReachesTheCaller_data() { Engines(); }
    void keyViolationReachesTheCaller()
    {
        QFETCH(TSqlEngine, engine);
        auto dm = Module(engine);
        dm->ParamByName(QStringLiteral("dup")).SetAsBoolean(true);
        const TQueryThreadRun run = RunOnQueryThread(*dm, QStringLiteral("Items"), QString(), false);
        // The error arises in the server, so its text has to cross the connection and still be
        // recognisable as a key violation on the client's side.
        QVERIFY2(IsKeyViolation(run.Raised), qPrintable(run.Raised));
    }
};

QTEST_MAIN(tst_QueryThreadThreeTier)
#include "tst_QueryThreadThreeTier.moc"
