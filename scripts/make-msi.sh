#!/bin/sh
# Strips the package folder's programs (quenvo.exe and the console program quenvo-cli.exe)
# and DLLs and makes the store's MSI from it: every file of the folder goes into the package.
# Usage: make-msi.sh STRIP PACKAGE_FOLDER PRODUCT_WXS VERSION OUTPUT_MSI
set -eu
strip=$1 package=$2 wxs=$3 version=$4 msi=$5
find "$package" -type f \( -name '*.exe' -o -name '*.dll' \) -exec "$strip" --strip-unneeded {} +
# The catalogue that the store writes beside itself belongs to the package, so that
# uninstalling removes it with the store.
: >"$package/bdzal12.json"
fragment=$(dirname "$msi")/quenvo-files.wxs
# wixl-heat takes the file list on its standard input and names them relative to the folder.
find "$package" -type f | LC_ALL=C sort |
  wixl-heat --prefix "$package/" --var var.SourceDir --directory-ref INSTALLDIR \
    --component-group QuenvoFiles --win64 >"$fragment"
# wixl resolves the sources relative to the folder it runs in.
cd "$package"
wixl --arch x64 -D SourceDir=. -D Version="$version" -D Win64=yes -o "$msi" "$wxs" "$fragment"
