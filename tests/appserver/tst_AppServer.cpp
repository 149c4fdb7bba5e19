/*
 * Drives the application server over loopback, in the test's own process and, near the end, as the
 * real program, and checks logins, limits, pooled modules and once-only saves. Clients come in
 * three kinds: a bare transport client, typed method clients on top of it, and TClientSession with
 * client modules, which logs in again after a lost connection. Failures are staged with hooks on
 * the server's store: one that runs before a method can throw to keep it from running, one that
 * runs after it can cut the connection so that the answer is lost. One server and one database per
 * engine are shared by the tests, so UseEngine comes before the work and hooks that refer to a
 * test's locals are taken off before it ends.
 */
#include "AppServerFixture.h"

#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMBaseLocalDSEditProvider.h"
#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "framework/client/TRemoteServerModuleChannel.h"
#include "appserver/core/TAppServerOnceStore.h"
#include "database/connection/OnceCallTable.h"
#include "appserver/core/TAppServerSettings.h"
#include "platform/TClock.h"
#include "platform/RegistryStore.h"
#include "proxy/TVeskoAppServerMethodsClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "platform/transport/TTransportSession.h"
#include "platform/transport/TransportExceptions.h"
#include "support/TestDatabases.h"

#include <sched.h>
#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <future>

#include <atomic>

// Needed for the TTransportValues column in internalMethodsAreRefused_data, as QTest keeps its
// columns as meta types.
Q_DECLARE_METATYPE(TTransportValues)

namespace
{
class TDMLocalAppTestItem : public TDMLocalBaseUpdateDataset
{
    // Pairs the client module with the server class whose methods the hooks below name, as in
    // "TdmServerAppTestItem.GetDataJSON".
    VESKO_CLIENT_DM("TDMLocalAppTestItem", "TdmServerAppTestItem")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
};



// Returns the first column of the first row, or -1 when there is no row. The value is read before
// the commit, while the result is still open.
qint64 Run(TTestDatabase &Db, const QString &Sql)
{
    auto c = Db.Connect();
    auto t = c->StartTransaction();
    auto s = t->Prepare(Sql);
    auto &r = s->Open();
    const qint64 n = r.Next() ? r.Value(0).toLongLong() : -1;
    t->Commit();
    return n;
}

// Counts on a connection of its own, so it sees only what the server has committed. The table name
// goes into the text because SQL takes no parameter there; the value is bound.
qint64 CountRows(TTestDatabase &Db, const QString &Name, const QString &Table = QStringLiteral("APT_ITEM"))
{
    auto c = Db.Connect();
    auto t = c->StartTransaction();
    auto s = t->Prepare(QStringLiteral("select count(*) from %1 where NAME = :NAME").arg(Table));
    s->SetParam(QStringLiteral("NAME"), Name);
    auto &r = s->Open();
    const qint64 n = r.Next() ? r.Value(0).toLongLong() : -1;
    t->Commit();
    return n;
}

// Closes the server's side of a session and polls until it is gone, for at most 1000 times 5 ms,
// about 5 seconds. The hooks need the wait: once it is over, the call they interrupt has no
// connection left to answer on.
void CloseAndWait(TTransportSession &Session)
{
    Session.Close();
    for (int i = 0; i < 1000 && Session.IsOpen(); ++i)
        QThread::msleep(5);
}

// The class name a server failure arrives with.
template <class F> QString FailureClass(F &&Call)
{
    // Only the platform's Exception is caught; anything else leaves this function and fails the
    // test. A call that goes through yields "(none)", so a comparison with an expected class shows
    // what happened.
    try {
        Call();
    } catch (const Exception &e) {
        return e.ClassName();
    }
    return QStringLiteral("(none)");
}

// Output may come in pieces, so it is collected until Text is complete. The 10 seconds count anew
// for each piece; a process that exits or stays silent ends the wait, and the result is then false
// unless Text had come.
bool WaitForLine(QProcess &Process, const QByteArray &Text)
{
    QByteArray seen;
    while (!seen.contains(Text) && Process.waitForReadyRead(10000))
        seen += Process.readAllStandardOutput();
    return seen.contains(Text);
}

// Port 0 lets the system choose. The probe closes when it goes out of scope, which leaves the
// number for the server program to listen on.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

// The application server with its sessions, logins and pools, and the
// client modules connected three-tier to it over loopback.
class tst_AppServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TAppServerFixture> m_fixture;
    // Keyed by the engine as int. The fixture has to be gone before these databases are, which
    // cleanupTestCase sees to.
    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    // The common data function of the tests that run once per engine. It is not a slot, so QTest
    // does not take it for a test.
    static void engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

    // Switches a pointer that all fixtures in this process share, so a test calls it before it
    // connects. An engine without a database makes at() throw.
    void UseEngine(TSqlEngine Engine) { TAppServerTestDatabase::Current() = m_dbs.at(int(Engine)).get(); }

    // The session connection of the desktop program: it logs in after every
    // connect, so a lost connection is followed by a silent re-login.
    struct TClientSession
    {
        TDMAppServerClient Connection;
        int Reconnects = 0;

        explicit TClientSession(const QString &Address)
        {
            // Set before the first Connect. The server name is read before Disconnect, and the
            // login is repeated because a new connection starts as a stranger. The lambda holds
            // this, so a TClientSession must stay where it was made.
            Connection.OnReconnect = [this] {
                ++Reconnects;
                const QString server = Connection.ServerName();
                Connection.Disconnect();
                Connection.Connect(server);
                LogIn();
            };
            Connection.Connect(Address);
            LogIn();
        }
        // The session id of the new login replaces the one of the lost connection.
        void LogIn() { Connection.SetSessionID(TAppServerFixture::Login(*Connection.TransportClient(), "alice", "secret")); }
    };

private slots:
    void initTestCase()
    {
        // Registered under its name before any test expects that class from the server.
        RemoteExceptions::Register<EAppServerSessionMismatch>(QStringLiteral("EAppServerSessionMismatch"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto db = TestDatabases::CreateWithSchema(e, QStringLiteral("appsrv"));
            ClientTestTables::Create(*db);
            ClientTestTables::Exec(*db, QStringLiteral("create sequence APT_GEN"));
            // NAME takes 40 characters; engineTextAboutAValueIsNotPassedOn overruns it with 300.
            ClientTestTables::Exec(*db, QStringLiteral("create table APT_ITEM (ITEMNO bigint not null primary key, "
                                     "AGENCY_LINKNO integer not null, NAME varchar(40))"));
            m_dbs[int(e)] = std::move(db);
        }
        // Comes before the fixture, so that a database is already chosen when the server is built.
        UseEngine(TSqlEngine::Firebird);
        m_fixture = std::make_unique<TAppServerFixture>();
    }
    // Members are destroyed in reverse order, so without this the databases would go while the
    // server still runs.
    void cleanupTestCase() { m_fixture.reset(); }
    // Runs before each test and each data row. The cache is shared by all channels, so what one
    // test or engine left in it would otherwise reach the next.
    void init() { TRemoteServerModuleChannel::ClearParamsCache(); }

    void onlyPreLoginMethodsBeforeLogin()
    {
        auto conn = m_fixture->Connect();
        TdmServerAppTestItemClient items(conn.get(), false);
        TdmTestAppMethodsClient methods(conn.get(), false);
        QCOMPARE(FailureClass([&] { items.Add(1, 2); }), QStringLiteral("EVeskoNotLoggedInException"));
        QCOMPARE(FailureClass([&] { methods.WhoAmI(); }), QStringLiteral("EVeskoNotLoggedInException"));
        QCOMPARE(methods.GetVersionStr(), QStringLiteral("4.10.00.002"));

        // Starts at a value that is not the expected one, so the 1 must have been set by the
        // refused login.
        qint32 code = -1;
        TAppServerFixture::Login(*conn, "alice", "wrong", &code);
        QCOMPARE(code, 1);
        QCOMPARE(FailureClass([&] { items.Add(1, 2); }), QStringLiteral("EVeskoNotLoggedInException"));

        const QString sessionId = TAppServerFixture::Login(*conn, "alice", "secret");
        QVERIFY(!sessionId.isEmpty());
        // The same client objects are served now: the login belongs to the connection's session,
        // not to the object that calls.
        QCOMPARE(items.Add(40, 2), 42);
        QCOMPARE(methods.WhoAmI(), QStringLiteral("ALICE"));

        // After logout the session is back to the pre-login methods.
        methods.Logout(sessionId);
        QCOMPARE(FailureClass([&] { items.Add(1, 2); }), QStringLiteral("EVeskoNotLoggedInException"));
    }

    // The engine's own words about a refused value stay in the server's
    // log; the caller hears the program's message, nothing is stored.
    void engineTextAboutAValueIsNotPassedOn_data() { engines(); }
    void engineTextAboutAValueIsNotPassedOn()
    {
        QFETCH(TSqlEngine, engine);
        UseEngine(engine);
        auto conn = m_fixture->Connect();
        TAppServerFixture::Login(*conn, "alice", "secret");
        TdmServerAppTestItemClient items(conn.get(), false);
        // 300 characters for a field of 40, so the engine itself has to refuse the value.
        const QString name = QString(300, QLatin1Char('N'));
        QString message;
        try {
            items.StoreNameDirectly(name);
            QFAIL("stored");
        } catch (const Exception &e) {
            message = e.Message();
        }
        // Compared as a whole, so a single word of the engine added to the message would fail
        // here.
        QCOMPARE(message, QStringLiteral("A Value Is Too Long For Its Field"));
        TTestDatabase &db = *m_dbs.at(int(engine));
        // StoreNameDirectly writes its row under the fixed key -7, so this finds anything the
        // refused call left.
        QCOMPARE(Run(db, QStringLiteral("select count(*) from APT_ITEM where ITEMNO = -7")), 0);
        // A value that fits is stored as it is.
        items.StoreNameDirectly(QStringLiteral("Fits"));
        QCOMPARE(CountRows(db, QStringLiteral("Fits")), 1);
        {
            // The table is shared with the other tests, and the fixed key would collide the next
            // time the method stores a name.
            auto c = db.Connect();
            auto t = c->StartTransaction();
            t->Execute(QStringLiteral("delete from APT_ITEM where ITEMNO = -7"));
            t->Commit();
        }
    }

    // Calls before login are bounded per address and in all: beyond the
    // bound the answer is "busy" at once, and a logged-in session's calls
    // are still served.
    void anonymousCallsAreBoundedNotQueued()
    {
        // All clients here come from the same address, so the share of 2 per address is used up
        // before the 3 in all: the third call is refused although one place in all is still free.
        TTransportServerOptions options;
        options.maxAnonymousCallsPerPeer = 2;
        options.maxAnonymousCalls = 3;
        TAppServerFixture fixture(options);
        // Logged in before the anonymous calls take their places.
        auto member = fixture.Connect();
        TAppServerFixture::Login(*member, "alice", "secret");
        TdmServerAppTestItemClient memberItems(member.get(), false);

        // Anonymous calls that hold their worker until released.
        QSemaphore gate, entered;
        // The futures come after the clients and so are destroyed before them. A future from
        // std::async waits for its call, and the call still needs its client.
        std::vector<std::unique_ptr<TTransportClient>> clients;
        std::vector<std::future<QString>> held;
        // Released before the held calls are waited for, should a check fail.
        auto release = qScopeGuard([&] { gate.release(100); });
        // Each held call first reports that it has arrived and then waits at the gate, which keeps
        // its place taken.
        fixture.Server->Store().SetBeforeCall(QStringLiteral("TdmTestAppMethods.GetVersionStr"),
                                              [&](TTransportCallContext &, const TTransportValues &) {
                                                  entered.release();
                                                  gate.acquire();
                                              });
        auto call = [](TTransportClient *c) {
            // The async policy starts a thread at once. A deferred call would not begin before
            // get(), and the wait for two arrivals would run out.
            return std::async(std::launch::async, [c] {
                try {
                    return TdmTestAppMethodsClient(c, false).GetVersionStr();
                } catch (const Exception &e) {
                    return e.ClassName();
                }
            });
        };
        for (int i = 0; i < 2; ++i) {
            clients.push_back(fixture.Connect());
            held.push_back(call(clients.back().get()));
        }
        // Going on only after both calls have reached the hook makes sure that both places are
        // taken when the third call comes.
        QVERIFY(entered.tryAcquire(2, 10000));
        // A third from the same address is over its share.
        clients.push_back(fixture.Connect());
        // get() also shows that the answer comes at once: a call that was queued would hang here,
        // because the gate opens further down.
        QCOMPARE(call(clients.back().get()).get(), QStringLiteral("ETransportBusy"));
        // The member, the two held clients and the refused one make 4: being busy costs the call,
        // not the connection.
        QCOMPARE(fixture.Server->Sessions().size(), 4);
        // A logged-in session is not counted.
        QCOMPARE(memberItems.Add(2, 3), 5);
        gate.release(2);
        for (auto &f : held)
            QCOMPARE(f.get(), QStringLiteral("4.10.00.002"));
        // Freed again: the refused client gets its answer now.
        fixture.Server->Store().SetBeforeCall(QStringLiteral("TdmTestAppMethods.GetVersionStr"), {});
        // The hook has been taken off by now; with it, this call would wait at a gate that has no
        // permits left.
        QCOMPARE(TdmTestAppMethodsClient(clients.back().get(), false).GetVersionStr(), QStringLiteral("4.10.00.002"));
    }

    void sessionsAreKeptApart()
    {
        auto a = m_fixture->Connect();
        auto b = m_fixture->Connect();
        const QString idA = TAppServerFixture::Login(*a, "alice", "secret");
        const QString idB = TAppServerFixture::Login(*b, "bob", "secret2");
        TdmTestAppMethodsClient methodsA(a.get(), false), methodsB(b.get(), false);
        QCOMPARE(methodsA.WhoAmI(), QStringLiteral("ALICE"));
        QCOMPARE(methodsB.WhoAmI(), QStringLiteral("BOB"));
        // Knowing another session's id does not let a client act on it.
        QCOMPARE(FailureClass([&] { methodsB.Logout(idA); }), QStringLiteral("EAppServerSessionMismatch"));
        // The same holds for changing the session: the id has to be that of the connection the
        // call arrives on.
        QCOMPARE(FailureClass([&] { methodsB.UpdateSession(idA, "x"); }), QStringLiteral("EAppServerSessionMismatch"));
        QCOMPARE(methodsA.WhoAmI(), QStringLiteral("ALICE"));
        // Bob's own id is accepted, and his logout ends his session alone.
        methodsB.Logout(idB);
        QCOMPARE(methodsA.WhoAmI(), QStringLiteral("ALICE"));
        QCOMPARE(FailureClass([&] { methodsB.WhoAmI(); }), QStringLiteral("EVeskoNotLoggedInException"));

        // The session list keeps the user name as it was typed, whereas WhoAmI answers in
        // capitals.
        bool listed = false;
        for (const auto &s : m_fixture->Server->Sessions())
            if (s.SessionName == idA && s.UserName == QLatin1String("alice"))
                listed = true;
        QVERIFY(listed);
    }

    void clientModulesThreeTier_data() { engines(); }
    void clientModulesThreeTier()
    {
        QFETCH(TSqlEngine, engine);
        UseEngine(engine);
        TClientSession session(m_fixture->Address());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAppTestItem>(&session.Connection);
        // Loading -1 starts a new record and returns -2, the provisional key, which is also
        // written to ITEMNO below. The save replaces it with a real key.
        QCOMPARE(dm->LoadRecord(-1, QStringLiteral("recNo"), false), -2);
        auto *cds = dm->MainQueryDataset();
        cds->FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(-2);
        cds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Three Tier"));
        cds->Post();
        // The return value is the key the server gave the new row, so it must be positive and no
        // longer -2.
        const qint64 key = dm->ApplyUpdates(QStringLiteral("Test"));
        QVERIFY(key > 0);
        QCOMPARE(CountRows(*m_dbs.at(int(engine)), QStringLiteral("Three Tier")), 1);

        QCOMPARE(dm->LoadRecord(key, QStringLiteral("recNo"), false), key);
        QCOMPARE(dm->MainQueryDataset()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Three Tier"));
        // Asks for a further key without saving; it has to be later than the one just used.
        const qint64 next = dm->GetNewRecNo();
        QVERIFY(next > key);
        dm->DeleteRecord(key);
        QCOMPARE(CountRows(*m_dbs.at(int(engine)), QStringLiteral("Three Tier")), 0);
        // The client logs in again silently, so a connection lost on the way would otherwise go
        // unnoticed.
        QCOMPARE(session.Reconnects, 0);
    }

    void providerModuleThreeTier_data() { engines(); }
    void providerModuleThreeTier()
    {
        QFETCH(TSqlEngine, engine);
        UseEngine(engine);
        TClientSession session(m_fixture->Address());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCfwItemProvider>(&session.Connection);
        QCOMPARE(dm->LoadRecord(-1, QStringLiteral("RecNo"), false), -2);
        TClientDataSet &main = *dm->MainQueryDataset();
        // LoadRecord has already opened the new row, so the fields can be set without an Insert.
        QCOMPARE(main.State(), dsInsert);
        main.FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(-2);
        main.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("R1"));
        main.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Provided Remotely"));
        main.Post();
        // Unlike TDMLocalAppTestItem, this module returns 0 from a save that went well; the new
        // key is read from RecNo.
        QCOMPARE(dm->ApplyUpdates(QStringLiteral("Item")), 0); // the key is kept apart
        const qint64 key = dm->RecNo();
        QVERIFY(key > 0);
        // After the save no change may be left pending, or the next save would send the row once
        // more.
        QCOMPARE(main.ChangeCount(), 0);
        QCOMPARE(CountRows(*m_dbs.at(int(engine)), QStringLiteral("Provided Remotely"), QStringLiteral("CFW_ITEM")), 1);

        // A second module has no rows of its own yet, so what it shows must have come from the
        // server.
        auto other = TDMBaseLocalDatasnap::Create<TDMLocalCfwItemProvider>(&session.Connection);
        QCOMPARE(other->LoadRecord(key, QStringLiteral("RecNo"), false), key);
        QCOMPARE(other->MainQueryDataset()->RecordCount(), 1);
        QCOMPARE(other->MainQueryDataset()->FieldByName(QStringLiteral("NAME"))->AsString(),
                 QStringLiteral("Provided Remotely"));
        // An empty text is the success answer here.
        QCOMPARE(other->DeleteRecord(key), QString());
        QCOMPARE(CountRows(*m_dbs.at(int(engine)), QStringLiteral("Provided Remotely"), QStringLiteral("CFW_ITEM")), 0);
    }

    void runningQueryReportsAndIsCancelled()
    {
        TClientSession session(m_fixture->Address());
        TdmServerAppTestItemClient items(session.Connection.TransportClient(), false);
        session.Connection.CancelQuery = false;
        // Not cancelled, all three reports arrive and the last one leaves 3 in QueryProgress.
        QCOMPARE(items.ReportProgress(3), false);
        QCOMPARE(session.Connection.QueryProgress.load(), 3);
        // With the flag already set, the first report is answered with a cancel. The method
        // returns true and the progress stands at 1 instead of 3.
        session.Connection.CancelQuery = true;
        QCOMPARE(items.ReportProgress(3), true);
        QCOMPARE(session.Connection.QueryProgress.load(), 1);
    }

    void droppedReadIsRepeated()
    {
        UseEngine(TSqlEngine::Firebird);
        TClientSession session(m_fixture->Address());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAppTestItem>(&session.Connection);
        // Prepared before the hooks are set, so that they meet RunQuery alone.
        dm->PrepareQuery();
        // Atomic because the hooks run on the server's threads. fetch_sub returns the value before
        // the subtraction: 1 for the first call, which is dropped, and 0 for the repeat, which
        // passes.
        std::atomic<int> drops{1}, runs{0};
        auto &store = m_fixture->Server->Store();
        // The connection is closed first and then the throw keeps the method from running, so the
        // first attempt never counts in runs.
        store.SetBeforeCall("TdmServerAppTestItem.GetDataJSON", [&](TTransportCallContext &c, const TTransportValues &) {
            if (drops.fetch_sub(1) > 0) {
                CloseAndWait(c.Session());
                throw Exception(QStringLiteral("dropped"));
            }
        });
        store.SetAfterCall("TdmServerAppTestItem.GetDataJSON",
                           [&](TTransportCallContext &, void *, const TTransportValue &, const TTransportValues &) { ++runs; });
        dm->RunQuery();
        // The hooks refer to this test's locals, while the store belongs to a server that outlives
        // the test.
        store.SetBeforeCall("TdmServerAppTestItem.GetDataJSON", {});
        store.SetAfterCall("TdmServerAppTestItem.GetDataJSON", {});
        // One new login and one finished run: the read was sent a second time and the caller saw
        // nothing of the loss.
        QCOMPARE(session.Reconnects, 1);
        QCOMPARE(runs.load(), 1);
        QVERIFY(dm->MainQueryDataset()->Active());
    }

    void saveIsNeverRunTwice()
    {
        UseEngine(TSqlEngine::Firebird);
        TClientSession session(m_fixture->Address());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAppTestItem>(&session.Connection);
        dm->LoadRecord(-1, QStringLiteral("recNo"), false);
        auto *cds = dm->MainQueryDataset();
        cds->FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(-2);
        cds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Saved Once"));
        cds->Post();
        // As in droppedReadIsRepeated, the first call loses its connection and later ones do not.
        // Here the cut comes after the method has run.
        std::atomic<int> drops{1}, runs{0};
        auto &store = m_fixture->Server->Store();
        // The save runs; its answer is lost with the connection.
        store.SetAfterCall("TdmServerAppTestItem.ApplyUpdatesJSON",
                           [&](TTransportCallContext &c, void *, const TTransportValue &, const TTransportValues &) {
                               ++runs;
                               if (drops.fetch_sub(1) > 0)
                                   CloseAndWait(c.Session());
                           });
        // The client logs in again and asks once more; the key it receives is the outcome of the
        // one run.
        const qint64 key = dm->ApplyUpdates(QStringLiteral("Test"));
        store.SetAfterCall("TdmServerAppTestItem.ApplyUpdatesJSON", {});
        // The two numbers belong together: there was a reconnect, yet the method ran once, so the
        // repeat was answered from the outcome the server had kept.
        QCOMPARE(session.Reconnects, 1);
        QCOMPARE(runs.load(), 1);
        QVERIFY(key > 0);
        QCOMPARE(CountRows(*m_dbs.at(int(TSqlEngine::Firebird)), QStringLiteral("Saved Once")), 1);
    }

    // The delta of a real save of one new item, taken from a logged-in
    // client module; the save itself is refused before it runs.
    QString NewItemDelta(const QString &Name)
    {
        const QString method = QStringLiteral("TdmServerAppTestItem.ApplyUpdatesJSON");
        auto &store = m_fixture->Server->Store();
        QString delta;
        // The delta is the first argument of the call. Throwing here ends the call before the
        // method starts, so no row is written.
        store.SetBeforeCall(method, [&](TTransportCallContext &, const TTransportValues &args) {
            delta = args.at(0).AsText();
            throw Exception(QStringLiteral("taken"));
        });
        // Leaves the method without a hook on the shared server, so a caller that wants its own
        // hook there sets it after this function.
        auto cleanup = qScopeGuard([&] { store.SetBeforeCall(method, {}); });
        TClientSession session(m_fixture->Address());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAppTestItem>(&session.Connection);
        dm->LoadRecord(-1, QStringLiteral("recNo"), false);
        auto *cds = dm->MainQueryDataset();
        cds->FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(-2);
        cds->FieldByName(QStringLiteral("NAME"))->SetAsString(Name);
        cds->Post();
        // The exception thrown by the hook is expected. If the hook was never reached, the result
        // stays empty, which some callers check.
        try {
            dm->ApplyUpdates(QStringLiteral("Test"));
        } catch (const Exception &) {
        }
        return delta;
    }

    // Returns -1 when no item has this name, so a caller can tell a missing row from a real key.
    qint64 ItemNo(TSqlEngine Engine, const QString &Name)
    {
        auto c = m_dbs.at(int(Engine))->Connect();
        auto t = c->StartTransaction();
        const QVariant no = t->SelectValue(QStringLiteral("select ITEMNO from APT_ITEM where NAME = :NAME"),
                                           {{QStringLiteral("NAME"), Name}});
        t->Commit();
        return no.isNull() ? -1 : no.toLongLong();
    }

    // A save whose answer was lost with its server's connection is sent
    // again, with its once-only key, to another server of the same
    // database: that server answers with the first outcome and saves nothing.
    void saveRepeatedOnAnotherServerIsNotDoneTwice_data() { engines(); }
    void saveRepeatedOnAnotherServerIsNotDoneTwice()
    {
        QFETCH(TSqlEngine, engine);
        UseEngine(engine);
        const QString name = QStringLiteral("Once On Two Servers");
        const QString method = QStringLiteral("TdmServerAppTestItem.ApplyUpdatesJSON");
        // Taken before the hook below is set, and the same text is sent to all three servers.
        const QString delta = NewItemDelta(name);
        QVERIFY(!delta.isEmpty());
        const QString key = TTransportClient::NewOnceKey();

        auto &first = m_fixture->Server->Store();
        // Runs after the save is done, so the row exists although the client never hears of it.
        first.SetAfterCall(method, [](TTransportCallContext &c, void *, const TTransportValue &, const TTransportValues &) {
            CloseAndWait(c.Session());
        });
        auto cleanup = qScopeGuard([&] { first.SetAfterCall(method, {}); });
        // A bare client has no OnReconnect, so the loss surfaces as an exception instead of
        // leading to a silent repeat.
        auto conn = m_fixture->Connect();
        TAppServerFixture::Login(*conn, "alice", "secret");
        TdmServerAppTestItemClient items(conn.get(), false);
        // Given again before each call that is to carry the key, also when the key is the same.
        items.SetNextOnceKey(key);
        QVERIFY_THROWS_EXCEPTION(ETransportConnectionLost, items.ApplyUpdatesJSON(delta));
        // The client saw a failure, but the save went through: its number is read from the table.
        const qint64 saved = ItemNo(engine, name);
        QVERIFY(saved > 0);

        // A server with a memory of its own. It shares nothing but the database with the first
        // one, so the kept outcome has to come from there.
        TAppServerFixture second;
        std::atomic<int> runs{0};
        second.Server->Store().SetBeforeCall(method, [&](TTransportCallContext &, const TTransportValues &) { ++runs; });
        auto again = second.Connect();
        TAppServerFixture::Login(*again, "alice", "secret");
        TdmServerAppTestItemClient items2(again.get(), false);
        items2.SetNextOnceKey(key);
        // The second server answers with the number the first one gave, and runs stays 0 because
        // the method is not entered.
        QCOMPARE(items2.ApplyUpdatesJSON(delta), saved);
        QCOMPARE(runs.load(), 0);
        QCOMPARE(CountRows(*m_dbs.at(int(engine)), name), 1);

        // Another user cannot take the answer with the same key on a server
        // that has it only in the database: the key is alice's, and bob's
        // call under it is his own save.
        TAppServerFixture third;
        third.Server->Store().SetBeforeCall(method, [&](TTransportCallContext &, const TTransportValues &) { ++runs; });
        auto other = third.Connect();
        TAppServerFixture::Login(*other, "bob", "secret2");
        TdmServerAppTestItemClient items3(other.get(), false);
        items3.SetNextOnceKey(key);
        const qint64 bobs = items3.ApplyUpdatesJSON(delta);
        // Bob gets a new number under the same key, so neither his answer nor his row is Alice's.
        QVERIFY(bobs > 0 && bobs != saved);
        QCOMPARE(runs.load(), 1);
        // One row from Alice's single save and one from Bob's.
        QCOMPARE(CountRows(*m_dbs.at(int(engine)), name), 2);
        // Alice's key still answers alice with her first outcome.
        items2.SetNextOnceKey(key);
        QCOMPARE(items2.ApplyUpdatesJSON(delta), saved);
        QCOMPARE(runs.load(), 1);
    }

    // A server restarted (its memory gone) still answers a repeat of a save
    // it committed with the first outcome; a save whose answer never got
    // written is reported done, not done again.
    void repeatAfterRestartGetsTheFirstOutcome_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("answerLost");
        // Two rows per engine: the outcome is still in the database, or it is blanked before the
        // restart.
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + ": answered")) << e << false;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + ": answer never kept")) << e << true;
        }
    }
    void repeatAfterRestartGetsTheFirstOutcome()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, answerLost);
        UseEngine(engine);
        // A name for each case, so the final count sees the saves of this row alone.
        const QString name = answerLost ? QStringLiteral("Once Unanswered") : QStringLiteral("Once Over Restart");
        const QString delta = NewItemDelta(name);
        QVERIFY(!delta.isEmpty());
        const QString key = TTransportClient::NewOnceKey();
        qint64 saved = 0;
        {
            // When this block ends the server is destroyed and its memory with it; what remains is
            // the row in OnceCall.
            TAppServerFixture server;
            auto conn = server.Connect();
            TAppServerFixture::Login(*conn, "alice", "secret");
            TdmServerAppTestItemClient items(conn.get(), false);
            items.SetNextOnceKey(key);
            saved = items.ApplyUpdatesJSON(delta);
        }
        QCOMPARE(ItemNo(engine, name), saved);
        if (answerLost) { // the server died between the commit and the answer's own write
            auto c = m_dbs.at(int(engine))->Connect();
            auto t = c->StartTransaction();
            // The key is kept as its owner's: the same user's of the same agency.
            const qint64 agency =
                t->SelectValue(QStringLiteral("select max(Agency_LinkNo) from OnceCall where upper(LoginName) = 'ALICE'")).toLongLong();
            // The stored key is built from the client's key, the agency and the user, so it has to
            // be built the same way to find the row. Exactly one row must change, or the lost
            // answer has not been staged.
            QCOMPARE(t->Execute(QStringLiteral("update OnceCall set Outcome = null where OnceKey = :K"),
                                {{QStringLiteral("K"), OnceCallTable::StoredKey(key, agency, QStringLiteral("alice"))}}),
                     qint64(1));
            t->Commit();
        }

        TAppServerFixture restarted;
        auto conn = restarted.Connect();
        TAppServerFixture::Login(*conn, "alice", "secret");
        TdmServerAppTestItemClient items(conn.get(), false);
        items.SetNextOnceKey(key);
        // A key without an outcome proves that the save was done, but not what it returned. The
        // server therefore reports that instead of running the save again.
        if (answerLost)
            QCOMPARE(FailureClass([&] { items.ApplyUpdatesJSON(delta); }), QStringLiteral("EOnceCallAnswerLost"));
        else
            QCOMPARE(items.ApplyUpdatesJSON(delta), saved);
        // One row in both cases: neither the repeat that is answered nor the one that is refused
        // stores a second.
        QCOMPARE(CountRows(*m_dbs.at(int(engine)), name), 1);
    }

    // Saves with once-only keys, one after another: the keys are looked up
    // and answered through one connection of the store's, kept for the next
    // save, instead of a database session more beside each pooled module's.
    void onceKeysShareTheStoresConnections_data() { engines(); }
    void onceKeysShareTheStoresConnections()
    {
        QFETCH(TSqlEngine, engine);
        UseEngine(engine);
        TAppServerFixture server;
        auto conn = server.Connect();
        TAppServerFixture::Login(*conn, "alice", "secret");
        TdmServerAppTestItemClient items(conn.get(), false);
        // Database sessions started since Since (the database server's clock), ours left out.
        auto startedSince = [&](const QVariant &Since) {
            auto c = m_dbs.at(int(engine))->Connect();
            auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
            const QVariant n = Since.isNull()
                                   ? t->SelectValue(QStringLiteral("select clock_timestamp()"))
                                   : t->SelectValue(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                                                   "current_database() and pid <> pg_backend_pid() "
                                                                   "and backend_start > :T"),
                                                    {{QStringLiteral("T"), Since}});
            t->Commit();
            return n;
        };
        // Taken after the first save, which may still open what it needs; from then on no lasting
        // session may be added.
        QVariant afterFirst;
        for (int i = 1; i <= 12; ++i) {
            const QString name = QStringLiteral("Shared Once %1").arg(i);
            items.SetNextOnceKey(TTransportClient::NewOnceKey());
            // NewItemDelta works through the shared server with a client of its own, so it does
            // not use up the key just set on items.
            QVERIFY(items.ApplyUpdatesJSON(NewItemDelta(name)) > 0);
            QCOMPARE(CountRows(*m_dbs.at(int(engine)), name), 1);
            // The query uses PostgreSQL's own views and functions, so the time is taken on that
            // engine alone.
            if (engine == TSqlEngine::PostgreSQL && i == 1)
                afterFirst = startedSince({});
        }
        // Firebird has no backends to spare: the session's own connection serves.
        QCOMPARE(server.Server->OnceStore().OpenConnections(), engine == TSqlEngine::PostgreSQL ? 1 : 0);
        // Eleven more saves have followed the first, each with a new key, and none of them left
        // another session open.
        if (engine == TSqlEngine::PostgreSQL)
            QCOMPARE(startedSince(afterFirst).toLongLong(), qint64(0));
    }

    // Keys older than the store keeps them go; younger ones stay.
    void oldOnceKeysArePurged_data() { engines(); }
    void oldOnceKeysArePurged()
    {
        QFETCH(TSqlEngine, engine);
        TTestDatabase &db = *m_dbs.at(int(engine));
        // A clock that stands still makes the ages of the rows below exact, however long the test
        // takes.
        TTestClock clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        auto c = db.Connect();
        auto t = c->StartTransaction();
        // Earlier tests have left keys of their own, which would upset the counts.
        t->Execute(QStringLiteral("delete from OnceCall"));
        const QDateTime now = clock.Now();
        // The rows lie on both sides of the limit: "old" is 60 seconds past KeepHours, "young" 60
        // seconds short of it.
        const QList<QPair<QString, QDateTime>> rows{
            {QStringLiteral("old"), now.addSecs(-qint64(TAppServerOnceStore::KeepHours) * 3600 - 60)},
            {QStringLiteral("young"), now.addSecs(-qint64(TAppServerOnceStore::KeepHours) * 3600 + 60)},
            {QStringLiteral("new"), now}};
        for (const auto &[key, created] : rows)
            t->Execute(QStringLiteral("insert into OnceCall (OnceKey, Method, Created) values (:K, 'M', :C)"),
                       {{QStringLiteral("K"), key}, {QStringLiteral("C"), created}});
        // Committed first, because Purge works in another session and would not see the rows
        // before.
        t->Commit();
        auto session = ClientTestTables::Session(db);
        TAppServerOnceStore store(&clock);
        QCOMPARE(store.Purge(*session), qint64(1));
        auto r = c->StartTransaction();
        // Together the two counts say that both younger keys are still there and that nothing else
        // is.
        QCOMPARE(r->SelectValue(QStringLiteral("select count(*) from OnceCall where OnceKey in ('young', 'new')")).toInt(), 2);
        QCOMPARE(r->SelectValue(QStringLiteral("select count(*) from OnceCall")).toInt(), 2);
        r->Commit();
    }

    void manyClientsAtOnce()
    {
        // 16 clients with 1000 calls each make 16000 calls. Odd clients log in as bob and even
        // ones as alice, so sessions of both users run side by side.
        constexpr int kClients = 16;
        constexpr int kCalls = 1000;
        std::atomic<int> failures{0}, done{0};
        QList<QThread *> threads;
        for (int c = 0; c < kClients; ++c) {
            // c is captured by value, since the loop changes it while the threads run.
            threads << QThread::create([&, c] {
                try {
                    auto conn = m_fixture->Connect();
                    TAppServerFixture::Login(*conn, c % 2 ? "bob" : "alice", c % 2 ? "secret2" : "secret");
                    TdmServerAppTestItemClient items(conn.get(), false);
                    for (int i = 0; i < kCalls; ++i) {
                        // The sum depends on the client and on the call, as 3 + 5 = 8 for client 3
                        // and call 5, so an answer that belongs to another call is very likely to
                        // show.
                        if (items.Add(c, i) != c + i)
                            ++failures;
                        else
                            ++done;
                    }
                } catch (...) {
                    ++failures;
                }
            });
            threads.last()->start();
        }
        // At most two minutes for each thread, so that a call that hangs fails the test instead of
        // stopping it.
        for (QThread *t : threads) {
            QVERIFY(t->wait(120000));
            delete t;
        }
        QCOMPARE(failures.load(), 0);
        // A client that ended early would lower this number as well as raise the failures.
        QCOMPARE(done.load(), kClients * kCalls);
    }

    void settingsFromTheServerKey()
    {
        QTemporaryDir dir;
        // An empty store first, so that Read has nothing but its defaults to return.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, dir.filePath("machine.ini"));
        TAppServerSettings defaults = TAppServerSettings::Read();
        QCOMPARE(defaults.Port, quint16(211));
        QCOMPARE(defaults.AllowPlainRemote, false);
        TTransportServerOptions limits;
        // Copies the settings into the transport's options and converts the units on the way:
        // kilobytes to bytes and seconds to milliseconds.
        defaults.ApplyLimits(limits);
        QCOMPARE(limits.maxConnections, 1000);
        QCOMPARE(limits.maxCallsPerSession, 16);
        QCOMPARE(limits.maxFrameSizeBeforeLogin, qint64(1024 * 1024));
        QCOMPARE(limits.loginTimeoutMs, 30000);
        QCOMPARE(limits.maxAnonymousCallsPerPeer, 2);
        QCOMPARE(limits.maxAnonymousCalls, 4);
        {
            auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
            // KeyPath turns the Windows style path into the form in which the store takes its
            // keys.
            const QString key = RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver"));
            reg->setValue(key + "/Port", 2111);
            reg->setValue(key + "/CertificateFile", "/etc/vesko/server.pem");
            reg->setValue(key + "/MaxWorkers", 0); // out of range: the default
            reg->setValue(key + "/AllowPlainRemote", 1);
            reg->setValue(key + "/MaxConnections", 50);
            reg->setValue(key + "/MaxCallsPerSession", 4);
            reg->setValue(key + "/PreLoginFrameKB", 64);
            reg->setValue(key + "/LoginTimeoutSeconds", 0); // no deadline
            reg->setValue(key + "/MaxLoginCallsPerAddress", 5);
            reg->setValue(key + "/MaxLoginCalls", 0); // no bound in all
            // Written out before Read opens the store anew.
            reg->sync();
        }
        const TAppServerSettings s = TAppServerSettings::Read();
        // Done before the checks, because a failing QCOMPARE leaves the function at once and would
        // leave later tests with a file in a directory that is gone.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, QString());
        QCOMPARE(s.Port, quint16(2111));
        QCOMPARE(s.CertificateFile, QStringLiteral("/etc/vesko/server.pem"));
        // A 0 is handled by its setting: for MaxWorkers it is out of range and gives the default,
        // while for LoginTimeoutSeconds and MaxLoginCalls it means no limit and is kept.
        QCOMPARE(s.MaxWorkers, TAppServerSettings::DefaultWorkers());
        QCOMPARE(s.AllowPlainRemote, true);
        s.ApplyLimits(limits);
        QCOMPARE(limits.maxWorkers, TAppServerSettings::DefaultWorkers());
        QCOMPARE(limits.maxConnections, 50);
        QCOMPARE(limits.maxCallsPerSession, 4);
        // The 64 in the store are kilobytes: 64 * 1024 = 65536 bytes.
        QCOMPARE(limits.maxFrameSizeBeforeLogin, qint64(64 * 1024));
        QCOMPARE(limits.loginTimeoutMs, 0);
        QCOMPARE(limits.maxAnonymousCallsPerPeer, 5);
        QCOMPARE(limits.maxAnonymousCalls, 0);
        // Without a bound in all the cap stays 0 as well, although each address still has its
        // share of 5.
        QCOMPARE(limits.AnonymousCallsCap(), 0);
    }

    // Without a setting the server runs 16 calls at once per processor it
    // may use, from 16 to 64; a setting still wins.
    void workersFollowTheProcessors_data()
    {
        // Three processors give 3 * 16 = 48 and four give 64; eight would give 128 and are held at
        // 64.
        QTest::addColumn<int>("processors");
        QTest::addColumn<int>("workers");
        QTest::newRow("one") << 1 << 16;
        QTest::newRow("two") << 2 << 32;
        QTest::newRow("three") << 3 << 48;
        QTest::newRow("four") << 4 << 64;
        QTest::newRow("eight") << 8 << 64;
    }
    void workersFollowTheProcessors()
    {
        QFETCH(int, processors);
        QFETCH(int, workers);
        // The processors this thread may use now; the set serves both to choose from and to
        // restore afterwards.
        cpu_set_t all;
        CPU_ZERO(&all);
        QCOMPARE(::sched_getaffinity(0, sizeof(all), &all), 0);
        if (CPU_COUNT(&all) < processors)
            QSKIP("fewer processors on this machine");
        cpu_set_t some;
        CPU_ZERO(&some);
        // Takes the first allowed processors, whose numbers may have gaps: from 2, 5 and 7, a row
        // that wants two gets 2 and 5.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &some);
                ++taken;
            }
        QCOMPARE(::sched_setaffinity(0, sizeof(some), &some), 0);
        // The restriction would otherwise stay on this thread and pass to the threads it starts in
        // later tests.
        auto restore = qScopeGuard([&] { ::sched_setaffinity(0, sizeof(all), &all); });
        QCOMPARE(TAppServerSettings::DefaultWorkers(), workers);

        QTemporaryDir dir;
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, dir.filePath("machine.ini"));
        auto resetRoot = qScopeGuard([] { RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, QString()); });
        // The store is empty, so Read has to arrive at the same number as DefaultWorkers.
        QCOMPARE(TAppServerSettings::Read().MaxWorkers, workers);
        {
            auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
            reg->setValue(RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver")) + "/MaxWorkers", 100);
            reg->sync();
        }
        // 100 is above 64: the upper end holds for the default, not for a number that was set.
        QCOMPARE(TAppServerSettings::Read().MaxWorkers, 100);
    }

    void internalMethodsAreRefused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<TTransportValues>("args");
        // One text argument for the methods that take an action name, so that the refusal is not
        // about a wrong number of arguments.
        const TTransportValues action{TTransportValue::Text(QStringLiteral("Test"))};
        QTest::newRow("GrabDatabaseConnection") << "TdmServerAppTestItem.GrabDatabaseConnection" << action;
        QTest::newRow("ReleaseDatabaseConnection") << "TdmServerAppTestItem.ReleaseDatabaseConnection" << action;
        QTest::newRow("DoBeforeApplyUpdates") << "TdmServerAppTestItem.DoBeforeApplyUpdates" << TTransportValues();
        QTest::newRow("StartTransaction") << "TdmServerAppTestItem.StartTransaction" << action;
        QTest::newRow("CreateMainDataset") << "TdmServerAppTestItem.CreateMainDataset" << TTransportValues();
        QTest::newRow("application methods' Initialize") << "TdmTestAppMethods.Initialize" << TTransportValues();
    }
    void internalMethodsAreRefused()
    {
        QFETCH(QString, method);
        QFETCH(TTransportValues, args);
        auto conn = m_fixture->Connect();
        TAppServerFixture::Login(*conn, "alice", "secret");
        try {
            // Called by name with raw values, past the typed clients. Alice is logged in, so it is
            // not the login guard that refuses.
            conn->Call(method, args);
            QFAIL("the server ran it");
        } catch (const Exception &e) {
            // Class and message are both compared, since a method that ran and failed would raise
            // an exception too.
            QCOMPARE(e.ClassName(), QStringLiteral("EServerMethodNotRemote"));
            QCOMPARE(e.Message(), method + QStringLiteral(" cannot be called remotely"));
        }
        // The session's client methods are served as before.
        TdmServerAppTestItemClient items(conn.get(), false);
        QCOMPARE(items.Add(40, 2), 42);
    }

    void onceKeyDoesNotPassTheLoginGuard()
    {
        UseEngine(TSqlEngine::Firebird);
        const QString name = QStringLiteral("Once Before Login");
        const QString method = QStringLiteral("TdmServerAppTestItem.ApplyUpdatesJSON");
        auto &store = m_fixture->Server->Store();
        // A real save's delta, taken from a logged-in client and not run.
        QString delta;
        // The same way of taking a delta as in NewItemDelta: keep the first argument, then throw
        // so that nothing is saved.
        store.SetBeforeCall(method, [&](TTransportCallContext &, const TTransportValues &args) {
            delta = args.at(0).AsText();
            throw Exception(QStringLiteral("taken"));
        });
        {
            TClientSession session(m_fixture->Address());
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAppTestItem>(&session.Connection);
            dm->LoadRecord(-1, QStringLiteral("recNo"), false);
            auto *cds = dm->MainQueryDataset();
            cds->FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(-2);
            cds->FieldByName(QStringLiteral("NAME"))->SetAsString(name);
            cds->Post();
            // The throw is part of the plan; a save that went through would add a row and spoil
            // the counts below.
            QVERIFY_THROWS_EXCEPTION(Exception, dm->ApplyUpdates(QStringLiteral("Test")));
        }
        std::atomic<int> runs{0};
        // Takes the place of the throwing hook. From here on the save may run, and each run is
        // counted.
        store.SetBeforeCall(method, [&](TTransportCallContext &, const TTransportValues &) { ++runs; });
        auto cleanup = qScopeGuard([&] { store.SetBeforeCall(method, {}); });
        QVERIFY(!delta.isEmpty());

        auto conn = m_fixture->Connect();
        TdmServerAppTestItemClient items(conn.get(), false);
        const QString key = TTransportClient::NewOnceKey();
        // Twice with the same key: had the first refusal been kept as the outcome, or had the key
        // been taken for a known one, the second attempt would end differently.
        for (int attempt = 0; attempt < 2; ++attempt) {
            items.SetNextOnceKey(key);
            QCOMPARE(FailureClass([&] { items.ApplyUpdatesJSON(delta); }), QStringLiteral("EVeskoNotLoggedInException"));
        }
        // The guard comes before the hook, so a refused call does not even reach the counter.
        QCOMPARE(runs.load(), 0);
        QCOMPARE(CountRows(*m_dbs.at(int(TSqlEngine::Firebird)), name), 0);
        // The refusal was not kept under the key: logged in, the same save runs, once.
        TAppServerFixture::Login(*conn, "alice", "secret");
        items.SetNextOnceKey(key);
        const qint64 recNo = items.ApplyUpdatesJSON(delta);
        QVERIFY(recNo > 0);
        // The third use of the key once logged in as Alice would be no different from this second
        // one: the kept number comes back and runs stays at 1.
        items.SetNextOnceKey(key);
        QCOMPARE(items.ApplyUpdatesJSON(delta), recNo);
        QCOMPARE(runs.load(), 1);
        QCOMPARE(CountRows(*m_dbs.at(int(TSqlEngine::Firebird)), name), 1);
    }

    void emptySessionNameIsNobodys()
    {
        auto conn = m_fixture->Connect();
        const QString id = TAppServerFixture::Login(*conn, "alice", "secret");
        TdmTestAppMethodsClient methods(conn.get(), false);
        // The session is logged in and the call is its own, yet an empty id matches no session,
        // not even this one.
        QCOMPARE(FailureClass([&] { methods.UpdateSession(QString(), QStringLiteral("x")); }),
                 QStringLiteral("EAppServerSessionMismatch"));
        QCOMPARE(FailureClass([&] { methods.Logout(QString()); }), QStringLiteral("EAppServerSessionMismatch"));
        // Sent as a raw call, because the typed Logout takes a text and could not pass a
        // default-made value.
        QCOMPARE(FailureClass([&] { conn->Call(QStringLiteral("TdmTestAppMethods.Logout"), {TTransportValue()}); }),
                 QStringLiteral("EAppServerSessionMismatch"));
        QCOMPARE(methods.WhoAmI(), QStringLiteral("ALICE"));
        // With its real id the session may do what was just refused, so the refusals were about
        // the id.
        methods.UpdateSession(id, QStringLiteral("x"));
        methods.Logout(id);
        QCOMPARE(FailureClass([&] { methods.WhoAmI(); }), QStringLiteral("EVeskoNotLoggedInException"));
    }

    void anonymousFrameLimitUntilLogin()
    {
        TTransportServerOptions options;
        // Half the size of the text sent below, so the frame is over the limit whatever else it
        // carries.
        options.maxFrameSizeBeforeLogin = 16 * 1024;
        TAppServerFixture small(options);
        const QString big(32 * 1024, QLatin1Char('x'));
        // Refused as a frame, not by the login guard: the connection goes
        // (the refusal may be overtaken by the reset of the unread rest).
        const QStringList asFrame{"ETransportFrameTooLarge", "ETransportConnectionLost"};
        auto anonymous = small.Connect();
        TdmTestAppMethodsClient stranger(anonymous.get(), false);
        const QString refused = FailureClass([&] { stranger.UpdateSession(anonymous->SessionId(), big); });
        QVERIFY2(asFrame.contains(refused), qPrintable(refused));
        // The client learns of the closed connection a little later, so this is tried repeatedly.
        QTRY_VERIFY(!anonymous->IsConnected());

        auto conn = small.Connect();
        const QString id = TAppServerFixture::Login(*conn, "alice", "secret");
        TdmTestAppMethodsClient methods(conn.get(), false);
        // The same 32 KB now pass, since the login has lifted the small limit for this session.
        methods.UpdateSession(id, big);
        methods.Logout(id);
        // After the logout the session counts as anonymous again, and the small limit is back with
        // it.
        const QString afterLogout = FailureClass([&] { methods.UpdateSession(id, big); });
        QVERIFY2(asFrame.contains(afterLogout), qPrintable(afterLogout));
        QTRY_VERIFY(!conn->IsConnected());
    }

    void plainConnectionFromAnotherComputerIsRefusedAtOnce()
    {
        // Connecting to this computer's own network address makes the peer look like another
        // computer: the server sees that address and not loopback. Link-local addresses are left
        // out, and the last match is used.
        QHostAddress outside;
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
                outside = a;
        if (outside.isNull())
            QSKIP("this computer has no address but loopback");
        for (const bool allowed : {false, true}) {
            TTransportServerOptions options;
            options.address = outside;
            // Port 0 lets the system choose; Start returns the number it got.
            options.port = 0;
            TVeskoAppServer server(options, false);
            server.SetAllowPlainRemote(allowed);
            const quint16 port = server.Start();
            TTransportClient client;
            if (allowed) {
                client.Connect(outside.toString(), port);
                // A session id shows that the server has greeted the client.
                QVERIFY(!client.SessionId().isEmpty());
                // The server may list the session slightly after the client has its greeting,
                // hence the repeated tries.
                QTRY_COMPARE(server.Sessions().size(), 1);
                QCOMPARE(server.Sessions().first().PeerAddress, outside.toString());
                continue;
            }
            try {
                client.Connect(outside.toString(), port, 3000);
                QFAIL("greeted");
            } catch (const ETransportConnectError &e) {
                // Told before any greeting, so before a password could be sent.
                QVERIFY2(e.Message().contains(QLatin1String("Unencrypted Connections From Its Own Computer Only")),
                         qPrintable(e.Message()));
            }
            // The refused connection has not become a session.
            QVERIFY(server.Sessions().isEmpty());
        }
    }

    void plainConnectionsFromThisComputerOnly_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("allowPlain");
        QTest::addColumn<bool>("served");
        QTest::newRow("loopback in clear") << "127.0.0.1" << false << false << true;
        QTest::newRow("IPv6 loopback in clear") << "::1" << false << false << true;
        // An IPv4 loopback peer appears in this form on a socket that serves IPv6 and IPv4
        // together, so it has to count as loopback too.
        QTest::newRow("mapped loopback in clear") << "::ffff:127.0.0.1" << false << false << true;
        QTest::newRow("other computer in clear") << "192.168.1.20" << false << false << false;
        QTest::newRow("other computer over TLS") << "192.168.1.20" << true << false << true;
        QTest::newRow("other computer in clear, allowed by setting") << "192.168.1.20" << false << true << true;
    }
    void plainConnectionsFromThisComputerOnly()
    {
        QFETCH(QString, peer);
        QFETCH(bool, tls);
        QFETCH(bool, allowPlain);
        QFETCH(bool, served);
        // The rule is asked directly, without sockets. The rows amount to this: a peer is served
        // if it is loopback, uses TLS, or plain connections are allowed.
        QCOMPARE(TVeskoAppServer::PlainSessionAllowed(peer, tls, allowPlain), served);
    }

    void serverProgramOverTls()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                       "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(60000));
        QVERIFY2(openssl.exitCode() == 0, openssl.readAllStandardError().constData());

        const quint16 port = FreePort();
        QProcess server;
        server.start(QStringLiteral(VESKO_APPSERVER_EXE),
                     {QStringLiteral("--port"), QString::number(port), QStringLiteral("--listen"),
                      QStringLiteral("127.0.0.1"), QStringLiteral("--certificate"), cert, QStringLiteral("--key"), key});
        // Waiting for this line makes sure that the port is open, and its ending that the program
        // really took up the certificate.
        QVERIFY(WaitForLine(server, "listening on port " + QByteArray::number(port) + " (TLS)"));
        TTransportClientOptions options;
        options.tls = true;
        // A self-signed certificate is its own issuer, so the client has to be given it as an
        // authority or the handshake fails.
        options.caCertificates = QSslCertificate::fromPath(cert);
        TDMAppServerClient connection;
        connection.SetTransportOptions(options);
        connection.Connect(QStringLiteral("127.0.0.1:%1").arg(port));
        TVeskoAppServerMethodsClient methods(connection.TransportClient(), false);
        QCOMPARE(methods.GetVersionStr(), QStringLiteral("4.10.00.002"));
        connection.Disconnect();
        // A client that does not speak TLS gets nowhere.
        TDMAppServerClient plain;
        // The server waits for a handshake that this client never begins, so Connect ends in an
        // error and not in a session.
        QVERIFY_THROWS_EXCEPTION(ETransportConnectError, plain.Connect(QStringLiteral("127.0.0.1:%1").arg(port)));
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }

    void serverProgramListensAndGuards()
    {
        const quint16 port = FreePort();
        QProcess server;
        server.start(QStringLiteral(VESKO_APPSERVER_EXE), {QStringLiteral("--port"), QString::number(port),
                                                           QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
        // The program has to be listening before the client connects, or the connection would be
        // refused.
        QVERIFY(WaitForLine(server, "listening on port " + QByteArray::number(port)));
        TTransportClient client;
        client.Connect(QStringLiteral("127.0.0.1"), port);
        // A method of the real program, asked for before any login. The login guard must answer,
        // so the call does not get as far as the data.
        QCOMPARE(FailureClass([&] { client.Call(QStringLiteral("TdmServerGLBranch.GetDataJSON"), {TTransportValue::Text({})}); }),
                 QStringLiteral("EVeskoNotLoggedInException"));
        client.Disconnect();
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
        // On Unix, terminate sends SIGTERM. A process that does not handle it is reported as a
        // crash, so a normal exit with code 0 shows that the program shuts down by itself.
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
    }
};

// No display is needed: the guiless main gives a QCoreApplication, whose event support the sockets
// and processes use.
QTEST_GUILESS_MAIN(tst_AppServer)
#include "tst_AppServer.moc"
