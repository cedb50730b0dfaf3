#!/usr/bin/env bash
# A fleet of four Windows machines on this machine, each a Wine prefix of its own, installed
# by the playbooks of deploy/ansible with Debian's Ansible: one play fills the mirror once from
# the origin (an nginx on 127.0.0.1 serving the demo's packages and catalogue) and serves it
# with nginx; the next installs a selection on the four at the same time from the mirror.
# Afterwards every prefix holds the applications, every report says "installed" from the
# mirror, the origin sent each installer's body once for the whole fleet, and no installer
# at all while the fleet installed. One host's prefix is held by another run at first: the
# play tries it again until it gets its turn. Each host's list comes back beside its report,
# and the controller makes the fleet's page from them, which headless Chromium then reads
# (where Chromium is missing outside CI, that check alone is left out). Last, one host has
# the portable programs removed with quenvo_state "absent", in check mode first. The Windows
# play passes the syntax check and the linter.
#
# Usage: fleet_test.sh SOURCE_DIR QUENVO_CLI WORK_DIR
# Exits 77 (a skip for ctest) where Ansible, nginx or Wine is missing.
set -euo pipefail
source_dir=$1
cli=$2
work=$3
hosts=(pc1 pc2 pc3 pc4)
selection_files=(VisorSetup.zip NotasPortable.zip RelojPortable.exe EditorSetup.exe CalcPortable.exe)

for tool in ansible-playbook nginx wine openssl python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/install-deps.sh --tests adds Ansible, --wine adds Wine)"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work"
origin=$work/origin
mirror=$work/mirror
holder=
stop_servers() {
  if [ -n "$holder" ]; then
    kill "$holder" 2>/dev/null || true
  fi
  nginx -p "$origin/nginx" -c "$origin/nginx/nginx.conf" -e "$origin/nginx/error.log" \
    -s stop 2>/dev/null || true
  if [ -f "$mirror/nginx/nginx.conf" ]; then
    nginx -p "$mirror/nginx" -c "$mirror/nginx/nginx.conf" -e "$mirror/nginx/error.log" \
      -s stop 2>/dev/null || true
  fi
}
trap stop_servers EXIT

# Two ports nobody listens on, for the origin and the mirror.
read -r origin_port mirror_port < <(python3 - <<'PY'
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))
PY
)

# The origin: the demo's packages and catalogue over HTTPS, as scripts/demo.sh serves them.
mkdir -p "$origin/www/packages" "$origin/nginx" "$origin/certs"
sh "$source_dir/scripts/make-test-certs.sh" "$origin/certs" >/dev/null 2>&1
python3 "$source_dir/demo/make-packages.py" "$origin/www/packages"
python3 "$source_dir/demo/make-catalog.py" "https://127.0.0.1:$origin_port/" \
  "$origin/www/bdzal12.json"
sed -e "s|@PORT@|$origin_port|g" -e "s|@USER@|$(id -un) $(id -gn)|g" -e "s|@DEMO@|$origin|g" \
  "$source_dir/demo/nginx.conf.in" >"$origin/nginx/nginx.conf"
nginx -p "$origin/nginx" -c "$origin/nginx/nginx.conf" -e "$origin/nginx/error.log"
access_log=$origin/nginx/access.log

python3 - "$work/selection.json" "${selection_files[@]}" <<'PY'
import json, sys
json.dump({"format": "quenvo-selection", "version": 1,
           "applications": [{"file": name} for name in sys.argv[2:]]},
          open(sys.argv[1], "w"))
PY

# Every host of the fleet is this machine, with a prefix, home, temporary and data folders of
# its own; so is the mirror host.
host_vars() {
  local folder=$1
  mkdir -p "$folder/home" "$folder/tmp"
  cat <<VARS
          ansible_connection: local
          ansible_python_interpreter: /usr/bin/python3
          quenvo_environment:
            WINEPREFIX: $folder/prefix
            WINEDEBUG: "-all"
            HOME: $folder/home
            TMPDIR: $folder/tmp
            TEMP: $folder/tmp
            XDG_DATA_HOME: $folder/data
            XDG_STATE_HOME: $folder/state
            QUENVO_CATALOG_URL: https://127.0.0.1:$origin_port/bdzal12.json
            QUENVO_CA_BUNDLE: $origin/certs/ca.pem
VARS
}
{
  echo "all:"
  echo "  vars:"
  echo "    quenvo_selection: $work/selection.json"
  echo "    quenvo_cli_build: $cli"
  echo "    quenvo_reports_dir: $work/reports"
  echo "  children:"
  echo "    quenvo_mirror:"
  echo "      hosts:"
  echo "        mirror:"
  host_vars "$mirror"
  echo "          quenvo_mirror_dir: $mirror/www"
  echo "          quenvo_mirror_cli: $mirror/program/quenvo-cli"
  echo "          quenvo_mirror_work_dir: $mirror/work"
  echo "          quenvo_mirror_nginx_dir: $mirror/nginx"
  echo "          quenvo_mirror_nginx_user: $(id -un) $(id -gn)"
  echo "          quenvo_mirror_listen: 127.0.0.1:$mirror_port"
  echo "          quenvo_mirror_tls_certificate: $origin/certs/server.pem"
  echo "          quenvo_mirror_tls_key: $origin/certs/server.key"
  echo "    quenvo_wine:"
  echo "      vars:"
  echo "        quenvo_source: https://127.0.0.1:$mirror_port"
  echo "        quenvo_busy_delay: 2"
  echo "      hosts:"
  for host in "${hosts[@]}"; do
    echo "        $host:"
    host_vars "$work/$host"
    echo "          quenvo_cli_linux: $work/$host/program/quenvo-cli"
    echo "          quenvo_work_dir_linux: $work/$host/work"
    bash "$source_dir/demo/make-prefix.sh" "$work/$host/prefix"
  done
} >"$work/inventory.yml"

# Ansible keeps its own files in the test's folder, and reads no configuration of the machine.
: >"$work/ansible.cfg"
export ANSIBLE_CONFIG=$work/ansible.cfg ANSIBLE_HOME=$work/ansible
export ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_REMOTE_TMP=$work/ansible/remote
export ANSIBLE_FORKS=4 ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
# The linter keeps its cache there too.
export XDG_CACHE_HOME=$work/cache
playbooks=$source_dir/deploy/ansible
play() {
  timeout 300 ansible-playbook -i "$work/inventory.yml" "$@"
}

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

echo "== the Windows play: syntax check and linter"
play --syntax-check "$playbooks/windows.yml" "$playbooks/site.yml" "$playbooks/fleet-report.yml"
if command -v ansible-lint >/dev/null; then
  (cd "$playbooks" &&
    timeout 120 ansible-lint --offline -q windows.yml mirror.yml wine.yml site.yml fleet-report.yml)
else
  echo "ansible-lint is missing: the linter is left out"
fi

echo "== play 1: the mirror filled once and served"
play "$playbooks/mirror.yml"
origin_lines_after_mirror=$(wc -l <"$access_log")

echo "== play 2: four hosts install the selection from the mirror"
# Another run holds pc4's prefix until Ansible has seen its answer (1618, 82 on Linux) and
# tries again.
busy_host=${hosts[3]}
: >"$work/play2.log"
# shellcheck disable=SC2016 # the inner shell expands its own arguments
flock "$work/$busy_host/prefix/quenvo-run.lock" timeout 100 \
  sh -c 'until grep -qF "RETRYING: [$1]" "$2"; do sleep 0.2; done' sh "$busy_host" "$work/play2.log" &
holder=$!
started=$(date +%s.%N)
play "$playbooks/wine.yml" | tee "$work/play2.log"
wait "$holder" || fail "$busy_host: Ansible did not try again while another run held its prefix"
fleet_seconds=$(python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.1f}')" \
  "$started" "$(date +%s.%N)")

echo "== the fleet afterwards"
for host in "${hosts[@]}"; do
  prefix=$work/$host/prefix
  for folder in quenvo_portables/RelojPortable quenvo_portables/NotasPortable \
    "Program Files/Quenvo Demo Editor" "Program Files/Quenvo Demo Visor"; do
    [ -e "$prefix/drive_c/$folder" ] || fail "$host: no $folder in its prefix"
  done
  for key in QuenvoDemoEditor QuenvoDemoVisor; do
    grep -qF "\\\\Uninstall\\\\$key]" "$prefix/system.reg" || fail "$host: no uninstall key $key"
  done
  python3 - "$work/reports/$host.json" "${#selection_files[@]}" <<'PY' || fail "$host: its report"
import json, sys
report = json.load(open(sys.argv[1]))
applications = report["applications"]
bad = [a for a in applications if a["outcome"] != "installed" or a["source"] != "mirror"]
for a in bad:
    print(f'{a["name"]}: {a["outcome"]} from {a["source"]} ({a["mirrorNote"]})', file=sys.stderr)
sys.exit(1 if bad or report["exitCode"] != 0 or len(applications) != int(sys.argv[2]) else 0)
PY
done

echo "== the fleet's page on the controller"
for host in "${hosts[@]}"; do
  python3 - "$work/reports/$host.list.json" "$host" "$work/$host/prefix" <<'PY' || fail "$host: its list"
import json, sys
listed = json.load(open(sys.argv[1]))
ok = (listed["format"] == "quenvo-list" and listed["machine"] and listed["prefix"] == sys.argv[3]
      and listed["time"].endswith("Z") and listed["storeVersion"])
# The portable programs leave no uninstall entry for the inventory to see: the setup
# programs and the single-file program are listed as installed.
installed = {a["file"] for a in listed["applications"] if a["state"] == "installed"}
ok = ok and {"VisorSetup.zip", "EditorSetup.exe", "CalcPortable.exe"} <= installed
if not ok:
    print(f"{sys.argv[2]}: {listed}", file=sys.stderr)
sys.exit(0 if ok else 1)
PY
done
if [ -s "$work/reports.html" ] && [ -s "$work/reports.fleet.json" ]; then
  status=0
  python3 "$source_dir/tests/fleet/fleet_page_test.py" fleet "$work/reports.html" \
    "$work/fleet-page.png" "${hosts[@]}" || status=$?
  if ((status == 77)); then
    echo "Chromium is missing: the page was made but not opened"
  elif ((status != 0)); then
    fail "the fleet's page in Chromium"
  fi
else
  fail "the controller wrote no fleet page"
fi

# The origin's log in nginx's combined format. Transfers carry the downloader's User-Agent;
# a size probe has none.
python3 - "$access_log" "$origin_lines_after_mirror" "$origin/www/packages" "${#hosts[@]}" \
  "$fleet_seconds" "${selection_files[@]}" <<'PY' || fail "the origin's access log"
import os, re, sys
log, mirror_lines, packages, hosts, seconds = sys.argv[1:6]
files = sys.argv[6:]
line_format = re.compile(r'"(\S+) (\S+) [^"]*" (\d+) (\d+) "[^"]*" "([^"]*)"')
requests = []
for line in open(log):
    match = line_format.search(line)
    if match:
        method, path, status, sent, agent = match.groups()
        requests.append((method, path, int(status), int(sent), agent))
fill, fleet = requests[:int(mirror_lines)], requests[int(mirror_lines):]
ok = True
bodies = 0
for name in files:
    size = os.path.getsize(os.path.join(packages, name))
    sent = [r for r in fill if r[1] == "/packages/" + name and r[4] != "-" and r[3] > 0]
    if len(sent) != 1 or sent[0][3] != size:
        print(f"{name}: sent {[r[3] for r in sent]} bytes, not once {size}", file=sys.stderr)
        ok = False
    bodies += size
during = [r for r in fleet if r[1].startswith("/packages/")]
if during:
    print(f"installer requests while the fleet installed: {during}", file=sys.stderr)
    ok = False
hosts = int(hosts)
transfers = [r for r in fill if r[1].startswith("/packages/") and r[4] != "-"]
probes = [r for r in fill if r[1].startswith("/packages/") and r[4] == "-"]
print(f"fleet run: {hosts} hosts installed {len(files)} applications each in {seconds} s")
print(f"origin with the mirror: {len(fill)} requests while the mirror filled "
      f"({len(transfers)} installer transfers of {bodies} bytes, {len(probes)} size probes), "
      f"{len(fleet)} while the fleet installed (catalogue and list only), no installer")
print(f"origin without the mirror: {hosts} x {len(transfers)} = {hosts * len(transfers)} installer "
      f"transfers of {hosts * bodies} bytes, and {hosts * len(probes)} size probes")
sys.exit(0 if ok else 1)
PY

echo "== play 3: the mirror after its nginx died, and the same selection installed again"
# A crash leaves the pid file behind: the play must not take it for a running server.
mirror_pid=$(cat "$mirror/nginx/nginx.pid")
workers=$(pgrep -P "$mirror_pid" || true)
# shellcheck disable=SC2086 # one pid per word
kill -9 "$mirror_pid" $workers
# Until the port is free again: the processes may take a moment to go.
python3 - "$mirror_port" <<'PY' || fail "the killed mirror still holds its port"
import socket, sys, time
for _ in range(100):
    probe = socket.socket()
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind(("127.0.0.1", int(sys.argv[1])))
        sys.exit(0)
    except OSError:
        time.sleep(0.1)
    finally:
        probe.close()
sys.exit(1)
PY
play "$playbooks/mirror.yml" >"$work/play3-mirror.log" || fail "the mirror play after nginx died"
python3 - "https://127.0.0.1:$mirror_port/bdzal12.json" "$origin/certs/ca.pem" <<'PY' || fail "the mirror is not served again after its nginx died"
import ssl, sys, urllib.request
context = ssl.create_default_context(cafile=sys.argv[2])
urllib.request.urlopen(sys.argv[1], context=context, timeout=10).read()
PY
origin_lines=$(wc -l <"$access_log")
mirror_lines=$(wc -l <"$mirror/nginx/access.log" 2>/dev/null || echo 0)
play "$playbooks/wine.yml" | tee "$work/play3.log" || fail "the second install play"
for host in "${hosts[@]}"; do
  grep -qE "^$host +: ok=[0-9]+ +changed=0 " "$work/play3.log" ||
    fail "$host: changed although everything was installed"
  python3 - "$work/reports/$host.json" <<'PY' || fail "$host: its second report"
import json, sys
report = json.load(open(sys.argv[1]))
bad = [a["name"] for a in report["applications"] if a["outcome"] != "up-to-date"]
if bad or report["exitCode"] != 0:
    print(f"not up to date: {bad}", file=sys.stderr)
sys.exit(1 if bad or report["exitCode"] != 0 else 0)
PY
done
tail -n "+$((origin_lines + 1))" "$access_log" | grep -F "/packages/" &&
  fail "the second install play asked the origin for installers"
if [ -f "$mirror/nginx/access.log" ]; then
  tail -n "+$((mirror_lines + 1))" "$mirror/nginx/access.log" | grep -vF "bdzal12" |
    grep -E "\.(exe|zip|msi) " && fail "the second install play asked the mirror for installers"
fi

echo "== play 4: check mode says what would change, and changes nothing"
missing=$work/${hosts[0]}/prefix/drive_c/quenvo_portables/RelojPortable/RelojPortable.exe
rm "$missing"
play --check "$playbooks/wine.yml" | tee "$work/play4.log" || fail "the check-mode play"
for host in "${hosts[@]}"; do
  expected=0
  [ "$host" = "${hosts[0]}" ] && expected=1
  grep -qE "^$host +: ok=[0-9]+ +changed=$expected " "$work/play4.log" ||
    fail "$host: check mode did not say changed=$expected"
done
[ -e "$missing" ] && fail "check mode installed a program"

echo "== play 5: a host whose installer fails fails, and its report still reaches the controller"
# The program that play 4 removed is missing on the first host only; its installer now differs
# from the signed sum wherever it is served, so that host's run fails and the others have
# nothing to do.
while IFS= read -r -d '' package; do
  printf 'alterado' >>"$package"
done < <(find "$origin/www" "$mirror/www" -name RelojPortable.exe -print0)
rm -f "$work/reports/${hosts[0]}.json"
play "$playbooks/wine.yml" >"$work/play5.log" && fail "the play passed although an installer failed"
grep -qE "^${hosts[0]} +: .* failed=1 " "$work/play5.log" || fail "${hosts[0]}: not failed"
for host in "${hosts[@]:1}"; do
  grep -qE "^$host +: ok=[0-9]+ +changed=0 .* failed=0 " "$work/play5.log" ||
    fail "$host: failed or changed although it had nothing to do"
done
python3 - "$work/reports/${hosts[0]}.json" <<'PY' || fail "${hosts[0]}: the failed run's report"
import json, sys
report = json.load(open(sys.argv[1]))
failed = [a["name"] for a in report["applications"] if a["outcome"] == "failed"]
if failed != ["Reloj Portable"] or report["exitCode"] != 1:
    print(f"failed: {failed}, exit code {report['exitCode']}", file=sys.stderr)
    sys.exit(1)
PY

echo "== play 6: quenvo_state absent removes the portable programs from one host"
# The portable programs only: the demo's setup programs write no uninstall command, so
# nothing could remove them without a person.
python3 - "$work/portables.json" RelojPortable.exe NotasPortable.zip <<'PY'
import json, sys
json.dump({"format": "quenvo-selection", "version": 1,
           "applications": [{"file": name} for name in sys.argv[2:]]},
          open(sys.argv[1], "w"))
PY
absent_host=${hosts[1]}
absent_prefix=$work/$absent_host/prefix/drive_c/quenvo_portables
absent=(-l "$absent_host" -e quenvo_state=absent -e "quenvo_selection=$work/portables.json")
play --check "${absent[@]}" "$playbooks/wine.yml" | tee "$work/play6-check.log" ||
  fail "the check-mode absent play"
# The new selection's copy into the host's work folder counts as a change too.
grep -qE "^$absent_host +: ok=[0-9]+ +changed=2 " "$work/play6-check.log" ||
  fail "$absent_host: check mode did not say that the removal would change it"
[ -e "$absent_prefix/RelojPortable" ] || fail "check mode removed a program"
play "${absent[@]}" "$playbooks/wine.yml" | tee "$work/play6.log" || fail "the absent play"
grep -qE "^$absent_host +: ok=[0-9]+ +changed=1 " "$work/play6.log" ||
  fail "$absent_host: the removal did not say changed"
for folder in RelojPortable NotasPortable; do
  [ -e "$absent_prefix/$folder" ] && fail "$absent_host: $folder is still there"
done
python3 - "$work/reports/$absent_host.json" <<'PY' || fail "$absent_host: its removal report"
import json, sys
report = json.load(open(sys.argv[1]))
outcomes = sorted(a["outcome"] for a in report["applications"])
ok = report["command"] == "uninstall" and outcomes == ["uninstalled", "uninstalled"]
if not ok:
    print(report, file=sys.stderr)
sys.exit(0 if ok else 1)
PY
play "${absent[@]}" "$playbooks/wine.yml" | tee "$work/play6-again.log" ||
  fail "the absent play run again"
grep -qE "^$absent_host +: ok=[0-9]+ +changed=0 " "$work/play6-again.log" ||
  fail "$absent_host: changed although nothing was left to remove"
[ -e "$work/${hosts[2]}/prefix/drive_c/quenvo_portables/RelojPortable" ] ||
  fail "the absent play touched another host"

if ((failed)); then
  echo "== what the origin served" >&2
  cat "$access_log" >&2
  exit 1
fi
echo "== the fleet test passed"
