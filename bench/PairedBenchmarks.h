// Benchmarks in pairs, ours beside its reference, measured alternately in one run.
#pragma once

#include <string>
#include <vector>

// Each figure runs its two Google Benchmark benchmarks alternately, ours then the reference, one repetition each
// per pair; the figure is the ratio of the CPU time per iteration within each pair.
struct PairedFigure {
    std::string figure;
    std::string ours;  // benchmark names as registered
    std::string reference;
    double goal = 1.0;     // largest acceptable ratio
    std::string goalText;  // e.g. "<= 1.2"
};

int RunPairedBenchmarks(int argc, char** argv, const std::vector<PairedFigure>& figures, int pairs = 31);
