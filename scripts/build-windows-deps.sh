#!/usr/bin/env bash
# Cross-builds the store's Windows dependencies (Qt 6 base, libcurl with Schannel, libzip,
# simdjson) for 64-bit Windows with the posix-threads mingw-w64 toolchain, from Debian's own
# source packages, into a prefix outside the checkout. The prefix's name is a hash of this
# script's recipe (the part below the "recipe" line), the toolchain and host-tool versions and
# the source versions; a stamp written last
# marks it complete, so a half-built prefix is never reused and a finished one is never
# rebuilt. Prints the prefix on its last line.
# Usage: bash scripts/build-windows-deps.sh
#   QUENVO_WINDOWS_DEPS_ROOT  where prefixes are kept (default /var/cache/quenvo)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${QUENVO_WINDOWS_DEPS_ROOT:-/var/cache/quenvo}
jobs=${QUENVO_JOBS:-2}

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

log() { echo "== $*" >&2; }

# The same commands whoever calls: a compiler launcher taken from the caller's environment
# changes every command line, and a resumed build would then start again from nothing.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER

# Source packages come from the same suites as the binary ones.
bash "$here/install-deps.sh" --sources

tools=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev qt6-base-dev qt6-base-dev-tools
  cmake ninja-build dpkg-dev xz-utils perl python3)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  log "installing the cross toolchain"
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

source_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1
}
qt_version=$(source_version qt6-base)
curl_version=$(source_version curl)
libzip_version=$(source_version libzip)
simdjson_version=$(source_version simdjson)
wine_version=$(apt-cache policy libwine-dev | awk '/Candidate:/ {print $2}')
for v in qt_version curl_version libzip_version simdjson_version wine_version; do
  [[ -n ${!v} ]] || { echo "no source version for $v" >&2; exit 1; }
done
key=$({
  sed -n '/^# ---- recipe/,$p' "$0"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
    qt6-base-dev qt6-base-dev-tools
  echo "$qt_version $curl_version $libzip_version $simdjson_version $wine_version"
} | sha256sum | cut -c1-16)
prefix="$root/win64-deps-$key"
if [[ ! -d $root || ! -w $root ]]; then
  "${sudo_cmd[@]}" mkdir -p "$root"
  "${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$root"
fi
# One build at a time on a machine: a second caller waits, then reuses what the first built.
exec 9>"$root/.lock"
flock 9
if [[ -f $prefix/.complete ]]; then
  log "reusing the Windows dependencies in $prefix"
  echo "$prefix"
  exit 0
fi

log "building the Windows dependencies into $prefix (Qt $qt_version, curl $curl_version," \
  "libzip $libzip_version, simdjson $simdjson_version)"
started=$SECONDS
work="$root/work-$key"
# Leftovers of other keys are of no use. This key's work tree and unfinished prefix stay, so
# that a build that was cut off continues where it stopped; the stamp is still written last.
for old in "$root"/work-*; do
  [[ $old == "$work" ]] || rm -rf "$old"
done
for old in "$root"/win64-deps-*; do
  [[ $old == "$prefix" || -e $old/.complete ]] || rm -rf "$old"
done
if [[ -d $work ]]; then
  log "continuing the build that stopped in $work"
fi
mkdir -p "$work" "$prefix"
cd "$work"

# The recipe unpacks its sources and Wine's headers unconditionally. On a resumed build a
# source tree that was unpacked whole is kept as it is, so that its build tree stays valid
# and only what was left unbuilt is compiled; a half-unpacked one is unpacked afresh.
unpack_dir() {
  awk '/^Source:/ {s = $2} /^Version:/ {v = $2}
       END {sub(/^[0-9]+:/, "", v); sub(/-[^-]*$/, "", v); print s "-" v}' "$1"
}
dpkg-source() {
  local dsc=${!#}
  [[ -e $dsc.unpacked ]] && return 0
  rm -rf "$(unpack_dir "$dsc")"
  command dpkg-source "$@"
  : >"$dsc.unpacked"
}
# A folder made on its own (Wine's headers) is made afresh.
mkdir() {
  if [[ $# -eq 1 && -d $1 ]]; then
    rm -rf -- "$1"
  fi
  command mkdir "$@"
}

# ---- recipe: everything below decides what the prefix holds

cat >toolchain.cmake <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix")

log "fetching the sources"
apt-get source -qq --download-only qt6-base="$qt_version" curl="$curl_version" \
  libzip="$libzip_version" simdjson="$simdjson_version" >/dev/null
for dsc in *.dsc; do
  dpkg-source --no-check -x "$dsc" >/dev/null
done
apt-get download -qq libwine-dev="$wine_version"
mkdir wine && dpkg-deb -x libwine-dev_*.deb wine

qt_src=$(ls -d qt6-base-*/)
# Debian's source leaves out Qt's copy of the tablet headers that the windows platform plugin
# includes; Wine's LGPL headers take their place once the macros they expect exist (the
# wide-character names and types, as Wine's own headers define them for UNICODE).
wintab=${qt_src}src/3rdparty/wintab
mkdir -p "$wintab"
wine_headers=$(dirname "$(find wine -name wintab.h | head -1)")
for h in wintab.h pktdef.h; do
  {
    echo '#pragma once'
    echo '#ifndef API'
    echo '#define API WINAPI'
    echo '#endif'
    echo '#ifndef DECL_WINELIB_TYPE_AW'
    echo '#define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;'
    echo '#endif'
    echo '#ifndef WINELIB_NAME_AW'
    echo '#define WINELIB_NAME_AW(func) func##W'
    echo '#endif'
    sed '/^#pragma once/d' "$wine_headers/$h"
  } >"$wintab/$h"
done

log "Qt base"
# Widgets and text features the store never shows (graphics view, MDI, wizard, calendar and
# date editors, undo, the colour and font dialogs, ODF, Markdown and PDF writing) are left
# out: about a tenth less of Qt to compile, and nothing the store or its tests use. The input
# dialog stays: the Vista style includes its header whatever the features say.
qt_unused=(graphicsview mdiarea wizard calendarwidget datetimeedit undocommand undostack
  undogroup undoview textodfwriter textmarkdownreader textmarkdownwriter pdf dial lcdnumber
  keysequenceedit fontcombobox fontdialog colordialog errormessage splashscreen
  syntaxhighlighter)
qt_off=()
for feature in "${qt_unused[@]}"; do
  qt_off+=("-DFEATURE_$feature=OFF")
done
cmake -S "$qt_src" -B qt-build "${common[@]}" "${qt_off[@]}" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_pkg_config=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no \
  -DFEATURE_opengl=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
  -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_fontconfig=OFF \
  -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF -DFEATURE_testlib=ON \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_direct2d1_1=OFF >qt-configure.log
cmake --build qt-build --parallel "$jobs" >qt-build.log
cmake --install qt-build >/dev/null

log "libcurl with Schannel"
cmake -S "$(ls -d curl-*/)" -B curl-build "${common[@]}" -DBUILD_SHARED_LIBS=ON \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=ON \
  -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_DISABLE_LDAP=ON -DBUILD_CURL_EXE=OFF \
  -DBUILD_TESTING=OFF -DENABLE_UNICODE=ON -DCURL_ZLIB=ON -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
  -DUSE_NGHTTP2=OFF >curl-configure.log
cmake --build curl-build --parallel "$jobs" >curl-build.log
cmake --install curl-build >/dev/null

log "libzip"
cmake -S "$(ls -d libzip-*/)" -B libzip-build "${common[@]}" -DBUILD_SHARED_LIBS=ON \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF \
  -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF \
  -DENABLE_WINDOWS_CRYPTO=ON >libzip-configure.log
cmake --build libzip-build --parallel "$jobs" >libzip-build.log
cmake --install libzip-build >/dev/null

log "simdjson"
cmake -S "$(ls -d simdjson-*/)" -B simdjson-build "${common[@]}" -DBUILD_SHARED_LIBS=OFF \
  -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON >simdjson-configure.log
cmake --build simdjson-build --parallel "$jobs" >simdjson-build.log
cmake --install simdjson-build >/dev/null

# zlib comes from Debian's mingw-w64 package; its DLL ships beside the others.
cp /usr/x86_64-w64-mingw32/lib/../bin/zlib1.dll "$prefix/bin/" 2>/dev/null ||
  cp "$(find /usr/x86_64-w64-mingw32 /usr/lib/gcc/x86_64-w64-mingw32 -name zlib1.dll | head -1)" \
    "$prefix/bin/"

cd /
rm -rf "$work"
echo "qt6-base $qt_version, curl $curl_version, libzip $libzip_version, simdjson $simdjson_version," \
  "built in $((SECONDS - started)) s" >"$prefix/.complete"
log "Windows dependencies built in $((SECONDS - started)) s"
echo "$prefix"
