#!/usr/bin/python3
"""Times the pixel operations against ImageMagick (one thread and its default
threads) and Pillow on the same A4 pages, in one run, and prints the ratios.

    bench/ops_vs_imagemagick.py [--build-dir build] [--dpi 300 600] [--repeat 3]

Ratios above 1 mean we are faster. Every figure is a median of --repeat runs.
ImageMagick times are the command's time minus that of the same command
without the operation (reading the memory-mapped page and discarding it),
so only the operation is compared. Pillow is timed in this process.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

KERNELS = {
    "convolve_sharpen": "3,0,3, -1,0,-1, 0,7,0, -1,0,-1",
    "convolve_blur": "14,0,3, 1,2,1, 2,2,2, 1,2,1",
    "convolve_fine_detail": "2,0,3, 0,-2,0, -2,10,-2, 0,-2,0",
    "convolve_coarse_detail": "1,0,3,\t-1,-1,-1, -1,9,-1, -1,-1,-1",
    "convolve_noise_reduction": "15,0,5, 0,0,-1,0,0, 0,0,3,0,0, -1,3,7,3,-1, 0,0,3,0,0, 0,0,-1,0,0",
    "convolve_relief": "1,128,3, -1,0,0, 0,0,0, 0,0,1",
    "convolve_edges": "1,0,3, -1,-1,-1, -1,8,-1, -1,-1,-1",
    "convolve_laplace": "1,0,5, 1,1,1,1,1, 1,1,1,1,1, 1,1,-24,1,1, 1,1,1,1,1, 1,1,1,1,1",
    "descreen_1": "10,0,3, 1,1,1, 1,2,1, 1,1,1",
    "descreen_2": "26,0,5, 1,1,1,1,1, 1,1,1,1,1, 1,1,2,1,1, 1,1,1,1,1, 1,1,1,1,1",
    "descreen_3": "52,0,7, " + ",".join(["1"] * 24 + ["4"] + ["1"] * 24),
}


def parse_kernel(text):
    numbers = [int(n) for n in text.replace("\t", " ").replace(",", " ").split()]
    divisor, offset, size = numbers[:3]
    return divisor, offset, size, numbers[3:3 + size * size]


# The operation each benchmark runs, as ImageMagick arguments. The settings
# match those of bench/OpsBench.cpp (brightness 30: gain 1.6; contrast 30:
# gain 1.9 around the middle; saturation 30: factor 2.2; hue 18: 64.8 deg).
def imagemagick_args(name):
    if name in KERNELS:
        divisor, offset, size, coefficients = parse_kernel(KERNELS[name])
        return ["-define", "convolve:scale=%g" % (1.0 / divisor), "-morphology", "Convolve",
                "%dx%d:%s" % (size, size, ",".join(map(str, coefficients)))]
    return {
        "brightness": ["-level", "0%,62.5%"],
        "contrast": ["-level", "23.7%,76.3%"],
        "gamma": ["-gamma", "2.2"],
        "colour_balance": ["-color-matrix", "1.2 0 0 0 1 0 0 0 0.9"],
        "hue_saturation": ["-modulate", "100,220,136"],
        "negative": ["-negate"],
        "grey_channel": ["-grayscale", "Rec601Luma"],
        "mirror_horizontal": ["-flop"],
        "mirror_vertical": ["-flip"],
        "rotate_1": ["-rotate", "-90"],
        "rotate_2": ["-rotate", "180"],
        "rotate_3": ["-rotate", "90"],
    }[name]


def pillow_operation(name):
    """A function of the page doing Pillow's closest work, or None."""
    from PIL import Image, ImageFilter
    if name in KERNELS:
        divisor, offset, size, coefficients = parse_kernel(KERNELS[name])
        if size not in (3, 5):
            return None
        kernel = ImageFilter.Kernel((size, size), coefficients, scale=divisor, offset=offset)
        return lambda im: im.filter(kernel)

    def table(f):
        return [max(0, min(255, int(f(i)))) for i in range(256)]
    tables = {
        "brightness": table(lambda i: i * 160 // 100),
        "contrast": table(lambda i: 128 + (i - 128) * 190 / 100),
        "gamma": table(lambda i: (i / 255) ** (1 / 2.2) * 255 + 0.5),
        "negative": table(lambda i: 255 - i),
    }
    if name in tables:
        lut = tables[name] * 3
        return lambda im: im.point(lut)
    if name == "colour_balance":
        lut = table(lambda i: i * 1.2) + table(lambda i: i) + table(lambda i: i * 0.9)
        return lambda im: im.point(lut)
    if name == "grey_channel":
        return lambda im: im.convert("L")
    if name == "hue_saturation":
        hue = [(i + 46) % 256 for i in range(256)]
        saturation = table(lambda i: i * 2.2)

        def modulate(im):
            h, s, v = im.convert("HSV").split()
            return Image.merge("HSV", (h.point(hue), s.point(saturation), v)).convert("RGB")
        return modulate
    turns = {
        "mirror_horizontal": Image.Transpose.FLIP_LEFT_RIGHT,
        "mirror_vertical": Image.Transpose.FLIP_TOP_BOTTOM,
        "rotate_1": Image.Transpose.ROTATE_90,
        "rotate_2": Image.Transpose.ROTATE_180,
        "rotate_3": Image.Transpose.ROTATE_270,
    }
    if name in turns:
        return lambda im: im.transpose(turns[name])
    return None


def median_seconds(command, repeat, env=None):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def run_ours(bench, dpi, repeat):
    out = subprocess.run(
        [bench, "--benchmark_filter=^ops/.*/%d/" % dpi, "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repeat, "--benchmark_min_time=0.05"],
        check=True, capture_output=True, text=True).stdout
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"].split("/")[1], []).append(b["real_time"] / 1000.0)
    return {name: statistics.median(times) for name, times in runs.items()}


def run_imagemagick(page, names, repeat, threads):
    env = dict(os.environ)
    if threads:
        env["MAGICK_THREAD_LIMIT"] = str(threads)
    base = median_seconds(["convert", page, "null:"], repeat, env)
    return {n: max(1e-4, median_seconds(["convert", page] + imagemagick_args(n) + ["null:"],
                                        repeat, env) - base)
            for n in names}


def run_pillow(ppm, names, repeat):
    from PIL import Image
    page = Image.open(ppm)
    page.load()
    result = {}
    for name in names:
        op = pillow_operation(name)
        if op is None:
            continue
        times = []
        for _ in range(repeat):
            start = time.perf_counter()
            op(page)
            times.append(time.perf_counter() - start)
        result[name] = statistics.median(times)
    return result


# What each operation has to reach: at least 3 times ImageMagick's
# single-threaded speed; the aim against Pillow is 2 times for convolutions
# and hue/saturation, 1 time for tables, negative, mirrors and turns.
def pillow_aim(name):
    return 2.0 if name in KERNELS or name == "hue_saturation" else 1.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(here, "..", "build"))
    parser.add_argument("--dpi", type=int, nargs="+", default=[300, 600])
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    bench = os.path.join(args.build_dir, "bin", "ops_bench")
    if not os.access(bench, os.X_OK):
        sys.exit("%s not found: build the target ops_bench first" % bench)
    if not shutil.which("convert"):
        sys.exit("ImageMagick's convert is not installed")

    misses = 0
    with tempfile.TemporaryDirectory(prefix="vlx-ops-") as tmp:
        for dpi in args.dpi:
            ppm = os.path.join(tmp, "page%d.ppm" % dpi)
            mpc = os.path.join(tmp, "page%d.mpc" % dpi)
            subprocess.run([bench, "--write-picture=" + ppm, "--dpi=%d" % dpi], check=True)
            subprocess.run(["convert", ppm, mpc], check=True)
            ours = run_ours(bench, dpi, args.repeat)
            names = list(ours)
            single = run_imagemagick(mpc, names, args.repeat, 1)
            default = run_imagemagick(mpc, names, args.repeat, None)
            pillow = run_pillow(ppm, names, args.repeat)

            print("\nA4 at %d dpi, medians of %d runs (ms); ratio = other / ours" % (dpi, args.repeat))
            print("%-25s %8s %9s %6s %9s %6s %9s %6s  %s" % (
                "operation", "ours", "IM 1 thr", "ratio", "IM dflt", "ratio", "Pillow", "ratio", "targets"))
            for n in names:
                r1 = single[n] / ours[n]
                rd = default[n] / ours[n]
                verdict = "ok" if r1 >= 3.0 else "MISS (needs 3x IM)"
                misses += r1 < 3.0
                if n in pillow:
                    rp = pillow[n] / ours[n]
                    pil = "%9.1f %6.2f" % (pillow[n] * 1e3, rp)
                    verdict += ", aim %s" % ("met" if rp >= pillow_aim(n) else "not met")
                else:
                    pil = "%9s %6s" % ("-", "-")
                print("%-25s %8.1f %9.1f %6.2f %9.1f %6.2f %s  %s" % (
                    n, ours[n] * 1e3, single[n] * 1e3, r1, default[n] * 1e3, rd, pil, verdict))
    print("\n%d operation(s) below the required ratio" % misses)
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
