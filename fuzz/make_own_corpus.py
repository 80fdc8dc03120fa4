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
