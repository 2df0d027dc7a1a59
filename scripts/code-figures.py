#!/usr/bin/env python3
"""Prints figures of the source tree that a reader of the code cares about.

    code-figures.py [SRC_DIR] [--top N]

- mutable globals: `extern` declarations in each folder's headers that are
  not const or constexpr (the state a reader has to keep in mind);
- style decisions: the places in src/ that compare the style setting
  (`searchStyle ==`, `!=`, or a switch on it) instead of asking its row;
- answers to which style plays: the functions of src/ that return a row of
  the style table (`const Style& name()`), each an answer of its own;
- includes across folders that a front end should not need: protocol/ units
  that include a style's folder (classic/, strong/);
- folder sizes: files and lines of each folder of src/;
- the longest functions of src/, by lines from the opening brace of the body
  to its closing one (a function's body starts with a brace at the end of a
  line that opens a definition at column 0 or inside a namespace).
"""
import os
import re
import sys

EXTERN = re.compile(r'^\s*extern\s+(?!"C")(.*);')
STYLE_TEST = re.compile(r'searchStyle\s*(==|!=)|switch\s*\(\s*searchStyle')
DEFINITION = re.compile(r'^(?:template\s*<[^>]*>\s*)?(?:[\w:<>,\*&\s\[\]]+?)\s+([\w:~]+)\s*\((.*)$')


def files(src, exts):
    for folder in sorted(os.listdir(src)):
        base = os.path.join(src, folder)
        if not os.path.isdir(base):
            continue
        for name in sorted(os.listdir(base)):
            if os.path.splitext(name)[1] in exts:
                yield folder, os.path.join(base, name)


def mutable_globals(src):
    counts = {}
    for folder, path in files(src, {".h"}):
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = EXTERN.match(line)
                if m and not re.match(r'(const|constexpr)\b', m.group(1)) and \
                        " const " not in " " + m.group(1):
                    counts[folder] = counts.get(folder, 0) + 1
    return counts


def style_decisions(src):
    found = []
    for _, path in files(src, {".h", ".cpp"}):
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                if STYLE_TEST.search(line):
                    found.append(f"{os.path.relpath(path, src)}:{n}")
    return found


def functions(src):
    """(lines, name, file) of each function body."""
    out = []
    for _, path in files(src, {".cpp", ".h"}):
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        i = 0
        while i < len(lines):
            line = lines[i]
            m = DEFINITION.match(line)
            if m and not line.startswith((" ", "\t", "#", "//")) and \
                    m.group(1) not in ("if", "for", "while", "switch", "return"):
                # the body's opening brace ends this line or a following one
                j = i
                while j < len(lines) and not lines[j].rstrip().endswith("{") and \
                        not lines[j].rstrip().endswith(";"):
                    j += 1
                if j < len(lines) and lines[j].rstrip().endswith("{"):
                    depth, k = 0, j
                    while k < len(lines):
                        code = re.sub(r'//.*|"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'', "", lines[k])
                        depth += code.count("{") - code.count("}")
                        if depth <= 0:
                            break
                        k += 1
                    out.append((k - i + 1, m.group(1), f"{os.path.relpath(path, src)}:{i + 1}"))
                    i = k
            i += 1
    return sorted(out, reverse=True)


STYLE_ANSWER = re.compile(r'^\s*(?:inline\s+)?const\s+Style\s*&\s*(\w+)\s*\(\s*\)\s*\{')
INCLUDE = re.compile(r'^\s*#\s*include\s+"((classic|strong)/[^"]+)"')


def style_answers(src):
    found = []
    for folder, path in files(src, {".h", ".cpp"}):
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = STYLE_ANSWER.match(line)
                if m:
                    found.append(f"{m.group(1)} ({folder}/{os.path.basename(path)}:{number})")
    return found


def front_end_style_includes(src):
    found = []
    for folder, path in files(src, {".h", ".cpp"}):
        if folder != "protocol":
            continue
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = INCLUDE.match(line)
                if m:
                    found.append(f"{folder}/{os.path.basename(path)} -> {m.group(1)}")
    return found


def folder_sizes(src):
    sizes = {}
    for folder, path in files(src, {".h", ".cpp"}):
        with open(path, encoding="utf-8") as f:
            n = sum(1 for _ in f)
        count, lines = sizes.get(folder, (0, 0))
        sizes[folder] = (count + 1, lines + n)
    return sizes


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    top = 10
    if "--top" in sys.argv:
        top = int(sys.argv[sys.argv.index("--top") + 1])
        args = [a for a in args if a != str(top)]
    src = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    print("mutable globals declared in headers, by folder:")
    for folder, n in sorted(mutable_globals(src).items()):
        print(f"  {folder}/: {n}")
    decisions = style_decisions(src)
    print(f"places that compare the style setting: {len(decisions)}")
    for d in decisions:
        print(f"  {d}")
    answers = style_answers(src)
    print(f"answers to which style plays: {len(answers)}")
    for a in answers:
        print(f"  {a}")
    includes = front_end_style_includes(src)
    print(f"protocol/ includes of a style's folder: {len(includes)}")
    for i in includes:
        print(f"  {i}")
    print("folder sizes (files, lines):")
    for folder, (count, lines) in sorted(folder_sizes(src).items()):
        print(f"  {folder}/: {count} files, {lines} lines")
    print(f"longest functions of src/ (lines):")
    for n, name, where in functions(src)[:top]:
        print(f"  {n:4d}  {name}  ({where})")


if __name__ == "__main__":
    main()
