#!/usr/bin/env bash
# Installs the Debian packages Virelmo needs to build, test and make fixtures; only what is missing.
set -euo pipefail
packages=(
    build-essential cmake pkg-config
    qt6-base-dev libgl-dev libsdl2-dev libxcb1-dev libxcb-shm0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    lame twolame sox
    clang libclang-rt-14-dev
    xvfb xauth
    libtag1-dev
    libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
    desktop-file-utils appstream
    dbus
    openssl
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
