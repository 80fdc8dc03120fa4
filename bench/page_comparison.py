"""What the comparison scripts share: their common options, the check that
our benchmark program and ImageMagick are there, and the page written once as
a PPM (for Pillow) and a memory-mapped .mpc copy (for ImageMagick)."""

import argparse
import os
import shutil
import subprocess
import sys


def arguments(doc):
    """A parser with --build-dir, --dpi and --repeat; the caller adds its own."""
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(here, "..", "build"))
    parser.add_argument("--dpi", type=int, nargs="+", default=[300, 600])
    parser.add_argument("--repeat", type=int, default=3)
    return parser


def benchmark_program(build_dir, target):
    """Path of our benchmark program; exits when it or ImageMagick is missing."""
    bench = os.path.join(build_dir, "bin", target)
    if not os.access(bench, os.X_OK):
        sys.exit("%s not found: build the target %s first" % (bench, target))
    if not shutil.which("convert"):
        sys.exit("ImageMagick's convert is not installed")
    return bench


def write_page(bench, folder, dpi):
    """Has the benchmark write its page at `dpi`; returns (ppm, mpc) paths."""
    ppm = os.path.join(folder, "page%d.ppm" % dpi)
    mpc = os.path.join(folder, "page%d.mpc" % dpi)
    subprocess.run([bench, "--write-picture=" + ppm, "--dpi=%d" % dpi], check=True)
    subprocess.run(["convert", ppm, mpc], check=True)
    return ppm, mpc
