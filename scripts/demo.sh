#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs the store on the bundled demo catalogue.
#
# Everything it makes stays under build/: the demo packages and catalogue, a throwaway
# CA for the loopback HTTPS server, an nginx serving them on 127.0.0.1, and a demo Wine
# prefix whose registry names a demo desktop folder. The server stops when the store ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target quenvo

demo=$root/build/demo
port=${QUENVO_DEMO_PORT:-18443}
rm -rf "$demo/www"
mkdir -p "$demo/www/packages" "$demo/certs" "$demo/nginx" "$demo/prefix/drive_c/users/demo/Desktop"

# The demo prefix: the registry files the store reads, and the desktop it puts shortcuts on.
bash demo/make-prefix.sh "$demo/prefix"
python3 demo/make-packages.py "$demo/www/packages"
python3 demo/make-catalog.py "https://127.0.0.1:$port/" "$demo/www/bdzal12.json"

if [ ! -f "$demo/certs/server.pem" ]; then
  sh scripts/make-test-certs.sh "$demo/certs"
fi
sed -e "s|@PORT@|$port|g" -e "s|@DEMO@|$demo|g" demo/nginx.conf.in > "$demo/nginx/nginx.conf"
nginx -p "$demo/nginx" -c "$demo/nginx/nginx.conf" -e "$demo/nginx/error.log"
stop_server() { nginx -p "$demo/nginx" -c "$demo/nginx/nginx.conf" -e "$demo/nginx/error.log" -s stop 2>/dev/null || true; }
trap stop_server EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical session found: the store runs on Qt's offscreen platform." >&2
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
mkdir -p "$demo/tmp"
export WINEPREFIX=$demo/prefix
export TEMP=$demo/tmp
export QUENVO_CATALOG_URL=https://127.0.0.1:$port/bdzal12.json
export QUENVO_CA_BUNDLE=$demo/certs/ca.pem
"$root/build/quenvo"
