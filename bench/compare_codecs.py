#!/usr/bin/python3
"""Times our JPEG, TIFF and PNG writers and readers against Pillow on the same
300 dpi A4 picture and settings, and prints the ratio (ours / Pillow). Both
sides are timed in CPU time, the best of `repeats` means (each over the runs
that fill half a second, as Google Benchmark does on our side), so that a busy
machine does not skew the ratio.

Both sides do the same work: each save writes a file in the temporary folder
(ours through bench_codecs, Pillow's through Image.save on a path), and each
read decodes the very bytes our save produced, from memory. The file sizes of
both saves are printed so that a difference in settings shows.

Usage: bench/compare_codecs.py BUILD_DIR [repeats] [benchmark filter]
The target is a ratio of at most 1.2 for every row.
"""
import io
import json
import os
import subprocess
import sys
import tempfile
import time

from PIL import Image

build = sys.argv[1]
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 2
only = sys.argv[3] if len(sys.argv) > 3 else "."
binary = os.path.join(build, "bin", "bench_codecs")
W, H = 2480, 3508

TIFF_COMPRESSIONS = {0: None, 1: "packbits", 2: "tiff_lzw", 3: "jpeg", 4: "group3", 5: "group4"}
EXTENSIONS = {5: ".jpg", 6: ".tif", 8: ".png"}


def pillow_options(fmt, param):
    if fmt == 5:
        return "JPEG", {"quality": param, "optimize": True}
    if fmt == 6:
        return "TIFF", {"compression": TIFF_COMPRESSIONS[param], "dpi": (300, 300)}
    return "PNG", {"compress_level": 9, "dpi": (300, 300)}


def best_time(action):
    """The best of `repeats` means, each over as many runs as fill half a
    second (at least one), as Google Benchmark times our side."""
    best = float("inf")
    for _ in range(repeats):
        runs = 0
        start = time.process_time()
        wall = time.perf_counter()
        while runs == 0 or time.perf_counter() - wall < 0.5:
            action()
            runs += 1
        best = min(best, (time.process_time() - start) / runs)
    return best * 1000.0


with tempfile.TemporaryDirectory() as work:
    # The pictures our benchmark saves: colour as RGB rows, grey as its levels;
    # the bilevel one is the grey one cut at 128, as the benchmark makes it.
    colour_path, grey_path = os.path.join(work, "scan.rgb"), os.path.join(work, "scan.grey")
    subprocess.check_call([binary, "--dump-picture=" + colour_path, "--dump-grey=" + grey_path])
    colour = Image.frombytes("RGB", (W, H), open(colour_path, "rb").read())
    grey = Image.frombytes("L", (W, H), open(grey_path, "rb").read())
    bilevel = grey.point(lambda v: 255 if v >= 128 else 0).convert("1", dither=Image.Dither.NONE)
    pictures = {24: colour, 8: grey, 1: bilevel}

    result = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_repetitions={repeats}",
                             f"--benchmark_filter={only}"], check=True, capture_output=True, text=True)
    ours = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("run_type") == "iteration":
            name = entry["run_name"]
            ours[name] = min(ours.get(name, float("inf")), entry["cpu_time"])

    print(f"{'operation':<34}{'ours ms':>10}{'Pillow ms':>11}{'ratio':>8}{'ours KB':>10}{'Pillow KB':>11}")
    worst = 0.0
    for name in sorted(ours, key=lambda n: (n.split("/")[0], n)):
        kind, fmt, param, bits = name.split("/")[:4]
        fmt, param, bits = int(fmt.split(":")[1]), int(param.split(":")[1]), int(bits.split(":")[1])
        pillow_format, options = pillow_options(fmt, param)
        picture = pictures[bits]
        ours_file = os.path.join(work, "ours" + EXTENSIONS[fmt])
        subprocess.check_call([binary, f"--save={fmt},{param},{bits},{ours_file}"])
        ours_bytes = open(ours_file, "rb").read()
        pillow_file = os.path.join(work, "pillow" + EXTENSIONS[fmt])
        if kind == "BM_Save":
            theirs = best_time(lambda: picture.save(pillow_file, pillow_format, **options))
            sizes = f"{len(ours_bytes) / 1024:>10.0f}{os.path.getsize(pillow_file) / 1024:>11.0f}"
        else:
            theirs = best_time(lambda: Image.open(io.BytesIO(ours_bytes)).load())
            sizes = ""
        ratio = ours[name] / theirs
        worst = max(worst, ratio)
        flag = "" if ratio <= 1.2 else "  <-- above 1.2"
        label = name.replace("/real_time", "")
        print(f"{label:<34}{ours[name]:>10.1f}{theirs:>11.1f}{ratio:>8.2f}{sizes}{flag}")
    print(f"worst ratio {worst:.2f}")
sys.exit(0 if worst <= 1.2 else 1)
