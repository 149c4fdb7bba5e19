// Soak run of the application server program: N clients log in by alias and
// call small methods and a dataset read in a loop for D seconds. The server
// is a separate veskoappserver process on a fresh embedded Firebird
// database; its resident memory (VmRSS) is read before (after one client),
// during (peak), one minute after the clients left, and once its idle pooled
// connections are due to be closed (IdleConnectionThreshold plus one
// maintenance tick). At the end it is stopped with SIGTERM and its exit time
// is reported.
//
// Not run by ctest (the default run takes about five minutes). By hand:
//   build/bench/appserver/soak_appserver
//   build/bench/appserver/soak_appserver --clients 64 --seconds 60 --after 60
// A short run (idle connections closed after 5 s, so within 75 s):
//   build/bench/appserver/soak_appserver --clients 8 --seconds 10 --after 10 --set IdleConnectionThreshold=5
// With --flood N, first N connections each send --flood-logins (50) logins
// of a user that does not exist, all at once, while one logged-in client
// keeps calling and another client logs in; their wait is reported (goal:
// every call of the logged-in client under --flood-max-ms, 100).
//   build/bench/appserver/soak_appserver --flood 60 --clients 8 --seconds 10 --after 0
// With --servers 1,2,3 it runs several servers on one PostgreSQL database
// instead (VESKO_TEST_PG; see soak_cluster.cpp), then kills one of two:
//   taskset -c 2-7 build/bench/appserver/soak_appserver --servers 1,2,3 --clients 64 --seconds 30 --kill-after 10
// and, for scaling figures, each server on processors of its own, away from
// the clients (the program's own affinity) and the database server:
//   taskset -c 2-3 build/bench/appserver/soak_appserver --servers 1,2,3 --server-cpus 4/5/6 --kill-after 0
// Exit code 0 when no call failed, the server exited in time and its memory
// once the idle connections were closed stayed within --max-ratio (1.5)
// times the memory before, and a flood kept to its goal; else 1.
#include "../../tests/database/login/LoginFixture.h"
#include "soak_cluster.h"

#include "appserver/core/TAppServerSettings.h"
#include "database/ciphers/CredentialCipher.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"
#include "platform/transport/TTransportBusyRetry.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TransportExceptions.h"
#include "proxy/TVeskoAppServerMethodsClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
const QString kUser = QStringLiteral("SOAK");
const QString kPassword = QStringLiteral("Soak#Pass7");

struct TOptions
{
    int clients = 64;
    int seconds = 60;
    int afterSeconds = 60;
    int freedSeconds = -1; // -1: from the server's settings
    int sampleMs = 250;
    int reloginEvery = 0;
    double maxRatio = 1.5;
    QString server;
    QStringList serverSettings; // NAME=VALUE under the server's key
    int floodConnections = 0;
    int floodLogins = 50;
    double floodMaxMs = 100.0;
    TClusterOptions cluster;
};

template <class... A> void Say(const char *Format, A... Args)
{
    std::printf(Format, Args...);
    std::fflush(stdout);
}

// Resident memory of a process in KiB; 0 once it is gone.
qint64 RssKb(qint64 Pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

double Mb(qint64 Kb)
{
    return double(Kb) / 1024.0;
}

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

TOptions ParseOptions(const QCoreApplication &App)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Soak run of veskoappserver: throughput and memory given back"));
    p.addHelpOption();
    const QCommandLineOption clients(QStringLiteral("clients"), QStringLiteral("Clients at once (64)."),
                                     QStringLiteral("n"), QStringLiteral("64"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Seconds of calls (60)."),
                                     QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption after(QStringLiteral("after"),
                                   QStringLiteral("Seconds after the clients left of the first reading (60)."),
                                   QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption freed(QStringLiteral("freed-after"),
                                   QStringLiteral("Seconds after the clients left of the reading the goal is "
                                                  "checked on; default: the server's IdleConnectionThreshold plus "
                                                  "one maintenance tick and 10 s."),
                                   QStringLiteral("s"), QStringLiteral("-1"));
    const QCommandLineOption sample(QStringLiteral("sample-ms"), QStringLiteral("Memory sample interval (250)."),
                                    QStringLiteral("ms"), QStringLiteral("250"));
    const QCommandLineOption relogin(QStringLiteral("relogin-every"),
                                     QStringLiteral("Rounds after which a client logs out, reconnects and logs in "
                                                    "again; 0 = once per run (0)."),
                                     QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption ratio(QStringLiteral("max-ratio"),
                                   QStringLiteral("Highest memory after / before that passes (1.5)."),
                                   QStringLiteral("x"), QStringLiteral("1.5"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("The veskoappserver program."),
                                    QStringLiteral("path"), QStringLiteral(VESKO_APPSERVER_EXE));
    const QCommandLineOption setting(QStringLiteral("set"),
                                     QStringLiteral("A server setting, e.g. --set IdleConnectionThreshold=30 "
                                                    "(repeatable)."),
                                     QStringLiteral("name=value"));
    const QCommandLineOption flood(QStringLiteral("flood"),
                                   QStringLiteral("Connections that flood the server with unknown-user logins "
                                                  "before the run (0: none)."),
                                   QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption floodLogins(QStringLiteral("flood-logins"),
                                         QStringLiteral("Logins each flooding connection sends (50)."),
                                         QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption floodMax(QStringLiteral("flood-max-ms"),
                                      QStringLiteral("Longest call of the logged-in client during the flood that "
                                                     "passes (100)."),
                                      QStringLiteral("ms"), QStringLiteral("100"));
    const QCommandLineOption servers(QStringLiteral("servers"),
                                     QStringLiteral("Server counts to run on one PostgreSQL database, e.g. 1,2,3 "
                                                    "(none: the single-server soak)."),
                                     QStringLiteral("list"));
    const QCommandLineOption killAfter(QStringLiteral("kill-after"),
                                       QStringLiteral("With --servers: seconds into the kill run of two servers "
                                                      "after which one gets SIGKILL (10); 0: no kill run."),
                                       QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption serverCpus(QStringLiteral("server-cpus"),
                                        QStringLiteral("With --servers: the processors of each server, e.g. 4/5/6-7 "
                                                       "(none: unpinned)."),
                                        QStringLiteral("list"));
    const QCommandLineOption startSpread(QStringLiteral("start-spread-ms"),
                                         QStringLiteral("With --servers: milliseconds between two clients' first "
                                                        "logins (50)."),
                                         QStringLiteral("ms"), QStringLiteral("50"));
    p.addOptions({clients, seconds, after, freed, sample, relogin, ratio, server, setting, flood, floodLogins, floodMax,
                  servers, killAfter, serverCpus, startSpread});
    p.process(App);
    TOptions o;
    o.clients = std::max(1, p.value(clients).toInt());
    o.seconds = std::max(1, p.value(seconds).toInt());
    o.afterSeconds = std::max(0, p.value(after).toInt());
    o.freedSeconds = p.value(freed).toInt();
    o.sampleMs = std::max(20, p.value(sample).toInt());
    o.reloginEvery = std::max(0, p.value(relogin).toInt());
    o.maxRatio = p.value(ratio).toDouble();
    o.server = p.value(server);
    o.serverSettings = p.values(setting);
    o.cluster.serverSettings = o.serverSettings;
    o.floodConnections = std::max(0, p.value(flood).toInt());
    o.floodLogins = std::max(1, p.value(floodLogins).toInt());
    o.floodMaxMs = p.value(floodMax).toDouble();
    for (const QString &n : p.value(servers).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (n.trimmed().toInt() > 0)
            o.cluster.serverCounts << n.trimmed().toInt();
    o.cluster.clients = o.clients;
    o.cluster.seconds = o.seconds;
    o.cluster.killAfterSeconds = std::max(0, p.value(killAfter).toInt());
    o.cluster.killRun = o.cluster.killAfterSeconds > 0;
    o.cluster.server = o.server;
    o.cluster.serverCpus = ParseServerCpus(p.value(serverCpus));
    o.cluster.startSpreadMs = std::max(0, p.value(startSpread).toInt());
    return o;
}

// One client: its own connection and session.
class TSoakClient
{
public:
    TSoakClient(quint16 Port, QString Alias) : m_port(Port), m_alias(std::move(Alias)) {}

    void LogIn()
    {
        m_client = std::make_unique<TTransportClient>();
        m_client->Connect(QStringLiteral("127.0.0.1"), m_port);
        m_methods = std::make_unique<TVeskoAppServerMethodsClient>(m_client.get(), false);
        QString sessionId, error;
        // A server busy with logins answers so at once: ask again, as the
        // program's own login does.
        TTransportBusyRetry retry;
        const qint32 code = retry.Run([&] {
            return m_methods->Login(m_alias, {}, {}, {}, {}, {}, kUser, kPassword, 1, QStringLiteral("soak_appserver"),
                                    1, 0, 0, sessionId, error, {}, {}, {});
        });
        m_busyAnswers += retry.BusyAnswers();
        if (code != 0)
            throw Exception(QStringLiteral("Login %1: %2").arg(code).arg(error));
        m_sessionId = sessionId;
    }

    void LogOut()
    {
        if (!m_methods)
            return;
        try {
            m_methods->Logout(m_sessionId);
        } catch (...) {
        }
        m_methods.reset();
        m_client->Disconnect();
        m_client.reset();
    }

    // Small methods, then a dataset read; returns the calls made.
    int Round()
    {
        m_methods->GetVersionStr();
        m_methods->GetUserProfileNo();
        m_methods->GetDBPath();
        m_methods->TableVersion();
        const QString rows = m_methods->AdHocQueryJSON(
            QStringLiteral("select first 20 r.RDB$RELATION_ID, r.RDB$RELATION_NAME, r.RDB$SYSTEM_FLAG "
                           "from RDB$RELATIONS r order by r.RDB$RELATION_NAME"),
            {});
        if (rows.size() < 100)
            throw Exception(QStringLiteral("Short dataset: ") + rows);
        return 5;
    }

    TVeskoAppServerMethodsClient &Methods() { return *m_methods; }
    int BusyAnswers() const { return m_busyAnswers; }

private:
    int m_busyAnswers = 0;
    quint16 m_port;
    QString m_alias;
    std::unique_ptr<TTransportClient> m_client;
    std::unique_ptr<TVeskoAppServerMethodsClient> m_methods;
    QString m_sessionId;
};

struct TCounters
{
    std::atomic<qint64> calls{0};
    std::atomic<qint64> errors{0};
    std::atomic<bool> stop{false};
    std::mutex firstErrorLock;
    QString firstError;

    void Failed(const QString &Text)
    {
        ++errors;
        std::lock_guard<std::mutex> l(firstErrorLock);
        if (firstError.isEmpty())
            firstError = Text;
    }
};

void RunClient(quint16 Port, const QString &Alias, int ReloginEvery, TCounters &Counters)
{
    TSoakClient client(Port, Alias);
    bool in = false;
    int rounds = 0;
    while (!Counters.stop) {
        try {
            if (!in) {
                client.LogIn();
                in = true;
                ++Counters.calls;
            }
            Counters.calls += client.Round();
            if (ReloginEvery > 0 && ++rounds % ReloginEvery == 0) {
                client.LogOut();
                in = false;
            }
        } catch (const std::exception &e) {
            Counters.Failed(QString::fromUtf8(e.what()));
            client.LogOut();
            in = false;
            QThread::msleep(50);
        }
    }
    client.LogOut();
}

// The server's pooled connections, asked by one more client (whose login
// takes one of them, or makes one when none is left).
int PooledConnections(quint16 Port, const QString &Alias)
{
    TSoakClient client(Port, Alias);
    client.LogIn();
    const QJsonObject status = QJsonDocument::fromJson(client.Methods().GetPoolStatusJSON().toUtf8()).object();
    client.LogOut();
    return status.value(QStringLiteral("Interbase")).toObject().value(QStringLiteral("TotalCount")).toInt(-1);
}

// Seconds after its last use by which the server has closed an idle
// connection, with the settings it reads from the same key.
int ClosedAfterSeconds()
{
    const TDatabaseConnectionPool probe(QStringLiteral("SoakProbe"), 0);
    const int tick = TAppServerSettings::Read().PoolMaintenanceMinutes * 60;
    return tick > 0 ? probe.IdleConnectionThreshold() + tick + 10 : -1;
}

struct TFloodResult
{
    qint64 refused = 0;        // answered "invalid login"
    qint64 busy = 0;           // answered "busy" at once
    qint64 otherErrors = 0;
    QString firstError;
    double floodSeconds = 0;
    QList<double> memberCallsMs; // the logged-in client's calls during the flood
    double newcomerLoginMs = -1; // another client's login, busy answers and retries included
    int newcomerBusy = 0;
};

double Percentile(QList<double> Values, double P)
{
    if (Values.isEmpty())
        return 0;
    std::sort(Values.begin(), Values.end());
    return Values.at(std::min<qsizetype>(Values.size() - 1, qsizetype(P * double(Values.size() - 1) + 0.5)));
}

// Connections that each send unknown-user logins one after the other, while
// a logged-in client calls a small method in a loop and one more client
// connects and logs in halfway through.
TFloodResult Flood(quint16 Port, const QString &Alias, int Connections, int Logins)
{
    TFloodResult result;
    std::mutex lock;
    std::atomic<bool> done{false};
    TSoakClient member(Port, Alias);
    member.LogIn();
    std::thread memberThread([&] {
        while (!done) {
            QElapsedTimer t;
            t.start();
            member.Methods().GetUserProfileNo();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            std::lock_guard<std::mutex> l(lock);
            result.memberCallsMs << ms;
            QThread::msleep(5);
        }
    });
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> flooders;
    std::atomic<int> ready{0};
    for (int i = 0; i < Connections; ++i)
        flooders.emplace_back([&, i] {
            TTransportClient client;
            try {
                client.Connect(QStringLiteral("127.0.0.1"), Port);
            } catch (const std::exception &e) {
                std::lock_guard<std::mutex> l(lock);
                ++result.otherErrors;
                if (result.firstError.isEmpty())
                    result.firstError = QString::fromUtf8(e.what());
                return;
            }
            TVeskoAppServerMethodsClient methods(&client, false);
            ++ready;
            for (int n = 0; n < Logins; ++n) {
                QString sessionId, error;
                try {
                    const qint32 code = methods.Login(Alias, {}, {}, {}, {}, {}, QStringLiteral("NOBODY%1").arg(i),
                                                      QStringLiteral("Guess#%1").arg(n), 1, QStringLiteral("flood"), 1,
                                                      0, 0, sessionId, error, {}, {}, {});
                    std::lock_guard<std::mutex> l(lock);
                    if (code == 1)
                        ++result.refused;
                    else {
                        ++result.otherErrors;
                        if (result.firstError.isEmpty())
                            result.firstError = QStringLiteral("login %1: %2").arg(code).arg(error);
                    }
                } catch (const ETransportBusy &) {
                    std::lock_guard<std::mutex> l(lock);
                    ++result.busy;
                } catch (const std::exception &e) {
                    std::lock_guard<std::mutex> l(lock);
                    ++result.otherErrors;
                    if (result.firstError.isEmpty())
                        result.firstError = QString::fromUtf8(e.what());
                }
            }
        });
    // Halfway: one more client comes and logs in.
    while (ready < Connections / 2 && clock.elapsed() < 30000)
        QThread::msleep(1);
    try {
        QElapsedTimer t;
        t.start();
        TSoakClient newcomer(Port, Alias);
        newcomer.LogIn();
        result.newcomerLoginMs = double(t.nsecsElapsed()) / 1e6;
        result.newcomerBusy = newcomer.BusyAnswers();
        newcomer.LogOut();
    } catch (const std::exception &e) {
        std::lock_guard<std::mutex> l(lock);
        ++result.otherErrors;
        if (result.firstError.isEmpty())
            result.firstError = QStringLiteral("newcomer: ") + QString::fromUtf8(e.what());
    }
    for (std::thread &t : flooders)
        t.join();
    result.floodSeconds = clock.elapsed() / 1000.0;
    done = true;
    memberThread.join();
    member.LogOut();
    return result;
}

// Reads the memory every second until Seconds after Start; raises Peak.
qint64 WatchUntil(const QElapsedTimer &Start, int Seconds, qint64 Pid, qint64 &Peak)
{
    qint64 kb = RssKb(Pid);
    while (Start.elapsed() < qint64(Seconds) * 1000) {
        QThread::msleep(std::min<qint64>(1000, qint64(Seconds) * 1000 - Start.elapsed() + 1));
        kb = RssKb(Pid);
        Peak = std::max(Peak, kb);
    }
    return kb;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TOptions o = ParseOptions(app);
    if (!o.cluster.serverCounts.isEmpty())
        return RunCluster(o.cluster);

    // The server reads its settings and aliases from the machine file of a
    // private folder (XDG_CONFIG_DIRS); this program writes them there.
    QTemporaryDir dir;
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, dir.filePath(QStringLiteral("xdg/VESKO/registry.ini")));
    // The user settings the servers read too: the credential pass phrase is kept beside them.
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, dir.filePath(QStringLiteral("home/VESKO/registry.ini")));

    Say("Creating the database...\n");
    TLoginFixture fixture(TSqlEngine::Firebird, QStringLiteral("SOAK"));
    const int daysAgo = int(QDateTime::currentDateTimeUtc().daysTo(fixture.Clock().Now()));
    fixture.AddUser(kUser, kPassword, daysAgo, 1, 2, QString(), 0); // an administrator of agency 0
    const TLoginRequest base = fixture.Request({}, {});
    {
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        const QString serverKey = RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver"));
        const QString aliasKey = serverKey + QStringLiteral("/aliases/") + base.LoginAliasName;
        reg->setValue(aliasKey + "/DBPath", base.DatabasePath);
        reg->setValue(aliasKey + "/UsernameEncrypt", CredentialCipher::Encrypt(base.DBUsername));
        reg->setValue(aliasKey + "/PasswordEncrypt", CredentialCipher::Encrypt(base.DBPassword));
        for (const QString &s : o.serverSettings) {
            const qsizetype eq = s.indexOf(QLatin1Char('='));
            if (eq > 0)
                reg->setValue(serverKey + QLatin1Char('/') + s.left(eq), s.mid(eq + 1));
        }
        reg->sync();
    }
    // The embedded engine lets one process at a time open a database: this
    // one lets go of it while the server runs.
    IBDatabaseModPool().FreeDatabase(fixture.Db().Params());
    const int freedSeconds = o.freedSeconds >= 0 ? o.freedSeconds : ClosedAfterSeconds();

    const quint16 port = FreePort();
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("xdg")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home")));
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(o.server, {QStringLiteral("--port"), QString::number(port), QStringLiteral("--listen"),
                            QStringLiteral("127.0.0.1")});
    QByteArray banner;
    while (!banner.contains("listening on port") && server.waitForReadyRead(30000))
        banner += server.readAllStandardOutput();
    if (!banner.contains("listening on port")) {
        Say("The server did not start: %s\n", banner.constData());
        return 1;
    }
    const qint64 pid = server.processId();
    const qint64 startKb = RssKb(pid);

    // One client first, so the engine and the first connection are loaded
    // before the baseline is taken.
    try {
        TSoakClient warm(port, base.LoginAliasName);
        warm.LogIn();
        warm.Round();
        warm.LogOut();
    } catch (const std::exception &e) {
        Say("Warm-up failed: %s\n", e.what());
        server.terminate();
        server.waitForFinished(30000);
        return 1;
    }
    QThread::sleep(2);
    const qint64 beforeKb = RssKb(pid);
    Say("Server pid %lld on port %u: %.1f MB at start, %.1f MB after one client (before)\n", pid, unsigned(port),
        Mb(startKb), Mb(beforeKb));
    bool floodOk = true;
    if (o.floodConnections > 0) {
        Say("Flood: %d connections x %d unknown-user logins...\n", o.floodConnections, o.floodLogins);
        const TFloodResult f = Flood(port, base.LoginAliasName, o.floodConnections, o.floodLogins);
        const double maxMs = f.memberCallsMs.isEmpty() ? 0 : *std::max_element(f.memberCallsMs.begin(), f.memberCallsMs.end());
        floodOk = f.otherErrors == 0 && !f.memberCallsMs.isEmpty() && maxMs < o.floodMaxMs;
        Say("flood              %.1f s: %lld refused logins, %lld busy answers, %lld other errors%s%s\n",
            f.floodSeconds, f.refused, f.busy, f.otherErrors, f.firstError.isEmpty() ? "" : ", first: ",
            qPrintable(f.firstError));
        Say("logged-in client   %lld calls during the flood: median %.1f ms, p99 %.1f ms, max %.1f ms (goal < %.0f ms)\n",
            qint64(f.memberCallsMs.size()), Percentile(f.memberCallsMs, 0.5), Percentile(f.memberCallsMs, 0.99),
            maxMs, o.floodMaxMs);
        Say("newcomer login     %.1f ms, after %d busy answers\n", f.newcomerLoginMs, f.newcomerBusy);
        Say("%s\n", floodOk ? "flood PASS" : "flood FAIL");
    }
    Say("%d clients for %d s...\n", o.clients, o.seconds);

    TCounters counters;
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < o.clients; ++i)
        threads.emplace_back(RunClient, port, base.LoginAliasName, o.reloginEvery, std::ref(counters));
    qint64 peakKb = beforeKb;
    qint64 lastReport = 0;
    qint64 lastCalls = 0;
    while (clock.elapsed() < qint64(o.seconds) * 1000) {
        QThread::msleep(o.sampleMs);
        peakKb = std::max(peakKb, RssKb(pid));
        if (clock.elapsed() - lastReport >= 10000) {
            const qint64 calls = counters.calls;
            Say("  %3lld s: %lld calls/s, %lld errors, %.1f MB\n", clock.elapsed() / 1000,
                (calls - lastCalls) * 1000 / std::max<qint64>(1, clock.elapsed() - lastReport),
                qint64(counters.errors), Mb(RssKb(pid)));
            lastReport = clock.elapsed();
            lastCalls = calls;
        }
    }
    counters.stop = true;
    for (std::thread &t : threads)
        t.join();
    const double runSeconds = clock.elapsed() / 1000.0;
    const qint64 leftKb = RssKb(pid);
    Say("Clients left after %.1f s; watching the idle server for %d s...\n", runSeconds,
        std::max(o.afterSeconds, freedSeconds));

    QElapsedTimer idle;
    idle.start();
    const qint64 afterKb = WatchUntil(idle, o.afterSeconds, pid, peakKb);
    const qint64 freedKb = freedSeconds > o.afterSeconds ? WatchUntil(idle, freedSeconds, pid, peakKb) : afterKb;
    int pooled = -1;
    try {
        pooled = PooledConnections(port, base.LoginAliasName);
    } catch (const std::exception &e) {
        Say("Asking for the pool status failed: %s\n", e.what());
    }

    QElapsedTimer stopping;
    stopping.start();
    server.terminate();
    const bool stopped = server.waitForFinished(120000);
    const double stopSeconds = stopping.elapsed() / 1000.0;
    if (!stopped) {
        server.kill();
        server.waitForFinished(10000);
    }

    const qint64 calls = counters.calls;
    const double ratio = beforeKb > 0 ? double(freedKb) / double(beforeKb) : 0.0;
    Say("\nclients            %d\n", o.clients);
    Say("calls              %lld (%.0f calls/s)\n", calls, calls / runSeconds);
    Say("errors             %lld%s%s\n", qint64(counters.errors), counters.firstError.isEmpty() ? "" : ", first: ",
        qPrintable(counters.firstError));
    Say("server RSS before  %.1f MB\n", Mb(beforeKb));
    Say("server RSS peak    %.1f MB\n", Mb(peakKb));
    Say("server RSS left    %.1f MB (as the clients left)\n", Mb(leftKb));
    Say("server RSS after   %.1f MB (%d s later)\n", Mb(afterKb), o.afterSeconds);
    if (freedSeconds > o.afterSeconds)
        Say("server RSS freed   %.1f MB (%d s later, idle connections due to be closed)\n", Mb(freedKb),
            freedSeconds);
    Say("                   %.2fx before (goal <= %.2fx)\n", ratio, o.maxRatio);
    Say("pooled connections %d at the end (the asking client's included)\n", pooled);
    Say("server stop        %s in %.1f s, %s %d\n", stopped ? "exited" : "DID NOT EXIT", stopSeconds,
        server.exitStatus() == QProcess::NormalExit ? "exit code" : "crashed, code", server.exitCode());
    const bool ok = floodOk && counters.errors == 0 && ratio <= o.maxRatio && stopped
                    && server.exitStatus() == QProcess::NormalExit && server.exitCode() == 0;
    Say("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
