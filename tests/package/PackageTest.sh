#!/usr/bin/env bash
# Builds the Debian package from a finished build tree, checks it with lintian and checks what it holds and what it
# depends on, unpacks it into a fresh root, validates its desktop files there and starts the unpacked program.
# Usage: PackageTest.sh BUILD_DIR CPACK_COMMAND
set -euo pipefail

build=$1
cpack=$2
app_id=io.github.corvina.corvina
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for tool in dpkg-deb dpkg-shlibdeps file desktop-file-validate appstreamcli readelf od lintian; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing; scripts/setup.sh installs it" >&2; exit 1; }
done

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: cpack made no single .deb: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}

# Debian's checks, the informational, pedantic and experimental ones included: no tag may remain. Run as
# root, lintian says it would rather not be.
lintian_status=0
lintian --info --display-experimental --pedantic --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.log" 2>&1 ||
    lintian_status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian.log" >&2 || true
[ "$lintian_status" -eq 0 ] || fail "lintian found errors, warnings, informational or pedantic tags"
grep -E '^[A-Z]: ' "$work/lintian.log" >/dev/null && fail "lintian found tags"

# The control fields. The library dependencies are the ones dpkg-shlibdeps found, each with its lowest version, and
# libsecret, which QtKeychain loads only when it runs.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = corvina ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libqt6keychain1 libsecret-1-0 libcurl4 libc6; do
    grep -Eq "(^|, )$library \(>= [^)]+\)" <<<"$depends" || fail "Depends lacks '$library (>= ...)': $depends"
done
for recommended in ca-certificates fonts-noto-cjk qt6-translations-l10n qt6-wayland; do
    grep -q "$recommended" <<<"$(field Recommends)" || fail "Recommends lacks $recommended"
done
version=$(field Version)

# Exactly these files, all under /usr: nothing of the build tree, the tests or /usr/local.
expected_files=(
    ./usr/bin/corvina
    "./usr/share/applications/$app_id.desktop"
    ./usr/share/doc/corvina/changelog.gz
    ./usr/share/doc/corvina/copyright
    ./usr/share/man/man1/corvina.1.gz
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    "./usr/share/metainfo/$app_id.metainfo.xml"
)
icon_sizes=(16 24 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do
    expected_files+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
expected=$(printf '%s\n' "${expected_files[@]}" | sort)
if [ "$actual" != "$expected" ]; then
    fail "the package holds other files than expected:"
    diff <(echo "$expected") <(echo "$actual") >&2 || true
fi
dpkg-deb --contents "$deb" | awk '$1 ~ /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" {print}' | grep . >&2 &&
    fail "files with unusual permissions"
dpkg-deb --contents "$deb" | awk '$2 != "root/root" {print}' | grep . >&2 && fail "files not owned by root"

root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share

# A bitmap in the folder of another size is scaled by every desktop that shows it.
for size in "${icon_sizes[@]}"; do
    png=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$png" ] || continue
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8}')
    if [ "$width" != "$size" ] || [ "$height" != "$size" ]; then
        fail "the ${size}x${size} icon is ${width}x${height}"
    fi
done
head -c 200 "$share/icons/hicolor/scalable/apps/$app_id.svg" | grep -q '<svg' || fail "the scalable icon is no SVG"

# A run path into the build tree would load the build's libraries, or none on another machine.
readelf -d "$root/usr/bin/corvina" | grep -E 'RPATH|RUNPATH' >&2 && fail "the installed program has a run path"

desktop=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
fi
# Every hint counts, the pedantic ones included.
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
grep -E '^[EWIP]: ' "$work/appstream.log" >&2 && fail "appstreamcli validate --pedantic has hints"
grep -q 'Name\[zh_CN\]=' "$desktop" && grep -q 'Comment\[zh_CN\]=' "$desktop" ||
    fail "the launcher has no Simplified Chinese name and comment"
grep -q '<name xml:lang="zh_CN">' "$metainfo" || fail "the metainfo has no Simplified Chinese name"
# The tree check also finds the launcher that the metainfo names.
appstreamcli validate-tree --no-net "$root" >"$work/tree.log" 2>&1 ||
    { cat "$work/tree.log" >&2; fail "appstreamcli validate-tree"; }
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the launcher's icon '$icon' is not installed"
[ "$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")" = corvina ] || fail "the launcher does not start corvina"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

# The unpacked program answers for the package's version, and its changelog has an entry for it.
answer=$(LC_ALL=C.UTF-8 LANGUAGE= "$root/usr/bin/corvina" --version)
[ "$(printf '%s\n' "$answer" | sed -n 1p)" = "corvina $version" ] || fail "corvina --version does not say $version"
printf '%s\n' "$answer" | sed -n 2p | grep -q '^server: https://' || fail "corvina --version does not name the server"
zcat "$share/doc/corvina/changelog.gz" | head -n 1 | grep -qF "corvina ($version) " ||
    fail "the changelog does not start with $version"

# The unpacked program, with the system's libraries and plug-ins, under the offscreen platform. It reads no
# configuration, so it runs until it is ended: it must still be running once Qt has loaded its platform plug-in and
# a moment later, and then end by our SIGTERM, not by a fault of its own.
mkdir -m 700 "$work/home" "$work/runtime"
HOME=$work/home XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/corvina" >"$work/run.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
    grep -q 'libqoffscreen' "/proc/$pid/maps" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
grep -q 'libqoffscreen' "/proc/$pid/maps" 2>/dev/null || fail "the program did not load the offscreen platform"
sleep 1
if kill -TERM "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 143 ] || fail "the program ended with status $status on SIGTERM"
else
    status=0
    wait "$pid" || status=$?
    fail "the program ended by itself, with status $status"
fi
pid=
if [ -s "$work/run.log" ]; then
    grep -v -e '^QStandardPaths:' -e 'propagateSizeHints' "$work/run.log" >&2 && fail "the program complained"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed for $(basename "$deb")" >&2
    exit 1
fi
echo "$(basename "$deb"): $(dpkg-deb --contents "$deb" | wc -l) entries; Depends: $depends"
