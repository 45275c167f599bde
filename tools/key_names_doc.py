#!/usr/bin/env python3
"""Writes the key-name table of docs/keymap.md from `plectrel --list-keys` (run on Linux).

Usage: tools/key_names_doc.py build/src/plectrel

The table between the two marker lines is replaced; the test KeyNames.DocsTableIsTheList
checks that it agrees with the program's list.
"""
import pathlib
import subprocess
import sys

BEGIN = "<!-- key names: begin (tools/key_names_doc.py writes this table) -->"
END = "<!-- key names: end -->"


def table(program):
    listing = subprocess.run([program, "--list-keys"], check=True, capture_output=True, text=True)
    rows = ["| Name | Code | Windows key | Sent on Linux |", "|---|---|---|---|"]
    for line in listing.stdout.splitlines()[1:]:
        name, code, windows, sent = line.split()
        rows.append(f"| `{name}` | {code} | `{windows}` | {sent} |")
    return "\n".join(rows)


def main():
    doc = pathlib.Path(__file__).resolve().parent.parent / "docs" / "keymap.md"
    text = doc.read_text()
    start = text.index(BEGIN) + len(BEGIN)
    end = text.index(END)
    doc.write_text(text[:start] + "\n" + table(sys.argv[1]) + "\n" + text[end:])


if __name__ == "__main__":
    main()
