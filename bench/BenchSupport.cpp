// The helpers every benchmark program shares: spreads of paired figures, table rows, memory, child processes.
#include "BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

// POSIX leaves this declaration to the program. `RunChild` passes it on so that the child gets the
// same environment.
extern char** environ;

// Takes its own copy, so sorting leaves the caller's samples in the order they were measured. An
// empty list gives zeros.
Spread SpreadOf(std::vector<double> values)
{
    Spread spread;
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // With an even count the two middle values are averaged: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and
    // gives (2 + 3) / 2 = 2.5.
    spread.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    spread.min = values.front();
    spread.max = values.back();
    return spread;
}

std::string FormatNumber(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string FormatSeconds(double seconds)
{
    const double magnitude = seconds < 0 ? -seconds : seconds;
    // Keeps about three significant digits within the chosen unit: 0.0456 s is scaled to 45.6 and
    // printed as "45.6 ms", while 0.1234 s becomes "123 ms".
    auto three = [](double v) { return FormatNumber(v, v >= 100 ? 0 : v >= 10 ? 1 : 2); };
    if (magnitude >= 1)
        return three(seconds) + " s";
    if (magnitude >= 1e-3)
        return three(seconds * 1e3) + " ms";
    if (magnitude >= 1e-6)
        return three(seconds * 1e6) + " µs";
    return three(seconds * 1e9) + " ns";
}

std::string FormatMiB(double bytes) { return FormatNumber(bytes / (1024.0 * 1024.0), 1) + " MiB"; }

std::string FormatSpread(const Spread& spread, int decimals)
{
    return FormatNumber(spread.median, decimals) + " [" + FormatNumber(spread.min, decimals) + ".." +
           FormatNumber(spread.max, decimals) + "]";
}

void PrintRow(const std::string& figure, const std::string& ours, const std::string& reference,
              const std::string& ratio, const std::string& goal, bool met)
{
    std::printf("| %s | %s | %s | %s | %s | %s |\n", figure.c_str(), ours.c_str(), reference.c_str(), ratio.c_str(),
                goal.c_str(), met ? "yes" : "no");
    // Shows the row at once even when the output is a pipe or a file, so it is not lost if a later
    // figure aborts the program.
    std::fflush(stdout);
}

double StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        // The colon has to follow directly, or a field name that is the beginning of a longer one
        // would match the wrong line.
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
            std::istringstream value(line.substr(length + 1));
            double kib = 0;
            value >> kib;
            // The kernel gives these fields in units of 1024 bytes, so "VmRSS: 1234 kB" returns
            // 1263616.
            return kib * 1024;
        }
    }
    return 0;
}

bool ResetPeakRss()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The stream buffers the "5", so the write only happens here. Without the flush, a refusal by
    // the kernel would not show in the result.
    clear.flush();
    return bool(clear);
}

ChildRun RunChild(const std::vector<std::string>& command, bool discardStandardError)
{
    ChildRun run;
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child. The copy that `adddup2` makes as
    // descriptor 1 does not carry the flag and stays open.
    if (command.empty() || pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (discardStandardError)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pointers borrow the strings in `command`, which outlive the spawn call; the list must
    // end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    run.start = std::chrono::steady_clock::now();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before the reading starts, or the loop below would never
    // see the end of the output.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    char buffer[4096];
    // Reads to the end before waiting. A child that writes more than the pipe holds would
    // otherwise block while the parent waits for its exit.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    // `wait4` reports the processor time of this one child, where `getrusage` would add up all
    // children waited for so far.
    wait4(pid, &status, 0, &usage);
    run.seconds = Seconds(std::chrono::steady_clock::now() - run.start);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child ended by a signal has no exit status and counts as failed.
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}
