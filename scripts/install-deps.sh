#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the store need.
# Also adds Debian's source packages for the same suites: the test server's whole header and
# the Windows dependencies come from them.
# Usage: scripts/install-deps.sh [--wine | --windows | --tests | --sources]
#   --wine     adds Wine for running Windows setup programs
#   --windows  adds Wine, the mingw-w64 cross compiler and wixl for the Windows tests
#   --tests    adds Ansible and its linter for the fleet test, Chromium for the fleet
#              page's browser test, and systemd, whose systemd-analyze checks the schedule's
#              units without a running systemd (scripts/test.sh)
#   --sources  only adds the source packages
set -euo pipefail

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Several stages may install at once (the Windows dependency build runs beside the others):
# wait for the package database instead of failing on its lock.
apt_get=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900)

# The security archive is left out: its source versions are not always served.
src_list=/etc/apt/sources.list.d/quenvo-deb-src.sources
if [[ ! -f $src_list ]]; then
  "${sudo_cmd[@]}" tee "$src_list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  "${apt_get[@]}" update -qq
fi
if [[ ${1:-} == --sources ]]; then
  exit 0
fi

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcurl4-openssl-dev libsimdjson-dev libzip-dev zip
  libcpp-httplib-dev libgtest-dev googletest libcli11-dev
  nginx-light squid aria2 liblnk-utils openssl ca-certificates
  fonts-dejavu-core python3 ccache
  g++-mingw-w64-x86-64-posix
  xvfb x11-utils libxcb1-dev
)
case "${1:-}" in
  --wine) packages+=(wine) ;;
  --tests) packages+=(ansible ansible-lint chromium systemd) ;;
  --windows) packages+=(wine wine64 g++-mingw-w64-x86-64-posix wixl xvfb xauth x11-utils imagemagick ccache) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
