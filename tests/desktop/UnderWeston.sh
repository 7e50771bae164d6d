#!/usr/bin/env bash
# Runs a command as a Wayland client: weston as the compositor, drawn into an X server of its own (Xvfb, on a display
# number it picks itself) of the given size, with a session bus and the accessibility bus. Weston's X11 backend gives
# it a seat, so keys sent to the X server (xdotool) reach the focused client and wl-paste reads its clipboard; the
# command keeps DISPLAY for those tools, while Qt talks Wayland.
# Usage: UnderWeston.sh WIDTHxHEIGHT COMMAND... ; the exit status is the command's, or 77 (skipped) when weston does
# not start.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    # Started by weston once it serves clients: the command, with the test's own output back, then weston ends.
    status_file=$2
    shift 2
    exec 1>&3 2>&4 3>&- 4>&-
    set +e
    "$@"
    echo $? >"$status_file"
    exit 0
fi

size=$1
shift
pointer_strip=8
if ! command -v weston >/dev/null; then
    echo "UnderWeston: skipped, weston is not installed (scripts/setup.sh installs it)" >&2
    exit 77
fi
source "$(dirname "$(realpath "$0")")/PrivateDisplay.sh"
# Weston and the command keep whatever they would write in folders of their own. The X screen is a strip taller than
# weston's window, so that the X pointer can leave that window and enter it again: weston's X11 backend puts its
# pointer where the X pointer enters and moves it from there by the X pointer's steps, and it can miss the entry when
# its window maps under the pointer, which leaves its pointer off from then on.
start_private_display UnderWeston "${size%x*}x$((${size#*x} + pointer_strip))"
export QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset WAYLAND_DISPLAY WAYLAND_SOCKET

# Weston runs one program once it has started, with no arguments: a script that runs the command. No panel, no
# screen lock, no on-screen keyboard.
printf '#!/bin/sh\nexec bash %q --inside %q' "$(realpath "$0")" "$root/status" >"$root/inside"
printf ' %q' "$@" >>"$root/inside"
chmod +x "$root/inside"
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\nanimation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n[input-method]\npath=\n' >"$root/weston.ini"
printf '[autolaunch]\npath=%s\nwatch=true\n' "$root/inside" >>"$root/weston.ini"

# The test's output goes through descriptors 3 and 4; the compositor's and the buses' to a log shown on failure.
exec 3>&1 4>&2
dbus-run-session -- weston --config="$root/weston.ini" --backend=x11-backend.so --width="${size%x*}" \
    --height="${size#*x}" --socket=wayland-corvina --use-pixman >"$root/weston.log" 2>&1 || true
if [ ! -f "$root/status" ]; then
    echo "UnderWeston: skipped, weston ended before the command ran:" >&2
    tail -n 20 "$root/weston.log" >&2
    exit 77
fi
exit "$(cat "$root/status")"
