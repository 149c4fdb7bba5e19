// What a refused login costs, three-tier over loopback against the program's
// application server on embedded Firebird: a wrong password for a real user
// against a user that does not exist. The two must cost the same, or the
// time of the answer tells which user names exist.
//   build/bench/appserver/bench_loginfailure --benchmark_repetitions=5
// The closing line gives unknown / known (goal: within 10%).
#include "../../tests/database/login/LoginFixture.h"

#include "appserver/core/TVeskoAppServer.h"
#include "database/ciphers/CredentialCipher.h"
#include "platform/RegistryStore.h"
#include "platform/transport/TTransportClient.h"
#include "proxy/TVeskoAppServerMethodsClient.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace
{
const QString kUser = QStringLiteral("REALUSER");

// The server runs inside this process, so the fixture can go on changing the same embedded
// database between logins.
struct TSetup
{
    QTemporaryDir dir;
    std::unique_ptr<TLoginFixture> fixture;
    std::unique_ptr<TVeskoAppServer> server;
    QString alias;

    TSetup()
    {
        // Both roots move into the temporary folder first, so that the alias written below lands
        // there and not in the machine's own settings.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, dir.filePath(QStringLiteral("machine.ini")));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, dir.filePath(QStringLiteral("user.ini")));
        fixture = std::make_unique<TLoginFixture>(TSqlEngine::Firebird, QStringLiteral("LOGINCOST"));
        // Days from today to the fixture's clock, negative when that clock is behind: 10 days back
        // gives -10.
        const int daysAgo = int(QDateTime::currentDateTimeUtc().daysTo(fixture->Clock().Now()));
        fixture->AddUser(kUser, QStringLiteral("Right#Pass7"), daysAgo, 1, 1, QString(), 0);
        const TLoginRequest base = fixture->Request({}, {});
        alias = base.LoginAliasName;
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        // The logins below pass only the alias and leave the database fields empty, so path and
        // credentials have to be stored under this key, the credentials encrypted.
        const QString key = RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver\\aliases\\%1").arg(alias));
        reg->setValue(key + QStringLiteral("/DBPath"), base.DatabasePath);
        reg->setValue(key + QStringLiteral("/UsernameEncrypt"), CredentialCipher::Encrypt(base.DBUsername));
        reg->setValue(key + QStringLiteral("/PasswordEncrypt"), CredentialCipher::Encrypt(base.DBPassword));
        reg->sync();
        TTransportServerOptions options;
        options.address = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free one; clients ask the server for it.
        options.port = 0;
        server = std::make_unique<TVeskoAppServer>(options);
        server->Start();
    }
};

// Built on the first call, which RefusedLogin makes ahead of its timed loop, so creating the
// database and starting the server are not measured.
TSetup &Setup()
{
    static TSetup *setup = new TSetup; // lives for the whole run
    return *setup;
}

// Both benchmarks run this same body and differ only in the user name. Connecting happens before
// the loop, so an iteration times the login call alone.
void RefusedLogin(benchmark::State &state, const QString &User)
{
    TSetup &s = Setup();
    TTransportClient client;
    client.Connect(QStringLiteral("127.0.0.1"), s.server->Port());
    TVeskoAppServerMethodsClient methods(&client, false);
    for (auto _ : state) {
        QString sessionId, error;
        const qint32 code = methods.Login(s.alias, {}, {}, {}, {}, {}, User, QStringLiteral("Wrong#Pass1"), 1,
                                          QStringLiteral("bench_loginfailure"), 1, 0, 0, sessionId, error, {}, {}, {});
        // 1 is the answer to a refused login. Any other code ends the run with an error, since its
        // time would measure something else.
        if (code != 1) {
            state.SkipWithError(qPrintable(QStringLiteral("login answered %1: %2").arg(code).arg(error)));
            break;
        }
        // Never the lock: every refusal is a first one.
        state.PauseTiming();
        // Without a where clause this runs alike for the known and the unknown user, and the
        // paused timer keeps it out of the result.
        s.fixture->Exec("update UserProfile set FailedLogins = null");
        state.ResumeTiming();
    }
}

void BM_WrongPasswordKnownUser(benchmark::State &state)
{
    RefusedLogin(state, kUser);
}
// The unit also sets what TRatioReporter stores, so both benchmarks need milliseconds.
BENCHMARK(BM_WrongPasswordKnownUser)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_UnknownUser(benchmark::State &state)
{
    RefusedLogin(state, QStringLiteral("NOSUCHUSER"));
}
BENCHMARK(BM_UnknownUser)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Keeps each benchmark's time per iteration (the median with repetitions).
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            // Cuts the options and the aggregate suffix off the name:
            // BM_UnknownUser/min_time:3.000/real_time_median becomes BM_UnknownUser. The median
            // arrives after the single repetitions and replaces their value.
            m_ms[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio() const
    {
        const auto known = m_ms.find("BM_WrongPasswordKnownUser"), unknown = m_ms.find("BM_UnknownUser");
        // Prints nothing when a filter left out one of the two, and keeps the division from a zero
        // time.
        if (known == m_ms.end() || unknown == m_ms.end() || known->second <= 0)
            return;
        // With 50 ms known and 52 ms unknown this is 1.04, a PASS; 60 ms would give 1.20, a FAIL.
        // The verdict is only printed and does not change the exit code.
        const double ratio = unknown->second / known->second;
        std::printf("\nrefused login: known user %.1f ms, unknown user %.1f ms, unknown / known %.3f (goal 0.90-1.10): %s\n",
                    known->second, unknown->second, ratio, ratio >= 0.9 && ratio <= 1.1 ? "PASS" : "FAIL");
    }

private:
    std::map<std::string, double> m_ms;
};
} // namespace

int main(int argc, char **argv)
{
    // The application object has to exist before the first benchmark runs, because that one builds
    // the Qt-based server.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
