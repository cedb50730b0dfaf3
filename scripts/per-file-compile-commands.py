#!/usr/bin/env python3
"""Writes the compile commands of a build with one entry per source file.

A unity build lists only its batches (CMake's Unity/unity_N_cxx.cxx files), each including
several source files, while clang-tidy checks every source file alone. Each batch's entry
is replaced by one entry per file it includes, with the batch's command: a batch holds the
files of one target only, and CMake keeps files with options of their own out of batches.

Usage: scripts/per-file-compile-commands.py build-folder output-folder
"""

import json
import pathlib
import re
import shlex
import sys

INCLUDED = re.compile(r'^#include "(?P<path>[^"]+)"$', re.MULTILINE)


def is_batch(path):
    return path.parent.name == "Unity" and path.name.startswith("unity_")


def per_file(entry):
    batch = pathlib.Path(entry["directory"], entry["file"])
    if not is_batch(batch):
        return [entry]
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    entries = []
    for source in INCLUDED.findall(batch.read_text(encoding="utf-8")):
        own = [source if argument == entry["file"] else argument for argument in arguments]
        entries.append({"directory": entry["directory"], "file": source, "arguments": own})
    return entries


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    with open(build / "compile_commands.json", encoding="utf-8") as database:
        entries = [each for entry in json.load(database) for each in per_file(entry)]
    output.mkdir(parents=True, exist_ok=True)
    with open(output / "compile_commands.json", "w", encoding="utf-8") as database:
        json.dump(entries, database, indent=1)


if __name__ == "__main__":
    main()
