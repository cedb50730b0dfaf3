#!/usr/bin/env python3
"""Writes the catalogue of the Windows end-to-end run; its packages lie beside it.

Usage: make-catalog.py <base address ending in /> <output file>

One application per way of installing: a Windows Installer package ("2"), a setup program
with switches ("1"), a ZIP holding a setup program ("4"), a portable ZIP ("p1") and a
portable program ("p3"). The first category is hidden by the store.
"""
import json
import os
import sys

base, output = sys.argv[1], sys.argv[2]
packages = os.path.join(os.path.dirname(output), "packages")


def app(search, file_name, version, kind, switches=""):
    return {
        "search": search,
        "exe": file_name,
        "path": "",
        "version": version,
        "description": search,
        "size": str(os.path.getsize(os.path.join(packages, file_name))),
        "url": base + "packages/" + file_name,
        "flag1": kind,
        "flag2": switches,
        "flag3": "",
        "flag4": "",
        "flag5": "",
        "image": "11",
    }


catalogue = {
    "Quenvo": {
        "Quenvo": {**app("Quenvo", "EditorSetup.exe", "1.2", "0"),
                   "url": "https://quenvo.example/descargas/quenvo-setup.exe"},
    },
    "Windows": {
        "Prueba MSI": app("Quenvo Prueba MSI", "PruebaMSI.msi", "1.2.3", "2"),
        "Editor Win": app("Quenvo Win Editor", "EditorSetup.exe", "3.0", "1", "/S /V=3.0"),
        "Visor Win": app("Quenvo Win Visor", "VisorSetup.zip", "1.0", "4", "/S"),
        "Notas Portables": app("Notas Portables", "NotasPortable.zip", "1.0", "p1"),
        "Reloj Portable": app("Reloj Portable", "RelojPortable.exe", "2.1", "p3"),
    },
}

with open(output, "w", encoding="utf-8") as out:
    json.dump(catalogue, out, ensure_ascii=False, indent=1)
