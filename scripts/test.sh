#!/usr/bin/env bash
# Builds and runs every test: the suite in the normal build (build/, the "default" preset, in which every warning is
# an error), the same suite under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer (build-asan/), and
# each fuzzer for a short time from its seed corpus (build-fuzz/). Run scripts/setup.sh first: it installs what is
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs" | tee -a "$log"

scripts/sanitize.sh --output-on-failure -j "$jobs" | tee -a "$log"
scripts/fuzz.sh 20 | tee -a "$log"

# One closing line for the three stages; any failure has already ended the script.
tests=0
for count in $(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log"); do
    tests=$((tests + count))
done
fuzzers=$(grep -c ', no finding$' "$log" || true)
echo "all: $((tests + fuzzers)) passed, 0 failed"
