#!/usr/bin/env python3
"""Whole `trisnap -o` runs through a host parallel port, on the ppdev stand-in
running the digitizer model on the wall clock, against the 41.4 s the real
machine needs.

Usage: bench/port_run_figures.py [-b BUILD] [-n RUNS] [-c CPUS]
  defaults: build, 15 runs, no pinning

Each run is taken with display none and the two keys already typed (so the
focus loop takes no capture), on the CPUS given (taskset) and at real-time
priority where this user may take it (chrt -f 10). For each run it prints the
wall time and, for each of the three captures, the fields it took (the time
from the end of the picture before it, or from the start, to its PCX file,
over the camera's field time) against the fewest it can take (one a column,
two an interlaced column, and one to synchronise), the fields its note says
were read again, and its wall time; then the medians. The program's 4000 ms
wait passes on the emulated clock with display none and takes no wall time.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

FIELD_S = 31_778e-9 * 525
CAPTURES = (("LR", 321), ("MR", 641), ("HR", 1281))
STANDIN_PATH = "/dev/parport-standin"
NOTE = re.compile(rb"(\d+) samples taken again in (\d+) more fields")


def realtime_prefix():
    chrt = shutil.which("chrt")
    if chrt and subprocess.run([chrt, "-f", "1", "true"], stderr=subprocess.DEVNULL).returncode == 0:
        return [chrt, "-f", "10"]
    return []


def one_run(build, work, prefix):
    env = dict(os.environ, TRISNAP_DISPLAY="none", TRISNAP_PORT=STANDIN_PATH,
               TRISNAP_STANDIN_PATH=STANDIN_PATH,
               LD_PRELOAD=os.path.join(build, "tests/trisnap/realport/libppdev_standin.so"))
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    keys, keys_in = os.pipe()
    os.write(keys_in, b"ab")
    os.close(keys_in)
    start = time.monotonic()
    proc = subprocess.Popen(prefix + [os.path.join(build, "bin/trisnap"), "-o", "scene"], cwd=work,
                            env=env, stdin=keys, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.close(keys)
    notes = []
    reader = threading.Thread(
        target=lambda: notes.extend((time.monotonic(), line) for line in proc.stderr))
    reader.start()
    made = []
    while proc.poll() is None:
        if len(made) < len(CAPTURES) and os.path.exists(
                os.path.join(work, "SCENE%s.PCX" % CAPTURES[len(made)][0])):
            made.append(time.monotonic())
        time.sleep(0.0005)
    end = time.monotonic()
    reader.join()
    if proc.returncode != 0 or len(made) != len(CAPTURES):
        sys.exit("run failed: status %d, %s" % (proc.returncode, b"".join(l for _, l in notes)))
    # A capture's note comes just before its file; the reader may hear of it
    # a little after the file is seen.
    late = 0.05
    captures = []
    for k, (tag, fewest) in enumerate(CAPTURES):
        begun = made[k - 1] if k > 0 else start
        again = sum(int(m.group(2)) for t, line in notes
                    if (k == 0 or begun + late < t) and t <= made[k] + late
                    for m in [NOTE.search(line)] if m)
        captures.append((tag, (made[k] - begun) / FIELD_S, fewest, again, made[k] - begun))
    return end - start, captures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-b", "--build", default="build")
    parser.add_argument("-n", "--runs", type=int, default=15)
    parser.add_argument("-c", "--cpus")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    prefix = (["taskset", "-c", args.cpus] if args.cpus else []) + realtime_prefix()
    walls, per_capture = [], {tag: [] for tag, _ in CAPTURES}
    with tempfile.TemporaryDirectory() as work:
        for run in range(1, args.runs + 1):
            load = os.getloadavg()[0]
            wall, captures = one_run(build, work, prefix)
            walls.append(wall)
            cells = []
            for tag, fields, fewest, again, took in captures:
                per_capture[tag].append((fields, again, took))
                cells.append("%s %.0f of %d fields, %d again, %.2f s" % (tag, fields, fewest, again, took))
            print("run %2d: %.2f s (load %.2f) | %s" % (run, wall, load, " | ".join(cells)), flush=True)
    median = statistics.median(walls)
    print("whole run: median %.2f s = %.3fx of 41.4 s (min %.2f, max %.2f, %d runs, load %.2f)"
          % (median, median / 41.4, min(walls), max(walls), len(walls), os.getloadavg()[0]))
    for tag, fewest in CAPTURES:
        fields = [f for f, _, _ in per_capture[tag]]
        again = [a for _, a, _ in per_capture[tag]]
        print("%s: fields median %.0f (min %.0f, max %.0f) of %d; read again median %d (min %d, max %d)"
              % (tag, statistics.median(fields), min(fields), max(fields), fewest,
                 statistics.median(again), min(again), max(again)))


if __name__ == "__main__":
    main()
