#!/usr/bin/env bash
# Cross-compiles the Win32 platform layer and its tests with mingw-w64 and runs them under
# Wine, headless, in a throwaway prefix under the build folder. The tests also leave shell
# links behind, which this script reads back with lnkinfo on the host: the links saved by
# the shell's COM object must carry the same settings as those of our own writer.
# Usage: bash scripts/test-windows.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --windows
build=${1:-build-win}

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DQUENVO_WINDOWS_TESTS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j2 --target quenvo_win_tests
root=$(cd "$build" && pwd)

# Everything Wine touches stays under the build folder: the prefix, and the home folder
# its desktop and documents folders link to.
rm -rf "$root/wine-prefix" "$root/wine-home" "$root/artifacts"
mkdir -p "$root/wine-home" "$root/artifacts/dl dir" "$root/msi"
export WINEPREFIX="$root/wine-prefix" WINEARCH=win64 HOME="$root/wine-home"
# No Mono or Gecko prompts, and no menu builder writing desktop entries in the background.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { timeout 30 wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

echo "== making the Wine prefix"
timeout 180 wine wineboot -i </dev/null >"$root/wineboot.log" 2>&1
# Programs that the first start leaves running rewrite the shell folder values of the
# registry, which the tests set themselves: wait until every one of them has ended.
timeout 120 wineserver -w

echo "== building the test package with wixl"
echo "Quenvo" >"$root/msi/leeme.txt"
(cd "$root/msi" && timeout 60 wixl -o "$root/artifacts/dl dir/quenvo prueba.msi" \
  "$OLDPWD/tests/windows/msi/quenvo_prueba.wxs")

echo "== running the Windows tests under Wine"
export QUENVO_WIN_ARTIFACTS="Z:${root//\//\\}\\artifacts"
export QUENVO_WIN_MSI="quenvo prueba.msi"
# Wine has no symbolic links for Windows programs: the portable test that makes one is
# left to the native run.
timeout 600 wine "$root/quenvo_win_tests.exe" \
  --gtest_filter='-ForceCopyFileTest.ReplacesALinkWithoutFollowingIt' </dev/null

echo "== comparing the shell links with lnkinfo"
# The three settings a link carries; an absent argument string reads as empty.
link_settings() {
  lnkinfo "$1" | awk -F'\t+: ?' '
    /^\tLocal path\t/ { path = $2 }
    /^\tWorking directory\t/ { dir = $2 }
    /^\tCommand line arguments\t/ { args = $2 }
    END { printf "path=%s\ndir=%s\nargs=%s\n", path, dir, args }'
}
failed=0
check_same() {
  local ours=$1 theirs=$2
  local a b
  a=$(link_settings "$ours")
  b=$(link_settings "$theirs")
  if [[ "$a" != "$b" ]] || ! grep -q '^path=.' <<<"$a"; then
    echo "differ: $ours and $theirs"
    diff <(echo "$a") <(echo "$b") || true
    failed=1
  fi
}
art="$root/artifacts"
check_same "$art/ours/NoArguments.lnk" "$art/com/NoArguments.lnk"
check_same "$art/ours/Arguments.lnk" "$art/com/Arguments.lnk"
check_same "$art/ours/NoArguments.lnk" "$art/desktop/Tool.lnk"
check_same "$art/ours/NoArguments.lnk" "$art/com/Replaced.lnk"
if ((failed)); then
  exit 1
fi
timeout 60 wineserver -w || true
echo "== Windows tests passed"
