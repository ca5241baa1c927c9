#include "bench_support.h"

#include <cstdio>
#include <map>
#include <set>

namespace {

class collecting_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median is compared; otherwise the one run.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds[name] = run.GetAdjustedRealTime();
                medians.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !medians.count(name)) {
                seconds[name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> seconds; // real time per iteration, in the reporter's unit
    std::set<std::string> medians;
};

} // namespace

int run_benchmarks_with_ratios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    benchmark::Initialize(&argc, argv);
    collecting_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios against the floor measured in this run:\n");
    for (const auto& [name, floor] : pairs) {
        const auto a = reporter.seconds.find(name);
        const auto b = reporter.seconds.find(floor);
        if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0)
            continue;
        std::printf("  %-28s / %-28s = %.2f\n", name.c_str(), floor.c_str(), a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}
