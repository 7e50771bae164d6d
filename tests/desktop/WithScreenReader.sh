#!/usr/bin/env bash
# Runs a command as a window on a desktop with a screen reader listening: an X server of its own with openbox, a
# session bus of its own (which starts the accessibility bus), and Orca, whose every utterance goes as a
# "SPEECH OUTPUT: '…'" line to the file the command finds in CORVINA_SPEECH_LOG.
# Usage: WithScreenReader.sh WIDTHxHEIGHT COMMAND... ; the exit status is the command's, 77 where Orca cannot run.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    # Started by openbox once it manages the screen: Orca, the command, then openbox ends.
    status_file=$2
    shift 2
    reader=
    trap '[ -z "$reader" ] || kill "$reader" 2>/dev/null; openbox --exit' EXIT
    # Orca writes its debug output through a buffer that a file would get only in blocks; on a terminal it is
    # written line by line, and `script -f` passes each line on to the log at once.
    script -q -f -c "exec orca --debug-file /dev/tty -d braille" "$CORVINA_SPEECH_LOG" </dev/null >/dev/null 2>&1 &
    reader=$!
    set +e
    "$@"
    echo $? >"$status_file"
    exit 0
fi

for program in orca speech-dispatcher dbus-run-session Xvfb openbox script; do
    if ! command -v "$program" >/dev/null; then
        echo "WithScreenReader: $program is not installed; scripts/setup.sh installs it" >&2
        exit 77
    fi
done

size=$1
shift
source "$(dirname "$(realpath "$0")")/PrivateDisplay.sh"
# Everything Orca, speech-dispatcher and the buses would write stays in folders of the run's own.
start_private_display WithScreenReader "$size"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 CORVINA_SPEECH_LOG=$root/speech.log
: >"$CORVINA_SPEECH_LOG"
# speech-dispatcher, which Orca starts, speaks with espeak-ng into libao's null device: a machine without a sound
# server would otherwise keep it waiting for a device, and Orca with it.
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
echo 'AudioOutputMethod "libao"' >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
echo 'default_driver=null' >"$HOME/.libao"

# Orca will not start beside another Orca of the same user, which it finds by process name machine-wide. In a
# process namespace of its own it sees only this run's; when the run ends, the kernel ends whatever it started
# there (Orca, speech-dispatcher, the buses).
namespace=()
if unshare --pid --fork --mount-proc true 2>/dev/null; then
    namespace=(unshare --pid --fork --mount-proc)
elif pgrep -u "$(id -u)" -x orca >/dev/null; then
    echo "WithScreenReader: another Orca of this user runs, and Orca will not start beside it" >&2
    exit 77
fi
"${namespace[@]}" dbus-run-session -- openbox --sm-disable \
    --startup "bash $(printf '%q ' "$(realpath "$0")" --inside "$root/status" "$@")"
[ -f "$root/status" ] || { echo "WithScreenReader: openbox ended before the command ran" >&2; exit 1; }
exit "$(cat "$root/status")"
