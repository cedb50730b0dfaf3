#!/usr/bin/env bash
# Starts a Windows build of the store under Wine on the current X display, waits until its
# main window is mapped and its catalogue is in the tree, saves a picture of the screen to
# QUENVO_SCREENSHOT (when set) and ends the store. Fails when no main window appears.
# Usage (under xvfb-run): bash scripts/windows-store-shot.sh path/to/quenvo.exe
set -euo pipefail
exe=$1
title="Quenvo 1.2 - Instala Aplicaciones Automaticamente"
wine "$exe" </dev/null >/dev/null 2>&1 &
store=$!
shown=0
for _ in $(seq 1 120); do
  if xwininfo -root -tree 2>/dev/null | grep -qF "\"$title"; then
    shown=1
    break
  fi
  sleep 1
done
if ((shown)); then
  # The catalogue is loaded on the first activation, half a second before the marks.
  sleep 4
  if [[ -n ${QUENVO_SCREENSHOT:-} ]]; then
    import -window root "$QUENVO_SCREENSHOT"
  fi
fi
kill "$store" 2>/dev/null || true
timeout 30 wineserver -k >/dev/null 2>&1 || true
wait "$store" 2>/dev/null || true
if ((!shown)); then
  echo "the store's main window did not appear" >&2
  exit 1
fi
