// Start-up of the full window against the bare window: each program is started afresh, A B A B, and reports the
// monotonic clock at the end of its first paint (see PaintProbe.cpp); the figure is that minus the clock just before
// the exec. Also the peak RSS at that moment.
#include "BenchSupport.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace std::chrono_literals;

struct Launch {
    bool ok = false;
    double seconds = 0;    // exec to the end of the first paint
    double peakBytes = 0;  // VmHWM then
};

// The probe prints the monotonic clock at the end of the first paint; steady_clock is that clock here.
Launch Run(const std::string& program)
{
    Launch launch;
    const ChildRun run = RunChild({program}, true);
    long long paint = 0;
    long hwmKiB = 0, rssKiB = 0;
    if (run.succeeded && std::sscanf(run.output.c_str(), "first-paint %lld %ld %ld", &paint, &hwmKiB, &rssKiB) == 3) {
        const long long start =
            std::chrono::duration_cast<std::chrono::nanoseconds>(run.start.time_since_epoch()).count();
        launch.ok = true;
        launch.seconds = double(paint - start) / 1e9;
        launch.peakBytes = double(hwmKiB) * 1024;
    }
    return launch;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LABEL CORVINA_PROGRAM BARE_PROGRAM\n", argv[0]);
        return 2;
    }
    const std::string label = argv[1];
    const std::string corvina = argv[2];
    const std::string bare = argv[3];
    for (int i = 0; i < 2; ++i) {  // fonts, plug-ins and libraries into the page cache
        Run(corvina);
        Run(bare);
    }
    std::vector<double> timeRatios, memoryRatios, a, b, ma, mb;
    int failures = 0;
    Bounded(30, 20, 120s, [&](int) {
        const Launch ours = Run(corvina);
        const Launch reference = Run(bare);
        if (!ours.ok || !reference.ok) {
            ++failures;
            return;
        }
        a.push_back(ours.seconds);
        b.push_back(reference.seconds);
        ma.push_back(ours.peakBytes);
        mb.push_back(reference.peakBytes);
        timeRatios.push_back(ours.seconds / reference.seconds);
        memoryRatios.push_back(ours.peakBytes / reference.peakBytes);
    });
    if (timeRatios.empty()) {
        std::fprintf(stderr, "start-up (%s): no run reported its first paint\n", label.c_str());
        return 1;
    }
    const std::string count = " (" + std::to_string(timeRatios.size()) + " pairs" +
                              (failures ? ", " + std::to_string(failures) + " failed" : std::string()) + ")";
    const Spread time = SpreadOf(timeRatios);
    PrintRow("start-up to first paint of the full window, " + label + ": `corvina` vs bare Qt Widgets window",
             FormatSeconds(SpreadOf(a).median), FormatSeconds(SpreadOf(b).median), FormatSpread(time) + count,
             "<= 1.25", time.median <= 1.25 && failures == 0);
    const Spread memory = SpreadOf(memoryRatios);
    PrintRow("idle memory after start-up (peak RSS at first paint), " + label + ": `corvina` vs bare window",
             FormatMiB(SpreadOf(ma).median), FormatMiB(SpreadOf(mb).median), FormatSpread(memory) + count, "<= 1.15",
             memory.median <= 1.15 && failures == 0);
    return 0;
}
