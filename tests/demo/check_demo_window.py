#!/usr/bin/env python3
"""Runs `./skiffw demo --window` as a person would, on a private virtual X server (Xvfb) where nobody
touches the window, and checks that the game played itself to the end of both runs in the window and
that the demo exited 0.

    check_demo_window.py SKIFF RUN_DEMO_SH OUT_DIR"""
import os
import select
import subprocess
import sys
import time

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def start_display():
    """A private Xvfb on a display number it picks itself; (process, ":N") or (None, None)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 60  # far above what a loaded machine needs
    while time.monotonic() < deadline and not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 1)
        if ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if not number.strip():
        server.terminate()
        server.wait()
        return None, None
    return server, ":" + number.decode().strip()


def main():
    skiff, script, out = sys.argv[1:4]
    server, display = start_display()
    if not check(server is not None, "Xvfb starts"):
        return
    try:
        environment = dict(os.environ, SKIFF_DEMO_OUT=out, DISPLAY=display, SDL_VIDEODRIVER="x11")
        result = subprocess.run([script, skiff, "--window"], env=environment, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=600)
    finally:
        server.terminate()
        server.wait()
    print(result.stdout)
    check(result.returncode == 0, "the window demo exits 0 (it gave %d)" % result.returncode)
    for run in ("v1", "v2"):
        check("demo: run %s: booting the host in a window" % run in result.stdout, "run %s opens a window" % run)
        path = os.path.join(out, run + ".log")
        lines = open(path).read().splitlines() if os.path.exists(path) else []
        check(any(line.startswith("demo: autoplay finished") for line in lines),
              "run %s played itself to its end in the window" % run)
        check("demo: language chosen: Français (FR)" in lines, "run %s's scripted taps reached the screen" % run)
        check(os.path.getsize(os.path.join(out, run + ".png")) > 0 if os.path.exists(os.path.join(out, run + ".png"))
              else False, "run %s wrote its screenshot from the window" % run)
    check("nothing was downloaded twice" in result.stdout, "the window demo ends with its summary")


if __name__ == "__main__":
    main()
    for failure in failures:
        print("FAILED: " + failure)
    print("demo window check: %s" % ("ok" if not failures else "%d failures" % len(failures)))
    sys.exit(1 if failures else 0)
