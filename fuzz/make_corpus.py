#!/usr/bin/python3
"""Writes small seed files for the reader fuzz targets into DIR/jpeg, DIR/tiff and DIR/png.

Usage: make_corpus.py DIR   (needs Pillow, /usr/bin/convert and /usr/bin/tiffcp)
"""
import os
import subprocess
import sys

from PIL import Image

root = sys.argv[1]
for sub in ("jpeg", "tiff", "png"):
    os.makedirs(os.path.join(root, sub), exist_ok=True)
w, h = 19, 13
rgb = Image.new("RGB", (w, h))
rgb.putdata([(x * 13, y * 19, (x * y) % 256) for y in range(h) for x in range(w)])
grey = rgb.convert("L")
pal = rgb.quantize(16)
bw = grey.point(lambda v: 255 if v > 100 else 0).convert("1")


def path(sub, name):
    return os.path.join(root, sub, name)


rgb.save(path("jpeg", "baseline.jpg"), quality=80)
grey.save(path("jpeg", "grey.jpg"))
rgb.save(path("jpeg", "progressive.jpg"), progressive=True)
rgb.convert("CMYK").save(path("jpeg", "cmyk.jpg"))

rgb.save(path("png", "rgb.png"))
grey.save(path("png", "grey.png"))
pal.save(path("png", "palette.png"), transparency=3)
bw.save(path("png", "bw.png"))
rgba = rgb.copy()
rgba.putalpha(200)
rgba.save(path("png", "rgba.png"))
subprocess.check_call(["/usr/bin/convert", path("png", "rgb.png"), "-interlace", "PNG", "-depth", "16",
                       "PNG48:" + path("png", "interlaced16.png")])

base = path("tiff", "rgb.tif")
rgb.save(base, dpi=(300, 300))
pal.save(path("tiff", "palette.tif"), compression="tiff_lzw")
grey.save(path("tiff", "grey.tif"), compression="packbits")
bw.save(path("tiff", "g4.tif"), compression="group4")
for name, args in (("tiled.tif", ["-t", "-w", "16", "-l", "16"]), ("jpeg.tif", ["-c", "jpeg", "-r", "16"]),
                   ("planar.tif", ["-p", "separate", "-c", "zip"])):
    subprocess.check_call(["/usr/bin/tiffcp"] + args + [base, path("tiff", name)])
