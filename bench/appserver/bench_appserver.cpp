// A small server method through the whole application-server path (client
// stub, transport, login guard, dispatch, the session's module) over
// loopback, against the same method in-process and against a raw TCP echo
// of 100 bytes, with 1 and 16 clients. The end of the run prints the
// medians side by side with their ratios.
#include "BenchDispatch.h"
#include "TBenchSummaryReporter.h"
#include "TRawEchoServer.h"
#include "TdmBenchCalc.h"
#include "TdmBenchCalcClient.h"

#include "appserver/core/TAppServerLogin.h"
#include "appserver/core/TVeskoAppServer.h"
#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TTransportSession.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
TVeskoAppServer &Server()
{
    static TVeskoAppServer *server = [] {
        TTransportServerOptions o;
        o.address = QHostAddress::LocalHost;
        o.port = 0;
        // Its calls count as calls before login: unbounded, so the bench
        // measures the call and not the admission of logins.
        o.maxAnonymousCallsPerPeer = 0;
        o.maxAnonymousCalls = 0;
        auto *s = new TVeskoAppServer(o, false); // lives for the whole run
        BenchDispatch::RegisterAll(s->Dispatcher(), s->Store());
        s->Start();
        return s;
    }();
    return *server;
}

// A session as after a login: the guard lets every method through.
void LogIn(TTransportSession &Session)
{
    Session.SetItem(TAppServerLogin::Key(), std::make_shared<TAppServerLogin>());
}

void ReportLatency(benchmark::State &state, std::vector<double> &micros)
{
    if (micros.empty())
        return;
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    state.counters["median_us"] = benchmark::Counter(micros[micros.size() / 2], benchmark::Counter::kAvgThreads);
    state.counters["calls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_InProcessModuleCall(benchmark::State &state)
{
    TdmBenchCalc module;
    std::vector<double> micros;
    micros.reserve(1 << 22);
    qint64 i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(module.Add(i, 1));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        ++i;
    }
    ReportLatency(state, micros);
}
BENCHMARK(BM_InProcessModuleCall)->Threads(1)->Threads(16)->UseRealTime();

// The server side without the network: dispatch on the session's module.
void BM_InProcessDispatch(benchmark::State &state)
{
    auto session = std::make_shared<TTransportSession>(QStringLiteral("local"), false, nullptr);
    LogIn(*session);
    std::vector<double> micros;
    micros.reserve(1 << 22);
    qint64 i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TTransportValues args{TTransportValue::Int64(i), TTransportValue::Int32(1)};
        QList<QPair<int, TTransportValue>> outs;
        TTransportCallContext context(session, QStringLiteral("TdmBenchCalc.Add"), 1, nullptr);
        benchmark::DoNotOptimize(Server().Dispatcher().Dispatch(context, args, outs));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        ++i;
    }
    ReportLatency(state, micros);
}
BENCHMARK(BM_InProcessDispatch)->Threads(1)->Threads(16)->UseRealTime();

void BM_LoopbackAppServer(benchmark::State &state)
{
    TTransportClient client;
    client.Connect(QStringLiteral("127.0.0.1"), Server().Port());
    TdmBenchCalcClient calc(&client, false);
    std::vector<double> micros;
    micros.reserve(1 << 20);
    qint64 i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(calc.Add(i, 1));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        ++i;
    }
    ReportLatency(state, micros);
}
BENCHMARK(BM_LoopbackAppServer)->Threads(1)->Threads(16)->UseRealTime();

constexpr int kEchoSize = 100;

TRawEchoServer &EchoServer()
{
    static TRawEchoServer *server = new TRawEchoServer(kEchoSize); // lives for the whole run
    return *server;
}

void BM_RawTcpEcho(benchmark::State &state)
{
    const int fd = TRawEchoServer::Connect(EchoServer().Port());
    char buffer[kEchoSize] = {};
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!TRawEchoServer::RoundTrip(fd, buffer, kEchoSize)) {
            state.SkipWithError("echo connection lost");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    ::close(fd);
    ReportLatency(state, micros);
}
BENCHMARK(BM_RawTcpEcho)->Threads(1)->Threads(16)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The bench has no login class: its method passes the guard's lookup as
    // a pre-login one, at the same cost as a logged-in session's.
    Server().AddPreLoginMethods({QStringLiteral("TdmBenchCalc.Add")});
    benchmark::Initialize(&argc, argv);
    TBenchSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary(kEchoSize);
    benchmark::Shutdown();
    return 0;
}
