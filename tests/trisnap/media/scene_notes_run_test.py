"""Damaged and cut videos as the camera's scene, run on the built program.

Usage: scene_notes_run_test.py TRISNAP

Videos of 4 s at 25 frames per second are made at test time by the ffmpeg
tool (H.264 in Matroska, MJPEG in AVI). In each, the largest packet about
2 s in is found with ffprobe; a copy has 32 bytes in the middle of that
packet changed, another copy ends in the middle of it. A whole capture run
(about 21 s of the emulated machine's time, so the video plays through
five times) with such a copy as the scene says on standard error, once:

  trisnap: scene NAME: damaged at T s; playing on from the next good frame
  trisnap: scene NAME: cut at T s; playing it again from its first frame

with T, to a tenth of a second, the damaged packet's presentation time, or
where the frames before the cut end. The intact video says nothing. On a
pseudo-terminal showing the pictures, the note comes once the text screen
is back, not over the pictures.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

# The shared helpers of the run tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from run_helpers import (LEAVE_ALTERNATE, Failures, program_argument, run_on_pty,
                         said_once_on_text_screen)

FRAME_S = 0.04
VIDEOS = [
    ("video.mkv", ["-c:v", "libx264", "-threads", "1", "-pix_fmt", "yuv420p"]),
    ("video.avi", ["-c:v", "mjpeg", "-q:v", "3"]),
]
NOTE = re.compile(r"trisnap: scene (\S+): (damaged|cut) at (\d+\.\d) s; (.*)")
GOES_ON = {"damaged": "playing on from the next good frame",
           "cut": "playing it again from its first frame"}


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", *args],
                   check=True)


def largest_packet(path, first, last):
    """(pts in s, pos, size) of the largest video packet numbered first..last in file order."""
    listing = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
         "packet=pts_time,pos,size", "-of", "csv=p=0", path],
        check=True, capture_output=True, text=True).stdout.split()
    packets = [(float(t), int(p), int(s)) for t, s, p in
               (line.split(",") for line in listing[first:last + 1])]
    return max(packets, key=lambda packet: packet[2])


def run(trisnap, work, scene):
    """Runs trisnap on a scene with no screen; returns (status, stderr)."""
    env = dict(os.environ, TRISNAP_DISPLAY="none", TRISNAP_SCENE=scene)
    env.pop("TRISNAP_REALTIME", None)
    result = subprocess.run([trisnap, "-o", "shot"], cwd=work, env=env, input=b"ab",
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
    return result.returncode, result.stderr.decode(errors="replace")


def notes_in(text):
    """The notes of the form above: [(scene, kind, seconds, what follows)]."""
    return [(m.group(1), m.group(2), float(m.group(3)), m.group(4))
            for m in NOTE.finditer(text.replace("\r\n", "\n"))]


def check_note(check, what, stderr, scene, kind, low, high):
    notes = notes_in(stderr)
    if len(notes) != 1 or stderr.count("\n") != 1:
        check(False, "%s: want one note, stderr %r" % (what, stderr))
        return
    name, got_kind, seconds, goes_on = notes[0]
    check((name, got_kind, goes_on) == (scene, kind, GOES_ON[kind]), "%s: %r" % (what, stderr))
    check(low - 0.05 <= seconds <= high + 0.05,
          "%s: %s at %.1f s, want %.2f to %.2f s" % (what, kind, seconds, low, high))


def main():
    trisnap = program_argument()
    if shutil.which("ffmpeg") is None or shutil.which("ffprobe") is None:
        print("scene_notes_run: the ffmpeg tool is not installed")
        return 77
    failures = Failures()
    check = failures.check
    with tempfile.TemporaryDirectory() as work:
        for name, codec in VIDEOS:
            path = os.path.join(work, name)
            ffmpeg("-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", *codec, path)
            status, stderr = run(trisnap, work, name)
            check(status == 0 and stderr == "", "%s: status %d, stderr %r" % (name, status, stderr))

            pts, pos, size = largest_packet(path, 45, 55)
            with open(path, "rb") as f:
                data = bytearray(f.read())
            middle = pos + size // 2
            damaged = data[:]
            for i in range(middle, middle + 32):
                damaged[i] ^= 0x5A
            for kind, content, low, high in (
                    ("damaged", damaged, pts, pts),
                    # The frames before the cut packet end within a few
                    # frames of its time (those it was a reference for are
                    # gone too).
                    ("cut", data[:middle], pts - 4 * FRAME_S, pts + FRAME_S)):
                scene = kind + "-" + name
                with open(os.path.join(work, scene), "wb") as f:
                    f.write(content)
                status, stderr = run(trisnap, work, scene)
                check(status == 0, "%s: status %d" % (scene, status))
                check_note(check, scene, stderr, scene, kind, low, high)

        # Shown on a terminal: the note is held while the pictures cover it.
        scene = "damaged-video.avi"
        env = dict(os.environ, TRISNAP_DISPLAY="term", TRISNAP_SCENE=scene, TERM="xterm-256color")
        for name in ("TRISNAP_SCREENDUMP", "TRISNAP_REALTIME", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        status, out = run_on_pty(trisnap, ["-o", "shot"], env, work, b"ab")
        check(status == 0, "%s on a terminal: status %d" % (scene, status))
        check(said_once_on_text_screen(out, "trisnap: scene %s: damaged at " % scene),
              "%s on a terminal: the note not once after the pictures: %r"
              % (scene, out[out.rfind(LEAVE_ALTERNATE):][:300]))
    return failures.report("scene_notes_run")


if __name__ == "__main__":
    sys.exit(main())
