#!/usr/bin/env bash
# Checks that the layers depend one way only: app -> gui -> core -> platform, and
# cli -> core -> platform beside them.
#   - platform includes only platform headers, and no Qt;
#   - core includes only core and platform headers (and the generated settings), no Qt and
#     no system-specific header: what differs between systems lives in the platform layer;
#   - core/store (the store object that the programs share) is the top of the core: no other
#     core folder includes it;
#   - gui includes nothing of app;
#   - cli (the console program) includes core, platform and its own headers, and no Qt at all.
# Given a build folder, it also reads the platform library's object code: every symbol of
# the store that it uses must be defined in the platform library itself.
# Usage: bash scripts/check-layers.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

failures=0
fail() {
  echo "layer check: $*" >&2
  failures=$((failures + 1))
}

# Prints "file:line:header" for every include of the files under a folder.
includes() {
  grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$1" |
    sed -E 's/^([^:]+:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1:\2/'
}

qt='^Q[A-Za-z]*(/|$)|^Qt[A-Za-z]*/'
system_specific='^(windows\.h|io\.h|fcntl\.h|unistd\.h|sys/.*|pwd\.h|spawn\.h|dirent\.h)$'

while IFS=: read -r file line header; do
  if [[ $header =~ $qt ]]; then
    fail "$file:$line includes Qt ($header)"
  elif [[ $header == core/* || $header == gui/* || $header == app/* || $header == common/* ]]; then
    fail "$file:$line reaches up into $header"
  fi
done < <(includes src/platform)

while IFS=: read -r file line header; do
  if [[ $header =~ $qt ]]; then
    fail "$file:$line includes Qt ($header)"
  elif [[ $header == gui/* || $header == app/* || $header == common/* ]]; then
    fail "$file:$line reaches up into $header"
  elif [[ $header =~ $system_specific ]]; then
    fail "$file:$line includes the system header $header: it belongs in src/platform"
  fi
done < <(includes src/core)
while IFS=: read -r file line header; do
  if [[ $header == core/store/* && $file != src/core/store/* ]]; then
    fail "$file:$line reaches up into the store object ($header)"
  fi
done < <(includes src/core)
if grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*if.*_WIN32' src/core; then
  fail "src/core has code for one system only: it belongs in src/platform"
fi

while IFS=: read -r file line header; do
  if [[ $header == app/* ]]; then
    fail "$file:$line reaches up into $header"
  fi
done < <(includes src/gui)

if [[ -d src/cli ]]; then
  while IFS=: read -r file line header; do
    if [[ $header =~ $qt ]]; then
      fail "$file:$line includes Qt ($header): the console program has no Qt"
    elif [[ $header == gui/* || $header == app/* || $header == common/* ]]; then
      fail "$file:$line reaches into the window's $header"
    fi
  done < <(includes src/cli)
fi

if [[ $# -ge 1 ]]; then
  library=$(find "$1" -maxdepth 2 -name 'libquenvo_platform.a' | head -1)
  if [[ -z $library ]]; then
    fail "no libquenvo_platform.a under $1"
  else
    nm=${NM:-nm}
    defined=$("$nm" -C --defined-only "$library" 2>/dev/null | awk '$2 ~ /[TtWwVvBbDdRr]/' |
      sed -E 's/^[0-9a-f]+ . //' | grep '^quenvo::' | sort -u)
    used=$("$nm" -C --undefined-only "$library" 2>/dev/null | sed -E 's/^ +U //' |
      grep '^quenvo::' | sort -u)
    missing=$(comm -13 <(echo "$defined") <(echo "$used"))
    if [[ -n $missing ]]; then
      fail "the platform library uses store code it does not define:"$'\n'"$missing"
    fi
  fi
fi

if ((failures > 0)); then
  exit 1
fi
echo "layers: app -> gui -> core -> platform and cli -> core -> platform, no way back"
