// Running Google Benchmark pairs alternately and printing each pair's ratio as a table row.
#include "PairedBenchmarks.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// Keeps the CPU time per iteration of the last run of each benchmark; prints nothing of Google Benchmark's own.
class Collector : public benchmark::BenchmarkReporter {
public:
    // Returning false here would make Google Benchmark skip the runs.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Aggregates and failed runs leave no entry, which the caller's lookup then reports as
            // -1.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // The adjusted time is per iteration in the benchmark's own unit; dividing by the
            // multiplier gives seconds, so 500 ms / 1000 = 0.5. Pairs registered with different
            // units thus stay comparable.
            last[run.run_name.function_name] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    std::map<std::string, double> last;
};

}  // namespace

int RunPairedBenchmarks(int argc, char** argv, const std::vector<PairedFigure>& figures, int pairs)
{
    // The default minimum time precedes the caller's arguments, so a value given on the command
    // line wins.
    std::vector<std::string> storage = {argv[0], "--benchmark_min_time=0.05"};
    for (int i = 1; i < argc; ++i)
        storage.emplace_back(argv[i]);
    // Pointers are taken only once storage is complete, as a growing vector may move its strings.
    std::vector<char*> arguments;
    for (std::string& s : storage)
        arguments.push_back(s.data());
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());

    for (const PairedFigure& figure : figures) {
        Collector collector;
        std::vector<double> ratios, oursTimes, referenceTimes;
        auto once = [&](const std::string& name) {
            // Without this, a run that yields nothing would return the previous run's time.
            collector.last.erase(name);
            // The anchors keep a name from also selecting longer names that contain it.
            benchmark::RunSpecifiedBenchmarks(&collector, "^" + name + "$");
            const auto found = collector.last.find(name);
            return found == collector.last.end() ? -1.0 : found->second;
        };
        once(figure.ours);  // warm-up
        once(figure.reference);
        for (int i = 0; i < pairs; ++i) {
            const double a = once(figure.ours);
            const double b = once(figure.reference);
            // Both times are dropped together, so the three vectors stay in step.
            if (a <= 0 || b <= 0)
                continue;
            oursTimes.push_back(a);
            referenceTimes.push_back(b);
            ratios.push_back(a / b);
        }
        if (ratios.empty()) {
            std::fprintf(stderr, "%s: no paired runs\n", figure.figure.c_str());
            continue;
        }
        // The verdict uses the median of the per-pair ratios, which can differ from the ratio of
        // the two medians printed beside it.
        const Spread ratio = SpreadOf(ratios);
        PrintRow(figure.figure, FormatSeconds(SpreadOf(oursTimes).median),
                 FormatSeconds(SpreadOf(referenceTimes).median),
                 FormatSpread(ratio) + " (" + std::to_string(ratios.size()) + " pairs)", figure.goalText,
                 ratio.median <= figure.goal);
    }
    benchmark::Shutdown();
    // A missed goal shows only in its row, not in the exit code.
    return 0;
}
