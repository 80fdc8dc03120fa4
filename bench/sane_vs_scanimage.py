#!/usr/bin/python3
"""A full-bed 300 dpi colour scan of SANE's test device through our bridge
(vellumix-image --scan: manager, bridge, picture delivered in memory; and
once more saving it as BMP) and through scanimage writing a PNM file, timed
in the same run, in turn. Prints medians and the ratios ours / scanimage (at
most 1.10 is the target). See README.md."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = "Noname frontend-tester"


def run(command, env):
    """Wall time and CPU time (user + system, the child and its threads) of one command."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    err = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"failed ({process.returncode}): {' '.join(command)}\n{err}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tool", default=os.path.join(here, "..", "build", "bin", "vellumix-image"))
    parser.add_argument("--repeat", type=int, default=15)
    parser.add_argument("--dpi", type=int, default=300)
    parser.add_argument("--picture", default="Color pattern")
    args = parser.parse_args()
    if not shutil.which("scanimage"):
        sys.exit("scanimage is not installed (sane-utils)")
    if not os.path.exists("/etc/sane.d/test.conf"):
        sys.exit("no /etc/sane.d/test.conf: SANE's test backend (libsane1) is missing")

    # In memory where the system offers it, so that neither side waits for a disk.
    work = tempfile.mkdtemp(prefix="vellumix-sane-bench-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        # A private configuration: the test backend alone, with its picture.
        with open(os.path.join(work, "dll.conf"), "w") as f:
            f.write("test\n")
        with open("/etc/sane.d/test.conf") as f:
            conf = [line for line in f if not line.startswith("test-picture")]
        with open(os.path.join(work, "test.conf"), "w") as f:
            f.writelines(conf)
            f.write(f'test-picture "{args.picture}"\n')
        env = dict(os.environ, SANE_CONFIG_DIR=work, VELLUMIX_TWAIN_DEFAULT_FILE=os.path.join(work, "default"))

        ours = [args.tool, "--scan", "--source", SOURCE, "--resolution", str(args.dpi), "--type", "0"]
        saved = ours + ["-o", os.path.join(work, "ours.bmp")]
        theirs = ["scanimage", "-d", "test:0", "--mode", "Color", "--depth", "8", "--resolution", str(args.dpi),
                  "-l", "0", "-t", "0", "-x", "200", "-y", "200", "--format=pnm",
                  "-o", os.path.join(work, "theirs.pnm")]
        commands = {"ours": ours, "saved": saved, "theirs": theirs}
        for command in commands.values():  # warm the caches
            run(command, env)
        times = {k: [] for k in commands}
        for _ in range(args.repeat):
            for key, command in commands.items():
                times[key].append(run(command, env))
        size = os.path.getsize(os.path.join(work, "ours.bmp"))
        print(f"full bed (200 x 200 mm) at {args.dpi} dpi, colour, \"{args.picture}\", "
              f"{args.repeat} runs each; picture {size / 1e6:.1f} MB")
        wall = {k: statistics.median(t[0] for t in v) for k, v in times.items()}
        cpu = {k: statistics.median(t[1] for t in v) for k, v in times.items()}
        print(f"{'':34}{'wall (ms)':>10}{'cpu (ms)':>10}")
        rows = [("scan through the bridge", "ours"), ("the same, saved as BMP", "saved"),
                ("scanimage, PNM file", "theirs")]
        for label, key in rows:
            print(f"{label:34}{wall[key] * 1e3:10.1f}{cpu[key] * 1e3:10.1f}")
        print(f"ratio bridge / scanimage: cpu {cpu['ours'] / cpu['theirs']:.2f}, "
              f"wall {wall['ours'] / wall['theirs']:.2f} (target: at most 1.10)")
        print(f"ratio with the BMP saved: cpu {cpu['saved'] / cpu['theirs']:.2f}, "
              f"wall {wall['saved'] / wall['theirs']:.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
