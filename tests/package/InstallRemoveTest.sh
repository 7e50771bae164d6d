#!/usr/bin/env bash
# Installs the build into a fresh prefix as the README says, removes it again with the README's two commands, and
# checks that exactly the folders that were there before remain. Usage: InstallRemoveTest.sh BUILD_DIR CMAKE_COMMAND
set -euo pipefail

build=$1
cmake=$2
work=$(mktemp -d)
# The build's own lists of what an install wrote, kept for the user's next removal.
for list in install_manifest.txt install_folders.txt; do
    [ ! -f "$build/$list" ] || cp -p "$build/$list" "$work/$list.saved"
done
cleanup() {
    for list in install_manifest.txt install_folders.txt; do
        rm -f "$build/$list"
        [ ! -f "$work/$list.saved" ] || mv "$work/$list.saved" "$build/$list"
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A prefix that already has some of the folders the install writes into, one of them empty.
prefix=$work/prefix
mkdir -p "$prefix/bin" "$prefix/share/man" "$prefix/share/icons/hicolor"
touch "$prefix/bin/other-program"
before=$(cd "$prefix" && find . | sort)

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/corvina" ] || { echo "FAIL: nothing was installed" >&2; exit 1; }
[ -n "$(find "$prefix/share" -name '*.desktop')" ] || { echo "FAIL: no launcher was installed" >&2; exit 1; }

(cd "$build/.." && xargs -d '\n' rm -f -- <"$build/install_manifest.txt" &&
    xargs -r -d '\n' rmdir -- <"$build/install_folders.txt")

after=$(cd "$prefix" && find . | sort)
if [ "$after" != "$before" ]; then
    echo "FAIL: the removal left the prefix otherwise than it found it:" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    exit 1
fi
echo "installed $(wc -l <"$build/install_manifest.txt") files and $(wc -l <"$build/install_folders.txt") folders; all removed"
