#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, lowest first: text -> convert -> format -> core -> commands -> keys -> ui -> shell.
stream/ sits just above core (it may include text, convert, format and core; cli/ and ui/ may
include it). settings/ sits above stream (it may include text, convert, format and core); cli/ sits
beside ui (it may include everything below ui, and settings/, but not ui or shell, and nothing
includes it). res/ holds only texts and may be included by all. tests/ and bench/ may include
anything. A folder missing from these tables is an error: a new layer is placed here first.

Reads the files git tracks plus the untracked ones it does not ignore, so a folder that appears
in a worktree is checked before it is committed. Usage: scripts/check_layers.py [ROOT]
"""

import os
import re
import subprocess
import sys

ORDER = ["text", "convert", "format", "core", "commands", "keys", "ui", "shell"]
RANK = {name: float(i) for i, name in enumerate(ORDER)}
RANK["stream"] = RANK["core"] + 0.25  # the stream engine: just above core
RANK["settings"] = RANK["core"] + 0.5  # just above core, below commands
RANK["cli"] = RANK["ui"]  # beside ui; see Allowed()
ANYTHING = {"tests", "bench"}  # may include any layer
EVERYONE = {"res"}  # may be included by any layer
SOURCES = (".cpp", ".cc", ".h", ".hpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def Allowed(src, dst):
    if src == dst or src in ANYTHING or dst in EVERYONE:
        return True
    if src in EVERYONE or dst in ANYTHING or dst == "cli":
        return False
    if src == "cli":
        return RANK[dst] < RANK["ui"]
    return RANK[dst] < RANK[src]


def Files(root):
    out = subprocess.run(
        ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        check=True, capture_output=True).stdout.decode()
    return sorted({f for f in out.split("\0") if f.endswith(SOURCES)})


def Layer(path):
    head = path.split("/", 1)[0]
    return head if "/" in path else None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    known = set(RANK) | ANYTHING | EVERYONE
    problems = []
    for rel in Files(root):
        src = Layer(rel)
        if src is None:
            continue  # top-level files belong to no layer
        if src not in known:
            problems.append(f"{rel}: folder {src}/ is in no layer; place it in "
                            "scripts/check_layers.py and DEVELOPERS.md")
            continue
        if src in ANYTHING:
            continue
        try:
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
        except FileNotFoundError:
            continue  # deleted in the worktree, not yet in the index
        for n, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(2)
            # A quoted name is first looked for beside the including file.
            if m.group(1) == '"':
                beside = os.path.normpath(os.path.join(os.path.dirname(rel), target))
                if os.path.exists(os.path.join(root, beside)) and not beside.startswith(".."):
                    target = beside
            dst = Layer(target)
            if dst is None or dst not in known:
                continue  # a system or third-party header
            if not Allowed(src, dst):
                problems.append(f"{rel}:{n}: {src}/ includes {target}, from {dst}/, "
                                "which is not below it")
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check_layers: {len(problems)} problem(s) with the layer order "
              "(text -> convert -> format -> core -> commands -> keys -> ui -> shell; "
              "settings above core; cli beside ui)", file=sys.stderr)
        return 1
    print("check_layers: every include runs down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
