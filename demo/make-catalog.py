#!/usr/bin/env python3
"""Writes the demo catalogue: its downloads are the demo packages served beside it.

Usage: make-catalog.py <base address ending in /> <output file> [--windows]

Each application is an object of exactly 13 values, in this order: search name, file
name, install path, latest version, description, size in bytes, download address,
installation kind, switches, flag3, flag4, flag5, picture index. The first category is
hidden by the store; it holds the store's own entry, whose version matches the store's
so that no update notice appears.

Beside the catalogue it writes bdzal12.sha256, the SHA-256 sums of the demo packages in
the format that sha256sum writes, so that the store checks every download.

With --windows the two setup programs are the Windows one of make-packages.py
--windows-setup, which records itself under "Quenvo Win ..." names.
"""
import hashlib
import json
import os
import sys

base, output = sys.argv[1], sys.argv[2]
setup_names = "Quenvo Win" if sys.argv[3:] == ["--windows"] else "Quenvo Demo"
packages = os.path.join(os.path.dirname(output), "packages")


def size_of(file_name):
    path = os.path.join(packages, file_name)
    return str(os.path.getsize(path)) if os.path.exists(path) else "0"


def app(search, file_name, version, description, kind, switches="", picture=11, url=None):
    return {
        "search": search,
        "exe": file_name,
        "path": "",
        "version": version,
        "description": description,
        "size": size_of(file_name),
        "url": url if url is not None else base + "packages/" + file_name,
        "flag1": kind,
        "flag2": switches,
        "flag3": "",
        "flag4": "",
        "flag5": "",
        "image": str(picture),
    }


catalogue = {
    "Quenvo": {
        "Quenvo": app("Quenvo", "quenvo-setup.exe", "1.2", "La tienda", "0",
                      url="https://quenvo.example/descargas/quenvo-setup.exe", picture=4),
    },
    "Utilidades": {
        "Notas Portables": app("Notas Portables", "NotasPortable.zip", "1.0",
                               "Bloc de notas portable", "p1", picture=11),
        "Reloj Portable": app("Reloj Portable", "RelojPortable.exe", "2.1",
                              "Reloj de escritorio", "p3", picture=12),
        "Calculadora Demo": app("Quenvo Demo Calculadora", "CalcPortable.exe", "4.2",
                                "Calculadora", "p3", picture=15),
    },
    "Oficina": {
        "Editor Demo": app(setup_names + " Editor", "EditorSetup.exe", "3.0",
                           "Editor de textos", "3", picture=13),
        "Visor Demo": app(setup_names + " Visor", "VisorSetup.zip", "1.5",
                          "Visor de documentos", "4", switches="/S", picture=14),
    },
}

with open(output, "w", encoding="utf-8") as out:
    json.dump(catalogue, out, ensure_ascii=False, indent=1)


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as package:
        for block in iter(lambda: package.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


listed = sorted({entry["exe"] for category in catalogue.values() for entry in category.values()
                 if os.path.exists(os.path.join(packages, entry["exe"]))})
with open(os.path.join(os.path.dirname(output), "bdzal12.sha256"), "w", encoding="utf-8") as out:
    out.write("# SHA-256 sums of the demo packages\n")
    for name in listed:
        out.write(sha256_of(os.path.join(packages, name)) + "  " + name + "\n")
