#!/usr/bin/env python3
"""Fails when a font, program or file the tests need is not installed by scripts/setup.sh.

A new machine has only what setup.sh installs: the packages of its list, what they depend on,
and the Essential and required packages every Debian has. What the tests need is found in
tests/ two ways:
- declared: MissingFont/MissingTool/MissingFile("name", "package") (tests/support/
  requirements.h), with which a test skips, or fails under CI, naming the package; a test
  that CMake runs itself declares it in its CMakeLists.txt as "# needs Tool NAME PACKAGE";
- named: a string that is a font family (one fontconfig knows, or of a family Debian ships),
  a program a test starts (RunTool, QProcess, system, popen, exec...), a command line ("prog
  -x ..."), a script's interpreter ("#!/bin/sh"). A named font or program must be declared too.
Each is then looked up here: fontconfig or PATH -> file -> dpkg -S -> package, and the package
must be one setup.sh installs (and, where declared, the one declared).

Usage: scripts/check_test_deps.py [--tool PROGRAM]...   (extra programs CI itself runs)
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
from collections import deque

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

# Families of the fonts-* packages, for names fontconfig does not know on this machine.
FONT_NAME = re.compile(r"^(IPA|Noto (Sans|Serif|Mono)|DejaVu |Liberation |VL (Gothic|PGothic)|"
                       r"Takao|Ume|Sazanami|Droid Sans|Source Han|M\+ |Kochi)")
RUNS = re.compile(r"\b(RunTool|start|startDetached|execute|system|popen|execlp|execvp|spawnp?)"
                  r"\s*\(\s*(?:QStringLiteral\(|QString\(|QLatin1String\()?\"([^\"\s]+)")
DECLARED = re.compile(r"\bMissing(Font|Tool|File)\(\s*(\"(?:[^\"\\]|\\.)*\"|[A-Za-z_][\w:]*)"
                      r"\s*,\s*\"([^\"]+)\"\s*\)")
COMMAND_LINE = re.compile(r"^([a-z][a-z0-9_.+-]*) -[A-Za-z-]")


def Run(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True)


def Lex(text):
    """The code with comments blanked, and its string literals as (line, value)."""
    code, strings = [], []
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            code.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            chunk = text[i:j]
            line += chunk.count("\n")
            code.append(re.sub(r"[^\n]", " ", chunk))
            i = j
        elif c == "R" and text.startswith('"', i + 1):
            m = re.compile(r'R"([^(\s]{0,16})\(').match(text, i)
            if not m:
                code.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', m.end())
            end = n if end < 0 else end
            value = text[m.end():end]
            strings.append((line, value))
            j = min(n, end + len(m.group(1)) + 2)
            code.append(text[i:j])
            line += text[i:j].count("\n")
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            if c == '"':
                strings.append((line, bytes(text[i + 1:j], "utf-8").decode("unicode_escape")
                                if "\\" in text[i + 1:j] and text[i + 1:j].isascii()
                                else text[i + 1:j]))
            code.append(text[i:j + 1])
            i = j + 1
        else:
            if c == "\n":
                line += 1
            code.append(c)
            i += 1
    return "".join(code), strings


def SetupPackages():
    text = open(os.path.join(ROOT, "scripts", "setup.sh"), encoding="utf-8").read()
    m = re.search(r"^packages=\((.*?)^\)", text, re.S | re.M)
    if not m:
        sys.exit("check_test_deps: no packages=( ... ) list in scripts/setup.sh")
    return [w for line in m.group(1).splitlines() for w in line.split("#", 1)[0].split()]


class Installed:
    """What setup.sh's list brings onto a machine, by this machine's package metadata."""

    def __init__(self, listed):
        fmt = "${Package}\t${Essential}\t${Priority}\t${Depends}\t${Pre-Depends}\t" \
              "${Provides}\t${db:Status-Abbrev}\n"
        self.deps, providers, self.base = {}, {}, set()
        for row in Run("dpkg-query", "-W", "-f", fmt).stdout.splitlines():
            name, essential, priority, dep, pre, provides, status = row.split("\t")
            if not status.startswith("ii"):
                continue
            self.deps[name] = [a for a in (dep + "," + pre).split(",") if a.strip()]
            for p in provides.split(","):
                if p.strip():
                    providers.setdefault(Name(p), []).append(name)
            if essential == "yes" or priority == "required":
                self.base.add(name)
        self.listed = set(listed)
        self.why = {}  # package -> the listed package that brings it
        queue = deque()
        for p in listed:
            if p in self.deps:
                self.why[p] = p
                queue.append(p)
        while queue:
            p = queue.popleft()
            for alternatives in self.deps[p]:
                # apt takes the first alternative that can be had; here, the first installed.
                for a in alternatives.split("|"):
                    got = [Name(a)] if Name(a) in self.deps else providers.get(Name(a), [])
                    if got:
                        for g in got[:1]:
                            if g not in self.why:
                                self.why[g] = self.why[p]
                                queue.append(g)
                        break
        self.missing_listed = [p for p in listed if p not in self.deps]

    def Route(self, package):
        """How a fresh machine gets `package`, or None."""
        if package in self.listed:
            return "in scripts/setup.sh"
        if package in self.why:
            return f"needed by {self.why[package]} from scripts/setup.sh"
        if package in self.base:
            return "essential/required"
        return None


def Name(dep):
    return re.match(r"\s*([a-z0-9][a-z0-9+.-]*)", dep).group(1)


def Owners(path):
    """Packages owning `path`, trying it as named, as linked to and across the /usr merge."""
    tries = [path, os.path.realpath(path)]
    for p in list(tries):
        tries.append(p[4:] if p.startswith("/usr/") else "/usr" + p)
    owners = []
    for p in dict.fromkeys(tries):
        for row in Run("dpkg", "-S", p).stdout.splitlines():
            if row.startswith("diversion by") or ": " not in row:
                continue
            names, owned = row.split(": ", 1)
            if owned.strip() == p:
                owners += [n.strip().split(":")[0] for n in names.split(",")]
    return list(dict.fromkeys(owners))


def FontFiles(family):
    out = Run("fc-list", "--format", "%{file}\n", f":family={family}").stdout
    return sorted({row.strip() for row in out.splitlines() if row.strip()})


def OnPath(program):
    """Every executable of that name on PATH, first first."""
    if program.startswith("/"):
        return [program] if os.access(program, os.X_OK) else []
    hits = []
    for d in os.environ.get("PATH", "").split(os.pathsep):
        p = os.path.join(d or ".", program)
        if os.path.isfile(p) and os.access(p, os.X_OK) and p not in hits:
            hits.append(p)
    return hits


def InstalledFamilies():
    out = Run("fc-list", ":", "family").stdout
    return {f.strip() for row in out.splitlines() for f in row.split(",") if f.strip()}


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("--tool", action="append", default=[], help="a program CI runs itself")
    opts = args.parse_args()

    for tool in ("dpkg", "dpkg-query", "fc-list"):
        if not shutil.which(tool):
            sys.exit(f"check_test_deps: needs {tool}")
    installed = Installed(SetupPackages())
    families = InstalledFamilies()
    sources = Run("git", "-C", ROOT, "ls-files", "--cached", "--others", "--exclude-standard",
                  "tests").stdout.split()

    declared = {}  # (kind, name) -> (package, where)
    named = {}  # (kind, name) -> where
    constants = {}
    for rel in Run("git", "-C", ROOT, "ls-files", "*.h", "*.cpp").stdout.split():
        text = open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace").read()
        for m in re.finditer(r"\b(k\w+)(?:\[\])?\s*=\s*\"([^\"]*)\"", text):
            constants.setdefault(m.group(1), m.group(2))
    for rel in sources:
        path = os.path.join(ROOT, rel)
        if not os.path.isfile(path):
            continue
        text = open(path, encoding="utf-8", errors="replace").read()
        if rel.endswith("CMakeLists.txt"):
            for m in re.finditer(r"add_test\s*\([^)]*?COMMAND\s+([^\s)$]+)", text):
                named.setdefault(("Tool", m.group(1)), f"{rel}")
            # A test CMake runs declares what it starts in a comment: "# needs Tool NAME PACKAGE".
            for m in re.finditer(r"^\s*#\s*needs\s+(Font|Tool|File)\s+(\S+)\s+(\S+)\s*$", text,
                                 re.M):
                where = f"{rel}:{text.count(chr(10), 0, m.start()) + 1}"
                declared.setdefault((m.group(1), m.group(2)), (m.group(3), where))
            continue
        if not rel.endswith((".cpp", ".h")):
            continue
        code, strings = Lex(text)
        for m in DECLARED.finditer(code):
            kind, name, package = m.group(1), m.group(2), m.group(3)
            where = f"{rel}:{code.count(chr(10), 0, m.start()) + 1}"
            if name.startswith('"'):
                name = name[1:-1]
            else:
                name = constants.get(name.split("::")[-1], None) or name
            declared.setdefault((kind, name), (package, where))
        for m in RUNS.finditer(code):
            named.setdefault(("Tool", m.group(2)), f"{rel}:{code.count(chr(10), 0, m.start()) + 1}")
        for line, value in strings:
            where = f"{rel}:{line}"
            if value in families or FONT_NAME.match(value):
                named.setdefault(("Font", value), where)
            elif value.startswith("#!"):
                interpreter = value[2:].split()[0] if value[2:].split() else ""
                if interpreter.startswith("/"):
                    named.setdefault(("Interpreter", interpreter), where)
            else:
                m = COMMAND_LINE.match(value)
                if m and shutil.which(m.group(1)):
                    named.setdefault(("Tool", m.group(1)), where)
    for tool in opts.tool:
        named.setdefault(("Tool", tool), ".ci/run")

    problems, report = [], []
    for p in installed.missing_listed:
        problems.append(f"{p}: listed in scripts/setup.sh but not installed here "
                        "(run scripts/setup.sh first)")
    for (kind, name), where in sorted(named.items()):
        if kind in ("Font", "Tool") and (kind, name) not in declared and where != ".ci/run":
            noun = "font" if kind == "Font" else "program"
            problems.append(f"{where}: the tests use the {noun} {name!r} without "
                            f"declaring it: add QUILLORY_REQUIRE(testing::Missing{kind}("
                            f"\"{name}\", \"<package>\")) where it is needed")
    wanted = {k: declared.get(k, (None, w))[0] for k, w in named.items()}
    wanted.update({k: v[0] for k, v in declared.items()})
    for (kind, name), package in sorted(wanted.items()):
        where = declared.get((kind, name), (None, named.get((kind, name))))[1]
        what = {"Font": "font", "Tool": "program", "File": "file",
                "Interpreter": "interpreter"}[kind]
        if kind == "Font":
            files = FontFiles(name)
        elif kind in ("Tool", "Interpreter"):
            files = OnPath(name)
        else:
            files = [name] if os.path.exists(name) else []
        if not files:
            hint = f"install {package} and add it to scripts/setup.sh" if package else \
                "find its package and add it to scripts/setup.sh"
            problems.append(f"{where}: {what} {name!r} is not on this machine: {hint}")
            continue
        owned = [(f, o) for f in files for o in Owners(f)]
        owners = list(dict.fromkeys(o for _, o in owned))
        if not owners:
            problems.append(f"{where}: {what} {name!r} ({files[0]}) belongs to no Debian "
                            "package; a new machine will not have it")
            continue
        if package and package not in owners:
            problems.append(f"{where}: {what} {name!r} is declared as from {package}, but "
                            f"it comes from {', '.join(owners)}")
        good = [(f, o, installed.Route(o)) for f, o in owned if installed.Route(o)]
        if good:
            f, o, route = good[0]
            report.append(f"{what} {name} -> {f} -> {o} ({route})")
        else:
            problems.append(f"{where}: {what} {name!r} comes from {', '.join(owners)}, which "
                            f"scripts/setup.sh does not install: add {owners[0]} to its list")
    for line in report:
        print("check_test_deps:", line)
    for p in problems:
        print("check_test_deps: " + p, file=sys.stderr)
    if problems:
        print(f"check_test_deps: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    print(f"check_test_deps: all {len(report)} fonts, programs and files the tests use "
          "come from scripts/setup.sh")
    return 0


if __name__ == "__main__":
    sys.exit(main())
