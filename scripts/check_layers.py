#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own, or a test folder
includes or links anything above the layer it tests.

The layers, lowest first: text -> convert -> format -> core -> commands -> keys -> ui -> shell.
settings/ sits just above core (it may include text, convert, format and core); cli/ sits
beside ui (it may include everything below ui, and settings/, but not ui or shell, and nothing
includes it). res/ holds only texts and may be included by all. bench/ may include anything.
A folder missing from these tables is an error: a new layer is placed here first.

Tests mirror the layers: tests/X holds the tests of layer X and obeys X's rule, in its
includes (those of the test headers it includes counted as its own, through any depth) and in
its CMakeLists.txt (the libraries it links, the executables it runs, the source files it
compiles). Two folders are not layers:
  tests/support  the fixtures every folder shares; they may include any layer, and what they
                 include counts against each test that includes them; they include no other
                 test folder.
  tests/package  the built Debian package, whole: it may use anything.

Reads the files git tracks plus the untracked ones it does not ignore, so a folder that appears
in a worktree is checked before it is committed. Usage: scripts/check_layers.py [ROOT]
"""

import os
import re
import subprocess
import sys

ORDER = ["text", "convert", "format", "core", "commands", "keys", "ui", "shell"]
RANK = {name: float(i) for i, name in enumerate(ORDER)}
RANK["settings"] = RANK["core"] + 0.5  # just above core, below commands
RANK["cli"] = RANK["ui"]  # beside ui; see Allowed()
ANYTHING = {"bench"}  # may include any layer
EVERYONE = {"res"}  # may be included by any layer
SUPPORT, PACKAGE = "support", "package"  # the test folders that are no layer
SOURCES = (".cpp", ".cc", ".h", ".hpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# What a test folder's CMakeLists.txt names: targets, executables run, source folders.
CMAKE_WORD = re.compile(r"[A-Za-z0-9_.+-]+")
CMAKE_TARGET_FILE = re.compile(r"\$<TARGET_FILE:([A-Za-z0-9_.+-]+)>")
CMAKE_SOURCE_PATH = re.compile(r"\$\{(?:CMAKE|PROJECT)_(?:SOURCE|BINARY)_DIR\}/([A-Za-z0-9_-]+)/")
CMAKE_BESIDE_PATH = re.compile(r"(?<![\w}])\.\./([A-Za-z0-9_-]+)/")
CMAKE_DEFINED = re.compile(r"\b(?:add_library|add_executable|quillory_gtest|quillory_qtest)"
                           r"\s*\(\s*([A-Za-z0-9_.+-]+)")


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
    return sorted({f for f in out.split("\0") if os.path.exists(os.path.join(root, f))})


def Layer(path):
    head = path.split("/", 1)[0]
    return head if "/" in path else None


def TestFolder(path):
    """The folder X of tests/X/..., or None."""
    parts = path.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "tests" else None


def ReadLines(root, rel):
    try:
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            return f.readlines()
    except (FileNotFoundError, IsADirectoryError):
        return []


def Includes(root, rel):
    """(line number, path) of each include of a file; a quoted name is first looked for beside
    the including file."""
    for n, line in enumerate(ReadLines(root, rel), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        target = m.group(2)
        if m.group(1) == '"':
            beside = os.path.normpath(os.path.join(os.path.dirname(rel), target))
            if os.path.exists(os.path.join(root, beside)) and not beside.startswith(".."):
                target = beside
        yield n, target


def CheckSource(root, rel, src, known, problems):
    for n, target in Includes(root, rel):
        dst = Layer(target)
        if dst is None or dst not in known or dst == "tests":
            continue  # a system or third-party header
        if not Allowed(src, dst):
            problems.append(f"{rel}:{n}: {src}/ includes {target}, from {dst}/, "
                            "which is not below it")


def Reach(root, rel, seen=None):
    """Every include a test file makes, through the test headers it includes: (path, the test
    header it came through or None)."""
    seen = set() if seen is None else seen
    for n, target in Includes(root, rel):
        yield n, target, None
        if target.startswith("tests/") and target not in seen:
            seen.add(target)
            for _, deeper, via in Reach(root, target, seen):
                yield n, deeper, target


def CheckTest(root, rel, folder, known, problems):
    if folder == PACKAGE:
        return
    for n, target, via in Reach(root, rel):
        through = f" (through {via})" if via else ""
        tf = TestFolder(target)
        if target.startswith("tests/"):
            if tf is None or tf == SUPPORT:
                continue
            if folder == SUPPORT:
                problems.append(f"{rel}:{n}: tests/support/ includes {target}{through}: a "
                                "shared fixture uses no test folder's own")
            elif tf not in RANK or not Allowed(folder, tf):
                problems.append(f"{rel}:{n}: tests/{folder}/ includes {target}{through}, "
                                f"from tests/{tf}/, which is not below it")
            continue
        dst = Layer(target)
        if folder == SUPPORT or dst is None or dst not in known:
            continue
        if not Allowed(folder, dst):
            problems.append(f"{rel}:{n}: tests/{folder}/ includes {target}{through}, from "
                            f"{dst}/, which is above it: the test belongs in tests/{dst}/")


def TargetLayers(root, files):
    """The layer of each library and executable the source folders define."""
    owner = {}
    for rel in files:
        src = Layer(rel)
        if not rel.endswith("CMakeLists.txt") or src not in RANK:
            continue
        text = "".join(ReadLines(root, rel))
        for m in CMAKE_DEFINED.finditer(re.sub(r"#.*", "", text)):
            owner[m.group(1)] = src
    return owner


def CheckTestCMake(root, rel, folder, owner, problems):
    if folder in (PACKAGE, SUPPORT):
        return
    for n, line in enumerate(ReadLines(root, rel), 1):
        line = re.sub(r"#.*", "", line)
        uses = [(w, owner[w]) for w in CMAKE_WORD.findall(line) if w in owner]
        uses += [(m.group(0), m.group(1)) for m in CMAKE_SOURCE_PATH.finditer(line)
                 if m.group(1) in RANK]
        uses += [(m.group(0), "tests/" + m.group(1)) for m in CMAKE_BESIDE_PATH.finditer(line)]
        for what, dst in uses:
            if dst.startswith("tests/"):
                tf = dst.split("/", 1)[1]
                if tf == SUPPORT or (tf in RANK and Allowed(folder, tf)):
                    continue
            elif Allowed(folder, dst):
                continue
            where = dst if dst.startswith("tests/") else "tests/" + dst
            problems.append(f"{rel}:{n}: tests/{folder}/ uses {what}, from {dst}/, which is "
                            f"above it: the test belongs in {where}/ or above")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    known = set(RANK) | ANYTHING | EVERYONE | {"tests"}
    files = Files(root)
    owner = TargetLayers(root, files)
    problems = []
    for rel in files:
        src = Layer(rel)
        if src is None:
            continue  # top-level files belong to no layer
        if src not in known:
            if rel.endswith(SOURCES):
                problems.append(f"{rel}: folder {src}/ is in no layer; place it in "
                                "scripts/check_layers.py and DEVELOPERS.md")
            continue
        if src == "tests":
            folder = TestFolder(rel)
            if folder is None:
                continue  # the tests' own top level: their functions and suppressions
            if folder not in RANK and folder not in (SUPPORT, PACKAGE):
                problems.append(f"{rel}: tests/{folder}/ mirrors no layer; tests go in the "
                                "folder of the layer they test")
            elif rel.endswith(SOURCES):
                CheckTest(root, rel, folder, known, problems)
            elif os.path.basename(rel) == "CMakeLists.txt":
                CheckTestCMake(root, rel, folder, owner, problems)
            continue
        if src in ANYTHING or not rel.endswith(SOURCES):
            continue
        CheckSource(root, rel, src, known, problems)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check_layers: {len(problems)} problem(s) with the layer order "
              "(text -> convert -> format -> core -> commands -> keys -> ui -> shell; "
              "settings above core; cli beside ui)", file=sys.stderr)
        return 1
    print("check_layers: every include and every test folder runs down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
