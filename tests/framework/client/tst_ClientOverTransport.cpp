/*
 * Runs a client module against a real item module behind a loopback transport server, for each
 * database engine in turn. The server fixture registers three methods that call the one module and
 * can drop the connection at a chosen moment through atomic counters. The test saves a new row,
 * loses the answer, and checks that the client still gets the key while the row exists once. It
 * then reads the row back through a second client module over the same connection. The databases
 * are created before the first test, and the connection pools are released before those databases
 * are cleared.
 */
#include "ClientTestModules.h"
#include "support/SqlEngineMetaType.h"
#include "LoggedLines.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TRemoteServerModuleChannel.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/TSqlResult.h"
#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportServer.h"
#include "platform/transport/TTransportSession.h"

#include <QMutex>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <map>

namespace
{
// An application server on loopback that hosts one real item module on the
// test database and can drop the connection after a save ran, before its
// answer goes out.
class TItemServer
{
public:
    // Set by assignment to the number of calls to hit. Each save subtracts one and drops while the
    // old value was above zero, so 1 hits just the next save; later calls push the counter below
    // zero, where it has no effect.
    std::atomic<int> DropAfterSave{0};
    std::atomic<int> Saves{0};
    std::atomic<int> DropBeforeRead{0};

    explicit TItemServer(TTestDatabase &Db) : m_session(ClientTestTables::Session(Db))
    {
        // The module gets its session before any handler is registered, and the server starts
        // last, so no call can reach a half-built module.
        m_module.SetDatabaseDM(m_session.get());
        const QString cls = QStringLiteral("TdmServerCfwItem.");
        m_dispatcher.Register(cls + QStringLiteral("GetParamsJSON"), [this](TTransportCallContext &, TTransportValues &) {
            QMutexLocker lock(&m_lock);
            return TTransportValue::Text(m_module.GetParamsJSON());
        });
        m_dispatcher.Register(cls + QStringLiteral("GetDataJSON"), [this](TTransportCallContext &c, TTransportValues &a) {
            // The connection goes before the module is asked, so a lost read has done no work. The
            // exception then ends the handler without a result.
            if (DropBeforeRead.fetch_sub(1) > 0) {
                Drop(c);
                throw Exception(QStringLiteral("dropped"));
            }
            QMutexLocker lock(&m_lock);
            return TTransportValue::Text(m_module.GetDataJSON(a.at(0).AsText()));
        });
        m_dispatcher.Register(cls + QStringLiteral("ApplyUpdatesJSON"), [this](TTransportCallContext &c, TTransportValues &a) {
            // Declared outside the block so that the lock is released before the drop, which can
            // wait for seconds.
            qint64 key = 0;
            {
                QMutexLocker lock(&m_lock);
                key = m_module.ApplyUpdatesJSON(a.at(0).AsText());
                ++Saves;
            }
            if (DropAfterSave.fetch_sub(1) > 0)
                Drop(c);
            return TTransportValue::Int64(key);
        });
        TTransportServerOptions options;
        options.address = QHostAddress::LocalHost;
        // Port 0 lets the system choose a free port; Start returns the one in use, and clients
        // must take it from Port.
        options.port = 0;
        m_server = std::make_unique<TTransportServer>(m_dispatcher, options);
        Port = m_server->Start();
    }
    ~TItemServer() { m_server->Stop(); }

    quint16 Port = 0;

private:
    // Waits for the session to be really closed, at most 1000 times 5 ms, about five seconds.
    // Returning earlier could let the handler's answer still go out.
    static void Drop(TTransportCallContext &c)
    {
        c.Session().Close();
        for (int i = 0; i < 1000 && c.Session().IsOpen(); ++i)
            QThread::msleep(5);
    }

    // Members are destroyed in reverse order: server, dispatcher, module, then the session the
    // module points to. Keep this order when adding fields.
    QMutex m_lock;
    std::unique_ptr<TBaseDatabaseDataModule> m_session;
    TdmServerCfwItem m_module;
    TTransportDispatcher m_dispatcher;
    std::unique_ptr<TTransportServer> m_server;
};
} // namespace

// The client modules over the transport to a real server module on the test
// database: the remote channel speaks the server framework's methods, and a
// save whose answer is lost is not written twice.
class tst_ClientOverTransport : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    // Counts over a connection of its own in a read-committed transaction, so it sees only what
    // the server module has committed.
    qint64 Count(TSqlEngine Engine, const QString &Code)
    {
        auto c = m_dbs.at(int(Engine))->Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectValue(QStringLiteral("select count(*) from CFW_ITEM where CODE='%1'").arg(Code)).toLongLong();
    }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto db = TestDatabases::CreateWithSchema(e, QStringLiteral("clientnet"));
            ClientTestTables::Create(*db);
            m_dbs[int(e)] = std::move(db);
        }
    }
    void cleanupTestCase()
    {
        // The count is read once per pool, which bounds the loop even if a release leaves the
        // count unchanged.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        m_dbs.clear();
    }

    void saveWhoseAnswerIsLostIsWrittenOnce_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void saveWhoseAnswerIsLostIsWrittenOnce()
    {
        QFETCH(TSqlEngine, engine);
        // The cache is static and outlives one data row, so each engine starts without definitions
        // left by the previous one.
        TRemoteServerModuleChannel::ClearParamsCache();
        TItemServer server(*m_dbs.at(int(engine)));
        TDMAppServerClient connection;
        connection.Connect(QStringLiteral("127.0.0.1:%1").arg(server.Port));
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCfwItem>(&connection);
        QVERIFY(!dm->LocalAppServer());

        TClientDataSet &main = *dm->MainQueryDataset();
        // Asking for record -1 yields the placeholder key -2 and an empty dataset; the test fills
        // in the row itself under that key.
        QCOMPARE(dm->LoadRecord(-1, QStringLiteral("RecNo"), false), -2);
        QCOMPARE(main.RecordCount(), 0);
        main.FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(-2);
        main.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("NET1"));
        main.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Over the wire"));
        main.Post();

        TLoggedLines log;
        server.DropAfterSave = 1;
        const qint64 key = dm->ApplyUpdates(QStringLiteral("Item"));
        QVERIFY(key > 0);
        // One run on the server with a positive key on the client means the repeated call received
        // the first run's outcome.
        QCOMPARE(server.Saves.load(), 1);
        QCOMPARE(Count(engine, QStringLiteral("NET1")), 1);
        QCOMPARE(main.ChangeCount(), 0);
        // Saving again sends nothing.
        QCOMPARE(dm->ApplyUpdates(QStringLiteral("Item")), 0);
        QCOMPARE(server.Saves.load(), 1);
        QCOMPARE(Count(engine, QStringLiteral("NET1")), 1);
        QCOMPARE(log.Containing(QStringLiteral("TDMLocalCfwItem.HandleDSException Error:TDMLocalBaseUpdateDataset.ApplyUpdates: "
                                               "ETransportConnectionLost"))
                     .size(),
                 1);

        // The saved record reads back, the read repeated after a lost connection.
        auto other = TDMBaseLocalDatasnap::Create<TDMLocalCfwItem>(&connection);
        // The second module has no rows yet, so what it shows afterwards must have come from the
        // server on the repeated read.
        server.DropBeforeRead = 1;
        QCOMPARE(other->LoadRecord(key, QStringLiteral("RecNo"), false), key);
        QCOMPARE(log.Containing(QStringLiteral("TDMLocalCfwItem.HandleDSException Error:TDMLocalBaseQuery.InternalRunQuery: "
                                               "ETransportConnectionLost"))
                     .size(),
                 1);
        QCOMPARE(other->MainQueryDataset()->RecordCount(), 1);
        QCOMPARE(other->MainQueryDataset()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Over the wire"));
        QCOMPARE(other->MainQueryDataset()->ChangeCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_ClientOverTransport)
#include "tst_ClientOverTransport.moc"
