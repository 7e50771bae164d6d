#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang into build-fuzz/ and runs each for the given number of seconds
# (default 60), starting from a copy of its seed corpus fuzz/corpus/<name>/, which is never written to. Fails when a
# harness finds a crash; the input that caused it is kept under build-fuzz/runs/<name>/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds-per-harness]" >&2
    exit 2
fi

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz

# A quarantine of 64 MiB instead of 256: freed memory held back for use-after-free checks otherwise takes an eighth
# of libFuzzer's 2 GiB limit on its own.
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for binary in build-fuzz/fuzz_*; do
    if [ -f "$binary" ] && [ -x "$binary" ] && [ ! -d "fuzz/corpus/${binary#build-fuzz/fuzz_}" ]; then
        echo "$binary has no seed corpus" >&2
        failed+=("$binary")
    fi
done
for seeds in fuzz/corpus/*/; do
    name=$(basename "$seeds")
    binary=build-fuzz/fuzz_$name
    run=build-fuzz/runs/$name
    rm -rf "$run"
    mkdir -p "$run/corpus" "$run/crashes"
    cp "$seeds"* "$run/corpus/"
    if [ ! -x "$binary" ]; then
        echo "fuzz/corpus/$name has no harness $binary" >&2
        failed+=("$name")
        continue
    fi
    # -timeout: one input that takes this long counts as a finding.
    if "$binary" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 -artifact_prefix="$run/crashes/" \
        "$run/corpus" >"$run/log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
        speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run/log")
        echo "fuzz_$name: ${seconds} s, ${runs} inputs (${speed}/s), no finding"
    else
        echo "fuzz_$name: FOUND A CRASH; the input is in $run/crashes/, the log follows" >&2
        tail -n 60 "$run/log" >&2
        failed+=("$name")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
