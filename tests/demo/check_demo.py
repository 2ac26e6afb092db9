#!/usr/bin/env python3
"""Runs the demo as `./skiffw demo` does and checks what it left behind: the cache holds exactly v2's
files, the scripts heard the expected replies in both runs, each run fetched only what its version
changed (nothing twice), the last screenshot shows v2's banner and the animated parts of the screen (the
rolling score, the sprite-sheet coin, the sparkle, the walker, the sparks, the list clipped by its mask),
two captures a second apart differ where things move (the walking skeleton hero too), the title's font set
follows the language, and the recorded sound is not silence.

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


_decoded = {}


def png_pixel(path, x, y_from_top):
    """The RGB pixel of an 8-bit RGB or RGBA PNG, non-interlaced (what the host's screenshots are)."""
    if path not in _decoded:
        _decoded[path] = png_rows(path)
    rows, channels = _decoded[path]
    if not 0 <= y_from_top < len(rows):
        raise ValueError("row %d is outside the picture" % y_from_top)
    return tuple(rows[y_from_top][x * channels:x * channels + 3])


def png_rows(path):
    """Every row of an 8-bit RGB or RGBA PNG, unfiltered, and the channel count."""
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
    rows = []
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
        rows.append(current)
        previous = current
    return rows, channels


def ui_rects(path):
    """The rectangle [x, y from the bottom, width, height] of each object of a UI tree dump, by name (the
    first of each name)."""
    rects = {}
    with open(path, encoding="utf-8") as tree:
        for line in tree:
            name, _, rest = line.strip().partition(" [")
            if rest and name not in rects:
                rects[name] = [float(v) for v in rest.split("]")[0].split(",")]
    return rects


def box_pixels(path, rect, height, inset=0):
    """The pixels inside a tree rectangle (bottom-up coordinates) of a picture `height` high."""
    x, y, w, h = rect
    top = int(height - y - h)
    return [png_pixel(path, px, py) for py in range(top + inset, int(top + h) - inset)
            for px in range(int(x) + inset, int(x + w) - inset)]


def check_new_screens(out):
    """The animated parts of v2's last frame, where its UI tree puts them, and their motion between the
    two captures the game took a second apart."""
    picture = os.path.join(out, "v2.png")
    height = len(png_rows(picture)[0])
    rects = ui_rects(os.path.join(out, "v2-ui.txt"))
    with open(os.path.join(out, "v2-ui.txt"), encoding="utf-8") as tree:
        text = tree.read()
    for name in ("Title", "Score", "Coin", "Sparkle", "Walker(Clone)", "Hero(Clone)", "BonusStar", "Fountain(Clone)", "ItemList",
                 "Playing"):
        if not check(name in rects, "the v2 screen has %s" % name):
            return

    def centre(name):
        x, y, w, h = rects[name]
        return png_pixel(picture, int(x + w / 2), int(height - y - h / 2))

    # The rolling score stopped on the total of four replies and the bonus, in its yellow digits.
    check('Render(Clone) [%g, %g, 140, 60] Text("900")' % (rects["Score"][0], rects["Score"][1]) in text,
          "the score's window shows 900")
    check(any(r > 200 and g > 170 and b < 130 for r, g, b in box_pixels(picture, rects["Score"], height, 4)),
          "the score's digits are drawn")
    # The title's dark blue outline (the outline shader) around its white letters.
    outline = [p for p in box_pixels(picture, rects["Title"], height) if p[2] > 70 and p[2] > p[0] + 50 and p[0] < 60]
    check(len(outline) >= 50, "the title is outlined (%d outline pixels)" % len(outline))
    r, g, b = centre("Coin")
    check(r > 180 and g > 120 and b < 120, "the coin from the sprite sheet is drawn: %r" % ((r, g, b),))
    r, g, b = centre("Sparkle")
    check(r > 200 and b > 170, "the sparkle frame is drawn: %r" % ((r, g, b),))
    r, g, b = centre("Walker(Clone)")
    check(100 < r < 200 and g < 110 and b > 150, "the walker's body is drawn: %r" % ((r, g, b),))
    check(text.count("Text(\"Playing") == 1, "the typing line is on screen")
    # Sparks above the star: warm pixels where nothing else is drawn.
    sx, sy, sw, sh = rects["BonusStar"]
    above = [sx - 60, sy + sh, sw + 120, 100]
    sparks = [p for p in box_pixels(picture, above, height) if p[0] > 120 and p[1] > 60 and p[0] > p[2] + 60]
    check(len(sparks) >= 10, "sparks rise above the bonus star (%d warm pixels)" % len(sparks))

    # The list: fewer cells than items, refilled as it scrolled, and a cell cut by the view's edge is drawn
    # inside the view only.
    cells = text.count("Cell(Clone) [")
    check(0 < cells < 9, "the list recycles its cells: %d cells for 9 items" % cells)
    later = ("Heart locket", "Gem shard", "Coin stack", "Coin pouch")[max(cells - 5, 0):]
    check(any('Text("%s  x' % name in text for name in later),
          "a cell was refilled with an item past the first %d as the list scrolled" % cells)
    lx, ly, lw, lh = rects["ItemList"]
    edges = (ly, ly + lh)
    cut = None
    for line in text.splitlines():
        name, _, rest = line.strip().partition(" [")
        if name == "Icon" and rest:
            x, y, w, h = [float(v) for v in rest.split("]")[0].split(",")]
            for edge in edges:
                if y + 6 < edge < y + h - 6 and lx < x < lx + lw:
                    cut = (x + w / 2, edge)
    if check(cut is not None, "a cell's icon straddles an edge of the list"):
        x, edge = cut
        inside_y = edge + 4 if edge == ly else edge - 4
        outside_y = edge - 4 if edge == ly else edge + 4
        inside = png_pixel(picture, int(x), int(height - inside_y))
        outside = png_pixel(picture, int(x), int(height - outside_y))
        beside = png_pixel(picture, 30, int(height - outside_y))
        check(max(abs(a - b) for a, b in zip(outside, beside)) <= 12 < max(abs(a - b) for a, b in zip(inside, beside)),
              "the mask clips the cell at the list's edge: inside %r, outside %r, background %r" % (inside, outside, beside))

    # A second apart, the frames and the walker moved.
    first, second = (os.path.join(out, "data", "frames", name) for name in ("first.png", "second.png"))
    if not check(os.path.exists(first) and os.path.exists(second), "the game captured two frames"):
        return
    wx, wy, ww, wh = rects["Walker(Clone)"]
    band = [lx, wy, lw, wh]
    hx, hy, hw, hh = rects["Hero(Clone)"]
    hero_band = [10, hy, 320, hh]  # its path, the skeleton's reach either way included
    for what, rect in (("the walker", band), ("the skeleton hero", hero_band), ("the coin", rects["Coin"]),
                       ("the sparkle", rects["Sparkle"])):
        before, after = box_pixels(first, rect, height), box_pixels(second, rect, height)
        changed = sum(1 for a, b in zip(before, after) if a != b)
        check(changed > 20, "%s moved between the two captures (%d pixels changed)" % (what, changed))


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

    check_new_screens(out)

    # The title's font set follows the language: the English set first, the European one after the change.
    with open(os.path.join(out, "v1.log")) as log:
        loads = [line for line in log if "Load AssetBundle:" in line and "fonts_text" in line]
    check([line.rsplit("/", 1)[1].strip() for line in loads] == ["fonts_texten.u3dres", "fonts_texteu.u3dres"],
          "the title's font set follows the language: %r" % loads)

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
