#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the store need.
# Usage: scripts/install-deps.sh [--wine | --windows]
#   --wine     adds Wine for running Windows setup programs
#   --windows  adds Wine, the mingw-w64 cross compiler and wixl for the Windows tests
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcurl4-openssl-dev libsimdjson-dev libzip-dev zip
  libcpp-httplib-dev libgtest-dev googletest
  nginx-light aria2 liblnk-utils openssl ca-certificates
  fonts-dejavu-core python3 ccache
  xvfb x11-utils libxcb1-dev
)
case "${1:-}" in
  --wine) packages+=(wine) ;;
  --windows) packages+=(wine wine64 g++-mingw-w64-x86-64-posix wixl xvfb xauth x11-utils imagemagick ccache) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
