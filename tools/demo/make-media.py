#!/usr/bin/env python3
"""Writes the demo's pictures (PNG, drawn here pixel by pixel), sounds (WAV, synthesised with sox) and font set
(Debian's DejaVu fonts, one per font-set suffix) into a content tree, for one content variant: "package"
(the snapshot inside the application), "v1" or "v2".

    make-media.py VARIANT CONTENT_DIR

The variants differ in the banner only, so that an update has exactly one changed picture to fetch."""
import math
import os
import shutil
import struct
import subprocess
import sys
import zlib

# The banner's colour tells at a glance which content is on screen (the integration test reads it back).
BANNER_COLOURS = {"package": (120, 120, 120), "v1": (40, 110, 220), "v2": (240, 140, 30)}


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); rows are written top first."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
                  chunk(b"IEND", b""))


def rounded(width, height, radius, inside):
    """A rounded rectangle: inside(x, y) inside it, transparent outside the corners."""
    def pixel(x, y):
        cx = min(max(x, radius), width - 1 - radius)
        cy = min(max(y, radius), height - 1 - radius)
        if (x - cx) ** 2 + (y - cy) ** 2 > radius * radius:
            return (0, 0, 0, 0)
        return inside(x, y)
    return pixel


def banner(colour):
    r, g, b = colour
    def inside(x, y):
        # A light stripe near the bottom edge; the middle stays the plain colour.
        if y > 100:
            return (min(r + 60, 255), min(g + 60, 255), min(b + 60, 255), 255)
        return (r, g, b, 255)
    return rounded(512, 128, 16, inside)


def button(x, y):
    shade = 70 + y // 2
    return (20, shade, 60, 255)


def panel(x, y):
    # Square corners: panels are stretched to many sizes, and stretched rounded corners look wrong.
    edge = x in (0, 63) or y in (0, 63)
    return (60, 66, 90, 255) if edge else (30, 34, 48, 235)


def star(x, y):
    # A five-pointed star on a transparent square, by the angle of each pixel around the centre.
    dx, dy = x - 63.5, 63.5 - y
    distance = math.hypot(dx, dy)
    angle = math.atan2(dy, dx) - math.pi / 2
    spike = abs(((angle / (2 * math.pi / 5)) % 1.0) - 0.5) * 2  # 1 at a point, 0 between two
    if distance < 24 + 38 * spike:
        return (250, 210, 40, 255)
    return (0, 0, 0, 0)


def icon(colour):
    r, g, b = colour
    def pixel(x, y):
        if (x - 31.5) ** 2 + (y - 31.5) ** 2 < 30 ** 2:
            return (r, g, b, 255)
        return (0, 0, 0, 0)
    return pixel


def hero_atlas(x, y):
    # Two regions side by side: the torso (left square) and the arm (right square) of the skeleton.
    if x < 32:
        if 8 <= y <= 12 and (9 <= x <= 12 or 19 <= x <= 22):
            return (30, 30, 40, 255)  # eyes
        if y >= 24:
            return (150, 70, 20, 255)  # belt
        return (240, 130, 30, 255)
    if x >= 56:
        return (250, 220, 180, 255)  # hand
    return (30, 190, 190, 255)


# The spinning coin: frames of one row of a sprite sheet, the coin's width following the turn.
COIN_FRAMES = 8


def coin_sheet(x, y):
    frame, fx = divmod(x, 64)
    half_width = 2 + 26 * abs(math.cos(math.pi * frame / COIN_FRAMES))
    dx, dy = (fx - 31.5) / half_width, (y - 31.5) / 28
    distance = dx * dx + dy * dy
    if distance > 1:
        return (0, 0, 0, 0)
    # The light changes as it turns, so that no two frames look alike (the width repeats each half turn).
    shade = 8 * frame
    if distance > 0.7:
        return (200, 140 - shade // 2, 20, 255)  # rim
    return (255, 215 - shade, 60 + shade // 2, 255)


def sparkle(frame, frames):
    # A four-pointed twinkle that grows and shrinks over the frames.
    reach = 8 + 22 * math.sin(math.pi * (frame + 0.5) / frames)
    def pixel(x, y):
        dx, dy = abs(x - 31.5), abs(y - 31.5)
        if dx * dy < reach * 2.5 and max(dx, dy) < reach:
            return (255, 120 + frame * 20, 230, 255)
        return (0, 0, 0, 0)
    return pixel


# The walker's sheet: four rows of four frames, one row per facing (down, left, right, up), as the role
# animation expects them one after the other.
WALKER_FRAMES = 4


def walker(facing, step):
    stride = (-6, 0, 6, 0)[step]
    def pixel(x, y):
        if (x - 23.5) ** 2 + (y - 14) ** 2 < 10 ** 2:
            if facing != 3 and y > 10 and y < 16:
                eye_x = {0: (19, 28), 1: (15,), 2: (32,)}[facing]
                if any(abs(x - ex) < 2 for ex in eye_x):
                    return (20, 20, 30, 255)
            return (250, 210, 170, 255)  # head
        if 24 <= y < 46 and 12 <= x < 36:
            return (150, 60, 200, 255)  # body
        if 46 <= y < 64:
            left, right = 14 + stride // 2, 28 - stride // 2
            if left <= x < left + 7 or right <= x < right + 7:
                return (50, 50, 120, 255)  # legs
        return (0, 0, 0, 0)
    return pixel


def spark_dot(x, y):
    # A soft round dot, the particles' picture: white so the particles' colours tint it.
    distance = math.hypot(x - 7.5, y - 7.5) / 8
    alpha = max(0.0, 1 - distance) ** 1.5
    return (255, 255, 255, int(255 * alpha))


# The font set: one font per font-set suffix, from Debian's fonts-dejavu-core (the English texts in a
# serif, the European-language set in a condensed serif), so a change of language changes the title's face.
FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"
FONT_SETS = {"en": "DejaVuSerif-Bold.ttf", "eu": "DejaVuSerifCondensed-BoldItalic.ttf"}


# No dither and a fixed seed: the same sources must give the same bytes, or every build would look like a
# changed sound to the update.
def sox(*arguments):
    subprocess.run(["sox", "-q", "-D", "-R", "-n", "-r", "22050", "-c", "1", "-b", "16", *arguments], check=True)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in BANNER_COLOURS:
        sys.exit("usage: make-media.py package|v1|v2 CONTENT_DIR")
    variant, root = sys.argv[1], sys.argv[2]
    ui = os.path.join(root, "UI", "Demo")
    write_png(os.path.join(ui, "banner.png"), 512, 128, banner(BANNER_COLOURS[variant]))
    write_png(os.path.join(ui, "button.png"), 64, 64, rounded(64, 64, 12, button))
    write_png(os.path.join(ui, "panel.png"), 64, 64, panel)
    for name, colour in (("gem", (80, 200, 255)), ("coin", (250, 200, 60)), ("heart", (230, 60, 90))):
        write_png(os.path.join(ui, "Icons", name + ".png"), 64, 64, icon(colour))
    write_png(os.path.join(root, "Addast", "Bonus", "star.png"), 128, 128, star)
    write_png(os.path.join(root, "Demo", "hero_atlas.png"), 64, 32, hero_atlas)
    write_png(os.path.join(ui, "coin_sheet.png"), 64 * COIN_FRAMES, 64, coin_sheet)
    for frame in range(6):
        write_png(os.path.join(ui, "Sparkle", "sparkle%d.png" % frame), 64, 64, sparkle(frame, 6))
    for facing in range(4):
        for step in range(WALKER_FRAMES):
            write_png(os.path.join(ui, "Walker", "walker%d%d.png" % (facing, step)), 48, 64, walker(facing, step))
    write_png(os.path.join(ui, "spark.png"), 16, 16, spark_dot)
    for suffix, font in FONT_SETS.items():
        source = os.path.join(FONT_FOLDER, font)
        if not os.path.exists(source):
            sys.exit("make-media.py: %s is missing (Debian's fonts-dejavu-core provides it)" % source)
        target = os.path.join(root, "FontSets", suffix, "Fonts", "Text", "title.ttf")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)

    audio = os.path.join(root, "Audio")
    os.makedirs(os.path.join(audio, "Music"), exist_ok=True)
    os.makedirs(os.path.join(audio, "Sound"), exist_ok=True)
    # Four notes of a slow arpeggio, softened at both ends, as the title music.
    notes = []
    for index, note in enumerate(("C4", "E4", "G4", "C5")):
        part = os.path.join(audio, "Music", ".note%d.wav" % index)
        sox(part, "synth", "0.5", "triangle", note, "fade", "0.02", "0.5", "0.1", "vol", "0.4")
        notes.append(part)
    subprocess.run(["sox", "-q", "-D", "-R", *notes, os.path.join(audio, "Music", "theme.wav")], check=True)
    for part in notes:
        os.remove(part)
    sox(os.path.join(audio, "Sound", "click.wav"), "synth", "0.06", "square", "1200", "fade", "0", "0.06", "0.05",
        "vol", "0.6")


if __name__ == "__main__":
    main()
