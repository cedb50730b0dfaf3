#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs each for a bounded time on its
# seeds, two at a time: each run is bounded by time, not work, so two cores give every target
# its whole minute on a core of its own in half the wall time.
# Usage: bash scripts/fuzz.sh [build-folder] [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}
names=()
for src in tests/fuzz/*.cpp; do
  names+=("$(basename "$src" .cpp)")
done
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENVO_FUZZ=ON \
  -DQUENVO_BUILD_GUI=OFF -DQUENVO_BUILD_BENCH=OFF -DQUENVO_LINE_TABLES=ON -DQUENVO_UNITY_LIBRARIES=ON
cmake --build "$build" -j2 --target "${names[@]}"

# Runs one target; its output goes to a log that is shown when the run ends.
fuzz() {
  local name=$1 corpus=$build/corpus-$1
  mkdir -p "$corpus"
  if [[ -d tests/fuzz/seeds/$name ]]; then cp -r "tests/fuzz/seeds/$name/." "$corpus/"; fi
  "$build/tests/$name" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus" \
    >"$build/$name.log" 2>&1
}
failed=()
for ((i = 0; i < ${#names[@]}; i += 2)); do
  pids=()
  for name in "${names[@]:i:2}"; do
    fuzz "$name" &
    pids+=("$!:$name")
  done
  for entry in "${pids[@]}"; do
    name=${entry#*:}
    if wait "${entry%%:*}"; then
      echo "== $name: $(tail -1 "$build/$name.log")"
    else
      echo "== $name failed:"
      tail -60 "$build/$name.log"
      failed+=("$name")
    fi
  done
done
if ((${#failed[@]})); then
  echo "fuzz targets that found a fault: ${failed[*]}" >&2
  exit 1
fi
