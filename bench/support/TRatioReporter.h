#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Prints each module run's time over the time of its reference run: the pairs
// are "<Module><suffix>" and "<Reference><suffix>" (the engine, the size).
// Repeated runs (--benchmark_repetitions, best with
// --benchmark_enable_random_interleaving so that a slow spell of the machine
// falls on both sides) are compared by their medians.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    TRatioReporter(std::string ModulePrefix, std::string ReferencePrefix, std::string Title, int NameWidth = 30,
                   int Decimals = 1)
        : m_module(std::move(ModulePrefix)), m_reference(std::move(ReferencePrefix)), m_title(std::move(Title)),
          m_nameWidth(NameWidth), m_decimals(Decimals)
    {
    }

    void ReportRuns(const std::vector<Run> &Runs) override
    {
        for (const Run &run : Runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_times[run.run_name.str()].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(Runs);
    }

    void PrintRatios() const { PrintRatiosAgainst(m_reference, m_title); }

    // The same module runs over another reference's runs.
    void PrintRatiosAgainst(const std::string &Reference, const std::string &Title) const
    {
        std::printf("\n%s\n", Title.c_str());
        for (const auto &[name, times] : m_times) {
            if (name.rfind(m_module, 0) != 0)
                continue;
            const auto it = m_times.find(Reference + name.substr(m_module.size()));
            if (it == m_times.end())
                continue;
            const double time = Median(times), reference = Median(it->second);
            if (reference <= 0)
                continue;
            std::printf("%-*s %10.*f / %10.*f ms = %5.2f", m_nameWidth, name.c_str(), m_decimals, time, m_decimals,
                        reference, time / reference);
            if (times.size() > 1 || it->second.size() > 1)
                std::printf("  (medians of %zu and %zu runs)", times.size(), it->second.size());
            std::printf("\n");
        }
    }

private:
    static double Median(std::vector<double> Times)
    {
        std::sort(Times.begin(), Times.end());
        const std::size_t n = Times.size();
        return n == 0 ? 0 : n % 2 ? Times[n / 2] : (Times[n / 2 - 1] + Times[n / 2]) / 2;
    }

    std::string m_module, m_reference, m_title;
    int m_nameWidth, m_decimals;
    std::map<std::string, std::vector<double>> m_times;
};

// Takes "<Prefix>N" out of the arguments (the rest go to the benchmark library)
// and stores N in Value; false when the argument is absent.
inline bool TakeSizeArgument(int &argc, char **argv, const char *Prefix, long long &Value)
{
    const std::size_t length = std::strlen(Prefix);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], Prefix, length) == 0) {
            Value = std::atoll(argv[i] + length);
            for (int k = i; k + 1 < argc; ++k)
                argv[k] = argv[k + 1];
            --argc;
            return true;
        }
    return false;
}
