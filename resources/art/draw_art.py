#!/usr/bin/python3
"""Draws the program's artwork into this folder.

The generated files are kept in the repository so that building needs no
Python; rerun this script after changing a drawing:

    /usr/bin/python3 resources/art/draw_art.py

Needs Pillow and the DejaVu fonts (Debian: python3-pil, fonts-dejavu-core).
"""
import math
import os
import struct
import wave

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

NAVY = (24, 58, 99)
BLUE = (38, 96, 160)
SKY = (120, 170, 220)
ORANGE = (242, 140, 40)
PAPER = (250, 250, 246)
GREY = (192, 192, 192)
DARK = (64, 64, 64)
LIGHT = (255, 255, 255)
SHADOW = (128, 128, 128)


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def out(name):
    return os.path.join(HERE, name)


# --- the program icon (a flatbed with a page under the scan light) ---------

def draw_icon(size):
    s = 4 * size  # drawn large, then reduced for smooth edges
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    u = s / 64.0
    d.rounded_rectangle([2 * u, 10 * u, 62 * u, 56 * u], radius=8 * u, fill=NAVY)
    d.rounded_rectangle([6 * u, 14 * u, 58 * u, 46 * u], radius=4 * u, fill=SKY)
    d.polygon([(14 * u, 17 * u), (42 * u, 17 * u), (50 * u, 25 * u), (50 * u, 44 * u),
               (14 * u, 44 * u)], fill=PAPER)
    d.polygon([(42 * u, 17 * u), (42 * u, 25 * u), (50 * u, 25 * u)], fill=GREY)
    for y in (27, 32, 37):
        d.line([(19 * u, y * u), (44 * u, y * u)], fill=SHADOW, width=int(2 * u))
    d.rectangle([6 * u, 29 * u, 58 * u, 32 * u], fill=ORANGE)
    d.ellipse([49 * u, 49 * u, 55 * u, 55 * u], fill=(90, 200, 110))
    return img.resize((size, size), Image.LANCZOS)


# --- the splash picture ----------------------------------------------------

def draw_splash():
    w, h = 420, 260
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / (h - 1)
        c = tuple(int(NAVY[i] * (1 - t) + BLUE[i] * t) for i in range(3))
        d.line([(0, y), (w, y)], fill=c)
    d.rectangle([0, 0, w - 1, h - 1], outline=(12, 30, 52))
    icon = draw_icon(128)
    img.paste(icon, (24, 52), icon)
    d.text((168, 70), "Vellumix", font=font(46, True), fill=LIGHT)
    d.rectangle([170, 132, 394, 135], fill=ORANGE)
    d.text((170, 146), "version 1.13", font=font(17), fill=(220, 232, 245))
    d.text((170, 220), "Holvarine Labs \u00a9 2008", font=font(12), fill=(180, 200, 225))
    return img


# --- the flag strips of the language list (200 x 18, flag 18 x 12 at 4,3) --

def flag_strip(name, paint_flag):
    img = Image.new("RGB", (200, 18), LIGHT)
    flag = Image.new("RGB", (18, 12), LIGHT)
    paint_flag(ImageDraw.Draw(flag))
    img.paste(flag, (4, 3))
    d = ImageDraw.Draw(img)
    d.rectangle([3, 2, 22, 15], outline=SHADOW)
    d.text((30, 2), name, font=font(11), fill=(0, 0, 0))
    return img


def french_flag(d):
    d.rectangle([0, 0, 5, 11], fill=(0, 35, 149))
    d.rectangle([6, 0, 11, 11], fill=LIGHT)
    d.rectangle([12, 0, 17, 11], fill=(237, 41, 57))


def union_flag(d):
    blue, red = (1, 33, 105), (200, 16, 46)
    d.rectangle([0, 0, 17, 11], fill=blue)
    d.line([(0, 0), (17, 11)], fill=LIGHT, width=3)
    d.line([(0, 11), (17, 0)], fill=LIGHT, width=3)
    d.line([(0, 0), (17, 11)], fill=red, width=1)
    d.line([(0, 11), (17, 0)], fill=red, width=1)
    d.rectangle([7, 0, 10, 11], fill=LIGHT)
    d.rectangle([0, 4, 17, 7], fill=LIGHT)
    d.rectangle([8, 0, 9, 11], fill=red)
    d.rectangle([0, 5, 17, 6], fill=red)


# --- the two bitmap buttons: up, down (pressed), focused, disabled ----------

def button_states(glyph):
    w, h = 24, 22
    states = {}
    for state in "UDFX":
        img = Image.new("RGB", (w, h), GREY)
        d = ImageDraw.Draw(img)
        if state == "D":
            d.line([(0, 0), (w - 1, 0)], fill=(0, 0, 0))
            d.line([(0, 0), (0, h - 1)], fill=(0, 0, 0))
            d.line([(1, 1), (w - 2, 1)], fill=SHADOW)
            d.line([(1, 1), (1, h - 2)], fill=SHADOW)
            d.line([(0, h - 1), (w - 1, h - 1)], fill=LIGHT)
            d.line([(w - 1, 0), (w - 1, h - 1)], fill=LIGHT)
            offset = 1
        else:
            d.line([(0, 0), (w - 2, 0)], fill=LIGHT)
            d.line([(0, 0), (0, h - 2)], fill=LIGHT)
            d.line([(1, h - 2), (w - 2, h - 2)], fill=SHADOW)
            d.line([(w - 2, 1), (w - 2, h - 2)], fill=SHADOW)
            d.line([(0, h - 1), (w - 1, h - 1)], fill=(0, 0, 0))
            d.line([(w - 1, 0), (w - 1, h - 1)], fill=(0, 0, 0))
            offset = 0
        glyph(d, 6 + offset, 4 + offset, state == "X")
        if state == "F":
            for x in range(3, w - 4, 2):
                d.point((x, 3), fill=(0, 0, 0))
                d.point((x, h - 5), fill=(0, 0, 0))
            for y in range(3, h - 4, 2):
                d.point((3, y), fill=(0, 0, 0))
                d.point((w - 5, y), fill=(0, 0, 0))
        states[state] = img
    return states


def auto_glyph(d, x, y, disabled):
    # a half-dark disc (light and contrast) with a spark: automatic exposure
    ink = SHADOW if disabled else (0, 0, 0)
    if disabled:
        d.ellipse([x + 1, y + 1, x + 11, y + 11], outline=LIGHT)
    d.ellipse([x, y, x + 10, y + 10], outline=ink, fill=LIGHT if not disabled else GREY)
    d.pieslice([x, y, x + 10, y + 10], 90, 270, fill=ink)
    spark = (160, 160, 160) if disabled else ORANGE
    d.line([(x + 11, y - 1), (x + 11, y + 3)], fill=spark)
    d.line([(x + 9, y + 1), (x + 13, y + 1)], fill=spark)


def lock_glyph(d, x, y, disabled):
    # a padlock: the proportions are locked
    ink = SHADOW if disabled else (0, 0, 0)
    body = GREY if disabled else (214, 168, 40)
    if disabled:
        d.rectangle([x + 2, y + 7, x + 11, y + 14], outline=LIGHT)
    d.arc([x + 3, y, x + 9, y + 8], 180, 360, fill=ink)
    d.line([(x + 3, y + 4), (x + 3, y + 6)], fill=ink)
    d.line([(x + 9, y + 4), (x + 9, y + 6)], fill=ink)
    d.rectangle([x + 1, y + 6, x + 11, y + 13], fill=body, outline=ink)
    d.rectangle([x + 6, y + 9, x + 6, y + 11], fill=ink)


# --- cursors: 32 x 32, black outline on white, hot spots in the table ------

def cursor_canvas():
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def outlined(d, points, fill=LIGHT):
    d.polygon(points, fill=fill + (255,), outline=(0, 0, 0, 255))


def arrow_cursor():
    img, d = cursor_canvas()
    outlined(d, [(0, 0), (0, 16), (4, 12), (7, 19), (10, 18), (7, 11), (12, 11)])
    return img


def cross_cursor():
    img, d = cursor_canvas()
    for w, c in ((3, (255, 255, 255, 255)), (1, (0, 0, 0, 255))):
        d.line([(15, 2), (15, 28)], fill=c, width=w)
        d.line([(2, 15), (28, 15)], fill=c, width=w)
    d.rectangle([14, 14, 16, 16], fill=(0, 0, 0, 0))
    return img


def double_arrow(length, angle):
    """A two-headed arrow through (15, 15), drawn along `angle` degrees."""
    img, d = cursor_canvas()
    a = math.radians(angle)
    ux, uy = math.cos(a), math.sin(a)
    px, py = -uy, ux
    half = length / 2

    def pt(t, n):
        return (15.5 + ux * t + px * n, 15.5 + uy * t + py * n)

    shape = [pt(-half, 0), pt(-half + 5, -5), pt(-half + 5, -2), pt(half - 5, -2),
             pt(half - 5, -5), pt(half, 0), pt(half - 5, 5), pt(half - 5, 2),
             pt(-half + 5, 2), pt(-half + 5, 5)]
    outlined(d, shape)
    return img


def move_cursor():
    img = double_arrow(24, 0)
    other = double_arrow(24, 90)
    img.alpha_composite(other)
    d = ImageDraw.Draw(img)
    d.rectangle([14, 14, 17, 17], fill=(255, 255, 255, 255))
    return img


def with_ratio_mark(img):
    # Ctrl keeps the proportions: a small padlock in the lower right corner
    img = img.copy()
    d = ImageDraw.Draw(img)
    d.arc([23, 19, 29, 26], 180, 360, fill=(0, 0, 0, 255), width=2)
    d.rectangle([21, 23, 31, 31], fill=(214, 168, 40, 255), outline=(0, 0, 0, 255))
    d.point((26, 27), fill=(0, 0, 0, 255))
    return img


def hourglass_cursor(with_scanner):
    img, d = cursor_canvas()
    d.rectangle([7, 2, 23, 4], fill=(0, 0, 0, 255))
    d.rectangle([7, 27, 23, 29], fill=(0, 0, 0, 255))
    outlined(d, [(9, 5), (21, 5), (21, 8), (16, 15), (21, 23), (21, 26), (9, 26), (9, 23),
                 (14, 15), (9, 8)])
    d.polygon([(11, 8), (19, 8), (15, 13)], fill=ORANGE + (255,))
    d.polygon([(15, 19), (20, 25), (10, 25)], fill=ORANGE + (255,))
    if with_scanner:
        d.rectangle([18, 20, 31, 28], fill=NAVY + (255,), outline=(0, 0, 0, 255))
        d.rectangle([20, 22, 29, 24], fill=SKY + (255,))
        d.line([(20, 23), (29, 23)], fill=ORANGE + (255,))
    return img


def hand_cursor():
    img, d = cursor_canvas()
    outlined(d, [(9, 1), (12, 1), (12, 10), (14, 9), (17, 9), (17, 11), (19, 10), (22, 10),
                 (22, 12), (24, 12), (26, 13), (26, 22), (23, 28), (12, 28), (6, 20), (4, 15),
                 (6, 14), (9, 16)])
    for x in (14, 18, 22):
        d.line([(x, 13), (x, 18)], fill=(0, 0, 0, 255))
    return img


def dropper_cursor():
    img, d = cursor_canvas()
    outlined(d, [(1, 30), (1, 27), (14, 14), (17, 17), (4, 30)], fill=(210, 230, 250))
    outlined(d, [(13, 12), (22, 5), (26, 9), (19, 18)], fill=DARK)
    d.ellipse([21, 1, 30, 10], fill=(0, 0, 0, 255))
    d.point((1, 30), fill=(0, 0, 0, 255))
    return img


# --- the empty-bed picture (GIF) and the end-of-scan sound -----------------

def draw_empty_bed():
    w, h = 240, 170
    img = Image.new("RGB", (w, h), (236, 240, 244))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([20, 30, 220, 150], radius=10, fill=NAVY)
    d.rectangle([32, 42, 208, 128], fill=SKY)
    d.polygon([(70, 50), (150, 50), (168, 68), (168, 120), (70, 120)], fill=PAPER)
    d.polygon([(150, 50), (150, 68), (168, 68)], fill=GREY)
    for y in (76, 88, 100):
        d.line([(80, y), (156, y)], fill=SHADOW, width=3)
    d.rectangle([32, 84, 208, 89], fill=ORANGE)
    for x in range(36, 206, 8):
        d.line([(x, 46), (x + 4, 46)], fill=LIGHT)
        d.line([(x, 124), (x + 4, 124)], fill=LIGHT)
    d.ellipse([196, 134, 206, 144], fill=(90, 200, 110))
    return img.convert("P", palette=Image.ADAPTIVE, colors=32)


def write_chime(path):
    rate = 22050
    notes = ((880.0, 0.0), (1318.5, 0.11))
    length = int(rate * 0.42)
    frames = bytearray()
    for i in range(length):
        t = i / rate
        v = 0.0
        for freq, start in notes:
            if t >= start:
                u = t - start
                v += math.sin(2 * math.pi * freq * u) * math.exp(-u * 9.0) * min(1.0, u * 400)
        frames += struct.pack("<h", int(max(-1.0, min(1.0, v * 0.45)) * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main():
    draw_icon(64).save(out("icon128.png"))
    draw_icon(256).save(out("vellumix256.png"))
    draw_splash().save(out("splash201.png"))
    flag_strip("Fran\u00e7ais", french_flag).save(out("flag127-fr.png"))
    flag_strip("English", union_flag).save(out("flag127-en.png"))
    for name, glyph in (("REGLAUTO", auto_glyph), ("VERR", lock_glyph)):
        for state, img in button_states(glyph).items():
            img.save(out(f"{name}{state}.png"))
    cursors = {
        200: arrow_cursor(), 201: cross_cursor(), 202: move_cursor(),
        203: double_arrow(26, 90), 204: double_arrow(26, 0),
        205: double_arrow(28, 45), 206: double_arrow(28, -45),
        211: hourglass_cursor(False), 231: dropper_cursor(), 234: hand_cursor(),
        238: hourglass_cursor(True),
    }
    for ctrl_id, base in ((207, 203), (208, 204), (209, 205), (210, 206)):
        cursors[ctrl_id] = with_ratio_mark(cursors[base])
    for cid, img in cursors.items():
        img.save(out(f"cursor{cid}.png"))
    draw_empty_bed().save(out("picture224.gif"))
    write_chime(out("sound202.wav"))


if __name__ == "__main__":
    main()
