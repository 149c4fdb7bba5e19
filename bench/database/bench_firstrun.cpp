// The first start of the program on the embedded default: the database made
// with its schema, its agency, the administrator and the agency's starter
// rows, as a new user waits for it (the goal is well under five seconds).
#include "database/schema/EmbeddedDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

static void BM_FirstRunCreatesDatabase(benchmark::State &State)
{
    QTemporaryDir dir;
    int steps = 0;
    for (auto _ : State) {
        const QString path = dir.filePath(QStringLiteral("vesko.fdb"));
        EmbeddedDatabase::Ensure(path, [] { return QStringLiteral("Bench#Admin1"); },
                                 [&steps](const QString &) { ++steps; });
        State.PauseTiming();
        QFile::remove(path);
        State.ResumeTiming();
    }
    State.counters["progress_steps"] = benchmark::Counter(double(steps) / double(State.iterations()));
}
BENCHMARK(BM_FirstRunCreatesDatabase)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
