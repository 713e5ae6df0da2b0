"""PNG copies of the saved pictures (TRISNAP_FORMAT), run on the built program
and read back by Pillow.

Usage: png_output_test.py TRISNAP yes|no   (whether the build writes PNG files)

With png in the list every PCX file gets a PNG file beside it with the same
size, the same colour numbers and the same colours; the list's other forms,
a word that is no format, and a PNG file that cannot be created are checked
by their status, standard error and the files left; with the screen shown
on a pseudo-terminal, the note of a PNG file that cannot be created comes
once the text screen is back. A build without the PNG library refuses the
setting before anything is captured.
"""

import os
import subprocess
import sys
import tempfile

from PIL import Image

# The shared helpers of the run tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from run_helpers import run_on_pty, said_once_on_text_screen

TRISNAP = os.path.abspath(sys.argv[1])
HAVE_PNG = sys.argv[2] == "yes"
KINDS = ("LR", "MR", "HR")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(work, formats, args=("-o", "scene")):
    env = dict(os.environ, TRISNAP_DISPLAY="none", TRISNAP_FORMAT=formats)
    for name in ("TRISNAP_SCENE", "TRISNAP_SCREENDUMP", "TRISNAP_TRACE", "TRISNAP_PORT"):
        env.pop(name, None)
    proc = subprocess.run([TRISNAP] + list(args), cwd=work, env=env, input=b"  ",
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    return proc.returncode, proc.stderr.decode()


def listing(work):
    return sorted(os.path.relpath(os.path.join(root, n), work)
                  for root, _, names in os.walk(work) for n in names)


def same_picture(pcx_path, png_path, what):
    pcx = Image.open(pcx_path)
    png = Image.open(png_path)
    check(png.format == "PNG" and png.mode == "P", "%s: a paletted PNG (%s %s)"
          % (what, png.format, png.mode))
    check(png.size == pcx.size, "%s: size %s, the PCX file's %s" % (what, png.size, pcx.size))
    check(png.tobytes() == pcx.tobytes(), "%s: the PCX file's colour numbers" % what)
    colours = 256 if pcx.size[0] == 320 else 16
    check(png.getpalette()[:3 * colours] == pcx.getpalette()[:3 * colours],
          "%s: the PCX file's %d colours" % (what, colours))


def test_written(formats, args, base):
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.dirname(base)
        if folder:
            os.makedirs(os.path.join(work, folder))
        status, errors = run(work, formats, args)
        check((status, errors) == (0, ""), "%s: status 0, nothing on standard error (%d, %r)"
              % (formats, status, errors))
        want = sorted(base + k + ext for k in KINDS for ext in (".PCX", ".PNG"))
        check(listing(work) == want, "%s: files %s, expected %s" % (formats, listing(work), want))
        for k in KINDS:
            pcx = os.path.join(work, base + k + ".PCX")
            png = os.path.join(work, base + k + ".PNG")
            if os.path.exists(pcx) and os.path.exists(png):
                same_picture(pcx, png, "%s %s" % (formats, k))


def test_pcx_only():
    for formats in ("", "pcx"):
        with tempfile.TemporaryDirectory() as work:
            status, errors = run(work, formats)
            want = sorted("SCENE" + k + ".PCX" for k in KINDS)
            check((status, errors, listing(work)) == (0, "", want),
                  "TRISNAP_FORMAT=%r: PCX files only (%d, %r, %s)"
                  % (formats, status, errors, listing(work)))


def test_refused(formats, message):
    with tempfile.TemporaryDirectory() as work:
        status, errors = run(work, formats)
        check((status, errors, listing(work)) == (1, message, []),
              "TRISNAP_FORMAT=%s: status 1, %r and no file (got %d, %r, %s)"
              % (formats, message, status, errors, listing(work)))


def test_png_not_created():
    # A folder holds the name of the first PNG file: the run ends after the
    # first PCX file with the status of a file that cannot be created.
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, "SCENELR.PNG"))
        status, errors = run(work, "png")
        check(status == 249 and errors.startswith("trisnap: SCENELR.PNG: cannot be created"),
              "PNG file not created: status %d, %r" % (status, errors))
        check(listing(work) == ["SCENELR.PCX"], "PNG file not created: files %s" % listing(work))
        os.remove(os.path.join(work, "SCENELR.PCX"))
        # On a terminal the picture covers standard error while it is saved.
        env = dict(os.environ, TRISNAP_DISPLAY="term", TRISNAP_FORMAT="png", TERM="xterm-256color")
        for name in ("TRISNAP_SCENE", "TRISNAP_SCREENDUMP", "TRISNAP_TRACE", "TRISNAP_PORT",
                     "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        status, out = run_on_pty(TRISNAP, ["-o", "scene"], env, work, b"  ")
        check(status == 249 and
              said_once_on_text_screen(out, "trisnap: SCENELR.PNG: cannot be created"),
              "PNG file not created, on a terminal: status %d, the note not once after the "
              "picture" % status)


def main():
    if HAVE_PNG:
        test_written("png", ("-o", "scene"), "SCENE")
        test_written("pcx,png", ("-o", "shots/take.tif"), "shots/TAKE")
        test_written("png,pcx,png", ("scene", "-o"), "SCENE")
        test_pcx_only()
        test_png_not_created()
        test_refused("gif", 'trisnap: TRISNAP_FORMAT=gif: "gif" is no format; the formats are '
                            'pcx and png\n')
        test_refused("pcx,,png", 'trisnap: TRISNAP_FORMAT=pcx,,png: "" is no format; the '
                                 'formats are pcx and png\n')
    else:
        test_pcx_only()
        test_refused("png", "trisnap: TRISNAP_FORMAT=png: this build writes no PNG files (the "
                            "PNG library was not found when it was built)\n")
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all PNG output checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
