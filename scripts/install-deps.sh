#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the store need.
# Also adds Debian's source packages for the same suites: the test server's whole header and
# the Windows dependencies come from them.
# Usage: scripts/install-deps.sh [--wine | --windows | --tests | --sources]
#   --wine     adds Wine for running Windows setup programs, with its 32-bit part (wine32
#              from Debian's i386 architecture) where the system runs 32-bit programs
#   --windows  adds Wine as --wine does, the mingw-w64 cross compiler, wixl and makensis
#              (nsis) for the Windows tests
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
  --windows) packages+=(wine wine64 g++-mingw-w64-x86-64-posix wixl nsis xvfb xauth x11-utils imagemagick ccache) ;;
esac

# Whether this system runs 32-bit x86 programs: a 93-byte program for Linux on i386 that only
# ends with 0. Some kernels are built without 32-bit support; there, Debian's wine command
# would start every program through the 32-bit loader of wine32 and so start nothing at all.
runs_32bit_programs() {
  local probe
  probe=$(mktemp)
  printf '\177\105\114\106\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000'\
'\001\000\000\000\124\200\004\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000'\
'\040\000\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010'\
'\000\200\004\010\135\000\000\000\135\000\000\000\005\000\000\000\000\020\000\000\270\001'\
'\000\000\000\061\333\315\200' >"$probe"
  chmod 0700 "$probe"
  local status=0
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return "$status"
}

# Wine's 32-bit part: NSIS builds 32-bit installers unless told otherwise, and most free
# Windows software ships them; a Wine without it starts none of them.
wine32=()
case "${1:-}" in
  --wine | --windows)
    if runs_32bit_programs; then
      wine32=(wine32:i386)
      packages+=(wine32:i386)
    else
      echo "install-deps: this system runs no 32-bit programs: Wine's 32-bit part (wine32)" \
        "is left out, and Wine will not start 32-bit Windows programs here" >&2
      if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
        echo "install-deps: wine32 is installed, so Debian's wine command starts nothing here;" \
          "remove it with: apt-get remove wine32:i386" >&2
      fi
    fi
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

if ((${#wine32[@]})) && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
