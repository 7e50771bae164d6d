#!/usr/bin/env bash
# Checks that sources of a layer open no file of a layer above it: every file the preprocessor reads for them, by
# whatever path it was named (a layer's own root, a relative "../app/..." or Qt's root, where <QtWidgets/...> is found
# by any user of Qt6::Core), is resolved and must not lie in a folder the layer may not see.
#
# Arguments: compiles|fails, the layer (api or operations), the project's src/ folder, the sources, "--", then the
# compiler's command line without the source. "compiles": every source compiles and reads no forbidden file.
# "fails": a source names a forbidden file, or a header that its layer's include roots do not offer.
set -uo pipefail
expected=$1
layer=$2
src=$(realpath "$3")
shift 3
sources=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    sources+=("$1")
    shift
done
shift

forbidden=("$src/app/")
[ "$layer" = api ] && forbidden+=("$src/operations/")

# Prints the reason a source breaks the fence, nothing when it holds; fails when the preprocessor fails otherwise.
breach() {
    local deps status
    # -MG lists a header that is not found instead of stopping at it, so that the rest is still read.
    deps=$("$@" -M -MG -MT probe 2>&1)
    status=$?
    if [ $status -ne 0 ]; then
        printf '%s\n' "$deps" >&2
        return 1
    fi
    local files missing real
    files=$(sed -e 's/^probe://' -e 's/\\$//' <<<"$deps" | tr ' ' '\n' | sed '/^$/d' | sort -u)
    missing=$(while read -r file; do [ -e "$file" ] || echo "$file"; done <<<"$files")
    if [ -n "$missing" ]; then
        echo "${missing%%$'\n'*}: not offered by the layer's include roots"
        return 0
    fi
    real=$(xargs realpath <<<"$files")
    grep -m1 -E '/Qt(Widgets|Gui)/' <<<"$real" | sed 's/$/: a widget or GUI header/' && return 0
    for root in "${forbidden[@]}"; do
        grep -m1 -F "$root" <<<"$real" | sed "s|\$|: a header of ${root#"$src/"}|" && return 0
    done
    return 0
}

status=0
for source in "${sources[@]}"; do
    reason=$(breach "$@" "$source") || {
        echo "$source: the preprocessor failed" >&2
        exit 1
    }
    case "$expected" in
    compiles)
        if [ -n "$reason" ]; then
            echo "$source reads what its layer may not: $reason" >&2
            status=1
        fi
        ;;
    fails)
        if [ -z "$reason" ]; then
            echo "$source should break the fence, and it holds" >&2
            status=1
        else
            echo "$source: $reason"
        fi
        ;;
    esac
done
exit $status
