#!/usr/bin/python3
"""Writes small seed files for the own-coded reader fuzz targets into
DIR/bmp, DIR/pcx, DIR/gif, DIR/targa and DIR/load (all of them).

Usage: make_own_corpus.py DIR   (needs Pillow and /usr/bin/convert)
"""
import os
import shutil
import subprocess
import sys

from PIL import Image

root = sys.argv[1]
for sub in ("bmp", "pcx", "gif", "targa", "load"):
    os.makedirs(os.path.join(root, sub), exist_ok=True)
w, h = 19, 13
rgb = Image.new("RGB", (w, h))
rgb.putdata([(x * 13, y * 19, (x * y) % 256) for y in range(h) for x in range(w)])
grey = rgb.convert("L")
pal = rgb.quantize(200)
pal16 = rgb.quantize(16)
bw = grey.point(lambda v: 255 if v > 100 else 0).convert("1")
src = os.path.join(root, "source.png")
rgb.save(src)


def path(sub, name):
    return os.path.join(root, sub, name)


def magick(sub, name, *args):
    subprocess.run(["/usr/bin/convert", src, *args, path(sub, name)], check=True)


for im, tag in ((rgb, "rgb"), (grey, "grey"), (pal, "pal"), (bw, "bw")):
    im.save(path("bmp", tag + ".bmp"))
    im.save(path("pcx", tag + ".pcx"))
pal16.save(path("pcx", "pal16.pcx"))
rgb.convert("RGBA").save(path("bmp", "rgba.bmp"))
magick("bmp", "v5.bmp")
subprocess.run(["/usr/bin/convert", src, "BMP2:" + path("bmp", "os2.bmp")], check=True)
subprocess.run(["/usr/bin/convert", src, "-type", "Palette", "-compress", "RLE", "BMP3:" + path("bmp", "rle8.bmp")],
               check=True)
# Wide enough for the RLE8 reader's whole-chunk loop.
subprocess.run(["/usr/bin/convert", src, "-resize", "400%", "-type", "Palette", "-compress", "RLE",
                "BMP3:" + path("bmp", "rle8-wide.bmp")], check=True)
subprocess.run(["/usr/bin/convert", src, "-colors", "16", "-type", "Palette", "BMP3:" + path("bmp", "pal4.bmp")],
               check=True)


def write_rle4(image, name):
    """A 16-colour picture as a BI_RLE4 bitmap: runs of three pixels or more,
    the rest in absolute runs of up to 20 pixels."""
    iw, ih = image.size
    px = image.load()
    data = bytearray()
    for y in range(ih - 1, -1, -1):
        row = [px[x, y] for x in range(iw)]
        x = 0
        while x < iw:
            n = 1
            while x + n < iw and n < 255 and row[x + n] == row[x]:
                n += 1
            if n >= 3:
                data += bytes([n, row[x] << 4 | row[x]])
                x += n
                continue
            n = min(20, iw - x)
            if n < 3:
                for v in row[x:x + n]:
                    data += bytes([1, v << 4])
                x += n
                continue
            run = row[x:x + n] + [0]
            packed = bytes(run[i] << 4 | run[i + 1] for i in range(0, n, 2))
            data += bytes([0, n]) + packed + (b"\0" if len(packed) % 2 else b"")
            x += n
        data += b"\0\0"
    data += b"\0\1"
    colours = image.getpalette()[:48]
    table = b"".join(bytes([colours[3 * i + 2], colours[3 * i + 1], colours[3 * i], 0]) for i in range(16))
    offset = 14 + 40 + len(table)
    header = b"BM" + (offset + len(data)).to_bytes(4, "little") + bytes(4) + offset.to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + iw.to_bytes(4, "little") + ih.to_bytes(4, "little") + \
        (1).to_bytes(2, "little") + (4).to_bytes(2, "little") + (2).to_bytes(4, "little") + \
        len(data).to_bytes(4, "little") + bytes(8) + (16).to_bytes(4, "little") + bytes(4)
    with open(path("bmp", name), "wb") as f:
        f.write(header + info + table + data)


# Large enough for the 4-bit reader's widest loop: stripes, flat areas and
# noise, so that runs and absolute runs mix.
wide4 = Image.new("P", (210, 170))
wide4.putpalette([c for i in range(16) for c in (i * 16, 255 - i * 16, (i * 40) % 256)])
wide4.putdata([(x // 7 + y // 5) % 16 if y < 60 else 3 if y < 110 else (x * 7 + y * 13 + (x * y) % 11) % 16
               for y in range(170) for x in range(210)])
write_rle4(wide4, "rle4-wide.bmp")
pal.save(path("gif", "plain.gif"), interlace=False)
pal.save(path("gif", "interlaced.gif"), interlace=True)
pal16.save(path("gif", "transparent.gif"), transparency=1)
bw.save(path("gif", "bw.gif"))
magick("gif", "magick.gif")
rgb.save(path("targa", "raw.tga"))
rgb.save(path("targa", "rle.tga"), rle=True)
rgb.save(path("targa", "topleft.tga"), orientation=1)
pal.save(path("targa", "pal.tga"), rle=True)
grey.save(path("targa", "grey.tga"))
magick("targa", "magick-rle.tga", "-compress", "RLE")
for sub in ("bmp", "pcx", "gif", "targa"):
    for name in os.listdir(os.path.join(root, sub)):
        shutil.copy(path(sub, name), path("load", sub + "-" + name))
rgb.save(path("load", "rgb.png"))
rgb.save(path("load", "rgb.jpg"))
rgb.save(path("load", "rgb.tif"))
os.remove(src)
