#!/usr/bin/env python3
"""Checks the include graph of the source tree against its layering.

Every folder of src/ is one node (src/platform is the interfaces, src/platform/<os> the adapters
of one system, src/sim/<os> the simulator's system part). A quoted include of a file under src/
is an edge from the including file's folder to the included file's folder. The check fails on:

- a cycle between folders;
- an include that goes up the layering (LAYERS, lowest first), or across it: between two
  folders that share a layer (the reports and the trainer), neither includes the other;
- a header of the application (src/app, the run) included by anything below it, the adapters,
  the reports and the trainer included;
- a folder that is not a system's own (platform/<os>, sim/<os>) including an adapter of
  platform/<os>;
- a quoted include not named from src/ ("x.hpp" instead of "folder/x.hpp"), which would hide
  its edge;
- a header that is not the C++ standard library's (an operating-system or third-party header,
  recognised by a "." or "/" in its name) included by the portable folders.

Usage: check_includes.py SRC_DIR. Prints one line per fault and exits 1 if there is any.
"""

import os
import re
import sys

# Lowest first: a folder may include only itself and the folders listed before it. The folders
# of one tuple share a layer: each may include what is below it, not the other. A folder missing
# from the list is held to the cycle rule alone.
LAYERS = [
    "base",  # Result, Status, the Windows constants as numbers
    "platform",  # the interfaces the OS adapters implement (InputSink, LayoutQueries, ...)
    "keymap",
    "layout",
    "output",
    "recognizer",
    "chart",
    "platform/linux",
    "platform/windows",
    ("report", "trainer"),  # what the run starts besides driving: the reports, the trainer
    "app",  # the run: command line, start-up, device link, replay, reload; main
    "sim",
    "sim/linux",
]

# Folders with no OS header, no OS call: they build unchanged on every system.
PORTABLE = {
    "base",
    "platform",
    "keymap",
    "layout",
    "output",
    "recognizer",
    "chart",
    "report",
    "trainer",
    "app",
}

OS_NAMES = ("linux", "windows")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(relative_path):
    return os.path.dirname(relative_path).replace(os.sep, "/")


def is_os_folder(folder):
    return folder.split("/")[-1] in OS_NAMES


def source_files(src):
    for directory, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".hpp", ".cpp", ".h")):
                path = os.path.join(directory, name)
                yield os.path.relpath(path, src).replace(os.sep, "/")


def includes_of(src, relative_path):
    with open(os.path.join(src, relative_path), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, start=1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1) == "<", match.group(2)


def find_cycles(edges):
    """The strongly connected components of more than one folder (Tarjan's algorithm)."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    components = []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return components


def check(src):
    faults = []
    edges = {}
    witnesses = {}  # (from, to) -> the first include that makes the edge
    rank = {}
    for position, layer in enumerate(LAYERS):
        for folder in layer if isinstance(layer, tuple) else (layer,):
            rank[folder] = position

    for path in source_files(src):
        folder = folder_of(path)
        edges.setdefault(folder, set())
        for number, angled, name in includes_of(src, path):
            where = f"src/{path}:{number}"
            if angled:
                if folder in PORTABLE and ("." in name or "/" in name):
                    faults.append(
                        f"{where}: src/{folder} is portable but includes the system header <{name}>"
                    )
                continue
            if "/" not in name:
                faults.append(
                    f'{where}: "{name}" is named by its folder from src/, as in "{folder}/{name}"'
                )
                continue
            if not os.path.isfile(os.path.join(src, name)):
                continue  # not a file of src/ (a generated header)
            target = folder_of(name)
            if target == folder:
                continue
            edges[folder].add(target)
            witnesses.setdefault((folder, target), where)
            if target == "app" or target.startswith("app/"):
                if folder != "app" and rank.get(folder, -1) < rank["app"]:
                    faults.append(f'{where}: src/{folder} includes the application ("{name}")')
                    continue
            if target.startswith("platform/") and not is_os_folder(folder):
                faults.append(
                    f"{where}: src/{folder} includes the adapter \"{name}\"; only the system's own "
                    "folders may, the others use the interfaces in src/platform"
                )
                continue
            if folder in rank and target in rank and rank[target] > rank[folder]:
                faults.append(
                    f'{where}: src/{folder} includes "{name}" from src/{target}, above it'
                )
            elif folder in rank and target in rank and rank[target] == rank[folder]:
                faults.append(
                    f'{where}: src/{folder} includes "{name}" from src/{target}, beside it; '
                    "neither of the two includes the other"
                )

    for component in find_cycles(edges):
        links = []
        for origin in component:
            for target in sorted(edges[origin]):
                if target in component:
                    links.append(f"{origin} -> {target} ({witnesses[(origin, target)]})")
        faults.append(
            "include cycle between src/" + ", src/".join(component) + ": " + "; ".join(links)
        )
    return faults


def main(arguments):
    if len(arguments) != 1 or not os.path.isdir(arguments[0]):
        print("usage: check_includes.py SRC_DIR", file=sys.stderr)
        return 2
    faults = check(arguments[0])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
