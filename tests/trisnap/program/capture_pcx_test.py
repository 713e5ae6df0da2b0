"""End-to-end capture: trisnap -o on a still scene, read back by Pillow and ImageMagick.

Usage: capture_pcx_test.py TRISNAP

Runs the built program on a 640 x 480 gray scene with keys on standard input
and checks the three PCX files it writes against what the camera shows:

  frame sample s(x, y) = scene byte >> 2 (0..63); field line k of an even
  field carries frame row 2k, of an odd field row 2k - 1 (row -1 is black);
  each non-interlaced column is read from its own field, the first one even;
  an interlaced column reads an even field and then the odd one after it.

So the 320x200 picture holds s(2x, 2y) in even columns and s(2x, 2y - 1) in
odd ones, 64 levels; the 640x200 picture the same at every pixel count, and
the 640x480 picture s(x, y), both reduced to 16 levels (>> 2).

The same run dumps every graphics screen it leaves, which shows the order of
mode changes and palette loads: the blank 640x480 screen of the graphics
start, the blank 640x200 screen that the 256-colour mode is entered through,
then the three pictures, each in its gray ramp.
"""

import os
import subprocess
import sys
import tempfile

from PIL import Image

# The shared helpers of the run tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from run_helpers import Failures, program_argument

GRAY16 = [0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63]
GRAY64 = [0, 0, 0, 0, 0, 1, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9,
          10, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25,
          26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 43,
          44, 46, 47, 48, 49, 50, 52, 53, 54, 55, 56, 58, 59, 60, 61, 63]

EXPECTED_OUTPUT = (
    "Digitize and Display Gray Scale Images in Many Resolutions\n\n"
    "Use focus window to focus camera. Then press\n"
    "any key to start the digitization process.\n"
    "Image resolutions are: 320x200, 640x200 and 640x480\n\n"
    "Image filenames will be:\n\n"
    "  SCENELR.PCX for the low  resolution 320x200 image\n"
    "  SCENEMR.PCX for the mid  resolution 640x200 image\n"
    "  SCENEHR.PCX for the high resolution 640x480 image\n"
    "\nPress any key after third image to terminate program.\n\n")

W, H = 640, 480


def expand(v):
    """A 6-bit colour component as the screen dump writes it."""
    return (v << 2) | (v >> 4)


def scene_byte(x, y):
    # Every level occurs, neighbouring rows and columns differ, and the
    # product term breaks any period a wrong stride could hide behind.
    return (x * 3 + y * 5 + ((x * y) >> 7)) & 255


def sample(x, y):
    if 0 <= x < W and 0 <= y < H:
        return scene_byte(x, y) >> 2
    return 0


def field_row(column, line):
    """Frame row of field line `line` in the field that non-interlaced column `column` reads."""
    return 2 * line if column % 2 == 0 else 2 * line - 1


def predicted(kind):
    if kind == "LR":
        return 320, 200, bytes(sample(2 * x, field_row(x, y))
                               for y in range(200) for x in range(320))
    if kind == "MR":
        return 640, 200, bytes(sample(x, field_row(x, y)) >> 2
                               for y in range(200) for x in range(640))
    return 640, 480, bytes(sample(x, y) >> 2 for y in range(480) for x in range(640))


def write_scene(path):
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (W, H))
        f.write(bytes(scene_byte(x, y) for y in range(H) for x in range(W)))


def first_difference(got, want, width):
    for i, (g, w) in enumerate(zip(got, want)):
        if g != w:
            return "first difference at (%d, %d): %d, expected %d" % (i % width, i // width, g, w)
    return "lengths %d and %d" % (len(got), len(want))


def main():
    trisnap = program_argument()
    failures = Failures()
    check = failures.check

    with tempfile.TemporaryDirectory() as work:
        write_scene(os.path.join(work, "scene.pgm"))
        dumps = tempfile.mkdtemp(dir=work, prefix="dumps")
        env = dict(os.environ, TRISNAP_DISPLAY="none", TRISNAP_SCENE="scene.pgm",
                   TRISNAP_SCREENDUMP=dumps)
        run = subprocess.run([trisnap, "-o", "scene"], cwd=work, env=env, input=b"ab",
                             stdout=subprocess.PIPE, timeout=300)
        check(run.returncode == 0, "exit status %d" % run.returncode)
        check(run.stdout.decode() == EXPECTED_OUTPUT, "output was %r" % run.stdout.decode())
        written = sorted(n for n in os.listdir(work) if n != os.path.basename(dumps))
        check(written == ["SCENEHR.PCX", "SCENELR.PCX", "SCENEMR.PCX", "scene.pgm"],
              "files written: %s" % written)

        screens = sorted(os.listdir(dumps))
        check(screens == ["screen-%03d.ppm" % i for i in range(1, 6)], "screens dumped: %s" % screens)
        shown = [(640, 480, None), (640, 200, None), ("LR", GRAY64), ("MR", GRAY16), ("HR", GRAY16)]
        for name, what in zip(screens, shown):
            with Image.open(os.path.join(dumps, name)) as im:
                got = im.convert("RGB").tobytes()
                if what[-1] is None:
                    width, height = what[0], what[1]
                    want = bytes(3 * width * height)
                else:
                    width, height, picture = predicted(what[0])
                    ramp = what[1]
                    want = bytes(expand(ramp[c]) for c in picture for _ in range(3))
                check(im.size == (width, height), "%s: size %s" % (name, im.size))
                check(got == want, "%s: %s" % (name, first_difference(got, want, 3 * width)))

        for kind in ("LR", "MR", "HR"):
            name = os.path.join(work, "SCENE%s.PCX" % kind)
            if not os.path.exists(name):
                continue
            width, height, want = predicted(kind)
            with Image.open(name) as im:
                check(im.format == "PCX" and im.mode == "P", "%s: %s %s" % (kind, im.format, im.mode))
                check(im.size == (width, height), "%s: size %s" % (kind, im.size))
                got = im.tobytes()
                check(got == want, "%s pixels: %s" % (kind, first_difference(got, want, width)))
                palette = im.getpalette()
                ramp = GRAY64 if kind == "LR" else GRAY16
                want_ramp = [4 * v for v in ramp for _ in range(3)]
                check(palette[:len(want_ramp)] == want_ramp,
                      "%s palette starts %s" % (kind, palette[:len(want_ramp)]))
                pillow_rgb = im.convert("RGB").tobytes()

            ident = subprocess.run(["identify", "-format", "%m %w %h", name],
                                   stdout=subprocess.PIPE, check=True).stdout.decode()
            check(ident == "PCX %d %d" % (width, height), "%s: identify says %r" % (kind, ident))
            magick_rgb = subprocess.run(["convert", name, "-depth", "8", "rgb:-"],
                                        stdout=subprocess.PIPE, check=True).stdout
            check(magick_rgb == pillow_rgb,
                  "%s: ImageMagick and Pillow differ, %s" % (
                      kind, first_difference(magick_rgb, pillow_rgb, 3 * width)))

    return failures.report("capture_pcx")


if __name__ == "__main__":
    sys.exit(main())
