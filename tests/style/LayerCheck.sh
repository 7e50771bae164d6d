#!/usr/bin/env bash
# Compiles one probe source and checks the outcome: "compiles", or "fails" because the header it includes is not
# found (any other failure is a fault of the probe, not a proof of the layers).
# Arguments: compiles|fails, the header the probe includes, then the compiler's command line.
set -uo pipefail
expected=$1
header=$2
shift 2
out=$("$@" 2>&1)
status=$?
case "$expected" in
compiles)
    [ $status -eq 0 ] && exit 0
    printf '%s\n' "$out" >&2
    echo "the probe should compile" >&2
    ;;
fails)
    if [ $status -ne 0 ] && grep -qF "$header: No such file or directory" <<<"$out"; then
        exit 0
    fi
    printf '%s\n' "$out" >&2
    echo "the probe should fail for want of $header" >&2
    ;;
esac
exit 1
