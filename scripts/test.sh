#!/usr/bin/env bash
# Builds and runs every test: the suite in the normal build (build/, the "default" preset, in which every warning is
# an error), the same suite under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer (build-asan/), and
# each fuzzer for a short time from its seed corpus (build-fuzz/). Run scripts/setup.sh first: it installs what is
# missing. Every stage runs even when an earlier one failed; the script then prints one line per stage and a closing
# line, and exits with status 1 if any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

names=()
outcomes=()
# Runs one stage, its output shown and kept in $log, and notes how it ended.
stage() {
    local name=$1
    shift
    echo "== $name" | tee -a "$log"
    if "$@" 2>&1 | tee -a "$log"; then
        outcomes+=(passed)
    else
        outcomes+=(FAILED)
    fi
    names+=("$name")
}

suite() {
    cmake --preset default && cmake --build --preset default -j "$jobs" && ctest --preset default -j "$jobs"
}

stage "suite (build/)" suite
stage "suite under the sanitizers (build-asan/)" scripts/sanitize.sh --output-on-failure -j "$jobs"
stage "fuzzers (build-fuzz/)" scripts/fuzz.sh 20

tests=0
for count in $(sed -n 's/.*tests passed, [0-9]* tests failed out of \([0-9]*\).*/\1/p' "$log"); do
    tests=$((tests + count))
done
failed=0
for count in $(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of.*/\1/p' "$log"); do
    failed=$((failed + count))
done
fuzzers=$(grep -c ', no finding$' "$log" || true)
status=0
for i in "${!names[@]}"; do
    echo "${names[$i]}: ${outcomes[$i]}"
    [ "${outcomes[$i]}" = passed ] || status=1
done
echo "all: $((tests - failed + fuzzers)) passed, $failed failed$([ "$status" -eq 0 ] || echo ", and a stage failed")"
exit "$status"
