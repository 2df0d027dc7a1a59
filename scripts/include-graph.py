#!/usr/bin/env python3
"""Checks that the include graph of src/ reads like the engine's layers.

    include-graph.py [SRC_DIR]

A source file and its header count as one unit (board/fen.cpp and
board/fen.h are "board/fen").  The folders are ranked
board < tables < eval < search < classic, strong < protocol < shell (the
two styles share a rank); the rules:

  1. a unit includes nothing of a higher folder, nor of the other folder of
     its rank (neither style knows the other);
  2. no two folders include each other;
  3. no loop of units, of any size, inside a folder or through two.

Prints the folder graph and every unit-level include across folders, then
one line per broken rule; exits 1 when a rule is broken.
"""
import os
import re
import sys

LAYERS = ["board", "tables", "eval", "search", "classic", "strong", "protocol", "shell"]
RANK = {"board": 0, "tables": 1, "eval": 2, "search": 3, "classic": 4, "strong": 4,
        "protocol": 5, "shell": 6}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def units(src):
    """unit name -> set of included unit names (engine headers only)."""
    graph = {}
    for folder in LAYERS:
        base = os.path.join(src, folder)
        if not os.path.isdir(base):
            continue
        for name in sorted(os.listdir(base)):
            stem, ext = os.path.splitext(name)
            if ext not in (".h", ".cpp"):
                continue
            unit = folder + "/" + stem
            deps = graph.setdefault(unit, set())
            with open(os.path.join(base, name), encoding="utf-8") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m:
                        target = os.path.splitext(m.group(1))[0]
                        if target.split("/")[0] in LAYERS and target != unit:
                            deps.add(target)
    return graph


def folder(unit):
    return unit.split("/")[0]


def loops(graph):
    """Strongly connected components (Tarjan) of more than one unit."""
    index, low, stack, on, comps = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                comps.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return comps


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src")
    graph = units(src)
    broken = []
    folders = {}
    for unit, deps in sorted(graph.items()):
        for dep in sorted(deps):
            a, b = folder(unit), folder(dep)
            if a == b:
                continue
            folders.setdefault((a, b), []).append(f"{unit} -> {dep}")
            if RANK[b] > RANK[a]:
                broken.append(f"{unit} includes {dep}, of the higher folder {b}/")
            elif RANK[b] == RANK[a]:
                broken.append(f"{unit} includes {dep}, of {b}/, beside its own folder")
    print("folder graph (lower folders are included by higher ones):")
    for (a, b), edges in sorted(folders.items(), key=lambda e: (LAYERS.index(e[0][0]),
                                                               LAYERS.index(e[0][1]))):
        print(f"  {a}/ -> {b}/: {len(edges)} include(s)")
        for edge in edges:
            print(f"      {edge}")
    for (a, b) in folders:
        if a < b and (b, a) in folders:
            broken.append(f"{a}/ and {b}/ include each other")
    for comp in loops(graph):
        where = "through two folders" if len({folder(u) for u in comp}) > 1 else "inside " + \
            folder(comp[0]) + "/"
        broken.append(f"include loop {where}: " + ", ".join(comp))
    for line in broken:
        print("BROKEN: " + line)
    print(f"{len(graph)} units, {sum(len(d) for d in graph.values())} includes, "
          f"{len(broken)} broken rule(s)")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
