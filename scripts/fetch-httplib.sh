#!/usr/bin/env bash
# Puts cpp-httplib's whole single header into FOLDER for the Windows build of the tests.
# Debian's package ships the header split from its implementation, which it compiles for
# the host only; its source package holds the header whole, with Debian's patches applied.
# Needs the deb-src entry that scripts/build-windows-deps.sh adds.
# Usage: scripts/fetch-httplib.sh FOLDER
set -euo pipefail
folder=$1
if [[ -f $folder/httplib.h ]]; then
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(dpkg-query -W -f='${Version}' libcpp-httplib-dev)
(cd "$work" && apt-get source -qq --download-only "cpp-httplib=$version" >/dev/null 2>&1 &&
  dpkg-source --no-check -x ./*.dsc source >/dev/null)
mkdir -p "$folder"
cp "$work/source/httplib.h" "$folder/httplib.h"
