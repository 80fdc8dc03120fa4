#!/usr/bin/python3
"""Times the pixel operations against ImageMagick (one thread and its default
threads) and Pillow on the same A4 pages, in one run, and prints the ratios.

    bench/ops_vs_imagemagick.py [--build-dir build] [--dpi 300 600] [--repeat 3]
                                [--only REGEX]

Ratios above 1 mean we are faster. Every figure is a median of --repeat runs.
The programs are timed one operation at a time, ours then ImageMagick then
Pillow, so that the machine's load weighs on all of them alike.
ImageMagick times are the command's time minus that of the same command
without the operation (reading the memory-mapped page and discarding it),
the same subtraction for every operation, so only the operation is
compared. Pillow is timed in this process.

Two ratios against ImageMagick on one thread: elapsed time, which is what
the user waits for, and CPU time, ours counting both cores. On a machine
shared with other work the CPU ratio is the steadier one, and it is the
stricter: it gives us no credit for the second core. An operation meets the
target when either ratio reaches 3.
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import page_comparison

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


def timed_run(command, env=None):
    """(elapsed, CPU) seconds of one run of a command: CPU is user + system."""
    start = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        raise subprocess.CalledProcessError(status, command)
    return elapsed, usage.ru_utime + usage.ru_stime


def median_times(command, repeat, env=None):
    runs = [timed_run(command, env) for _ in range(repeat)]
    return statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs)


def list_ours(bench, dpi):
    out = subprocess.run([bench, "--benchmark_list_tests=true",
                          "--benchmark_filter=^ops/.*/%d/" % dpi],
                         check=True, capture_output=True, text=True).stdout
    return [line.split("/")[1] for line in out.split()]


def run_ours(bench, name, dpi, repeat):
    """(elapsed, CPU) medians of one operation, in seconds."""
    out = subprocess.run(
        [bench, "--benchmark_filter=^ops/%s/%d/" % (re.escape(name), dpi),
         "--benchmark_format=json", "--benchmark_repetitions=%d" % repeat,
         "--benchmark_min_time=0.05"],
        check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return (statistics.median(b["real_time"] / 1000.0 for b in runs),
            statistics.median(b["cpu_time"] / 1000.0 for b in runs))


def run_imagemagick(page, name, repeat, threads):
    """(elapsed, CPU) medians of one operation, less the command without it."""
    env = dict(os.environ)
    if threads:
        env["MAGICK_THREAD_LIMIT"] = str(threads)
    base = median_times(["convert", page, "null:"], repeat, env)
    whole = median_times(["convert", page] + imagemagick_args(name) + ["null:"], repeat, env)
    return tuple(max(1e-4, w - b) for w, b in zip(whole, base))


def run_pillow(page, name, repeat):
    op = pillow_operation(name)
    if op is None:
        return None
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        op(page)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


# What each operation has to reach: at least 3 times ImageMagick's
# single-threaded speed; the aim against Pillow is 2 times for convolutions
# and hue/saturation, 1 time for tables, negative, mirrors and turns.
def pillow_aim(name):
    return 2.0 if name in KERNELS or name == "hue_saturation" else 1.0


def main():
    parser = page_comparison.arguments(__doc__)
    parser.add_argument("--only", default="", help="time only the operations matching this expression")
    args = parser.parse_args()
    bench = page_comparison.benchmark_program(args.build_dir, "ops_bench")
    from PIL import Image

    misses = 0
    with tempfile.TemporaryDirectory(prefix="vlx-ops-") as tmp:
        for dpi in args.dpi:
            ppm, mpc = page_comparison.write_page(bench, tmp, dpi)
            page = Image.open(ppm)
            page.load()
            names = [n for n in list_ours(bench, dpi) if re.search(args.only, n)]

            print("\nA4 at %d dpi, medians of %d runs (ms); ratio = other / ours, "
                  "CPU ratio = IM 1 thread CPU / ours CPU (both cores)" % (dpi, args.repeat))
            print("%-25s %7s %7s %8s %6s %8s %6s %8s %6s %8s %6s  %s" % (
                "operation", "ours", "CPU", "IM 1 thr", "ratio", "IM CPU", "ratio",
                "IM dflt", "ratio", "Pillow", "ratio", "targets"), flush=True)
            for n in names:
                ours, ours_cpu = run_ours(bench, n, dpi, args.repeat)
                single, single_cpu = run_imagemagick(mpc, n, args.repeat, 1)
                default, _ = run_imagemagick(mpc, n, args.repeat, None)
                pillow = run_pillow(page, n, args.repeat)
                r1 = single / ours
                rc = single_cpu / ours_cpu
                if rc >= 3.0:
                    verdict = "ok"
                elif r1 >= 3.0:
                    verdict = "ok (elapsed)"
                else:
                    verdict = "MISS (needs 3x IM)"
                    misses += 1
                if pillow is not None:
                    rp = pillow / ours
                    pil = "%8.1f %6.2f" % (pillow * 1e3, rp)
                    verdict += ", aim %s" % ("met" if rp >= pillow_aim(n) else "not met")
                else:
                    pil = "%8s %6s" % ("-", "-")
                print("%-25s %7.1f %7.1f %8.1f %6.2f %8.1f %6.2f %8.1f %6.2f %s  %s" % (
                    n, ours * 1e3, ours_cpu * 1e3, single * 1e3, r1, single_cpu * 1e3, rc,
                    default * 1e3, default / ours, pil, verdict), flush=True)
    print("\n%d operation(s) below the required ratio" % misses)
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
