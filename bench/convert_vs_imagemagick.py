#!/usr/bin/python3
"""Times the depth conversions against ImageMagick (one thread and its default
threads) and Pillow on the same A4 pages, in one run, and prints the ratios.

    bench/convert_vs_imagemagick.py [--build-dir build] [--dpi 300 600] [--repeat 3]
                                    [--only colour256_photo ...]

Ratios above 1 mean we are faster. Every figure is a median of --repeat runs.
ImageMagick times are the command's time minus that of the same command
without the conversion (reading the memory-mapped page and discarding it).
Pillow is timed in this process. Exits with status 1 when a required target
is missed.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import page_comparison

# Our conversion -> ImageMagick's closest arguments.
IMAGEMAGICK = {
    "colour256_dessin": ["+dither", "-colors", "256"],
    "colour256_photo": ["-dither", "FloydSteinberg", "-colors", "256"],
    "colour16_photo": ["-dither", "FloydSteinberg", "-colors", "16"],
    "grey256": ["-colorspace", "gray"],
    "blackwhite_photo": ["-colorspace", "gray", "-ordered-dither", "o8x8"],
    "colour16_dessin": ["+dither", "-colors", "16"],
    "blackwhite_dessin": ["-colorspace", "gray", "-threshold", "50%"],
}

# The aims against Pillow: (Pillow's call, how many times Pillow's time we may take).
def pillow_operations():
    from PIL import Image
    fast, none, fs = Image.Quantize.FASTOCTREE, Image.Dither.NONE, Image.Dither.FLOYDSTEINBERG
    return {
        "colour256_dessin": ("quantize(256, FASTOCTREE, NONE)", lambda im: im.quantize(256, fast, dither=none), 1.0),
        "colour256_photo": ("quantize(256, FASTOCTREE, FS)", lambda im: im.quantize(256, fast, dither=fs), 2.0),
        "colour16_photo": ("quantize(16, FASTOCTREE, FS)", lambda im: im.quantize(16, fast, dither=fs), 2.0),
        "grey256": ('convert("L")', lambda im: im.convert("L"), 1.0),
        "blackwhite_photo": ('convert("1")', lambda im: im.convert("1"), 1.0),
        "colour16_dessin": ("quantize(16, FASTOCTREE, NONE)", lambda im: im.quantize(16, fast, dither=none), None),
        "blackwhite_dessin": ('convert("1", NONE)', lambda im: im.convert("1", dither=none), None),
    }

REQUIRED_RATIO = 5.0  # against ImageMagick, single-threaded and default


def median_seconds(command, repeat, env=None):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def run_ours(bench, dpi, repeat):
    out = subprocess.run(
        [bench, "--benchmark_filter=^convert/.*/%d/" % dpi, "--benchmark_format=json",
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
    return {n: max(1e-4, median_seconds(["convert", page] + IMAGEMAGICK[n] + ["null:"], repeat, env) - base)
            for n in names}


def run_pillow(ppm, names, repeat):
    from PIL import Image
    page = Image.open(ppm)
    page.load()
    operations = pillow_operations()
    result = {}
    for name in names:
        _, op, _ = operations[name]
        times = []
        for _ in range(repeat):
            start = time.perf_counter()
            op(page)
            times.append(time.perf_counter() - start)
        result[name] = statistics.median(times)
    return result


def run_memory(bench, names, dpi):
    result = {}
    for n in names:
        out = subprocess.run([bench, "--memory=" + n, "--dpi=%d" % dpi], check=True,
                             capture_output=True, text=True).stdout
        result[n] = json.loads(out)
    return result


def main():
    parser = page_comparison.arguments(__doc__)
    parser.add_argument("--only", nargs="+", choices=sorted(IMAGEMAGICK), help="these conversions only")
    args = parser.parse_args()
    bench = page_comparison.benchmark_program(args.build_dir, "convert_bench")

    misses = 0
    with tempfile.TemporaryDirectory(prefix="vlx-convert-") as tmp:
        for dpi in args.dpi:
            ppm, mpc = page_comparison.write_page(bench, tmp, dpi)
            ours = run_ours(bench, dpi, args.repeat)
            names = [n for n in IMAGEMAGICK if n in ours and (not args.only or n in args.only)]
            single = run_imagemagick(mpc, names, args.repeat, 1)
            default = run_imagemagick(mpc, names, args.repeat, None)
            pillow = run_pillow(ppm, names, args.repeat)
            memory = run_memory(bench, names, dpi)
            aims = pillow_operations()

            print("\nA4 at %d dpi, medians of %d runs (ms); ratio = other / ours" % (dpi, args.repeat))
            print("%-18s %8s %9s %6s %9s %6s %8s %6s %9s  %s" % (
                "conversion", "ours", "IM 1 thr", "ratio", "IM dflt", "ratio", "Pillow", "ratio",
                "peak/lim", "targets"))
            for n in names:
                r1, rd, rp = single[n] / ours[n], default[n] / ours[n], pillow[n] / ours[n]
                m = memory[n]
                # Peak while converting: the picture, what the conversion added.
                peak = m["picture"] + m["added"]
                limit = 2 * m["picture"] + m["new_block"]
                notes = []
                if min(r1, rd) < REQUIRED_RATIO:
                    notes.append("MISSED %gx ImageMagick" % REQUIRED_RATIO)
                    misses += 1
                if peak >= limit:
                    notes.append("MISSED memory")
                    misses += 1
                factor = aims[n][2]
                if factor is not None:
                    notes.append("aim %s: %s" % ("Pillow" if factor == 1 else "%gx Pillow" % factor,
                                                 "met" if rp * factor >= 1 else "not met"))
                print("%-18s %8.1f %9.1f %6.1f %9.1f %6.1f %8.1f %6.2f %9.2f  %s" % (
                    n, ours[n] * 1e3, single[n] * 1e3, r1, default[n] * 1e3, rd, pillow[n] * 1e3, rp,
                    peak / limit, "; ".join(notes) or "met"))
            print("ImageMagick: " + "; ".join("%s: %s" % (n, " ".join(IMAGEMAGICK[n])) for n in names))
            print("Pillow: " + "; ".join("%s: %s" % (n, aims[n][0]) for n in names))
    sys.exit(1 if misses else 0)


if __name__ == "__main__":
    main()
