#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs the store on the bundled demo catalogue.
#
# Everything it makes stays under build/: the demo packages and catalogue, a throwaway
# CA for the loopback HTTPS server, an nginx serving them on 127.0.0.1, and a demo Wine
# prefix whose registry names a demo desktop folder. The server stops when the store ends.
#
# The catalogue is published as a publisher does, with quenvo-publish: checked, its SHA-256
# list written from the packages, and its index signed by a throwaway key made under
# build/demo/keys on the first run. The store is built trusting that key only.
#
# With --windows it runs the Windows build of the store (build-win/bin/quenvo.exe, built
# with its dependencies as scripts/test-windows.sh does) under Wine on the same catalogue,
# in a demo Wine prefix under build/demo/wine.
# Usage: bash scripts/demo.sh [--windows]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
windows=0
if [[ ${1:-} == --windows ]]; then
  windows=1
fi

demo=$root/build/demo
keys=$demo/keys
if ((windows)); then
  bash scripts/install-deps.sh --windows
else
  bash scripts/install-deps.sh
fi
# The publisher's tool first: it makes the demo's signing key, which the store is then
# built to trust.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target quenvo-publish
if [ ! -f "$keys/catalogue.pem" ]; then
  mkdir -p "$keys"
  chmod 700 "$keys"
  "$root/build/quenvo-publish" keygen "$keys/catalogue.pem" "$keys/catalogue.pub.pem"
fi
if ((windows)); then
  deps=$(bash scripts/build-windows-deps.sh | tail -1)
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DQUENVO_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release -DQUENVO_BUILD_BENCH=OFF \
    -DQUENVO_CATALOG_KEYS="$keys/catalogue.pub.pem"
  cmake --build build-win -j2 --target quenvo quenvo_win_demo_setup
else
  cmake -S . -B build -DQUENVO_CATALOG_KEYS="$keys/catalogue.pub.pem"
  cmake --build build -j2 --target quenvo
fi

port=${QUENVO_DEMO_PORT:-18443}
# The Windows store's TLS (Schannel, through curl 7.88) matches only the DNS names of a
# server certificate, not its IP addresses: it is served under the name localhost.
host=127.0.0.1
if ((windows)); then
  host=localhost
fi
rm -rf "$demo/www"
mkdir -p "$demo/www/packages" "$demo/certs" "$demo/nginx" "$demo/prefix/drive_c/users/demo/Desktop"

# The demo prefix: the registry files the store reads, and the desktop it puts shortcuts on.
bash demo/make-prefix.sh "$demo/prefix"
if ((windows)); then
  # Shell scripts cannot stand for setup programs on Windows: a small real one does.
  python3 demo/make-packages.py --windows-setup "$root/build-win/bin/quenvo_win_demo_setup.exe" \
    "$demo/www/packages"
  python3 demo/make-catalog.py "https://$host:$port/" "$demo/www/bdzal12.json" --windows
else
  python3 demo/make-packages.py "$demo/www/packages"
  python3 demo/make-catalog.py "https://$host:$port/" "$demo/www/bdzal12.json"
fi

# Published as a publisher does: checked as the store reads it, the sums of the packages,
# and the index signed. The serial is the time, so that each run's index is newer than the
# last one this machine accepted; it holds for a week.
publish=$root/build/quenvo-publish
"$publish" check "$demo/www/bdzal12.json"
# The demo has no package for the store's own entry: that one report is expected.
"$publish" hash "$demo/www/bdzal12.json" "$demo/www/packages" || [ $? -eq 1 ]
"$publish" sign --key "$keys/catalogue.pem" --serial "$(date +%s)" \
  --expires "$(date -u -d '+7 days' +%F)" "$demo/www"

if [ ! -f "$demo/certs/server.pem" ]; then
  sh scripts/make-test-certs.sh "$demo/certs"
fi
sed -e "s|@PORT@|$port|g" -e "s|@USER@|$(id -un) $(id -gn)|g" -e "s|@DEMO@|$demo|g" demo/nginx.conf.in > "$demo/nginx/nginx.conf"
nginx -p "$demo/nginx" -c "$demo/nginx/nginx.conf" -e "$demo/nginx/error.log"
stop_server() { nginx -p "$demo/nginx" -c "$demo/nginx/nginx.conf" -e "$demo/nginx/error.log" -s stop 2>/dev/null || true; }
trap stop_server EXIT

export QUENVO_CATALOG_URL=https://$host:$port/bdzal12.json
if ((windows)); then
  # The Windows store manages the Windows machine it runs on: a demo Wine prefix.
  export WINEPREFIX=$demo/wine WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine wineboot -i >/dev/null 2>&1
  fi
  if [ -z "${DISPLAY:-}" ]; then
    # Wine does not hand QT_* variables on: the prefix's own environment carries it.
    echo "No graphical session found: the store runs on Qt's offscreen platform." >&2
    wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f >/dev/null 2>&1
  fi
  export QUENVO_CA_BUNDLE="Z:${demo//\//\\}\\certs\\ca.pem"
  wine "$root/build-win/bin/quenvo.exe"
  # The prefix's desktop process would outlive the store: the demo's prefix is stopped.
  wineserver -k
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical session found: the store runs on Qt's offscreen platform." >&2
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
mkdir -p "$demo/tmp"
export WINEPREFIX=$demo/prefix
export TEMP=$demo/tmp
# The store's state file (what it installed, skipped and held) stays with the demo too.
export XDG_DATA_HOME=$demo/data
# The demo's run logs stay beside it too.
export XDG_STATE_HOME=$demo/state
export QUENVO_CA_BUNDLE=$demo/certs/ca.pem
"$root/build/quenvo"
