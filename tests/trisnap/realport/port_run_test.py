"""The capture program on a host parallel port, run on the ppdev stand-in.

Usage: port_run_test.py TRISNAP STANDIN_LIBRARY

Runs the built program with TRISNAP_PORT naming the path that the stand-in
(preloaded) answers with the digitizer model on its virtual clock, pausing
now and then as a busy computer does:
  - a whole run with -o: the three PCX files hold what the camera shows
    (as on the emulated PC), and what was taken again is said on stderr;
  - the same run without the right to real-time priority or locked memory:
    one note on stderr, the same pictures;
  - every sample answered too late: the first picture is incomplete, the
    program says so and ends with status 243 (-13), no file is written;
  - a port that cannot be had (missing, no permission, held by another
    program): one line on stderr, status 3, nothing on stdout;
  - a whole run on a pseudo-terminal with the terminal presenter: each
    picture reaches the terminal while the next one is captured, the
    640x200 one before the 640x480 capture has ended;
  - the notes on what was taken again, on that terminal: none while a
    picture is up, then all in order once the text screen is back, one for
    each picture, the focus window's captures summed in one; with standard
    error not the terminal, one note per capture as it comes;
  - TRISNAP_TRACE: the host port's accesses in the emulated trace's format,
    timed on the host's clock: the printer port's and timer's ports only, a
    masking around each column, times never going back.
"""

import os
import re
import subprocess
import sys
import tempfile

from PIL import Image

# The shared helpers of the run tests, and the capture test's scene and
# prediction.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))

from capture_pcx_test import first_difference, predicted, write_scene
from run_helpers import Failures, dropping_prefix, may_run_realtime, program_argument
from terminal_view_test import LEAVE_ALTERNATE, Terminal, clean_env, on_terminal, pictures

STANDIN_PATH = "/dev/parport-standin"


def run(trisnap, work, extra_env, prefix=(), timeout=300):
    env = dict(os.environ, TRISNAP_DISPLAY="none", TRISNAP_PORT=STANDIN_PATH,
               TRISNAP_STANDIN_PATH=STANDIN_PATH, TRISNAP_STANDIN_CLOCK="virtual",
               TRISNAP_STANDIN_SCENE="scene.pgm", LD_PRELOAD=os.path.abspath(sys.argv[2]))
    env.update(extra_env)
    # The keys are in the pipe before the program starts, so that its focus
    # loop, which looks for a key before each capture, takes none however
    # late a busy machine would let this process write them.
    keys, keys_in = os.pipe()
    os.write(keys_in, b"ab")
    os.close(keys_in)
    try:
        return subprocess.run(list(prefix) + [trisnap, "-o", "scene"], cwd=work, env=env,
                              stdin=keys, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout)
    finally:
        os.close(keys)


def pcx_files(work):
    return sorted(n for n in os.listdir(work) if n.endswith(".PCX"))


def check_pictures(check, work, what):
    for kind in ("LR", "MR", "HR"):
        name = os.path.join(work, "SCENE%s.PCX" % kind)
        if not os.path.exists(name):
            check(False, "%s: no SCENE%s.PCX" % (what, kind))
            continue
        width, height, want = predicted(kind)
        with Image.open(name) as im:
            check(im.size == (width, height), "%s %s: size %s" % (what, kind, im.size))
            got = im.tobytes()
            check(got == want, "%s %s: %s" % (what, kind, first_difference(got, want, width)))
        os.remove(name)


def standin_env(**settings):
    return dict(TRISNAP_PORT=STANDIN_PATH, TRISNAP_STANDIN_PATH=STANDIN_PATH,
                TRISNAP_STANDIN_CLOCK="virtual", TRISNAP_STANDIN_SCENE="scene.pgm",
                LD_PRELOAD=os.path.abspath(sys.argv[2]), **settings)


def check_screen_on_terminal(trisnap, work, check):
    """Each picture on the terminal while the next capture runs: the 320x200
    one before the 640x200 one is drawn, the 640x200 one before the 640x480
    one, which is drawn only once its capture has ended. The keys are typed
    ahead, so the run goes through without a pause of its own."""
    dumps = os.path.join(work, "dumps")
    os.mkdir(dumps)
    env = clean_env(**standin_env(TRISNAP_DISPLAY="term", TRISNAP_SCREENDUMP=dumps))
    term = Terminal([trisnap, "-o", "scene"], env, work, typed=b"xy")
    check(term.typed_in, "terminal: the terminal never took the keys in")
    status = term.finish(timeout=300)
    check(status == 0, "terminal: exit status %r" % status)
    names = ("320x200", "640x200", "640x480")
    shots = sorted(os.listdir(dumps))[-3:]
    if len(shots) < 3:
        check(False, "terminal: screen dumps %s" % shots)
        return
    expected = [on_terminal(os.path.join(dumps, d)) for d in shots]
    first = {}
    for at, picture in pictures(bytes(term.out)):
        if picture in expected and picture not in first:
            first[picture] = at
    for name, picture in zip(names, expected):
        check(picture in first, "terminal: the %s picture never reached the terminal" % name)
    order = [first.get(p) for p in expected]
    check(None in order or order == sorted(order), "terminal: pictures out of order %s" % order)
    for name in pcx_files(work):
        os.remove(os.path.join(work, name))


RETAKE_NOTE = r"\d+ samples taken again in (?:\d+|no) more fields"


def run_on_terminal(trisnap, work, stalls, wrap=()):
    """A run on a pseudo-terminal that lets the focus window capture a few
    times (the terminal presenter writes a picture that stays again each
    second of the stand-in's clock, and a focus capture takes seconds of it)
    before the first key; what the terminal got."""
    env = clean_env(**standin_env(TRISNAP_DISPLAY="term", TRISNAP_STANDIN_STALLS=stalls))
    term = Terminal(list(wrap) + [trisnap, "-o", "scene"], env, work)
    focused = term.read_until(lambda o: len(pictures(bytes(o))) >= 16, 300)
    os.write(term.master, b"x")
    saved = term.read_until(lambda o: os.path.exists(os.path.join(work, "SCENEHR.PCX")), 300)
    os.write(term.master, b"y")
    status = term.finish(timeout=300)
    for name in pcx_files(work):
        os.remove(os.path.join(work, name))
    return focused and saved, status, bytes(term.out)


def check_notes_held(trisnap, work, check):
    stalls = "100000,100,2000,50000,7"
    ran, status, out = run_on_terminal(trisnap, work, stalls)
    check(ran and status == 0, "held notes: ran %s, status %r" % (ran, status))
    end = out.rfind(LEAVE_ALTERNATE)
    check(out.find(b"trisnap:") > end, "held notes: a note over the picture at %d (the text "
          "screen is back at %d)" % (out.find(b"trisnap:"), end))
    said = out[end + len(LEAVE_ALTERNATE):].decode(errors="replace").splitlines()
    shape = re.compile(r"trisnap: (\d+x\d+) picture(, (\d+) captures)?: " + RETAKE_NOTE + "$")
    notes = [shape.match(line) for line in said if line.startswith("trisnap:")]
    check(None not in notes and [n.group(1) for n in notes] == ["100x100", "320x200", "640x200",
                                                               "640x480"], "held notes: %r" % said)
    check(None not in notes and notes[:1] != [] and notes[0].group(3) is not None and
          int(notes[0].group(3)) >= 2, "held notes: the focus captures not summed: %r" % said)

    # Standard error to a file: the notes come there as they come.
    ran, status, out = run_on_terminal(trisnap, work, stalls,
                                       wrap=("/bin/sh", "-c", 'exec "$0" "$@" 2>notes.txt'))
    check(ran and status == 0, "notes to a file: ran %s, status %r" % (ran, status))
    check(b"trisnap:" not in out, "notes to a file: a note on the terminal")
    with open(os.path.join(work, "notes.txt")) as f:
        lines = f.read().splitlines()
    plain = re.compile("trisnap: " + RETAKE_NOTE + "$")
    check(len(lines) >= 5 and all(plain.match(l) for l in lines), "notes to a file: %r" % lines)


def check_trace(trisnap, work, check):
    done = run(trisnap, work, {"TRISNAP_TRACE": "trace.txt"})
    check(done.returncode == 0, "trace: status %d" % done.returncode)
    counts, last, masked, masks = {}, 0, False, 0
    with open(os.path.join(work, "trace.txt")) as trace:
        lines = trace.read().splitlines()
    for line in lines:
        kind, port, value, time = line.split()
        if int(time) < last:
            check(False, "trace: time goes back at %r" % line)
            break
        last = int(time)
        if kind in ("mask", "unmask"):
            check(masked == (kind == "unmask") and (port, value) == ("0", "0"),
                  "trace: %r while %s" % (line, "masked" if masked else "unmasked"))
            masked = kind == "mask"
            masks += kind == "mask"
        else:
            counts[port] = counts.get(port, 0) + 1
    check(set(counts) == {"3bc", "3bd", "3be", "42", "43", "61", "62"},
          "trace: ports %s" % sorted(counts))
    # The three pictures' columns and the focus window's, at the least.
    check(masks >= 320 + 640 + 640, "trace: %d maskings" % masks)
    check(lines[:1] == ["out 3be b %s" % lines[0].split()[-1]] if lines else False,
          "trace: begins %r" % lines[:1])
    for name in pcx_files(work):
        os.remove(os.path.join(work, name))


def main():
    trisnap = program_argument()
    failures = Failures()
    check = failures.check
    pauses = {"TRISNAP_STANDIN_STALLS": "100000,100,2000,150000,5"}

    with tempfile.TemporaryDirectory() as work:
        write_scene(os.path.join(work, "scene.pgm"))

        check_screen_on_terminal(trisnap, work, check)
        check_notes_held(trisnap, work, check)
        check_trace(trisnap, work, check)

        done = run(trisnap, work, pauses)
        said = done.stderr.decode()
        check(done.returncode == 0, "run: status %d, stderr %r" % (done.returncode, said))
        lines = said.splitlines()
        check(len(lines) >= 1 and all(" samples taken again in " in l for l in lines),
              "run: stderr %r" % said)
        if may_run_realtime():
            check("no real-time priority" not in said, "run with the right to it: %r" % said)
        check_pictures(check, work, "run")

        drop = dropping_prefix()
        if drop is not None and may_run_realtime():
            bare = run(trisnap, work, pauses, prefix=drop)
            said = bare.stderr.decode()
            check(bare.returncode == 0, "no privileges: status %d, %r" % (bare.returncode, said))
            # One note; memory locking is refused too unless a sanitizer's
            # runtime answers it.
            notes = [l for l in said.splitlines() if l.startswith("trisnap: no ")]
            check(len(notes) == 1 and notes[0] in (
                "trisnap: no memory locking (Cannot allocate memory), real-time priority "
                "(Operation not permitted); samples may be late more often and be taken again",
                "trisnap: no real-time priority (Operation not permitted); samples may be late "
                "more often and be taken again"), "no privileges: notes %r" % notes)
            check_pictures(check, work, "no privileges")

        late = run(trisnap, work, {"TRISNAP_STANDIN_REQUEST_PAUSE": "70"})
        out = late.stdout.decode()
        check(late.returncode == 243, "late samples: status %d" % late.returncode)
        check(out.endswith("\nDigitize - picture incomplete\n"), "late samples: stdout ends %r" % out[-80:])
        # The first column is tried in the fields of the three even columns
        # behind it (as many as wait at once), then in fields of its own,
        # every second one read for the odd columns, 16 tries in all.
        check(late.stderr.decode() == "trisnap: 0 samples taken again in %d more fields\n" % (2 * (16 - 3) - 1) +
              "trisnap: capture incomplete: 200 samples of a column not taken in time within 16 "
              "more fields\n", "late samples: stderr %r" % late.stderr.decode())
        check(pcx_files(work) == [], "late samples: files %s" % pcx_files(work))

        unusable = [
            ("missing", {"TRISNAP_PORT": "/dev/parport-none-here"},
             "trisnap: /dev/parport-none-here: no parallel port there (No such file or directory); "
             "is the ppdev module loaded (modprobe ppdev)?\n"),
            ("permission", {"TRISNAP_STANDIN_FAIL": "permission"},
             "trisnap: %s: permission denied; the port needs a member of the lp group (or root)\n"
             % STANDIN_PATH),
            ("claimed", {"TRISNAP_STANDIN_FAIL": "claimed"},
             "trisnap: %s: the port is in use by another program or driver\n" % STANDIN_PATH),
        ]
        for what, env, message in unusable:
            failed = run(trisnap, work, env, timeout=60)
            check(failed.returncode == 3, "%s: status %d" % (what, failed.returncode))
            check(failed.stderr.decode() == message, "%s: stderr %r" % (what, failed.stderr.decode()))
            check(failed.stdout == b"", "%s: stdout %r" % (what, failed.stdout))
            check(pcx_files(work) == [], "%s: files %s" % (what, pcx_files(work)))

    return failures.report("port_run")


if __name__ == "__main__":
    sys.exit(main())
