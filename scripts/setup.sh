#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, when any of them is missing.
# As root directly, otherwise through sudo. Everything else the build needs comes from these packages.
# Usage: setup.sh [group...]; the group "bench" adds what only scripts/bench.sh needs.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libcurl4-openssl-dev libssl-dev nlohmann-json3-dev
    libgtest-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n   # the program's translations (Qt Linguist), Qt's own
    locales                             # the test under zh_CN.UTF-8 (generated below)
    clang libclang-rt-14-dev            # the fuzzers: clang only recommends the runtime that holds libFuzzer
    clang-format                        # the test that the sources follow .clang-format
    clang-tidy                          # the test that the sources pass .clang-tidy
    fonts-noto-cjk fonts-dejavu-extra   # the Chinese captions in a Simplified Chinese face; a narrow Latin face
    fonts-freefont-ttf                  # real faces for Devanagari, Thai, Arabic and Hebrew, so that tests shape them
    ca-certificates
    qt6-wayland                         # what the package recommends, so that the tests run what users run
    dpkg-dev file desktop-file-utils appstream   # the Debian package: dpkg-shlibdeps (which needs file), desktop-file checks
    lintian                                      # ... and Debian's own checks of it
    xvfb dbus-x11                       # a run under X without a session bus, where libdbus would start one
    qtkeychain-qt6-dev                  # the saved keys, kept by the desktop's keyring through QtKeychain
    gnome-keyring dbus libglib2.0-bin libsecret-tools   # ... tested against a Secret Service of the test's own
    curl                                # the tests run the log's copied curl command against the local peer
    zsh mksh                            # ... under these shells too, run and pasted on a pseudo-terminal
    openbox libxcb1-dev                 # the window on a desktop whose window manager frames it, and X's own view
    weston wl-clipboard                 # ... and as a Wayland client under weston, its clipboard read back there
    xdotool xclip at-spi2-core          # keys through the display server, X's clipboard read back, the AT-SPI bus
    orca speech-dispatcher speech-dispatcher-espeak-ng speech-dispatcher-audio-plugins procps  # what Orca says
)
# node and npm for the test of the HAR export, unless a node of the machine's own already brings npm.
command -v npm >/dev/null || packages+=(nodejs npm)
for group in "$@"; do
    case "$group" in
        # Google Benchmark (the upload's reference, curl, and the start-up figure's X server are in the list above).
        bench) packages+=(libbenchmark-dev) ;;
        *)
            echo "usage: $0 [bench]" >&2
            exit 2
            ;;
    esac
done

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales the tests run under; locale-gen builds every one that /etc/locale.gen names.
for wanted in zh_CN de_DE; do
    if ! locale -a 2>/dev/null | grep -x "$wanted.utf8" >/dev/null; then
        echo "Generating the locale $wanted.UTF-8" >&2
        if grep -q "^# *$wanted.UTF-8 UTF-8" /etc/locale.gen; then
            "${as_root[@]}" sed -i "s/^# *$wanted.UTF-8 UTF-8/$wanted.UTF-8 UTF-8/" /etc/locale.gen
        else
            echo "$wanted.UTF-8 UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
        fi
        "${as_root[@]}" locale-gen >/dev/null
    fi
done

# The HAR 1.2 schema check the export's test runs: the npm package har-validator, in the user's cache rather than in
# the tree. Without it (no network, say) that test skips and says why.
har_validator="${XDG_CACHE_HOME:-$HOME/.cache}/corvina/har-validator"
if [ ! -d "$har_validator/node_modules/har-validator" ]; then
    echo "Installing har-validator into $har_validator" >&2
    mkdir -p "$har_validator"
    # npm's node trusts the roots it was built with; the system's own (a proxy's CA added with update-ca-certificates
    # among them) are added to those.
    NODE_EXTRA_CA_CERTS="${NODE_EXTRA_CA_CERTS:-/etc/ssl/certs/ca-certificates.crt}" \
        npm install --prefix "$har_validator" --no-save --no-audit --no-fund --loglevel=error har-validator@5.1.5 >&2 ||
        echo "har-validator could not be installed; the HAR schema test will skip" >&2
fi
