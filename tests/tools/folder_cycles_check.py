#!/usr/bin/env python3
"""Checks tools/folder-cycles.py on two small trees: a ring of two folders (with a third folder standing on
the ring, not in it) is reported and fails; the same tree without the back edge passes.

usage: folder_cycles_check.py PATH_OF_folder-cycles.py
"""
import pathlib
import subprocess
import sys
import tempfile


def write(root, relative, text):
    path = root / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def run(tool, root):
    done = subprocess.run([sys.executable, tool, str(root), "host"], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout


def main(tool):
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        write(root, "src/host/low/Low.h", '#pragma once\n#include "engine/io/Log.h"\n')
        write(root, "src/host/high/High.h", '#pragma once\n#include "host/low/Low.h"\n')
        write(root, "src/host/top/Top.cpp", '#include "host/high/High.h"\n#include "host/low/Low.h"\n')
        code, out = run(tool, root)
        if code != 0 or "no folder cycles in host" not in out:
            failures.append(f"a tree without a ring: exit {code}, output:\n{out}")

        write(root, "src/host/low/Low.cpp", '#include "host/low/Low.h"\n  #  include "host/high/High.h"\n')
        code, out = run(tool, root)
        if code != 1 or "host: cycle among high, low\n" not in out or "top" in out:
            failures.append(f"a ring of low and high: exit {code}, output:\n{out}")
        if "low -> high  (e.g. host/low/Low.cpp)" not in out:
            failures.append(f"the ring's back edge is not named with its file:\n{out}")
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("folder cycles check: ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
