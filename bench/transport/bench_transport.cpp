// Cost of a trivial server method over the loopback transport against the
// same method called in-process, with 1 and 16 concurrent clients.
#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportServer.h"
#include "platform/transport/TTransportSession.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Function-local statics are initialised once even when several benchmark threads arrive together,
// so the method is registered a single time before the first caller gets the reference. The
// in-process benchmark dispatches on this object directly and the server is built on the same one,
// so both measure the same handler.
TTransportDispatcher &Dispatcher()
{
    static TTransportDispatcher dispatcher;
    static const bool registered = [] {
        dispatcher.Register(QStringLiteral("TBench.Add"), [](TTransportCallContext &, TTransportValues &args) {
            return TTransportValue::Int64(args.at(0).AsInt64() + args.at(1).AsInt32());
        });
        return true;
    }();
    Q_UNUSED(registered);
    return dispatcher;
}

quint16 ServerPort()
{
    static TTransportServer *server = [] {
        TTransportServerOptions o;
        o.address = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free port; clients must therefore ask for server->Port()
        // rather than assume a number.
        o.port = 0;
        auto *s = new TTransportServer(Dispatcher(), o); // lives for the whole run
        s->Start();
        return s;
    }();
    return server->Port();
}

void ReportLatency(benchmark::State &state, std::vector<double> &micros)
{
    if (micros.empty())
        return;
    // Only the middle element is put in its sorted place, which is cheaper than a full sort. An
    // even count takes the upper middle: 4 samples give index 2, the third smallest.
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    // Each thread reports its own median and kAvgThreads averages them, so with 16 threads this is
    // a mean of 16 medians.
    state.counters["median_us"] = benchmark::Counter(micros[micros.size() / 2], benchmark::Counter::kAvgThreads);
    state.counters["calls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_InProcessCall(benchmark::State &state)
{
    auto session = std::make_shared<TTransportSession>(QStringLiteral("local"), false, nullptr);
    std::vector<double> micros;
    // Reserving 1048576 samples up front keeps vector growth out of the loop until a thread
    // exceeds that count.
    micros.reserve(1 << 20);
    qint64 i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TTransportValues args{TTransportValue::Int64(i), TTransportValue::Int32(1)};
        QList<QPair<int, TTransportValue>> outs;
        TTransportCallContext context(session, QStringLiteral("TBench.Add"), 1, nullptr);
        benchmark::DoNotOptimize(Dispatcher().Dispatch(context, args, outs));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        ++i;
    }
    ReportLatency(state, micros);
}
// Wall-clock time is used, as in the loopback benchmark, where waiting for the reply costs no CPU
// time.
BENCHMARK(BM_InProcessCall)->Threads(1)->Threads(16)->UseRealTime();

void BM_LoopbackCall(benchmark::State &state)
{
    // Every benchmark thread has its own client, connected before the loop, so connecting is not
    // part of any sample.
    TTransportClient client;
    client.Connect(QStringLiteral("127.0.0.1"), ServerPort());
    std::vector<double> micros;
    micros.reserve(1 << 20);
    qint64 i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            client.Call(QStringLiteral("TBench.Add"), {TTransportValue::Int64(i), TTransportValue::Int32(1)}));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        ++i;
    }
    ReportLatency(state, micros);
}
BENCHMARK(BM_LoopbackCall)->Threads(1)->Threads(16)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
