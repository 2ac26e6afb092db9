#!/usr/bin/env python3
"""Runs the demo as `./skiffw demo` does and checks what it left behind: the cache holds exactly v2's
files, the scripts heard the expected replies in both runs, each run fetched only what its version
changed (nothing twice), the last screenshot shows v2's banner, and the recorded sound is not silence.

    check_demo.py SKIFF RUN_DEMO_SH OUT_DIR"""
import hashlib
import os
import struct
import subprocess
import sys
import wave
import zlib

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def read_list(path):
    entries = {}
    with open(path) as lines:
        for line in lines:
            line = line.strip()
            if line:
                name, md5, size = line.split("|")
                entries[name] = (md5, int(size))
    return entries


def md5_of(path):
    with open(path, "rb") as data:
        return hashlib.md5(data.read()).hexdigest()


def png_pixel(path, x, y_from_top):
    """The RGBA pixel of an 8-bit RGB or RGBA PNG, non-interlaced (what the host's screenshots are)."""
    with open(path, "rb") as data:
        raw = data.read()
    assert raw[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    position, idat, header = 8, b"", None
    while position < len(raw):
        length, kind = struct.unpack(">I4s", raw[position:position + 8])
        body = raw[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG layout %r" % (header,)
    channels = 4 if colour == 6 else 3
    stride = width * channels
    pixels = zlib.decompress(idat)
    previous = bytearray(stride)
    for row in range(height):
        line = pixels[row * (stride + 1):(row + 1) * (stride + 1)]
        kind, current = line[0], bytearray(line[1:])
        for i in range(stride):
            left = current[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                current[i] = (current[i] + left) & 255
            elif kind == 2:
                current[i] = (current[i] + up) & 255
            elif kind == 3:
                current[i] = (current[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                best = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                current[i] = (current[i] + best) & 255
        if row == y_from_top:
            return tuple(current[x * channels:x * channels + 3])
        previous = current
    raise ValueError("row %d is outside the picture" % y_from_top)


def peak_of(path):
    with wave.open(path) as sound:
        assert sound.getsampwidth() == 2, "expected 16-bit samples"
        frames = sound.readframes(sound.getnframes())
    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
    return max((abs(s) for s in samples), default=0), len(samples)


def main():
    skiff, script, out = sys.argv[1:4]
    environment = dict(os.environ, SKIFF_DEMO_OUT=out)
    result = subprocess.run([script, skiff], env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, timeout=600)
    print(result.stdout)
    if not check(result.returncode == 0, "the demo exits 0 (it gave %d)" % result.returncode):
        return

    # The cache matches v2's lists, file by file.
    server = os.path.join(out, "server", "res")
    cache = os.path.join(out, "data", "cache")
    game = read_list(os.path.join(server, "android", "filever.txt"))
    data = read_list(os.path.join(server, "data", "configver.txt"))
    bonus = read_list(os.path.join(server, "android", "addfilever.txt"))
    for listed, cached_list in ((game, "filever.txt"), (data, "configver.txt")):
        check(read_list(os.path.join(cache, cached_list)) == listed, "the cached %s is v2's" % cached_list)
    for name, (md5, size) in {**game, **data, **bonus}.items():
        path = os.path.join(cache, name)
        check(os.path.exists(path) and md5_of(path) == md5, "the cached %s has v2's bytes" % name)

    # The scripts saw the expected replies, in each run, and nothing logged an error on the way.
    for run, version in (("v1", "v1"), ("v2", "v2")):
        with open(os.path.join(out, run + ".log")) as log:
            everything = log.read().splitlines()
        errors = [line for line in everything if line.startswith(("[error]", "[exception]"))]
        check(not errors, "run %s logs no errors: %r" % (run, errors[:3]))
        lines = [line for line in everything if line.startswith("demo: ")]
        for expected in ("demo: main.lua started, content %s" % version,
                         "demo: logged in through the native SDK as demo-player (uid 1001)",
                         'demo: game server reply 1 (sproto, 30 bytes): chat #1 "hello from demo-player"',
                         'demo: game server reply 2 (sproto, 17 bytes): chat #2 "content %s"' % version,
                         'demo: game server reply 3 (sproto, 9 bytes): chat #3 "bye"',
                         'demo: game server reply 4 (pb, 17 bytes): hello uid 1001 name "demo-player"',
                         "demo: bonus content in place (0 MB listed)",
                         "demo: language list opened with 2 options",
                         "demo: language chosen: Français (FR)",
                         "demo: paused (the application lost the focus)",
                         "demo: resumed"):
            check(any(line.startswith(expected) for line in lines), "run %s reports %r" % (run, expected))

    # The template's text came from the scripts in the language of the moment: the choice of French in the
    # first run was kept for the second boot.
    for run, text in (("v1", "Tap the buttons, scroll the list, pick a language"),
                      ("v2", "Touchez, faites défiler, choisissez une langue")):
        with open(os.path.join(out, run + "-ui.txt"), encoding="utf-8") as tree:
            check('Text("%s")' % text in tree.read(), "the %s screen's hint reads %r" % (run, text))

    # The bonus download's progress bar ended full: its fill covers the whole bar.
    with open(os.path.join(out, "v1-ui.txt"), encoding="utf-8") as tree:
        lines = tree.read().splitlines()
    bar = [i for i, line in enumerate(lines) if line.strip().startswith("BonusBar [")]
    if check(bar and bar[0] + 1 < len(lines), "the v1 screen has the bonus bar and its fill"):
        bar_rect = lines[bar[0]].strip()[len("BonusBar "):]
        fill = lines[bar[0] + 1].strip()
        check(fill == "Fill " + bar_rect, "the bonus bar is full: %r under %r" % (fill, bar_rect))

    # The preload labels were printed as the boots went: the snapshot is extracted on the first boot only.
    runs = result.stdout.split("demo: run v2:")
    check(len(runs) == 2, "the output shows the second run")
    first, second = runs[0], runs[-1]
    for label in ("preload: Check game version", "preload: Update complete"):
        check(label in first and label in second, "both runs print %r" % label)
    check("preload: Extracting files" in first and "preload: Extracting files" not in second,
          "only the first boot extracts the snapshot")

    # Each run fetched each file at most once; the second run fetched exactly what v2 changed.
    def fetched(run):
        with open(os.path.join(out, run + ".log")) as log:
            return [line.split("Update file: ")[1].split("?r=")[0].rsplit("/", 1)[1]
                    for line in log if "Update file: http" in line]
    v1, v2 = fetched("v1"), fetched("v2")
    check(len(v1) == len(set(v1)) and len(v2) == len(set(v2)), "no file is fetched twice in one run: %r %r" % (v1, v2))
    check("addast.u3dres" in v1 and "addast.u3dres" not in v2, "the bonus bundle is fetched once, on request")
    check(sorted(v2) == ["lua64.u3dres", "lua64_configtable_items.lua.bytes", "ui_demo_banner.u3dres"],
          "v2 fetches its changed script, data file and picture only: %r" % v2)
    check("nothing was downloaded twice" in result.stdout, "the summary says nothing was downloaded twice")

    # The last screenshot shows v2's banner: its plain middle (design 0, 480 from the centre of a
    # 720 x 1280 screen) in v2's orange, while the first run's showed v1's blue.
    for run, colour in (("v2", (240, 140, 30)), ("v1", (40, 110, 220))):
        for x in (300, 360, 420):
            pixel = png_pixel(os.path.join(out, run + ".png"), x, 640 - 480 - 20)
            check(all(abs(a - b) <= 8 for a, b in zip(pixel, colour)),
                  "the %s screenshot shows its banner at x %d: %r" % (run, x, pixel))

    # Music and clicks were mixed into the recorded sound.
    for run in ("v1", "v2"):
        peak, samples = peak_of(os.path.join(out, run + ".wav"))
        check(samples > 22050 and peak > 1000, "the %s sound is not silence (peak %d, %d samples)" % (run, peak, samples))


if __name__ == "__main__":
    main()
    for failure in failures:
        print("FAILED: " + failure)
    print("demo check: %s" % ("ok" if not failures else "%d failures" % len(failures)))
    sys.exit(1 if failures else 0)
