#!/usr/bin/env bash
# Makes the demo Windows machine: a Wine-style prefix with the two registry files the
# store reads and a desktop folder for shortcuts. Usage: make-prefix.sh <prefix folder>
set -euo pipefail
prefix=$1
mkdir -p "$prefix/drive_c/users/demo/Desktop"
if [ ! -f "$prefix/user.reg" ]; then
  cat > "$prefix/user.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders] 1700000000
"Desktop"="C:\\users\\demo\\Desktop"
REG
fi
if [ ! -f "$prefix/system.reg" ]; then
  cat > "$prefix/system.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuenvoDemoCalc] 1700000000
"DisplayName"="Quenvo Demo Calculadora"
"DisplayVersion"="4.2"
"Publisher"="Lumbrix"
"InstallDate"="20261201"
REG
fi
