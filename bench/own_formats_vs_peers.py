#!/usr/bin/python3
"""Times saving and loading the A4 pages in every own-coded format, ours
against Pillow and ImageMagick, in one run, and prints the ratios.

    bench/own_formats_vs_peers.py [--build-dir build] [--dpi 300 600] [--repeat 3]

Every side is timed in CPU time, the best of the repeats, so that a busy
machine does not skew the ratios. Ours: own_formats_bench (Write = encode
and write the file; Read = read the file's bytes and decode). Pillow runs in
this process: Image.open().load() on an open file to read, save() of the
loaded picture to write. ImageMagick: the command's CPU time less that of the same command on
a tiny picture (start-up), reading with `convert FILE null:` and writing
from a memory-mapped .mpc copy. Ratios above 1 mean we are faster. Checked: BMP, Targa and PCX writes and
reads no slower than Pillow; the GIF writer at least 60 MB of pixels per
second; each reader against reading the file's bytes plus one pass over the
pixels (at most twice that). Exit status 1 when a required check fails.
"""
import argparse
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

from PIL import Image

PILLOW_SAVE = {
    "bmp24": ("BMP", {}), "os2bmp24": None, "rle8": None, "rle4": None,
    "pcx24": ("PCX", {}), "pcx8": ("PCX", {}),
    "tga24": ("TGA", {}), "tga24rle": ("TGA", {"compression": "tga_rle"}), "tga8": ("TGA", {}),
    "gif8": ("GIF", {"interlace": False}),
}
MAGICK_OUT = {
    "bmp24": "BMP3:", "os2bmp24": "BMP2:", "rle8": "BMP3:", "rle4": "BMP3:", "pcx24": "PCX:", "pcx8": "PCX:",
    "tga24": "TGA:", "tga24rle": "TGA:", "tga8": "TGA:", "gif8": "GIF:",
}
MAGICK_OPTIONS = {"rle8": ["-compress", "RLE"], "rle4": ["-compress", "RLE"], "tga24rle": ["-compress", "RLE"]}


def best_time(fn, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.process_time()
        fn()
        best = min(best, time.process_time() - start)
    return best


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def best_command_time(cmd, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = children_cpu()
        run(cmd)
        best = min(best, children_cpu() - start)
    return best


def pillow_read(path):
    # Through a file object: given a file name, Pillow maps an uncompressed
    # file instead of reading it, and its pixels are not read at all.
    with open(path, "rb") as f:
        Image.open(f).load()


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--dpi", type=int, nargs="+", default=[300, 600])
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    bench = os.path.join(args.build_dir, "bin", "own_formats_bench")
    failed = False
    with tempfile.TemporaryDirectory() as work:
        tiny = os.path.join(work, "tiny.ppm")
        Image.new("RGB", (2, 2)).save(tiny)
        for dpi in args.dpi:
            out = subprocess.run([bench, f"--benchmark_filter=/{dpi}(/|$)", "--benchmark_format=json",
                                  f"--benchmark_repetitions={args.repeat}"],
                                 check=True, capture_output=True, text=True).stdout
            ours = {}
            for b in json.loads(out)["benchmarks"]:
                if b.get("run_type") == "iteration":
                    kind, fmt = b["run_name"].split("/")[:2]
                    cpu, rate = b["cpu_time"] / 1000.0, b.get("bytes_per_second", 0)
                    if (kind, fmt) not in ours or cpu < ours[(kind, fmt)][0]:
                        ours[(kind, fmt)] = (cpu, rate)
            files = subprocess.run([bench, f"--write-files={work}", f"--dpi={dpi}"], check=True,
                                   capture_output=True, text=True).stdout.split()
            print(f"\nA4 at {dpi} dpi: CPU seconds (best of {args.repeat}); ratio = theirs / ours")
            print(f"{'format':10} {'write':>7} {'Pillow':>7} {'ratio':>6} {'Magick':>7} {'ratio':>6} | "
                  f"{'read':>7} {'Pillow':>7} {'ratio':>6} {'Magick':>7} {'ratio':>6} | {'read/ref':>8}")
            for path in files:
                fmt = os.path.basename(path).split("-")[0]
                write, write_rate = ours[("Write", fmt)]
                read, _ = ours[("Read", fmt)]
                ref, _ = ours[("BytesAndOnePass", fmt)]
                # A file Pillow cannot read (not every Pillow reads RLE4) is
                # timed without it.
                try:
                    im = Image.open(path)
                    im.load()
                    p_read = best_time(lambda: pillow_read(path), args.repeat)
                except OSError:
                    im, p_read = None, None
                p_write = None
                if PILLOW_SAVE.get(fmt) and im is not None:
                    kind, opts = PILLOW_SAVE[fmt]
                    target = os.path.join(work, "pillow." + path.rsplit(".", 1)[1])
                    p_write = best_time(lambda: im.save(target, kind, **opts), args.repeat)
                base = best_command_time(["/usr/bin/convert", tiny, "null:"], args.repeat)
                m_read = best_command_time(["/usr/bin/convert", path, "null:"], args.repeat) - base
                mpc = os.path.join(work, "page.mpc")
                run(["/usr/bin/convert", path, mpc])
                m_base = best_command_time(["/usr/bin/convert", mpc, "null:"], args.repeat)
                target = os.path.join(work, "magick." + path.rsplit(".", 1)[1])
                m_write = best_command_time(["/usr/bin/convert", mpc, *MAGICK_OPTIONS.get(fmt, []),
                                             MAGICK_OUT[fmt] + target], args.repeat) - m_base

                def ratio(theirs, mine):
                    return f"{theirs / mine:6.2f}" if theirs is not None and mine > 0 else "     -"

                def secs(v):
                    return f"{v:7.3f}" if v is not None else "      -"

                print(f"{fmt:10} {secs(write)} {secs(p_write)} {ratio(p_write, write)} {secs(m_write)} "
                      f"{ratio(m_write, write)} | {secs(read)} {secs(p_read)} {ratio(p_read, read)} "
                      f"{secs(m_read)} {ratio(m_read, read)} | {read / ref:8.2f}")
                notes = []
                if fmt[:3] in ("bmp", "tga", "pcx"):
                    if p_write is not None and write > p_write:
                        notes.append("write slower than Pillow")
                    if p_read is not None and read > p_read:
                        notes.append("read slower than Pillow")
                if fmt == "gif8" and write_rate < 60e6:
                    notes.append(f"GIF writer {write_rate / 1e6:.0f} MB/s, below 60")
                if read > 2 * ref:
                    notes.append(f"reader {read / ref:.1f} x bytes + one pass")
                for note in notes:
                    print(f"{'':10} ! {note}")
                    if "reader" not in note:
                        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
