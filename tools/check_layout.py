#!/usr/bin/env python3
"""Checks how the folders of the tree include each other; exits 1 on a fault.

Bare names: in frontend/, sim/, tests/ and bench/, an include of a bare file name ("x.h", <x.h>)
names a header beside the including file. A header of another folder is included with its folder
("port/rls_port.h"), so that the include says where the header lives.

Cycles: no folder of src/, frontend/, sim/ or platform/ includes a folder that includes it back.
Every include there is resolved as the compiler would: the including file's folder first (quoted
includes only), then the include directories that the targets of those folders and of the
point-cloud library name in target_include_directories. A folder is a module (the nearest folder
with a CMakeLists.txt) and, separately, each first-level folder (src/gpu, frontend/port). Prints
each folder's dependencies and every cycle.

Usage: check_layout.py [ROOT]
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
BARE_NAME_ROOTS = ("frontend", "sim", "tests", "bench")
CYCLE_ROOTS = ("src", "frontend", "sim", "platform")
LIBRARY_ROOTS = CYCLE_ROOTS + ("kelvaro_radar_api_core",)
ALL_ROOTS = LIBRARY_ROOTS + ("tests", "bench", "tools")
SOURCES = (".h", ".hpp", ".c", ".cpp", ".cu", ".cuh")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def files_under(top):
    for dirpath, _, files in os.walk(os.path.join(root, top)):
        for f in files:
            yield os.path.join(dirpath, f)


def sources_under(tops):
    for top in tops:
        yield from (path for path in files_under(top) if path.endswith(SOURCES))


def includes(path):
    """(line number, quoted?, name) of every include of a source file."""
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield n, m.group(1) == '"', m.group(2)


def rel(path):
    return os.path.relpath(path, root)


def include_dirs():
    """Every folder named in a target_include_directories call of the library folders."""
    dirs = []
    for top in LIBRARY_ROOTS:
        for cmake in files_under(top):
            if os.path.basename(cmake) != "CMakeLists.txt":
                continue
            here = os.path.dirname(cmake)
            text = open(cmake, encoding="utf-8").read()
            for call in re.findall(r"target_include_directories\(([^)]*)\)", text):
                for word in call.split()[1:]:
                    word = re.sub(r"\$<BUILD_INTERFACE:(.*)>", r"\1", word)
                    word = word.replace("${CMAKE_CURRENT_SOURCE_DIR}", here).replace("${PROJECT_SOURCE_DIR}", root)
                    path = os.path.normpath(os.path.join(here, word))
                    if not word.startswith("$<") and os.path.isdir(path):
                        dirs.append(path)
    return dirs


def bare_name_faults():
    ours = {os.path.basename(path) for path in sources_under(ALL_ROOTS)}
    faults = []
    for path in sources_under(BARE_NAME_ROOTS):
        for n, _, name in includes(path):
            beside = os.path.join(os.path.dirname(path), name)
            if "/" not in name and name in ours and not os.path.isfile(beside):
                faults.append(f"{rel(path)}:{n}: {name} is another folder's header: include it with its folder")
    return faults


def module_of(path):
    d = os.path.dirname(path)
    while not os.path.isfile(os.path.join(d, "CMakeLists.txt")):
        d = os.path.dirname(d)
    return rel(d)


def first_level_of(path):
    return "/".join(rel(path).split(os.sep)[:2])


def in_cycle_roots(path):
    return rel(path).split(os.sep)[0] in CYCLE_ROOTS


def folder_edges():
    """What each folder includes, by kind of folder; and the quoted includes that resolve nowhere."""
    dirs = include_dirs()
    edges = {"first-level": {}, "module": {}}
    unresolved = []
    for path in sources_under(CYCLE_ROOTS):
        for n, quoted, name in includes(path):
            bases = ([os.path.dirname(path)] if quoted else []) + dirs
            found = [os.path.join(b, name) for b in bases if os.path.isfile(os.path.join(b, name))]
            if not found:
                if quoted:
                    unresolved.append(f"{rel(path)}:{n}: {name} resolves nowhere")
                continue
            target = os.path.normpath(found[0])
            if not in_cycle_roots(target):
                continue
            for kind, of in (("first-level", first_level_of), ("module", module_of)):
                a, b = of(path), of(target)
                if a != b:
                    edges[kind].setdefault(a, set()).add(b)
    return edges, unresolved


def cycles(graph):
    """Every cycle once, starting at its smallest folder."""
    found = []

    def walk(start, node, trail):
        for nxt in sorted(graph.get(node, ())):
            if nxt == start:
                found.append(trail + [start])
            elif nxt not in trail and nxt > start:
                walk(start, nxt, trail + [nxt])

    for start in sorted(graph):
        walk(start, start, [start])
    return found


faults = bare_name_faults()
edges, unresolved = folder_edges()
faults += unresolved
for kind in ("first-level", "module"):
    print(f"== {kind} folders and what they include")
    for a in sorted(edges[kind]):
        print(f"  {a} -> {', '.join(sorted(edges[kind][a]))}")
    faults += [f"{kind} folders include each other: {' -> '.join(c)}" for c in cycles(edges[kind])]
for fault in faults:
    print("FAULT:", fault)
print(f"{len(faults)} layout faults")
sys.exit(1 if faults else 0)
