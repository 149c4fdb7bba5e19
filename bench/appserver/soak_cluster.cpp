// Several veskoappserver processes on one PostgreSQL database (VESKO_TEST_PG):
// for each server count, the clients spread over the servers by the server
// chooser and run rounds of two reads (the client's saved report settings,
// its last journal entry) and one save, in turn an invoice, a payment, a journal
// entry and a saved report setting, each through the program's client module
// and applied with a once-only key, for the given time; calls per second are
// reported per server count. Then, with two servers, one is killed with SIGKILL halfway:
// each client moves to the other server, logs in again and repeats the call
// in flight with its key. At the end every save a client was told of is
// looked up in the database: none may be missing, none there twice, and no
// client may have been away from its work longer than 5 s.
#include "soak_cluster.h"

#include "../../tests/framework/ThreeTierServer.h"

#include "foundation/log/DebugLog.h"
#include "framework/client/TAppServerChooser.h"
#include "framework/client/TBatchRepFieldList.h"
#include "framework/client/TDMLocalSavedDialog.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "ledger/client/TDMLocalNewJE.h"
#include "payments/client/TDMLocalNewPayment.h"
#include "platform/transport/TransportExceptions.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// The login RunCluster creates in the fixture with TThreeTierServer::AddUser; all clients log in
// as this one user and differ by their client number.
const QString kUser = QStringLiteral("CLUSTER");
const QString kPassword = QStringLiteral("Clus#Pass9");
// RunCluster inserts the profile rows under these same numbers as literals in its SQL, 100 with
// type C and 200 with type V, so a change here needs the same change there.
const qint64 kClient = 100;
const qint64 kVendor = 200;
// How many saved settings each client keeps under its DialogId for the read in Round; the
// constructor makes only the ones still absent.
const int kSettingsRead = 5;
// RunCluster inserts the branches 1 to kBranches and Branch() maps the clients onto that range, so
// both must use this constant.
const int kBranches = 8;

// The arguments go straight to printf, so each must fit its conversion: %lld for a qint64,
// qPrintable for a QString. The flush makes progress lines appear at once even when the output
// goes to a pipe or a log.
template <class... A> void Say(const char *Format, A... Args)
{
    std::printf(Format, Args...);
    std::fflush(stdout);
}

// Listening on port 0 lets the system pick an unused port. The probe closes when it goes out of
// scope, which frees the port for the server started next.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Owns one server process. The pointer is null once the kill run has reset it, and StopAll skips
// such an entry; the name is what clients receive as the address to connect to.
struct TServerProcess
{
    std::unique_ptr<QProcess> process;
    QString name; // "127.0.0.1:port"
};

// Starts one server and returns only once its output says it is listening, so a client can connect
// right after. An empty Cpus leaves the processor choice to the system. Throws with the output
// read so far when the server ends or stays silent.
std::unique_ptr<QProcess> StartServer(const QString &Program, const QTemporaryDir &Dir, quint16 Port,
                                      const QList<int> &Cpus)
{
    auto p = std::make_unique<QProcess>();
    if (!Cpus.isEmpty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : Cpus)
            CPU_SET(cpu, &set);
        // In the child before it runs the server: it and all its threads stay there.
        p->setChildProcessModifier([set] { ::sched_setaffinity(0, sizeof(set), &set); });
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // RunCluster puts the machine-wide registry file at VESKO/registry.ini under this same xdg
    // directory, so the server is pointed at the settings and the alias written there.
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), Dir.filePath(QStringLiteral("xdg")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.filePath(QStringLiteral("home")));
    p->setProcessEnvironment(env);
    // Only the error channel is passed on to this program's own; standard output stays with the
    // QProcess, since the loop below has to read the banner from it.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(Program, {QStringLiteral("--port"), QString::number(Port), QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1")});
    QByteArray banner;
    // The text is gathered over several reads because the line may arrive in pieces. The 30 s
    // limit holds for each wait, not for the whole start.
    while (!banner.contains("listening on port") && p->waitForReadyRead(30000))
        banner += p->readAllStandardOutput();
    if (!banner.contains("listening on port"))
        throw Exception(QStringLiteral("The server did not start: ") + QString::fromUtf8(banner));
    return p;
}

// Shared by all client threads of one run and the main thread. The atomics are updated without the
// lock; the text, the longest times, the fail-over sums and the session table are changed under
// it. Run reads them without the lock only after all threads have joined.
struct TRunCounters
{
    std::atomic<qint64> calls{0};
    std::atomic<qint64> errors{0};
    std::atomic<qint64> failovers{0};
    std::atomic<qint64> resumed{0};
    std::atomic<qint64> journalsRead{0};
    std::atomic<bool> stop{false};
    int runNo = 0; // the first part of each save's mark
    std::mutex lock;
    QString firstError;
    qint64 longestAwayMs = 0;
    int longestClient = 0;
    qint64 longestStartMs = 0;
    qint64 slowRounds = 0; // over 5 s
    // Milliseconds on the run's clock when the kill began; -1 means no kill so far, and then no
    // client is measured as coming back or counted as never back.
    std::atomic<qint64> killMs{-1};
    // Clients that finished no round between the kill and the end of their loop.
    std::atomic<int> neverBack{0};
    qint64 longestBackMs = -1; // from the kill to a client's first round done after it
    qint64 longestFailoverMs = 0; // a lost connection found to the session taken up on another server
    qint64 failoverMsTotal = 0;
    qint64 failoverDisconnectMs = 0;
    qint64 failoverConnectMs = 0;
    QHash<QString, int> perServerSessions;

    // Counts every failure but keeps only the first text, since later ones are often consequences
    // of it and the report prints just one.
    void Failed(const QString &Text)
    {
        ++errors;
        std::lock_guard<std::mutex> l(lock);
        if (firstError.isEmpty())
            firstError = Text;
    }
};

// One client: a session connection with the program's client modules, which
// logs in again on whichever server answers when its own stops answering.
class TClusterClient
{
public:
    // Connects, logs in and makes the client modules, all on the calling thread. A failure leaves
    // as an exception, which Run counts as a failed start. The reconnect handler captures this, so
    // the object must stay at its address; Run holds it by pointer.
    TClusterClient(int No, const QStringList &Servers, const QString &Alias, TRunCounters &Counters)
        : m_no(No), m_servers(Servers), m_alias(Alias), m_counters(Counters)
    {
        // Moves the session to a server that answers: close, connect, log in. With the stopwatch
        // at 40 ms after the close, 240 ms after the connect and 300 ms at the end, the parts are
        // 40, 200 and, as the remainder, 60 ms. A move that throws has been counted in failovers
        // but adds no times.
        m_connection.OnReconnect = [this] {
            ++m_counters.failovers;
            QElapsedTimer moving;
            moving.start();
            m_connection.Disconnect();
            const qint64 disconnected = moving.elapsed();
            m_server = TAppServerChooser::Shared().Reconnect(m_connection, m_server, m_servers);
            const qint64 connected = moving.elapsed();
            LogIn();
            // Locked only after the login, so that clients moving at the same moment do not wait
            // for each other's network calls.
            std::lock_guard<std::mutex> l(m_counters.lock);
            m_counters.failoverDisconnectMs += disconnected;
            m_counters.failoverConnectMs += connected - disconnected;
            m_counters.longestFailoverMs = std::max(m_counters.longestFailoverMs, moving.elapsed());
            m_counters.failoverMsTotal += moving.elapsed();
        };
        m_server = TAppServerChooser::Shared().Connect(m_connection, m_servers);
        // LogIn calls through this module, so it has to be made before the first login; the other
        // modules follow once the session exists.
        m_methods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(&m_connection);
        LogIn();
        m_dialogs = TDMBaseLocalDatasnap::Create<TDMLocalSavedDialog>(&m_connection);
        m_invoice = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&m_connection);
        m_payment = TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(&m_connection);
        m_journal = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(&m_connection);
        // The journal entry is read back through a module of its own, apart from the one in which
        // new entries are put together.
        m_journalRead = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(&m_connection);
        // The settings its reads find; made once, kept over the runs.
        m_dialogs->LoadDialogs(DialogId(), kUser);
        // Tops the settings up to kSettingsRead. In a later run client 3 finds its five rows from
        // the first run and saves nothing. These calls come before Run takes its starting count,
        // so they do not enter the rate.
        for (int i = m_dialogs->MainQueryDataset()->RecordCount(); i < kSettingsRead; ++i)
            SaveDialog(DialogId(), QStringLiteral("Read %1-%2").arg(m_no).arg(i + 1));
        std::lock_guard<std::mutex> l(m_counters.lock);
        // Counts the server each session started on; a later fail-over does not change the table.
        ++m_counters.perServerSessions[m_server];
    }

    // Two reads and a save; the save's mark is remembered once it is
    // acknowledged. The reads stay the same size however long the run: the
    // settings read are the few the client made at its start.
    void Round()
    {
        m_dialogs->LoadDialogs(DialogId(), kUser);
        // The first journal entry comes with the third save, so the first three rounds have none
        // to read. DBPath stands in for it there and keeps the number of read calls per round at
        // two.
        if (m_lastJournal > 0) {
            if (m_journalRead->LoadJE(m_lastJournal) == m_lastJournal)
                ++m_counters.journalsRead;
        } else
            m_methods->DBPath();
        m_counters.calls += 2;
        // Taken before m_saves is raised, so the kinds go round in the order invoice, payment,
        // journal entry, setting.
        const int kind = m_saves % 4;
        // The mark is unique over all kinds, runs and clients. In run 3, client 7 writes I3.7-1,
        // P3.7-2, J3.7-3, D3.7-4 and then I3.7-5. The number is used up even when the save fails,
        // so a mark is never tried again by a later round.
        const QString mark = QStringLiteral("%1%2.%3-%4")
                                 .arg(QLatin1Char("IPJD"[kind]))
                                 .arg(m_counters.runNo)
                                 .arg(m_no)
                                 .arg(++m_saves);
        switch (kind) {
        case 0: SaveInvoice(mark); break;
        case 1: SavePayment(mark); break;
        case 2: SaveJournalEntry(mark); break;
        default: SaveDialog(SaveDialogId(), mark); break;
        }
        // Reached only when the save returned without an exception. A save that threw may or may
        // not be in the database, so its mark must not be listed as one that has to be there.
        m_acknowledged << mark;
    }

    // Apart from SaveDialogId so that the growing number of settings saved by the rounds never
    // enters the list being read. The two ranges stay separate for client numbers up to 10000.
    int DialogId() const { return 50000 + m_no; }
    // Each office numbers its own invoices; the clients are spread over them.
    int Branch() const { return 1 + m_no % kBranches; }
    int SaveDialogId() const { return 60000 + m_no; }
    const QStringList &Acknowledged() const { return m_acknowledged; }

private:
    // A sale of one booking paid by cash, its mark in the invoice's remarks.
    void SaveInvoice(const QString &Mark)
    {
        TDMLocalInvoice &inv = *m_invoice;
        inv.StartTransaction();
        qint64 recNo = 0, number = -1;
        inv.InsertInvoice(recNo, kClient, QDateTime(QDate(2026, 6, 1), QTime()), Branch(), QString(), Mark, QString(), -1,
                          QStringLiteral("O"), QStringLiteral("S"), number, QDateTime(), QString(), -1, QString());
        qint64 booking = -1;
        inv.InsertBookingBasic(booking, 1, -1, kVendor, 50000, 0, 0, 5000, 1000, 1, 1, QString(), QString(),
                               QStringLiteral("A"), QStringLiteral("O"), QStringLiteral("O"));
        inv.InsertSegment(1, -1, booking, QStringLiteral("AC"), QStringLiteral("CDG"), QDateTime(), QStringLiteral("X"),
                          QStringLiteral("YUL"), QDateTime(), QString(), QStringLiteral("871"), 25000,
                          QStringLiteral("Y"), QString(), 3400, QString(), QString());
        const qint64 pay = inv.InsertPay(0, 50000, 1, QDateTime(QDate(2026, 6, 1), QTime()), 3, kClient, QString(),
                                         QString(), QString(), QStringLiteral("C"), QString(), 1);
        inv.InsertPayDtl(pay, -1, booking, 50000, QStringLiteral("C"));
        inv.CommitTransaction();
        // Its number and key are drawn, then the batch applied.
        m_counters.calls += 3;
    }

    // A client's receipt left unapplied, its mark in the payment's remarks.
    void SavePayment(const QString &Mark)
    {
        TDMLocalNewPayment &m = *m_payment;
        m.NewPayment();
        TClientDataSet &pay = *m.MainQueryDataset();
        // The bank and the client named here are rows RunCluster inserts before any server starts.
        const QVariantMap values{{"bank_LinkNo", 1},      {"profile_LinkNo", kClient}, {"profileType_LinkCode", "C"},
                                 {"amount", 2500},       {"equivAmount", 2500},       {"convRate", 10000},
                                 {"appExCr", 0},         {"remarks", Mark},
                                 {"paymentDate", QDateTime(QDate(2026, 6, 1), QTime())}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            pay.FieldByName(it.key())->SetValue(it.value());
        pay.Post();
        m.ApplyUpdates(QStringLiteral("Payment"));
        m_counters.calls += 2;
    }

    // A balanced entry of two lines, its mark on the first line.
    void SaveJournalEntry(const QString &Mark)
    {
        TDMLocalNewJE &je = *m_journal;
        const qint64 key = je.NewJE(1, QDate(2026, 6, 1), false);
        qint64 debit = 1500, credit = 0;
        je.SaveJEDtl(1010, QStringLiteral("Bank"), -1, debit, credit, Mark, QString(), true, -1);
        debit = 0, credit = 1500;
        je.SaveJEDtl(4010, QStringLiteral("Sales"), -1, debit, credit, QString(), QString(), true, -1);
        je.ApplyUpdates(QStringLiteral("JE"));
        // Set only after the apply has returned, so the next round reads back an entry the server
        // has acknowledged. If the apply throws, the earlier entry stays the one to read.
        m_lastJournal = key;
        m_counters.calls += 2;
    }

    // A saved report setting: its key drawn, then the row applied.
    void SaveDialog(int Id, const QString &Title)
    {
        TBatchRepFieldList fields;
        qint64 dialogNo = -1;
        m_dialogs->SaveDialog(Id, dialogNo, kUser, fields, Title, false);
        m_counters.calls += 2;
    }

    // Used for the first login and again from the reconnect handler. Any result code but 0 becomes
    // an exception, which ends the start or fails the round in progress.
    void LogIn()
    {
        QString sid, msg;
        const int code = m_methods->Login(m_alias, {}, {}, {}, kUser, kPassword, 1, QStringLiteral("soak_cluster"), 0,
                                          0, 0, {}, {}, sid, msg, {}, false, {}, {});
        if (code != 0)
            throw Exception(QStringLiteral("Login refused (%1): %2").arg(code).arg(msg));
        // The same session id again: the session was taken over with its key.
        if (!m_sessionId.isEmpty() && sid == m_sessionId)
            ++m_counters.resumed;
        // Kept to compare with the id the next login returns. It is empty before the first login,
        // which is therefore never counted as a session taken over.
        m_sessionId = sid;
        m_connection.SetSessionID(sid);
    }

    int m_no;
    QStringList m_servers;
    QString m_alias;
    TRunCounters &m_counters;
    QString m_server;
    // Declared before the modules because they are made with its address: members are destroyed in
    // reverse order, so the connection outlives them all.
    TDMAppServerClient m_connection;
    std::unique_ptr<TDMLocalAppMethods> m_methods;
    std::unique_ptr<TDMLocalSavedDialog> m_dialogs;
    std::unique_ptr<TDMLocalInvoice> m_invoice;
    std::unique_ptr<TDMLocalNewPayment> m_payment;
    std::unique_ptr<TDMLocalNewJE> m_journal;
    std::unique_ptr<TDMLocalNewJE> m_journalRead;
    qint64 m_lastJournal = 0;
    int m_saves = 0;
    QString m_sessionId;
    QStringList m_acknowledged;
};

// A plain copy of the counters for the caller, since the atomics and the mutex in TRunCounters can
// be neither copied nor returned.
struct TRunResult
{
    int runNo = 0;
    qint64 journalsRead = 0;
    double seconds = 0;
    qint64 calls = 0;
    qint64 errors = 0;
    qint64 failovers = 0;
    qint64 resumed = 0;
    qint64 longestAwayMs = 0;
    int longestClient = 0;
    qint64 longestStartMs = 0;
    qint64 slowRounds = 0;
    qint64 longestBackMs = -1;
    qint64 longestFailoverMs = 0;
    qint64 failoverMsTotal = 0;
    qint64 failoverDisconnectMs = 0;
    qint64 failoverConnectMs = 0;
    int neverBack = 0;
    QString firstError;
    QHash<QString, int> perServerSessions;
    QList<QStringList> acknowledged; // per client
};

// Runs O.clients threads against the given servers for O.seconds and returns their totals. Midway
// is called at half the time and Halfway, whatever its name, at O.killAfterSeconds; Halfway is
// treated as the kill, so its moment is recorded. Both run on the calling thread, inside the
// measured time, and either may be empty.
TRunResult Run(const TClusterOptions &O, const QStringList &Servers, const QString &Alias,
               const std::function<void()> &Halfway, const std::function<void()> &Midway = {})
{
    // Counts over the whole program, because all runs save into the same database and the run
    // number keeps their marks apart.
    static int runs = 0;
    TRunCounters counters;
    counters.runNo = ++runs;
    std::vector<std::thread> threads;
    QList<QStringList> acknowledged(O.clients);
    std::atomic<int> ready{0};
    QElapsedTimer clock;
    for (int i = 0; i < O.clients; ++i)
        threads.emplace_back([&, i] {
            std::unique_ptr<TClusterClient> client;
            // Client i starts i times startSpreadMs after the first; with 20 ms, the eleventh
            // waits 200 ms. This spreads the logins instead of sending them all at once.
            QThread::msleep(qint64(i) * O.startSpreadMs);
            try {
                client = std::make_unique<TClusterClient>(i + 1, Servers, Alias, counters);
            } catch (const std::exception &e) {
                counters.Failed(QStringLiteral("client %1 start: %2").arg(i + 1).arg(QString::fromUtf8(e.what())));
                // A client that could not start still counts as ready, otherwise the other clients
                // and the main thread would wait for it forever.
                ++ready;
                return;
            }
            ++ready;
            while (ready < O.clients)
                QThread::msleep(5);
            bool back = false;
            while (!counters.stop) {
                QElapsedTimer round;
                round.start();
                // A client can begin its first round before the main thread, which looks only
                // every 10 ms, has started the clock; such a round is taken as started at 0.
                const qint64 startedMs = clock.isValid() ? clock.elapsed() : 0;
                try {
                    client->Round();
                    // The first round that ends after the kill marks this client as back, and the
                    // time runs from the kill to the end of that round. The longest over all
                    // clients is what the verdict uses.
                    const qint64 killedAt = counters.killMs;
                    if (!back && killedAt >= 0) {
                        back = true;
                        std::lock_guard<std::mutex> l(counters.lock);
                        counters.longestBackMs = std::max(counters.longestBackMs, clock.elapsed() - killedAt);
                    }
                } catch (const std::exception &e) {
                    counters.Failed(QStringLiteral("client %1: %2").arg(i + 1).arg(QString::fromUtf8(e.what())));
                    // Keeps a client whose calls fail at once from spinning; the loop then goes on
                    // with a new round and a new mark.
                    QThread::msleep(50);
                }
                // A round that took long is the time away from work.
                std::lock_guard<std::mutex> l(counters.lock);
                // Measured for failed rounds too, including their pause, so time lost to errors
                // counts as time away.
                const qint64 took = round.elapsed();
                counters.slowRounds += took > 5000;
                if (took > counters.longestAwayMs) {
                    counters.longestAwayMs = took;
                    counters.longestClient = i + 1;
                    counters.longestStartMs = startedMs;
                }
            }
            // The stop flag is looked at only between rounds, so a round under way at the end
            // still finishes and can count the client as back.
            if (counters.killMs >= 0 && !back)
                ++counters.neverBack;
            // The list has its full size before the threads start and each thread writes only its
            // own element, so no lock is taken. A client that failed to start leaves its element
            // empty.
            acknowledged[i] = client->Acknowledged();
        });
    while (ready < O.clients)
        QThread::msleep(10);
    clock.start();
    // Logins and the making of the settings have been counted by now; subtracting this leaves only
    // calls made from here on.
    const qint64 startCalls = counters.calls;
    bool halfwayDone = !Halfway;
    bool midwayDone = !Midway;
    while (clock.elapsed() < qint64(O.seconds) * 1000) {
        QThread::msleep(100);
        // Half the time in milliseconds: for 30 s this is 15000. The loop wakes every 100 ms, so
        // both callbacks can come slightly late.
        if (!midwayDone && clock.elapsed() >= qint64(O.seconds) * 500) {
            Midway();
            midwayDone = true;
        }
        if (!halfwayDone && clock.elapsed() >= qint64(O.killAfterSeconds) * 1000) {
            // Noted before the signal is sent, so the time until clients are back includes the
            // kill itself.
            counters.killMs = clock.elapsed();
            Halfway();
            halfwayDone = true;
        }
    }
    // Read before the threads are told to stop, right beside the elapsed time, so the calls of the
    // last rounds finishing afterwards do not raise the rate.
    const qint64 endCalls = counters.calls;
    TRunResult r;
    r.seconds = clock.elapsed() / 1000.0;
    counters.stop = true;
    for (std::thread &t : threads)
        t.join();
    r.calls = endCalls - startCalls;
    r.runNo = counters.runNo;
    r.journalsRead = counters.journalsRead;
    r.errors = counters.errors;
    r.failovers = counters.failovers;
    r.resumed = counters.resumed;
    r.longestAwayMs = counters.longestAwayMs;
    r.longestClient = counters.longestClient;
    r.longestStartMs = counters.longestStartMs;
    r.slowRounds = counters.slowRounds;
    r.longestBackMs = counters.longestBackMs;
    r.longestFailoverMs = counters.longestFailoverMs;
    r.failoverMsTotal = counters.failoverMsTotal;
    r.failoverDisconnectMs = counters.failoverDisconnectMs;
    r.failoverConnectMs = counters.failoverConnectMs;
    r.neverBack = counters.neverBack;
    r.firstError = counters.firstError;
    r.perServerSessions = counters.perServerSessions;
    r.acknowledged = acknowledged;
    return r;
}

// Asks each server in turn to end and gives it up to 60 s to close its sessions before killing it.
// Clearing the vector destroys the process objects, so the names must be copied out earlier if
// still needed.
void StopAll(std::vector<TServerProcess> &Servers)
{
    for (TServerProcess &s : Servers) {
        if (!s.process)
            continue;
        s.process->terminate();
        if (!s.process->waitForFinished(60000)) {
            s.process->kill();
            s.process->waitForFinished(10000);
        }
    }
    Servers.clear();
}

// Starts the servers one after another, each ready before the next. If one fails, the exception
// destroys the vector, and the QProcess destructor kills those already running.
std::vector<TServerProcess> StartServers(const TClusterOptions &O, const QTemporaryDir &Dir, int Count)
{
    std::vector<TServerProcess> servers;
    for (int i = 0; i < Count; ++i) {
        const quint16 port = FreePort();
        TServerProcess s;
        // The processor sets are handed out in turn: with two sets, the third server shares the
        // set of the first.
        s.process = StartServer(O.server, Dir, port,
                                O.serverCpus.isEmpty() ? QList<int>() : O.serverCpus.at(i % O.serverCpus.size()));
        s.name = QStringLiteral("127.0.0.1:%1").arg(port);
        servers.push_back(std::move(s));
    }
    return servers;
}

QStringList Names(const std::vector<TServerProcess> &Servers)
{
    QStringList names;
    for (const TServerProcess &s : Servers)
        names << s.name;
    return names;
}

} // namespace

// Turns a text such as 0-3,8/4-7 into one list per server, here {0,1,2,3,8} and {4,5,6,7}. A part
// that is no number reads as 0. A backward range such as 3-1 adds nothing, and an entry left
// without processors is dropped, so the entries after it move up one server.
QList<QList<int>> ParseServerCpus(const QString &Text)
{
    QList<QList<int>> all;
    for (const QString &entry : Text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QList<int> cpus;
        for (const QString &part : entry.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList range = part.split(QLatin1Char('-'));
            const int from = range.value(0).toInt();
            const int to = range.size() > 1 ? range.value(1).toInt() : from;
            for (int cpu = from; cpu <= to; ++cpu)
                cpus << cpu;
        }
        if (!cpus.isEmpty())
            all << cpus;
    }
    return all;
}

// Prepares one database and registry for all runs, measures each server count, then does the kill
// run if asked. Returns 0 when every check held and 1 otherwise, also when no PostgreSQL server is
// configured.
int RunCluster(const TClusterOptions &O)
{
    if (!TestDatabases::Engines().contains(TSqlEngine::PostgreSQL)) {
        Say("Several servers share a database server only: set VESKO_TEST_PG\n");
        return 1;
    }
    QTemporaryDir dir;
    // Set before the fixture, the alias and the server settings are written, so that they land in
    // the temporary directory and not in the registry files of the user running this.
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, dir.filePath(QStringLiteral("xdg/VESKO/registry.ini")));
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, dir.filePath(QStringLiteral("user.ini")));
    DebugLog().SetEnabled(false);

    Say("Creating the PostgreSQL database...\n");
    TLoginFixture fixture(TSqlEngine::PostgreSQL, QStringLiteral("CLUSTER"));
    fixture.SetSetting(39, QStringLiteral("1"));
    // Sales, payments and journal entries, with what they need: the offices
    // (branches), a bank, a client, a vendor and two accounts.
    TThreeTierServer::Grant(fixture, TThreeTierServer::AddUser(fixture, kUser, kPassword, 1, 2),
                            {{5100, 2}, {5101, 4}, {5103, 2}});
    // One office for each number Branch() can return.
    for (int b = 1; b <= kBranches; ++b)
        fixture.Exec(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (:B, 1, :N)"),
                     {{"B", b}, {"N", QStringLiteral("Office %1").arg(b)}});
    for (const char *sql :
         {"insert into Bank (BankNo, Agency_LinkNo) values (1, 1)",
          "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, UnappliedBalance) "
          "values (100, 1, 'C', 'Client', 0)",
          "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (200, 1, 'V', 'Air')",
          "insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
          "values (1, 1, 1, 1000, 1999, 1)",
          "insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
          "values (2, 1, 4, 4000, 4999, -1)",
          "insert into GL (GLNo, Agency_LinkNo, GLName) values (1010, 1, 'Bank')",
          "insert into GL (GLNo, Agency_LinkNo, GLName) values (4010, 1, 'Sales')"})
        fixture.Exec(QString::fromLatin1(sql));
    const QString alias = TThreeTierServer::AddAlias(fixture, 1);
    if (!O.serverSettings.isEmpty()) {
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        const QString serverKey = RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver"));
        for (const QString &s : O.serverSettings) {
            // Splits at the first equals sign, so a value may contain more of them: A=b=c stores
            // b=c under A. Entries without one, or with nothing before it, are passed over.
            const qsizetype eq = s.indexOf(QLatin1Char('='));
            if (eq > 0)
                reg->setValue(serverKey + QLatin1Char('/') + s.left(eq), s.mid(eq + 1));
        }
        // The servers are separate processes that read the file, so the values have to be written
        // out before the first one starts.
        reg->sync();
    }
    // The processors this process may run on, which can be fewer than the machine has when it was
    // started with a restricted set.
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ::sched_getaffinity(0, sizeof(mine), &mine);
    Say("%u cores in the machine, %d for this program's clients; the machine is shared with other work\n",
        unsigned(std::thread::hardware_concurrency()), CPU_COUNT(&mine));
    for (int i = 0; i < O.serverCpus.size(); ++i) {
        QStringList cpus;
        for (int cpu : O.serverCpus.at(i))
            cpus << QString::number(cpu);
        Say("  server %d on processor(s) %s\n", i + 1, qPrintable(cpus.join(',')));
    }

    bool ok = true;
    QMap<int, double> rates;
    // Each count gets freshly started servers but the same database, which therefore grows from
    // run to run.
    for (int count : O.serverCounts) {
        std::vector<TServerProcess> servers = StartServers(O, dir, count);
        Say("%d server(s), %d clients, %d s...\n", count, O.clients, O.seconds);
        // The database server's sessions halfway through: one per client
        // module's transaction and a few per server for the once-only table.
        qint64 backends = 0;
        TRunResult r = Run(O, Names(servers), alias, {}, [&] {
            // Uses a connection of its own straight to the database, so the count includes this
            // one session as well.
            auto c = fixture.Db().Connect();
            auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
            backends = t->SelectValue(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                                     "current_database()"))
                           .toLongLong();
            t->Commit();
        });
        StopAll(servers);
        // The lower bound avoids a division by zero when the run time is zero. 45000 calls in 30 s
        // give 1500 calls/s.
        const double rate = r.calls / std::max(0.001, r.seconds);
        rates[count] = rate;
        QStringList spread;
        for (auto it = r.perServerSessions.cbegin(); it != r.perServerSessions.cend(); ++it)
            spread << QStringLiteral("%1").arg(it.value());
        Say("  %d server(s): %.0f calls/s, %lld errors%s%s; sessions per server %s\n", count, rate, r.errors,
            r.firstError.isEmpty() ? "" : ", first: ", qPrintable(r.firstError), qPrintable(spread.join('/')));
        Say("  longest round %.1f s (client %d, started %.1f s in); %lld rounds over 5 s; %lld journal entries read "
            "back; %lld database sessions halfway\n",
            r.longestAwayMs / 1000.0, r.longestClient, r.longestStartMs / 1000.0, r.slowRounds, r.journalsRead,
            backends);
        // A single failed start or round in any of these runs makes the whole program report FAIL.
        ok = ok && r.errors == 0;
    }
    // The comparison needs a run with one server as its base. With 1500 calls/s for one and 2700
    // for two, it prints 1.80x.
    if (rates.contains(1))
        for (auto it = rates.cbegin(); it != rates.cend(); ++it)
            if (it.key() != 1)
                Say("  %d servers / 1 server: %.2fx\n", it.key(), it.value() / std::max(1.0, rates.value(1)));

    if (O.killRun) {
        std::vector<TServerProcess> servers = StartServers(O, dir, 2);
        Say("Kill run: 2 servers, %d clients, %d s, SIGKILL to %s after %d s...\n", O.clients, O.seconds,
            qPrintable(servers.front().name), O.killAfterSeconds);
        TRunResult r = Run(O, Names(servers), alias, [&] {
            ::kill(pid_t(servers.front().process->processId()), SIGKILL);
            // Collects the ended process; the reset then leaves a null pointer, which tells
            // StopAll that this server is already gone.
            servers.front().process->waitForFinished(10000);
            servers.front().process.reset();
        });
        StopAll(servers);
        // Every acknowledged save once; none twice; none lost. The marks of
        // this run start with its number; earlier runs' rows are left out.
        QHash<QString, int> stored;
        auto c = fixture.Db().Connect();
        auto t = c->StartTransaction();
        // For run 3 the pattern is _3.% where the underscore matches the kind letter. The dot ends
        // the run number, so run 1 does not also match the marks of run 12.
        const QString prefix = QStringLiteral("_%1.%").arg(r.runNo);
        // The marks of each kind start with a letter of their own, so the four results can share
        // one table without overwriting each other.
        for (const char *sql : {"select Remarks, count(*) from Invoice where Remarks like :P group by Remarks",
                                "select Remarks, count(*) from Payment where Remarks like :P group by Remarks",
                                "select Remarks, count(*) from JEDtl where Remarks like :P group by Remarks",
                                "select Title, count(*) from Dialog where Title like :P group by Title"})
            for (const QVariantList &row : t->SelectRows(QString::fromLatin1(sql), {{"P", prefix}}))
                stored.insert(row.value(0).toString(), row.value(1).toInt());
        t->Commit();
        qint64 acknowledged = 0, lost = 0, doubled = 0;
        QHash<QChar, qint64> kinds;
        for (const QStringList &client : std::as_const(r.acknowledged))
            for (const QString &mark : client) {
                ++acknowledged;
                ++kinds[mark.at(0)];
                // A mark absent from the table gives 0 and is lost, 1 is right, and 2 or more
                // means the repeated call was applied again.
                const int n = stored.value(mark);
                lost += n == 0;
                doubled += n > 1;
            }
        // Adds marks stored more than once that no client was told of; acknowledged ones were
        // counted above. A single row without an acknowledgement is neither lost nor doubled, so
        // more can be stored than acknowledged.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            doubled += it.value() > 1 && !std::any_of(r.acknowledged.cbegin(), r.acknowledged.cend(),
                                                       [&](const QStringList &l) { return l.contains(it.key()); });
        Say("  kill run: %.0f calls/s, %lld errors%s%s, %lld fail-overs\n", r.calls / std::max(0.001, r.seconds),
            r.errors, r.firstError.isEmpty() ? "" : ", first: ", qPrintable(r.firstError), r.failovers);
        Say("  saves acknowledged %lld (invoices %lld, payments %lld, journal entries %lld, report settings %lld), "
            "stored %lld, lost %lld, doubled %lld\n",
            acknowledged, kinds.value(QLatin1Char('I')), kinds.value(QLatin1Char('P')), kinds.value(QLatin1Char('J')),
            kinds.value(QLatin1Char('D')), qint64(stored.size()), lost, doubled);
        Say("  longest round (time away from work) %.1f s (goal <= 5 s): client %d, started %.1f s into the run; "
            "%lld rounds over 5 s\n",
            r.longestAwayMs / 1000.0, r.longestClient, r.longestStartMs / 1000.0, r.slowRounds);
        Say("  every client back at work %.1f s after the kill (its first round done after it; goal <= 5 s); "
            "%d clients never back\n",
            r.longestBackMs / 1000.0, r.neverBack);
        Say("  fail-over itself (connection lost to the session taken up on the other server): longest %.2f s, "
            "mean %.2f s over %lld\n",
            r.longestFailoverMs / 1000.0, r.failoverMsTotal / 1000.0 / std::max<qint64>(1, r.failovers), r.failovers);
        Say("    sessions taken over with their key (no password check): %lld of %lld\n", r.resumed, r.failovers);
        // Turns a sum of milliseconds into a mean in seconds: with 20 fail-overs n is 20000, and a
        // sum of 10000 ms gives 0.5 s. The maximum keeps the divisor above zero when there were
        // none.
        const double n = 1000.0 * std::max<qint64>(1, r.failovers);
        Say("    of it, on average: closing the lost connection %.2f s, reaching a server %.2f s, logging in %.2f s\n",
            r.failoverDisconnectMs / n, r.failoverConnectMs / n,
            (r.failoverMsTotal - r.failoverDisconnectMs - r.failoverConnectMs) / n);
        // Errors are printed but do not decide this run, unlike the runs above. A longestBackMs of
        // -1 means no client finished a round after a kill, for instance because killAfterSeconds
        // lies beyond the run's end, and that counts as a failure.
        ok = ok && lost == 0 && doubled == 0 && r.neverBack == 0 && r.longestBackMs >= 0 && r.longestBackMs <= 5000;
    }
    TThreeTierServer::ReleasePools();
    Say("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
