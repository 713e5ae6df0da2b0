"""Pictures, videos and bad inputs as the camera's scene, run on the built program.

Usage: scene_media_run_test.py TRISNAP

The scenes are made at test time by the ffmpeg tool from patterns this
script writes as PGM/PPM or raw frames:

  - a PNG and a BMP of the same pixels as a PPM give PCX files byte for byte
    equal to the PPM's run; a JPEG of a smooth picture comes within one gray
    level of its PPM's (two of the 64 levels of the 320x200 picture);
  - a lossless video (FFV1 in Matroska) whose frame i is one gray level,
    17 * (i mod 16), shows the time rule: the 640x480 capture's column x
    reads its even rows from a field 2 x field times after the first and its
    odd rows from the field after that, so there is one start time T for
    which every column's gray level is the frame shown at T + 2 x F (even
    rows) and T' + 2 x F (odd rows), F = 525 * 31,778 ns;
  - a missing file, a file that is no picture, a sound file and a camera
    that is not there end the run with one line on standard error and
    status 1 before anything is shown, the terminal untouched.
"""

import io
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

# The shared helpers of the run tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from run_helpers import Failures, program_argument, run_on_pty

FIELD_NS = 525 * 31778
FRAME_NS = 100_000_000          # the video's 10 frames per second
LEVELS = 16                     # frames before the video's gray levels repeat
VIDEO_FRAMES = 64


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", *args],
                   check=True)


def capture(trisnap, work, scene, realtime=False):
    """Runs trisnap -o on a scene; returns (status, stderr, {kind: PCX bytes})."""
    env = dict(os.environ, TRISNAP_DISPLAY="none", TRISNAP_SCENE=scene)
    env.pop("TRISNAP_REALTIME", None)
    run = subprocess.run([trisnap, "-o", "shot"], cwd=work, env=env, input=b"ab",
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
    pictures = {}
    for kind in ("LR", "MR", "HR"):
        path = os.path.join(work, "SHOT%s.PCX" % kind)
        if os.path.exists(path):
            with open(path, "rb") as f:
                pictures[kind] = f.read()
            os.remove(path)
    return run.returncode, run.stderr.decode(errors="replace"), pictures


def pixels(pcx):
    with Image.open(io.BytesIO(pcx)) as im:
        return im.size, im.tobytes()


def pattern_ppm(path, w, h):
    """Colours that change from every pixel to the next, with sharp edges."""
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        f.write(bytes((x * 255 // w + c * 40 + (y * 3 if c == 1 else 0)) % 256
                      for y in range(h) for x in range(w) for c in range(3)))


def smooth_ppm(path, w, h):
    """Colours that change slowly, the kind lossy coding keeps well."""
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        f.write(bytes(v for y in range(h) for x in range(w)
                      for v in (x * 255 // w, y * 255 // h, 64 + (x + y) * 127 // (w + h))))


def wrapped(lo, hi, period):
    """The interval [lo, hi) modulo period, as one or two intervals within [0, period)."""
    length = hi - lo
    lo %= period
    hi = lo + length
    if hi <= period:
        return [(lo, hi)]
    return [(lo, period), (0, hi - period)]


def start_times(levels, period):
    """The start times T (modulo period) for which column x shows the frame
    of gray level levels[x] at time T + 2 x F; empty when there is none."""
    candidates = [(0, period)]
    for x, level in enumerate(levels):
        allowed = wrapped(level * FRAME_NS - 2 * x * FIELD_NS,
                          (level + 1) * FRAME_NS - 2 * x * FIELD_NS, period)
        candidates = [(max(a, c), min(b, d)) for a, b in candidates for c, d in allowed
                      if max(a, c) < min(b, d)]
        if not candidates:
            return []
    return candidates


def check_stills(trisnap, work, check):
    pattern_ppm(os.path.join(work, "pattern.ppm"), 320, 240)
    ffmpeg("-i", os.path.join(work, "pattern.ppm"), os.path.join(work, "pattern.png"))
    ffmpeg("-i", os.path.join(work, "pattern.ppm"), os.path.join(work, "pattern.bmp"))
    status, err, want = capture(trisnap, work, "pattern.ppm")
    check(status == 0 and sorted(want) == ["HR", "LR", "MR"], "PPM run: %d %s" % (status, err))
    for name in ("pattern.png", "pattern.bmp"):
        status, err, got = capture(trisnap, work, name)
        check(status == 0, "%s: status %d, %s" % (name, status, err))
        for kind in want:
            check(got.get(kind) == want[kind], "%s: %s PCX differs from the PPM's" % (name, kind))
    # A JPEG of a smooth picture: within one level of the PPM's at 16 levels,
    # two at 64.
    smooth_ppm(os.path.join(work, "smooth.ppm"), 320, 240)
    ffmpeg("-i", os.path.join(work, "smooth.ppm"), "-q:v", "2", os.path.join(work, "smooth.jpg"))
    _, _, want = capture(trisnap, work, "smooth.ppm")
    status, err, got = capture(trisnap, work, "smooth.jpg")
    check(status == 0, "JPEG: status %d, %s" % (status, err))
    for kind in want:
        if kind not in got:
            check(False, "JPEG: no %s picture" % kind)
            continue
        (size, a), (_, b) = pixels(got[kind]), pixels(want[kind])
        worst = max(abs(p - q) for p, q in zip(a, b))
        check(worst <= (2 if kind == "LR" else 1),
              "JPEG %s: a level differs by %d from the PPM's" % (kind, worst))


def check_video(trisnap, work, check):
    raw = os.path.join(work, "levels.raw")
    with open(raw, "wb") as f:
        for i in range(VIDEO_FRAMES):
            f.write(bytes([17 * (i % LEVELS)]) * (64 * 48))
    ffmpeg("-f", "rawvideo", "-pix_fmt", "gray", "-s", "64x48", "-r", "10", "-i", raw,
           "-c:v", "ffv1", os.path.join(work, "levels.mkv"))
    status, err, got = capture(trisnap, work, "levels.mkv")
    check(status == 0 and "HR" in got, "video run: status %d, %s" % (status, err))
    if "HR" not in got:
        return
    (w, h), hr = pixels(got["HR"])
    check((w, h) == (640, 480), "video HR size %s" % ((w, h),))
    # Row 0 (an even field) and row 1 (the odd field after it) of every
    # column: one start time must explain all 640 columns.
    for row in (0, 1):
        levels = [hr[row * w + x] for x in range(w)]
        check(start_times(levels, LEVELS * FRAME_NS),
              "row %d: no start time gives the columns' frames %s..." % (row, levels[:24]))
    # Within a field (under 17 ms) a 100 ms frame changes at most once, to
    # the next one: each column's even rows, and its odd rows, are one level
    # or two in order.
    for x in range(w):
        for parity in (0, 1):
            column = [hr[y * w + x] for y in range(parity, h, 2)]
            steps = [(a, b) for a, b in zip(column, column[1:]) if a != b]
            if len(steps) > 1 or any(b != (a + 1) % LEVELS for a, b in steps):
                check(False, "column %d, %s rows: frames %s" % (
                    x, "odd" if parity else "even", steps))
    # The levels climb: over the capture's 21 s the video is played through
    # more than once, so every level appears.
    check(sorted(set(hr)) == list(range(LEVELS)), "levels seen: %s" % sorted(set(hr)))


def check_bad_inputs(trisnap, work, check):
    with open(os.path.join(work, "notes.png"), "w") as f:
        f.write("not a picture\n")
    ffmpeg("-f", "lavfi", "-i", "sine=d=0.2", os.path.join(work, "tone.wav"))
    cases = [
        ("missing.png", "trisnap: scene file missing.png: cannot be opened\n"),
        ("notes.png", "trisnap: scene file notes.png: not a picture or video that can be decoded\n"),
        ("tone.wav", "trisnap: scene file tone.wav: has no video stream\n"),
        ("v4l2:/dev/no-such-camera",
         "trisnap: camera /dev/no-such-camera: cannot be opened (No such file or directory)\n"),
    ]
    for scene, message in cases:
        status, err, got = capture(trisnap, work, scene)
        check((status, err, got) == (1, message, {}),
              "%s: status %d, stderr %r, pictures %s" % (scene, status, err, sorted(got)))
        env = dict(os.environ, TRISNAP_DISPLAY="term", TRISNAP_SCENE=scene, TERM="xterm-256color")
        status, out = run_on_pty(trisnap, ["-o", "shot"], env, work, b"")
        shown = out.decode(errors="replace")
        check(status == 1 and shown.replace("\r\n", "\n") == message,
              "%s on a terminal: status %d, shown %r" % (scene, status, shown))


def main():
    trisnap = program_argument()
    if shutil.which("ffmpeg") is None:
        print("scene_media_run: the ffmpeg tool is not installed")
        return 77
    failures = Failures()
    with tempfile.TemporaryDirectory() as work:
        check_stills(trisnap, work, failures.check)
        check_video(trisnap, work, failures.check)
        check_bad_inputs(trisnap, work, failures.check)
    return failures.report("scene_media_run")


if __name__ == "__main__":
    sys.exit(main())
