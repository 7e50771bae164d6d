#!/usr/bin/env bash
# Every C and C++ file under src/ tests/ bench/ fuzz/ is formatted as .clang-format says; clang-format names each
# line that is not. Arguments: the source folder and the clang-format program.
set -euo pipefail
cd "$1"
find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z |
    xargs -0 "$2" --dry-run -Werror
