#!/usr/bin/env bash
# Builds the threaded tests with ThreadSanitizer and runs them: the test programs of this
# build hold those tests alone (tests/CMakeLists.txt chooses them).
# Usage: bash scripts/test-tsan.sh [build-folder] [runs]
#   runs  how many times to run them (default 1); every run must be free of reports
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${1:-build-tsan}
runs=${2:-1}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUENVO_TSAN=ON -DQUENVO_BUILD_BENCH=OFF \
  -DQUENVO_LINE_TABLES=ON -DQUENVO_UNITY_TESTS=ON -DQUENVO_UNITY_LIBRARIES=ON
cmake --build "$build" -j2 --target quenvo_core_tests quenvo_gui_tests
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1"
for ((run = 1; run <= runs; run++)); do
  ((runs == 1)) || echo "== run $run of $runs"
  "$build/tests/quenvo_core_tests" --gtest_brief=1
  QT_QPA_PLATFORM=offscreen "$build/tests/quenvo_gui_tests" --gtest_brief=1
done
