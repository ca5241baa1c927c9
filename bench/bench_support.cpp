/*
 * Compares benchmark times with the times of their floors, in two ways. One runs the registered
 * Google Benchmark cases through a console reporter that also keeps a time for each function name,
 * then divides the two times of each pair. The other leaves the library's timing loop aside: it
 * calls a pair's two measuring functions in alternation and prints medians and ranges.
 */
#include "bench_support.h"

#include <algorithm>
#include <chrono>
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
            // The bare function name, without suffixes for arguments or the kind of clock, so a
            // pair can name the function as it was registered.
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds[name] = run.GetAdjustedRealTime();
                medians.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !medians.count(name)) {
                // Of several plain runs under one name the last stays; once a median is stored,
                // plain runs no longer replace it.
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
        // A benchmark that was filtered out or failed has no entry here, and its pair is passed
        // over without a message.
        if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0)
            continue;
        // The unit cancels only when both benchmarks were registered with the same one, since the
        // stored times are scaled to it.
        std::printf("  %-28s / %-28s = %.2f\n", name.c_str(), floor.c_str(), a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}

double mean_ms(int steps, const std::function<void()>& step)
{
    // The clock is read once around the whole loop, so its own cost is spread over the steps;
    // steps must be above 0.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i)
        step();
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / steps;
}

namespace {

void print_spread(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // Needs at least one value. An even count takes the mean of the middle two: 1, 2, 4, 9 gives
    // (2 + 4) / 2 = 3.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("    %-10s median %9.3f   range %9.3f .. %9.3f\n", what, median, values.front(), values.back());
}

} // namespace

void print_interleaved_ratios(const std::vector<interleaved_pair>& pairs, int repetitions)
{
    std::printf("\nfigure / floor, interleaved over %d repetitions (ms per step, and the ratio per repetition):\n",
                repetitions);
    for (const interleaved_pair& pair : pairs) {
        std::vector<double> figure, floor, ratio;
        for (int r = 0; r < repetitions; ++r) {
            double a = 0, b = 0;
            // Taking turns at going first keeps a steady drift, or a cache warmed by the other
            // side, from favouring one of them.
            if (r % 2 == 0) {
                a = pair.figure_ms();
                b = pair.floor_ms();
            } else {
                b = pair.floor_ms();
                a = pair.figure_ms();
            }
            figure.push_back(a);
            floor.push_back(b);
            // Divided within one repetition, so a slow spell that hits both sides largely cancels;
            // the median of these can differ from the ratio of the two medians.
            ratio.push_back(a / b);
        }
        std::printf("  %s / %s\n", pair.name.c_str(), pair.floor.c_str());
        print_spread("figure", figure);
        print_spread("floor", floor);
        print_spread("ratio", ratio);
    }
    std::fflush(stdout);
}
