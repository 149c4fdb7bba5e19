/*
 * Stores benchmark counters while the console output goes on as usual, then turns them into a
 * closing table of medians, rates and ratios. The library hands over finished runs one group at a
 * time, and the table reads only what was stored, so it has to be printed after the last run. Both
 * halves meet in one map, keyed by the run name as the library builds it.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Prints as usual and keeps each run's counters for a closing summary of
// the remote call against the raw echo.
class TBenchSummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the median aggregate comes last and stands for the run.
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            // run_name carries no aggregate suffix, so later repetitions and finally the median
            // overwrite the same entry.
            for (const auto &[key, counter] : run.counters)
                m_counters[run.run_name.str()][key] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintSummary(int echoSize) const
    {
        const auto value = [this](const char *name, const char *key) {
            // A run that was filtered out, or one without this counter, reads as 0.
            const auto it = m_counters.find(name);
            if (it == m_counters.end() || !it->second.count(key))
                return 0.0;
            return it->second.at(key);
        };
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        // These names must match the registrations exactly: UseRealTime adds /real_time and
        // Threads(1) adds /threads:1. If either median is missing, no table is printed.
        const double echo = value("BM_RawTcpEcho/real_time/threads:1", "median_us");
        const double call = value("BM_LoopbackAppServer/real_time/threads:1", "median_us");
        const double rate1 = value("BM_LoopbackAppServer/real_time/threads:1", "calls_per_s");
        const double rate16 = value("BM_LoopbackAppServer/real_time/threads:16", "calls_per_s");
        const double echo1 = value("BM_RawTcpEcho/real_time/threads:1", "calls_per_s");
        const double echo16 = value("BM_RawTcpEcho/real_time/threads:16", "calls_per_s");
        if (echo <= 0 || call <= 0)
            return;
        std::printf("\nSide by side                                   median / rate    ratio\n");
        std::printf("raw TCP echo of %d bytes, 1 client            %10.1f us\n", echoSize, echo);
        std::printf("small remote call, 1 client                   %10.1f us  %6.2fx the echo\n", call, ratio(call, echo));
        std::printf("remote calls, 1 client                        %10.0f /s\n", rate1);
        std::printf("remote calls, 16 clients                      %10.0f /s  %6.2fx 1 client\n", rate16, ratio(rate16, rate1));
        std::printf("raw TCP echoes, 1 client                      %10.0f /s\n", echo1);
        std::printf("raw TCP echoes, 16 clients                    %10.0f /s  %6.2fx 1 client\n", echo16, ratio(echo16, echo1));
    }

private:
    std::map<std::string, std::map<std::string, double>> m_counters;
};
