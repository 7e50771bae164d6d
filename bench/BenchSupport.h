// What the benchmark programs share.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// What every benchmark program shares: the spread of paired ratios, the table row it prints, and the process's
// memory as the kernel counts it.

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread SpreadOf(std::vector<double> values);

// "1.23 ms", "45.6 µs", "2.01 s"
std::string FormatSeconds(double seconds);
// "12.3 MiB"
std::string FormatMiB(double bytes);
// "1.03 [0.98..1.10]"
std::string FormatSpread(const Spread& spread, int decimals = 2);
std::string FormatNumber(double value, int decimals);

// One Markdown row: | figure | Corvina | reference | ratio median [min..max] | goal | met |
void PrintRow(const std::string& figure, const std::string& ours, const std::string& reference,
              const std::string& ratio, const std::string& goal, bool met);

// Fields of /proc/self/status in bytes: "VmRSS", "VmHWM".
double StatusBytes(const char* field);
// Makes VmHWM start again from the current RSS.
bool ResetPeakRss();

// A program run to its end with its standard output captured (and its standard error discarded, when asked).
struct ChildRun {
    bool succeeded = false;                       // started, and exited with status 0
    std::string output;                           // its standard output
    std::chrono::steady_clock::time_point start;  // just before the exec
    double seconds = 0;                           // from the exec to its exit
    double cpuSeconds = 0;                        // user and system time
};
ChildRun RunChild(const std::vector<std::string>& command, bool discardStandardError = false);

inline double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs `body` until `count` runs are done or `budget` has passed, whichever comes first, but at least `minimum` times.
template <typename Body>
int Bounded(int count, int minimum, std::chrono::steady_clock::duration budget, Body&& body)
{
    const auto until = std::chrono::steady_clock::now() + budget;
    int done = 0;
    while (done < count && (done < minimum || std::chrono::steady_clock::now() < until)) {
        body(done);
        ++done;
    }
    return done;
}

// A row of paired runs, `ours` then `reference` in each pair (each given the pair's index and returning seconds), at
// most `count` pairs within `budget` but at least `minimum`; met when the median ratio is at most `goal`.
template <typename Ours, typename Reference>
void PairedRow(const std::string& figure, int count, int minimum, std::chrono::seconds budget, double goal, Ours&& ours,
               Reference&& reference)
{
    std::vector<double> ratios, a, b;
    const int pairs = Bounded(count, minimum, budget, [&](int i) {
        const double x = ours(i);
        const double y = reference(i);
        a.push_back(x);
        b.push_back(y);
        ratios.push_back(x / y);
    });
    const Spread ratio = SpreadOf(ratios);
    PrintRow(figure, FormatSeconds(SpreadOf(a).median), FormatSeconds(SpreadOf(b).median),
             FormatSpread(ratio) + " (" + std::to_string(pairs) + " pairs)", "<= " + FormatNumber(goal, 2),
             ratio.median <= goal);
}
