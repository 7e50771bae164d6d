#!/usr/bin/env bash
# Runs the keyring tests in a session of their own: a throw-away home under /tmp, a private session bus that starts
# nothing by itself, and on it first no Secret Service at all, then gnome-keyring-daemon with a "login" keyring made
# and unlocked with a test password. Exits 77 (skipped) only where that daemon cannot be started.
# Arguments: the test binary.
set -euo pipefail
binary=$1

for tool in dbus-daemon gdbus; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

home=$(mktemp -d /tmp/corvina-keyring-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$home"
}
trap cleanup EXIT

export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache
export XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
# QtKeychain picks KWallet on a KDE desktop; the test speaks to the Secret Service.
unset XDG_CURRENT_DESKTOP KDE_FULL_SESSION DESKTOP_SESSION GNOME_KEYRING_CONTROL

# No <servicedir>: nothing on this bus is started on demand, so no keyring answers until the test starts one.
cat >"$home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
exec {bus_out}< <(exec dbus-daemon --config-file="$home/bus.conf" --nofork --print-address=1 --print-pid=1 2>"$home/bus.log")
address= bus_pid=
for _ in 1 2; do
    read -r -u "$bus_out" line
    case "$line" in
    *:*) address=$line ;;
    *) bus_pid=$line ;;
    esac
done
pids+=("$bus_pid")
export DBUS_SESSION_BUS_ADDRESS=$address

status=0
"$binary" --gtest_filter='KeyringTest.Without*' || status=1
# And with no session bus at all, as the program runs when none was given to it.
DBUS_SESSION_BUS_ADDRESS=disabled: "$binary" --gtest_filter='KeyringTest.Without*' || status=1

if ! command -v gnome-keyring-daemon >/dev/null; then
    echo "SKIPPED: gnome-keyring-daemon is not installed (scripts/setup.sh installs gnome-keyring)" >&2
    [ $status -eq 0 ] && exit 77
    exit $status
fi
# --unlock reads the password on stdin and, with no keyring yet, makes "login" with it, the default collection.
gnome-keyring-daemon --foreground --unlock --components=secrets <<<"corvina test password" >"$home/keyring.log" 2>&1 &
pids+=("$!")
if ! gdbus wait --session --timeout 20 org.freedesktop.secrets; then
    cat "$home/keyring.log" >&2
    echo "SKIPPED: gnome-keyring-daemon did not offer the Secret Service on the test's bus" >&2
    [ $status -eq 0 ] && exit 77
    exit $status
fi
"$binary" --gtest_filter='KeyringTest.Saved*' || status=1
exit $status
