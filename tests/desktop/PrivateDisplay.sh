# Sourced by the desktop launchers: a folder of the run's own ($root, removed when the launcher exits), an X server of
# its own of the given size on a display number it picks itself (DISPLAY), and HOME, the XDG folders and a private
# runtime folder inside $root, so that nothing the programs write lands outside it.
# Usage: start_private_display LAUNCHER-NAME WIDTHxHEIGHT
start_private_display() {
    local launcher=$1 size=$2 display
    root=$(mktemp -d)
    xvfb_pid=
    trap private_display_cleanup EXIT
    # The server writes its display number once it accepts clients.
    coproc XVFB { exec Xvfb -displayfd 1 -nolisten tcp -screen 0 "${size}x24" 2>/dev/null; }
    xvfb_pid=$XVFB_PID
    read -r display <&"${XVFB[0]}" || {
        echo "$launcher: Xvfb did not start; scripts/setup.sh installs it" >&2
        exit 1
    }
    mkdir -p "$root/home" "$root/run"
    chmod 700 "$root/run"
    export DISPLAY=:$display HOME=$root/home XDG_CONFIG_HOME=$root/home/.config XDG_CACHE_HOME=$root/home/.cache
    export XDG_DATA_HOME=$root/home/.local/share XDG_STATE_HOME=$root/home/.local/state XDG_RUNTIME_DIR=$root/run
}

private_display_cleanup() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$root"
}
