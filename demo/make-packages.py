#!/usr/bin/env python3
"""Makes the demo's packages, one per installer kind that works without Wine.

Usage: demo/make-packages.py [--windows-setup PROGRAM] OUTPUT_FOLDER

Writes into OUTPUT_FOLDER the packages that the demo catalogue (make-catalog.py) offers:
  NotasPortable.zip  kind "p1": a folder NotasPortable holding NotasPortable.exe
  RelojPortable.exe  kind "p3": a single program
  CalcPortable.exe   kind "p3": a single program (the demo prefix lists it as installed)
  EditorSetup.exe    kind "3": a setup program started without switches
  VisorSetup.zip     kind "4": an archive holding the setup program VisorSetup.exe

On Linux without Wine the store runs files that are not Windows programs directly, so the
"programs" here are small shell scripts. The two setup programs record themselves the way
a real setup program does: they add an uninstall key to the prefix's machine registry
($WINEPREFIX/system.reg, Wine's text format) whose display name is the catalogue's search
name, so that the store's reconciliation after installing marks them installed. They
refuse to run when WINEPREFIX is not set, so that they never touch another prefix.

For the Windows build of the store, --windows-setup names a real Windows setup program
(the build's quenvo_win_demo_setup.exe) that stands for both setup programs: it records
itself as "Quenvo Win Editor" or "Quenvo Win Visor" after its own file name.
"""
import shutil

import os
import stat
import sys
import zipfile

# What a real system.reg begins with; Wine reads any file that starts with the first line.
REGISTRY_HEADER = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n"


def setup_program(key, display_name, version):
    """A setup script that installs into the demo prefix and records its uninstall key."""
    folder_windows = "C:\\\\Program Files\\\\" + display_name
    # Registry text: backslashes in key paths and values are doubled in Wine's format.
    entry = (
        "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\%s] 1700000000\n"
        "#time=1d9f0c2a1b2c3d4\n"
        '"DisplayName"="%s"\n'
        '"DisplayVersion"="%s"\n'
        '"InstallLocation"="%s"\n'
        '"Publisher"="Quenvo Demo"\n'
        '"installdate"="20261215"\n' % (key, display_name, version, folder_windows)
    )
    return (
        "#!/bin/sh\n"
        "# Demo setup program: installs %(name)s into the Wine prefix named by WINEPREFIX.\n"
        "set -eu\n"
        'if [ -z "${WINEPREFIX:-}" ]; then echo "WINEPREFIX is not set" >&2; exit 1; fi\n'
        'folder="$WINEPREFIX/drive_c/Program Files/%(name)s"\n'
        'mkdir -p "$folder"\n'
        "printf '%%s\\n' '%(name)s %(version)s' > \"$folder/leeme.txt\"\n"
        'reg="$WINEPREFIX/system.reg"\n'
        'if [ ! -f "$reg" ]; then\n'
        "  cat > \"$reg\" <<'QUENVO_REG'\n%(header)sQUENVO_REG\n"
        "fi\n"
        "if ! grep -qF '\\\\Uninstall\\\\%(key)s]' \"$reg\"; then\n"
        "  cat >> \"$reg\" <<'QUENVO_REG'\n%(entry)sQUENVO_REG\n"
        "fi\n"
        % {
            "name": display_name,
            "version": version,
            "key": key,
            "header": REGISTRY_HEADER,
            "entry": entry,
        }
    )


def portable_program(title):
    return "#!/bin/sh\n# Demo portable program.\necho '%s'\n" % title


def write_executable(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    os.chmod(path, 0o755)


def zip_add(archive, name, text=None):
    """Adds a file (or a folder when text is None) with Unix modes, so exec bits survive."""
    info = zipfile.ZipInfo(name, date_time=(2026, 12, 15, 12, 0, 0))
    info.create_system = 3  # Unix
    if text is None:
        info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
        archive.writestr(info, b"")
    else:
        info.external_attr = (stat.S_IFREG | 0o755) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, text.encode("utf-8"))


def main():
    args = sys.argv[1:]
    windows_setup = None
    if len(args) == 3 and args[0] == "--windows-setup":
        windows_setup, args = args[1], args[2:]
    if len(args) != 1:
        sys.exit("usage: make-packages.py [--windows-setup PROGRAM] OUTPUT_FOLDER")
    out = args[0]
    os.makedirs(out, exist_ok=True)

    with zipfile.ZipFile(os.path.join(out, "NotasPortable.zip"), "w") as archive:
        zip_add(archive, "NotasPortable/")
        zip_add(archive, "NotasPortable/NotasPortable.exe", portable_program("Notas portables"))
        zip_add(archive, "NotasPortable/leeme.txt", "Bloc de notas portable de demostración\n")
    write_executable(os.path.join(out, "RelojPortable.exe"), portable_program("Reloj portable"))
    write_executable(os.path.join(out, "CalcPortable.exe"), portable_program("Calculadora"))
    if windows_setup:
        shutil.copyfile(windows_setup, os.path.join(out, "EditorSetup.exe"))
        with zipfile.ZipFile(os.path.join(out, "VisorSetup.zip"), "w") as archive:
            archive.write(windows_setup, "VisorSetup.exe", zipfile.ZIP_DEFLATED)
        return
    write_executable(
        os.path.join(out, "EditorSetup.exe"),
        setup_program("QuenvoDemoEditor", "Quenvo Demo Editor", "3.0"),
    )
    with zipfile.ZipFile(os.path.join(out, "VisorSetup.zip"), "w") as archive:
        zip_add(
            archive, "VisorSetup.exe", setup_program("QuenvoDemoVisor", "Quenvo Demo Visor", "1.5")
        )


if __name__ == "__main__":
    main()
