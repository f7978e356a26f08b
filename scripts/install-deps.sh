#!/usr/bin/env bash
# Installs, with apt, every Debian 12 package that building, running and testing need and that is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build mold pkg-config
    qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite
    libzxing-dev libjpeg-dev libhyperscan-dev
    libcpp-httplib-dev libssl-dev libsqlite3-dev
    libqwt-qt5-dev
    clang libclang-rt-14-dev
    xvfb xauth fonts-noto-cjk
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
