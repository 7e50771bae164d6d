#!/usr/bin/env bash
# The benchmark command: builds a Release configuration into build-bench/, runs every benchmark and prints one
# Markdown table, each figure beside its reference measured in the same run, then the machine and the versions.
# Build output and the programs' own messages go to build-bench/bench.log; only the table goes to standard output.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
started=$(date +%s)

# What building needs and what only the benchmarks need.
"$root/scripts/setup.sh" bench

mkdir -p "$build"
log="$build/bench.log"
: >"$log"
echo "Building into $build (log: $log) ..." >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVINA_BUILD_BENCHMARKS=ON \
    -DCORVINA_BUILD_TESTS=OFF >>"$log" 2>&1
cmake --build "$build" >>"$log" 2>&1 || { echo "The build failed; see $log" >&2; exit 1; }
bin="$build/bench"

# Nothing in the environment may send a benchmark's traffic anywhere but loopback, nor change how Qt starts.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
export LANG=C.UTF-8

xvfb_pid=""
data="$build/bench-data"
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$data"
}
trap cleanup EXIT

rows="$build/bench-rows.md"
: >"$rows"
# Runs one benchmark program; its rows go to the table, anything else to the log. A program that fails or overruns
# its bound leaves a row saying so.
run() {
    local name="$1"
    shift
    echo "Running $name ..." >&2
    local out
    if out=$(timeout 900 "$@" 2>>"$log"); then
        printf '%s\n' "$out" | grep '^| ' >>"$rows" || true
    else
        printf '%s\n' "$out" | grep '^| ' >>"$rows" || true
        echo "| $name | failed (see build-bench/bench.log) | | | | no |" >>"$rows"
    fi
}

run "exchanges" "$bin/bench_exchange"
mkdir -p "$data"
run "upload" "$bin/bench_upload" "$data" "$bin/bench_upload_client" curl
run "start-up, offscreen" env QT_QPA_PLATFORM=offscreen "$bin/bench_startup" offscreen \
    "$bin/bench_startup_corvina" "$bin/bench_startup_bare"

# One X server for both programs, on a display number it picks itself, ended when the benchmark ends.
display_file="$build/bench-xvfb-display"
: >"$display_file"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >>"$log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
if [ -s "$display_file" ]; then
    run "start-up, Xvfb" env QT_QPA_PLATFORM=xcb DISPLAY=":$(head -n 1 "$display_file")" "$bin/bench_startup" Xvfb \
        "$bin/bench_startup_corvina" "$bin/bench_startup_bare"
else
    echo "| start-up under Xvfb | failed: Xvfb did not start (see build-bench/bench.log) | | | | no |" >>"$rows"
fi
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""

run "log pane" env QT_QPA_PLATFORM=offscreen "$bin/bench_log_pane"
run "list of exchanges" env QT_QPA_PLATFORM=offscreen "$bin/bench_exchange_list"
run "JSON writer" "$bin/bench_json_writer"
run "text codecs" "$bin/bench_text_codecs"

echo "Benchmarks of $(date -u '+%Y-%m-%d %H:%M UTC'), made with \`scripts/bench.sh\` in $(( $(date +%s) - started )) s."
echo
echo "| figure | Corvina | reference | ratio median [min..max] | goal | met |"
echo "|---|---|---|---|---|---|"
cat "$rows"
echo
"$bin/bench_versions"
