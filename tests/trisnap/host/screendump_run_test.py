"""Screen dumps of a whole capture run, read back by Pillow.

Usage: screendump_run_test.py TRISNAP

Runs `trisnap -o scene` on the built-in scene with TRISNAP_SCREENDUMP set and
checks the dumps: one for every graphics screen the run leaves, in order
(the detection mode that initialisation opens, the 640x200 mode that comes
before the 256-colour mode, then the low, mid and high pictures), each a
binary PPM whose pixels are the screen's 6-bit colours v widened to
(v << 2) | (v >> 4). The last three must show the same pictures as the PCX
files the run writes (which hold v << 2).
"""

import os
import subprocess
import sys
import tempfile

from PIL import Image

# The shared helpers of the run tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from run_helpers import Failures, program_argument


def widen(component_times_4):
    v = component_times_4 >> 2
    return (v << 2) | (v >> 4)


def main():
    trisnap = program_argument()
    failures = Failures()
    check = failures.check

    with tempfile.TemporaryDirectory() as work:
        dumps = os.path.join(work, "dumps")   # made by the run
        env = dict(os.environ, TRISNAP_DISPLAY="none", TRISNAP_SCREENDUMP=dumps)
        env.pop("TRISNAP_SCENE", None)
        run = subprocess.run([trisnap, "-o", "scene"], cwd=work, env=env, input=b"ab",
                             stdout=subprocess.DEVNULL, timeout=300)
        check(run.returncode == 0, "exit status %d" % run.returncode)
        names = sorted(os.listdir(dumps)) if os.path.isdir(dumps) else []
        want_names = ["screen-%03d.ppm" % i for i in range(1, 6)]
        check(names == want_names, "dumps written: %s" % names)

        sizes = [(640, 480), (640, 200), (320, 200), (640, 200), (640, 480)]
        blank = {1, 2}
        pictures = {3: "SCENELR.PCX", 4: "SCENEMR.PCX", 5: "SCENEHR.PCX"}
        for number, size in enumerate(sizes, start=1):
            path = os.path.join(dumps, "screen-%03d.ppm" % number)
            if not os.path.exists(path):
                continue
            with open(path, "rb") as f:
                header = f.read(15)
            check(header.startswith(b"P6\n"), "%d: header %r" % (number, header))
            with Image.open(path) as im:
                check(im.format == "PPM" and im.mode == "RGB", "%d: %s %s" % (number, im.format, im.mode))
                check(im.size == size, "%d: size %s, expected %s" % (number, im.size, size))
                got = im.tobytes()
            if number in blank:
                check(got == bytes(len(got)), "%d: a screen left before drawing is black" % number)
                continue
            with Image.open(os.path.join(work, pictures[number])) as pcx:
                want = bytes(widen(c) for c in pcx.convert("RGB").tobytes())
            if got != want:
                first = next(i for i, (g, w) in enumerate(zip(got, want)) if g != w) if len(got) == len(want) else -1
                failures.append("%d: pixels differ from %s at byte %d" % (number, pictures[number], first))
            check(max(got) == 255 and min(got) == 0, "%d: the scene spans black to white" % number)

    return failures.report()


if __name__ == "__main__":
    sys.exit(main())
