#!/usr/bin/env bash
# Runs a command as a window on a desktop: an X server of its own (Xvfb, on a display number it picks itself) of the
# given size, with openbox as the window manager, which frames windows with a title bar as users see them.
# Usage: UnderOpenbox.sh WIDTHxHEIGHT COMMAND... ; the exit status is the command's.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    # Started by openbox once it manages the screen: the command, then openbox ends.
    status_file=$2
    shift 2
    trap 'openbox --exit' EXIT
    set +e
    "$@"
    echo $? >"$status_file"
    exit 0
fi

size=$1
shift
source "$(dirname "$(realpath "$0")")/PrivateDisplay.sh"
# openbox and the command keep whatever they would write in folders of their own; no session bus is started.
start_private_display UnderOpenbox "$size"
export DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb
openbox --sm-disable --startup "bash $(printf '%q ' "$(realpath "$0")" --inside "$root/status" "$@")"
[ -f "$root/status" ] || { echo "UnderOpenbox: openbox ended before the command ran" >&2; exit 1; }
exit "$(cat "$root/status")"
