#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// Console output plus each benchmark's time per iteration, so a program can print ratios between runs at
// the end. With repetitions the time is the median of the repetitions, never the last one alone.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto& values = samples[run.benchmark_name()];
            values.push_back(run.GetAdjustedRealTime());
            times[run.benchmark_name()] = median(values);
        }
    }

    static double median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    std::map<std::string, double> times;
    std::map<std::string, std::vector<double>> samples;
};
