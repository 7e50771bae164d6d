#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer (the "asan" preset of
# CMakePresets.json, into build-asan/) and runs all of it. Arguments go to ctest; the default runs one test per core.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset asan >/dev/null
cmake --build --preset asan
if [ $# -eq 0 ]; then
    set -- -j "$(nproc)"
fi
ctest --preset asan "$@"
