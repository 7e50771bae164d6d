#!/usr/bin/env bash
# Builds and runs every test: the suite in the normal build (build/), the same suite under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (build-asan/), and each fuzzer for a short time from its seed corpus
# (build-fuzz/). Run scripts/setup.sh first: it installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

scripts/sanitize.sh --output-on-failure -j "$jobs"
scripts/fuzz.sh 20
