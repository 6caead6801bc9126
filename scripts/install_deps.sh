#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the program.
# Idempotent: the package lists are refreshed only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libsqlite3-dev libssl-dev
    libquazip1-qt6-dev qtkeychain-qt6-dev
    libgtest-dev libgmock-dev libbenchmark-dev libxlsxwriter-dev
    gnome-keyring dbus dbus-x11 libsecret-tools
    fonts-dejavu-core fonts-noto-core qt6-translations-l10n
    chromium poppler-utils
    xvfb openbox xdotool imagemagick
    python3
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
