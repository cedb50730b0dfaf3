#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the store and runs every test.
# Usage: bash scripts/test.sh [build-folder] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
build=${1:-build}
shift || true
# No compiled-in catalogue keys: the demo may have built this folder trusting its own key, and
# the tests bring their own keys where they need them.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENVO_BUILD_TESTS=ON \
  -DQUENVO_CATALOG_KEYS= -DQUENVO_LINE_TABLES=ON -DQUENVO_UNITY_TESTS=ON \
  -DQUENVO_UNITY_LIBRARIES=ON "$@"
cmake --build "$build" -j2
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j2 --timeout 300
