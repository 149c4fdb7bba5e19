#!/usr/bin/env python3
"""Runs moc over every file AUTOMOC handles in a build tree, once with the
include folders AUTOMOC passes and once with only the project's own (those in
the source and build trees), and reports each file whose output differs.

The build runs moc on test files with only the project's folders (moc skips
the Qt headers it then cannot find); this shows that leaves the output
unchanged, and whether the same would hold for the program's own sources.
Test files go through the build's moc script, as in the build.

    scripts/check-moc-include-folders.py [-j N] [--reference full] [--keep none] BUILD_DIR

Exit status 1 when a file under tests/ differs: those must not.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile


def real_moc(build_dir):
    """The moc behind the build's wrapper script."""
    with open(os.path.join(build_dir, "moc-without-system-includes.sh")) as f:
        for line in f:
            if line.startswith("moc="):
                return shlex.split(line[4:])[0]
    sys.exit("no moc= line in the wrapper script")


def implicit_dirs(build_dir):
    """The compiler's own include folders, which the build never gives moc."""
    with open(os.path.join(build_dir, "moc-without-system-includes.sh")) as f:
        text = f.read()
    m = re.search(r"^keep\(\) \{\n  case \$1 in\n    (.*)\) return 1 ;;$", text, re.M)
    return set(shlex.split(m.group(1).replace("|", " "))) if m else set()


def autogen_infos(build_dir):
    for root, dirs, files in os.walk(build_dir):
        if root.endswith("_autogen.dir") and "AutogenInfo.json" in files:
            yield os.path.join(root, "AutogenInfo.json")


def moc_files(info, source_dir):
    """The files of one target AUTOMOC runs moc on, with moc's arguments."""
    with open(info) as f:
        d = json.load(f)
    macros = d.get("MOC_MACRO_NAMES", [])
    pattern = re.compile(r"(^|\n)[ \t]*(%s)[^a-zA-Z0-9_]" % "|".join(map(re.escape, macros)))
    include_moc = re.compile(r'(^|\n)[ \t]*#[ \t]*include[ \t]+["<][^">]*\.moc[">]')
    args = ["-D" + x for x in d.get("MOC_DEFINITIONS", [])]
    includes = list(d.get("MOC_INCLUDES", []))
    options = list(d.get("MOC_OPTIONS", []))
    predefs = tuple(d.get("MOC_PREDEFS_CMD", []))
    for entry in d.get("SOURCES", []) + d.get("HEADERS", []):
        path, flags = entry[0], entry[1]
        if "M" not in flags or not path.startswith(source_dir + os.sep):
            continue
        try:
            with open(path, errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        if pattern.search(text) or include_moc.search(text):
            yield path, tuple(args), tuple(includes), tuple(options), predefs


def run(moc, path, defs, includes, options, predefs, out_dir):
    """moc's output (without the line naming the output's place) and the
    files its dependency list names."""
    out = os.path.join(out_dir, "moc_out.cpp")
    cmd = [moc, *options, *defs, *("-I" + i for i in includes)]
    if predefs:
        cmd += ["--include", predefs]
    cmd += ["--output-dep-file", "-o", out, path]
    with tempfile.TemporaryFile(mode="w+") as err:
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err)
        # This child's own CPU time: the pool runs others alongside.
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        messages = err.read()
    cpu = usage.ru_utime + usage.ru_stime
    text = ""
    if os.path.exists(out):
        with open(out, errors="replace") as f:
            text = f.read()
        os.remove(out)
    deps = []
    if os.path.exists(out + ".d"):
        with open(out + ".d") as f:
            raw = f.read().replace("\\\n", " ")
        os.remove(out + ".d")
        deps = [x.replace("\\ ", " ") for x in re.split(r"(?<!\\)\s+", raw.split(":", 1)[-1]) if x]
    return p.returncode, messages, text, deps, cpu


def check(moc, wrapper, tests, item, drop, reference_full, own):
    path, defs, includes, options, predefs = item
    with tempfile.TemporaryDirectory(prefix="moc-check-") as tmp:
        ref_includes = includes if reference_full else tuple(i for i in includes if i not in drop)
        ref = run(moc, path, defs, ref_includes, options, predefs, tmp)
        if path.startswith(tests):
            # What the build does: the wrapper, given every folder.
            own_run = run(wrapper, path, defs, includes, options, predefs, tmp)
        else:
            own_run = run(moc, path, defs, tuple(i for i in includes if own(i)), options, predefs, tmp)
    problems = []
    if ref[0] != own_run[0]:
        problems.append("exit status %d, with fewer folders %d" % (ref[0], own_run[0]))
    if ref[1] != own_run[1]:
        problems.append("messages differ:\n  %s\n  --- with fewer folders:\n  %s" % (ref[1].strip(), own_run[1].strip()))
    if ref[2] != own_run[2]:
        problems.append("output differs")
    if own_run[0] == 0 and os.path.realpath(path) not in map(os.path.realpath, own_run[3]):
        problems.append("dependency list lacks the file itself")
    return path, problems, ref[4], own_run[4], len(ref[3]), len(own_run[3])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("-j", type=int, default=3)
    ap.add_argument("--reference", choices=["build", "full"], default="build",
                    help="build: the folders moc had before, less the compiler's own; full: all of them")
    ap.add_argument("--keep", choices=["project", "none"], default="project",
                    help="the folders of the cheaper run: the project's own, or none")
    a = ap.parse_args()
    build_dir = os.path.abspath(a.build_dir)
    with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
        source_dir = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", f.read(), re.M).group(1)
    roots = [os.path.join(source_dir, ""), os.path.join(build_dir, "")]
    if a.keep == "project":
        def own(folder):
            return any(os.path.join(folder, "").startswith(r) for r in roots)
    else:
        def own(folder):
            return False
    moc = real_moc(build_dir)
    wrapper = os.path.join(build_dir, "moc-without-system-includes.sh")
    tests = os.path.join(source_dir, "tests", "")
    drop = implicit_dirs(build_dir)
    items = {}
    for info in autogen_infos(build_dir):
        for it in moc_files(info, source_dir):
            items.setdefault(it, None)
    # moc's predefined macros, made as AUTOMOC makes them: the build may not
    # have reached a target's autogen step yet.
    predefs_dir = tempfile.TemporaryDirectory(prefix="moc-predefs-")
    predefs = {}
    for cmd in {it[4] for it in items}:
        if cmd:
            name = os.path.join(predefs_dir.name, "moc_predefs_%d.h" % len(predefs))
            with open(name, "w") as f:
                subprocess.run(cmd, stdout=f, check=True)
            predefs[cmd] = name
    items = [it[:4] + (predefs.get(it[4]),) for it in items]
    kinds = {}
    differing = {}
    with concurrent.futures.ThreadPoolExecutor(a.j) as pool:
        for path, problems, cpu_ref, cpu_own, n_ref, n_own in pool.map(
                lambda it: check(moc, wrapper, tests, it, drop, a.reference == "full", own), items):
            kind = os.path.relpath(path, source_dir).split(os.sep)[0]
            k = kinds.setdefault(kind, [0, 0, 0.0, 0.0, 0, 0])
            k[0] += 1
            k[2] += cpu_ref
            k[3] += cpu_own
            k[4] += n_ref
            k[5] += n_own
            if problems:
                k[1] += 1
                differing.setdefault(kind, []).append((path, problems))
    for kind, problems in sorted(differing.items()):
        for path, p in problems:
            print("%s: %s" % (os.path.relpath(path, source_dir), "; ".join(p)))
    print("%-8s %6s %9s %12s %12s %10s %10s" % ("folder", "files", "differing", "cpu s (ref)", "cpu s (own)",
                                                 "deps (ref)", "deps (own)"))
    for kind, k in sorted(kinds.items()):
        print("%-8s %6d %9d %12.1f %12.1f %10d %10d" % (kind, k[0], k[1], k[2], k[3], k[4], k[5]))
    return 1 if differing.get("tests") else 0


if __name__ == "__main__":
    sys.exit(main())
