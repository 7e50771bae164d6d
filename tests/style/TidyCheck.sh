#!/usr/bin/env bash
# Runs clang-tidy with the tree's .clang-tidy over every source of src/ and tests/ that the build compiles, so many
# files at a time; any finding fails, and only the output of a file with findings is shown. A file passes until its
# object file is built again or .clang-tidy changes (a stamp per file under <build>/clang-tidy/), so that a run after
# a small change checks only what the change rebuilt.
# Arguments: the source folder, the build folder (with its compile_commands.json), clang-tidy, the files at a time.
set -euo pipefail
root=$1
build=$2
tidy=$3
jobs=$4
stamps=$build/clang-tidy

# Each source of src/ and tests/ with its object file, one tab-separated pair a line.
list='
import json, os, shlex, sys
root = sys.argv[2]
for entry in json.load(open(sys.argv[1])):
    command = shlex.split(entry["command"])
    source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if source.startswith((root + "/src/", root + "/tests/")):
        print(os.path.join(entry["directory"], command[command.index("-o") + 1]), source, sep="\t")
'
mapfile -t entries < <(python3 -c "$list" "$build/compile_commands.json" "$root")
if [ ${#entries[@]} -eq 0 ]; then
    echo "no source of $root/src or $root/tests in $build/compile_commands.json" >&2
    exit 1
fi

stale=()
for entry in "${entries[@]}"; do
    object=${entry%%$'\t'*}
    source=${entry#*$'\t'}
    stamp=$stamps/${source#"$root"/}.ok
    if [ ! -e "$stamp" ] || [ "$object" -nt "$stamp" ] || [ "$root/.clang-tidy" -nt "$stamp" ]; then
        stale+=("$source")
    fi
done

# shellcheck disable=SC2016 # expanded by the inner shell
if [ ${#stale[@]} -eq 0 ] || printf '%s\0' "${stale[@]}" | xargs -0 -n 1 -P "$jobs" sh -c '
    stamp=$3/${4#"$2"/}.ok
    rm -f "$stamp"
    if out=$("$0" -p "$1" --quiet "--header-filter=^$2/(src|tests)/" "$4" 2>&1); then
        mkdir -p "$(dirname "$stamp")" && touch "$stamp"
    else
        printf "%s\n" "$out"
        exit 1
    fi' "$tidy" "$build" "$root" "$stamps"; then
    echo "clang-tidy: ${#entries[@]} files pass, ${#stale[@]} of them checked in this run"
else
    echo "clang-tidy: findings above" >&2
    exit 1
fi
