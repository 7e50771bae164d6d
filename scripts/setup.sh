#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, when any of them is missing.
# As root directly, otherwise through sudo. Everything else the build needs comes from these packages.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libcurl4-openssl-dev libssl-dev nlohmann-json3-dev
    libgtest-dev
    clang libclang-rt-14-dev            # the fuzzers: clang only recommends the runtime that holds libFuzzer
    fonts-noto-cjk fonts-dejavu-extra   # the Chinese captions in a Simplified Chinese face; a narrow Latin face
    ca-certificates
    dpkg-dev file desktop-file-utils appstream   # the Debian package: dpkg-shlibdeps (which needs file), desktop-file checks
    lintian                                      # ... and Debian's own checks of it
    xvfb dbus-x11                       # a run under X without a session bus, where libdbus would start one
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
