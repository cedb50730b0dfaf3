#!/usr/bin/env bash
# The store for Windows, built and proven under Wine: the Windows dependencies (built once
# per machine, then reused), quenvo.exe with its DLLs, its MSI, and then, each in a
# throwaway Wine prefix under the build folder, with no display:
#   1. the Win32 layer's tests, and the core and GUI tests built for Windows;
#   2. the end-to-end run of the store's windows against a catalogue served over HTTPS by
#      nginx on 127.0.0.1, with the links it leaves read back by lnkinfo;
#   3. the MSI installed by msiexec, its console program run from a cmd batch file (the
#      catalogue listed as JSON, the exit codes cmd reads; folders that others may change
#      taken back or refused), the installed store started (under Xvfb) until it has fetched
#      its catalogue and shown its main window, and the MSI removed again.
# Usage: bash scripts/test-windows.sh [build-folder]
#   QUENVO_WERROR=ON  the store's own targets build with warnings as errors
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)
bash scripts/install-deps.sh --windows
build=${1:-build-win}

deps=$(bash scripts/build-windows-deps.sh | tail -1)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DQUENVO_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release -DQUENVO_BUILD_BENCH=OFF \
  -DQUENVO_WERROR="${QUENVO_WERROR:-OFF}" -DQUENVO_UNITY_TESTS=ON "${launcher[@]}"
cmake --build "$build" -j2
root=$(cd "$build" && pwd)
bin=$root/bin
msi=$(ls "$root"/quenvo-*.msi)

# Everything Wine touches stays under the build folder: the prefixes, and the home folder
# their desktop and documents folders link to.
rm -rf "$root/wine" "$root/artifacts"
mkdir -p "$root/wine" "$root/artifacts/dl dir" "$root/msi"
export WINEARCH=win64 HOME="$root/wine/home"
# No Mono or Gecko prompts, and no menu builder writing desktop entries in the background.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { [[ -n ${WINEPREFIX:-} ]] && timeout 30 wineserver -k >/dev/null 2>&1 || true; }
server_stop=()
stop_all() {
  stop_wine
  if ((${#server_stop[@]})); then "${server_stop[@]}" 2>/dev/null || true; fi
}
trap stop_all EXIT

# A new prefix for each stage: what one stage installs cannot help another.
new_prefix() {
  stop_wine
  export WINEPREFIX="$root/wine/$1"
  mkdir -p "$HOME"
  timeout 180 wine wineboot -i </dev/null >"$root/wine/$1-boot.log" 2>&1
  # Programs that the first start leaves running rewrite the shell folder values of the
  # registry, which the tests set themselves: wait until every one of them has ended.
  timeout 120 wineserver -w
}
windows_path() { echo "Z:${1//\//\\}"; }
# Runs a GoogleTest program under Wine. Wine's exit status does not tell a crash (its
# debugger ends the program), so the summary line of GoogleTest decides.
run_tests() {
  local log
  log=$(mktemp)
  timeout 900 wine "$@" </dev/null 2>&1 | tee "$log"
  if ! grep -qE '^\[  PASSED  \] [0-9]+ tests?\.' "$log" || grep -q 'FAILED TEST' "$log"; then
    rm -f "$log"
    echo "failed: $1" >&2
    return 1
  fi
  rm -f "$log"
}

echo "== building the test packages"
echo "Quenvo" >"$root/msi/leeme.txt"
(cd "$root/msi" && timeout 60 wixl -o "$root/artifacts/dl dir/quenvo prueba.msi" \
  "$source/tests/windows/msi/quenvo_prueba.wxs")

echo "== the Win32 layer, core and GUI tests under Wine"
new_prefix tests
export QUENVO_WIN_ARTIFACTS
QUENVO_WIN_ARTIFACTS=$(windows_path "$root/artifacts")
export QUENVO_WIN_MSI="quenvo prueba.msi"
(cd "$root/msi" && timeout 60 wixl -o "$root/artifacts/dl dir/quenvo fallida.msi" \
  "$source/tests/windows/msi/quenvo_fallida.wxs")
export QUENVO_WIN_FAILING_MSI="quenvo fallida.msi"
# Wine has no symbolic links for Windows programs: the portable test that makes one is
# left to the native run.
run_tests "$bin/quenvo_win_tests.exe" --gtest_filter='-ForceCopyFileTest.ReplacesALinkWithoutFollowingIt'
# What the Windows build cannot run is listed, with the reason, in the README.
core_left_out='-CatalogueFetchTlsTest.*:DownloadTest.TlsIsCheckedAgainstTheTrustedCas'
core_left_out+=':ForceCopyFileTest.ReplacesALinkWithoutFollowingIt'
# They plant symbolic links, which Wine does not make for Windows programs.
core_left_out+=':ReportFolderTest.ANamePlantedAsALinkIsNotFollowed'
core_left_out+=':ReportFolderTest.TheLastThirtyAreKeptAndNothingElseIsTouched'
gui_left_out='-StartupTest.LoadsTheCatalogueWithTheFirstCategoryHidden'
gui_left_out+=':ReconciliationStartupTest.TheLoadMarksInstalledApplicationsThenAsksAboutTheUpdate'
gui_left_out+=':ReconciliationStartupTest.ACatalogueWithA3GBApplicationLoadsMarksAndSums'
gui_left_out+=':JobDrawingTest.AnAmpersandUnderlinesTheNextCharacter:InstalledProgramsWindowTest.*'
run_tests "$bin/quenvo_core_tests.exe" --gtest_filter="$core_left_out"
run_tests "$bin/quenvo_gui_tests.exe" --gtest_filter="$gui_left_out"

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
# The shell's COM object writes a link's ANSI path (the first setting) in the program's code
# page, which the store's manifest makes UTF-8; lnkinfo reads ANSI paths as windows-1252.
check_same() {
  local ours=$1 theirs=$2
  local a b
  a=$(link_settings "$ours")
  b=$(link_settings "$theirs" | {
    IFS= read -r path
    iconv -f UTF-8 -t WINDOWS-1252 <<<"$path"
    cat
  })
  if [[ "$a" != "$b" ]] || ! grep -q '^path=.' <<<"$a"; then
    echo "differ: $ours and $theirs"
    diff <(echo "$a") <(echo "$b") || true
    failed=1
  fi
}
check_link() {
  local link=$1 expected=$2
  local got
  got=$(link_settings "$link")
  if [[ "$got" != "$expected" ]]; then
    echo "unexpected link $link"
    diff <(echo "$expected") <(echo "$got") || true
    failed=1
  fi
}
art="$root/artifacts"
check_same "$art/ours/NoArguments.lnk" "$art/com/NoArguments.lnk"
check_same "$art/ours/Arguments.lnk" "$art/com/Arguments.lnk"
check_same "$art/ours/NoArguments.lnk" "$art/desktop/Tool.lnk"
check_same "$art/ours/NoArguments.lnk" "$art/com/Replaced.lnk"
((failed == 0))

echo "== the whole road under Wine, over HTTPS from nginx on 127.0.0.1"
e2e=$root/e2e
rm -rf "$e2e"
mkdir -p "$e2e/www/packages" "$e2e/nginx" "$e2e/zip/NotasPortable" "$e2e/certs"
sh scripts/make-test-certs.sh "$e2e/certs" >/dev/null 2>&1
(cd "$root/msi" && timeout 60 wixl -o "$e2e/www/packages/PruebaMSI.msi" \
  "$source/tests/windows/msi/quenvo_prueba.wxs")
cp "$bin/quenvo_win_demo_setup.exe" "$e2e/www/packages/EditorSetup.exe"
cp "$bin/quenvo_win_demo_setup.exe" "$e2e/zip/VisorSetup.exe"
(cd "$e2e/zip" && zip -q "$e2e/www/packages/VisorSetup.zip" VisorSetup.exe)
cp "$bin/quenvo_win_child.exe" "$e2e/zip/NotasPortable/NotasPortable.exe"
(cd "$e2e/zip" && zip -qr "$e2e/www/packages/NotasPortable.zip" NotasPortable)
cp "$bin/quenvo_win_child.exe" "$e2e/www/packages/RelojPortable.exe"
port=${QUENVO_WIN_E2E_PORT:-18543}
# By name: curl's Schannel back end matches a certificate's DNS names only, not its IP
# addresses. nginx listens on 127.0.0.1, where localhost leads.
python3 tests/windows/e2e/make-catalog.py "https://localhost:$port/" "$e2e/www/bdzal12.json"
sed -e "s|@PORT@|$port|g" -e "s|@USER@|$(id -un) $(id -gn)|g" -e "s|@DEMO@|$e2e|g" demo/nginx.conf.in >"$e2e/nginx/nginx.conf"
nginx_args=(-p "$e2e/nginx" -c "$e2e/nginx/nginx.conf" -e "$e2e/nginx/error.log")
nginx "${nginx_args[@]}"
server_stop=(nginx "${nginx_args[@]}" -s stop)

new_prefix e2e
export QUENVO_CATALOG_URL="https://localhost:$port/bdzal12.json"
QUENVO_CA_BUNDLE=$(windows_path "$e2e/certs/ca.pem")
export QUENVO_CA_BUNDLE
run_tests "$bin/quenvo_win_end_to_end.exe"
for name in NotasPortable RelojPortable; do
  check_link "$art/e2e/$name.lnk" "$(printf 'path=c:\\quenvo_portables\\%s\\%s.exe\ndir=c:\\quenvo_portables\\%s\nargs=' "$name" "$name" "$name")"
done
((failed == 0))

echo "== the MSI: installed, started, removed"
new_prefix package
timeout 300 wine msiexec /i "$(windows_path "$msi")" /qn </dev/null
timeout 120 wineserver -w
installed="$WINEPREFIX/drive_c/Program Files/Quenvo"
test -f "$installed/quenvo.exe"
test -f "$installed/platforms/qwindows.dll"
grep -q '"DisplayName"="Quenvo"' "$WINEPREFIX/system.reg"
# Wine's installer puts the shortcut in the user's Start menu, Windows in the common one.
find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Quenvo.lnk' | grep -q .
# The console program beside it reads the catalogue over HTTPS without a window; cmd takes its
# exit codes (Wine's own status keeps 8 bits) from a batch file, as deployment tools run it.
test -f "$installed/quenvo-cli.exe"
rm -f "$root/cli-list.json"
printf '%s\r\n' '@echo off' \
  "\"C:\\Program Files\\Quenvo\\quenvo-cli.exe\" list --json > \"$(windows_path "$root/cli-list.json")\"" \
  'echo list=%ERRORLEVEL%' \
  '"C:\Program Files\Quenvo\quenvo-cli.exe" install falta.exe' \
  'echo install=%ERRORLEVEL%' \
  "\"C:\\Program Files\\Quenvo\\quenvo-cli.exe\" install PruebaMSI.msi RelojPortable.exe --report \"$(windows_path "$root/cli-report.json")\"" \
  'echo selection=%ERRORLEVEL%' >"$root/cli-check.cmd"
rm -f "$root/cli-report.json"
cli_codes=$(timeout 600 wine cmd /c "$(windows_path "$root/cli-check.cmd")" </dev/null 2>&1 | tr -d '\r')
grep -qx 'list=0' <<<"$cli_codes" && grep -qx 'install=2' <<<"$cli_codes" &&
  grep -qx 'selection=0' <<<"$cli_codes" ||
  { echo "quenvo-cli.exe under cmd: $cli_codes" >&2; exit 1; }
grep -q '"format": "quenvo-list"' "$root/cli-list.json"
# A selection installed without a window: an MSI and a portable program.
python3 - "$root/cli-report.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
assert report["format"] == "quenvo-report" and report["exitCode"] == 0, report
outcomes = {a["file"]: a["outcome"] for a in report["applications"]}
assert outcomes == {"PruebaMSI.msi": "installed", "RelojPortable.exe": "installed"}, outcomes
PY
test -f "$WINEPREFIX/drive_c/quenvo_portables/RelojPortable/RelojPortable.exe"
# The scheduled update: the task registered through the Task Scheduler (Wine 8 keeps its
# description and settings, not its account, trigger or program, and has no weekly trigger),
# a run as the task starts it, its report in the store's reports folder, the status, and the
# task removed again.
printf '%s\r\n' '@echo off' \
  "\"C:\\Program Files\\Quenvo\\quenvo-cli.exe\" schedule set --daily 03:30 --random-delay 30 2> \"$(windows_path "$root/cli-schedule.txt")\"" \
  'echo set=%ERRORLEVEL%' \
  "\"C:\\Program Files\\Quenvo\\quenvo-cli.exe\" schedule show --json > \"$(windows_path "$root/cli-schedule.json")\"" \
  'echo show=%ERRORLEVEL%' \
  '"C:\Program Files\Quenvo\quenvo-cli.exe" upgrade --all --report-dir "%ProgramData%\Quenvo\reports"' \
  'echo upgrade=%ERRORLEVEL%' \
  "\"C:\\Program Files\\Quenvo\\quenvo-cli.exe\" status --json > \"$(windows_path "$root/cli-status.json")\"" \
  'echo status=%ERRORLEVEL%' >"$root/cli-schedule.cmd"
schedule_codes=$(timeout 600 wine cmd /c "$(windows_path "$root/cli-schedule.cmd")" </dev/null 2>&1 | tr -d '\r')
for expected in set=0 show=0 upgrade=0 status=0; do
  grep -qx "$expected" <<<"$schedule_codes" ||
    { echo "quenvo-cli.exe schedule: $schedule_codes" >&2; cat "$root/cli-schedule.txt" >&2; exit 1; }
done
task_file="$WINEPREFIX/drive_c/windows/system32/tasks/Quenvo/Actualizaciones"
test -f "$task_file"
# Wine 8 writes the task's XML as UTF-8 with a byte order mark; Windows writes UTF-16.
python3 - "$task_file" <<'PY'
import codecs, sys
data = open(sys.argv[1], "rb").read()
text = data.decode("utf-16" if data[:2] in (codecs.BOM_UTF16_LE, codecs.BOM_UTF16_BE) else "utf-8-sig")
assert "<ExecutionTimeLimit>PT8H</ExecutionTimeLimit>" in text, text
PY
ls "$WINEPREFIX/drive_c/ProgramData/Quenvo/reports/" | grep -qE '^quenvo-report-[0-9]{8}-[0-9]{6}\.json$'
python3 - "$root/cli-schedule.json" "$root/cli-status.json" <<'PY'
import json, sys
shown = json.load(open(sys.argv[1], encoding="utf-8"))
assert shown["format"] == "quenvo-schedule" and shown["where"] == "\\Quenvo\\Actualizaciones", shown
status = json.load(open(sys.argv[2], encoding="utf-8"))
assert status["format"] == "quenvo-status" and status["version"] == 1, status
assert status["lastRun"]["command"] == "upgrade" and status["lastRun"]["exitCode"] == 0, status
PY
printf '%s\r\n' '@echo off' '"C:\Program Files\Quenvo\quenvo-cli.exe" schedule remove' \
  'echo remove=%ERRORLEVEL%' >"$root/cli-unschedule.cmd"
grep -qx remove=0 <(timeout 300 wine cmd /c "$(windows_path "$root/cli-unschedule.cmd")" </dev/null 2>&1 | tr -d '\r')
[[ ! -e $task_file ]] || { echo "the task is left after schedule remove" >&2; exit 1; }

# --- Folders that others may change: planted, then taken back or refused (begin) ---
echo "== quenvo-cli against folders that others may change"
# Wine keeps a folder's access list as its Unix mode: a folder made writable by everyone from
# the Linux side reads as one that Everyone may change. Wine gives every run an elevated token,
# so the console program takes such folders back (Wine then clears the others' bits; it maps
# no entry onto the group's).
temp_windows=$(timeout 60 wine cmd /c 'echo %TEMP%' </dev/null | tr -d '\r')
temp_unix=$(timeout 60 winepath -u "$temp_windows" 2>/dev/null)
data_unix="$WINEPREFIX/drive_c/ProgramData/Quenvo"
portables_unix="$WINEPREFIX/drive_c/quenvo_portables"
mkdir -p "$temp_unix/filesdw_007" "$data_unix/logs" "$portables_unix"
chmod 0777 "$temp_unix/filesdw_007" "$data_unix" "$data_unix/logs" "$portables_unix"
# An earlier stage installed the program already: --force makes the run use the folders.
printf '%s\r\n' '@echo off' \
  "\"C:\\Program Files\\Quenvo\\quenvo-cli.exe\" install --force RelojPortable.exe 2> \"$(windows_path "$root/cli-folders.txt")\"" \
  'echo folders=%ERRORLEVEL%' 'exit /b 0' >"$root/cli-folders.cmd"
folder_codes=$(timeout 300 wine cmd /c "$(windows_path "$root/cli-folders.cmd")" </dev/null 2>&1 | tr -d '\r')
grep -qx 'folders=0' <<<"$folder_codes" ||
  { echo "taking folders back: $folder_codes" >&2; cat "$root/cli-folders.txt" >&2; exit 1; }
for folder in "$temp_unix/filesdw_007" "$data_unix" "$data_unix/logs" "$portables_unix"; do
  # The run's own folder is gone; the shared one may go with it.
  [[ -e $folder ]] || continue
  mode=$(stat -c %a "$folder")
  if (( (8#$mode & 8#002) != 0 )); then
    echo "still writable by others after the run: $folder ($mode)" >&2
    exit 1
  fi
done
find "$temp_unix" -maxdepth 2 -path '*/filesdw_007/*' | grep -q . &&
  { echo "a run's download folder was left behind" >&2; exit 1; }
# Links planted from the Linux side (Wine shows a Unix symbolic link as a reparse point, but
# opens its target even when asked for the link): the run neither enters nor removes what
# they point at. One in the portable program's place: that program fails, nothing is copied.
victim="$WINEPREFIX/drive_c/ajena"
mkdir -p "$victim"
echo keep >"$victim/keep.txt"
rm -rf "$portables_unix/RelojPortable"
ln -s "$victim" "$portables_unix/RelojPortable"
folder_codes=$(timeout 300 wine cmd /c "$(windows_path "$root/cli-folders.cmd")" </dev/null 2>&1 | tr -d '\r')
grep -qx 'folders=1' <<<"$folder_codes" ||
  { echo "a planted portable folder: $folder_codes" >&2; cat "$root/cli-folders.txt" >&2; exit 1; }
[[ -L $portables_unix/RelojPortable && ! -e $victim/RelojPortable.exe ]] &&
  grep -qx keep "$victim/keep.txt" ||
  { echo "the run wrote through a planted link" >&2; ls -la "$victim" >&2; exit 1; }
rm -f "$portables_unix/RelojPortable"
# One in the download folder's place: refused, exit code 1, the reason on standard error.
rm -rf "$temp_unix/filesdw_007"
ln -s "$victim" "$temp_unix/filesdw_007"
folder_codes=$(timeout 300 wine cmd /c "$(windows_path "$root/cli-folders.cmd")" </dev/null 2>&1 | tr -d '\r')
grep -qx 'folders=1' <<<"$folder_codes" &&
  grep -qF "filesdw_007\\» es un enlace a otro lugar; no se usa." "$root/cli-folders.txt" ||
  { echo "a planted download folder: $folder_codes" >&2; cat "$root/cli-folders.txt" >&2; exit 1; }
[[ $(ls -A "$victim") == keep.txt ]] || { echo "the run wrote through a planted link" >&2; exit 1; }
rm -f "$temp_unix/filesdw_007"
# --- Folders that others may change (end) ---
# The installed store, on the windows platform under a virtual X server, fetches the
# catalogue that QUENVO_CATALOG_URL names and shows its main window.
rm -f "$root/package-window.png"
QUENVO_SCREENSHOT="$root/package-window.png" timeout 300 xvfb-run -a -s '-screen 0 1280x800x24' \
  bash scripts/windows-store-shot.sh "$installed/quenvo.exe"
cmp -s "$installed/bdzal12.json" "$e2e/www/bdzal12.json"
timeout 300 wine msiexec /x "$(windows_path "$msi")" /qn </dev/null
timeout 120 wineserver -w
if [[ -e $installed ]]; then
  echo "left behind after uninstalling:"
  find "$installed"
  exit 1
fi
if grep -q '"DisplayName"="Quenvo"' "$WINEPREFIX/system.reg"; then
  echo "the store's uninstall entry is left behind after uninstalling" >&2
  exit 1
fi
echo "== Windows tests passed"
