"""The terminal presenter during a whole capture run on a pseudo-terminal.

Usage: presenter_term_run_test.py TRISNAP

Runs `trisnap` with TRISNAP_DISPLAY=term on a pseudo-terminal of 100 x 30
cells, presses a key once the focus window shows and another once the high
resolution picture has been drawn, and checks what reached the terminal:
the instructions on the normal screen, then the alternate screen with 24-bit
colour half blocks inside the 4:3 area that fits (80 x 60 half-cell pixels,
columns 11 to 90), back to the normal screen at the end, the keys not
echoed, and the terminal's line input and echo restored after the program.
"""

import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios

# The shared helpers of the run tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from run_helpers import Failures, program_argument

ENTER_ALTERNATE = b"\x1b[?1049h"
LEAVE_ALTERNATE = b"\x1b[?1049l"
SKIPPED = 77   # the exit status CTest counts as a skipped test


def read_until(fd, out, done, timeout):
    """Appends output to `out` until done(out) or `timeout` s have passed (a
    picture that stays is written again each second, so output never stops).

    True when done(out) holds or the terminal was closed (the program ended).
    """
    import time
    deadline = time.monotonic() + timeout
    while not done(out):
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            return False
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return True
        if not chunk:
            return True
        out += chunk
    return True


def main():
    trisnap = program_argument()
    failures = Failures()
    check = failures.check

    env = dict(os.environ, TRISNAP_DISPLAY="term")
    for name in ("TRISNAP_SCREENDUMP", "TRISNAP_SCENE", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    workdir = os.environ.get("TMPDIR", "/tmp")
    try:
        pid, master = pty.fork()
    except OSError as e:
        print("SKIP: no pseudo-terminal:", e)
        return SKIPPED
    if pid == 0:
        os.chdir(workdir)
        os.execve(trisnap, [trisnap], env)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))

    out = bytearray()
    focus_shown = lambda o: ENTER_ALTERNATE in o and o.count("\u2580".encode()) > 100
    shown = read_until(master, out, focus_shown, 30) and focus_shown(out)
    check(shown, "the focus window never appeared")
    os.write(master, b"x")
    # Captures and drawings run; the program then waits for the last key.
    read_until(master, out, lambda o: False, 2)
    os.write(master, b"y")
    # Read until the program closes the terminal, so that it never blocks on
    # a full terminal; a program that does not end is stopped.
    ended = read_until(master, out, lambda o: False, 120)
    if not ended:
        finished, status = os.waitpid(pid, os.WNOHANG)
        if finished == 0:
            os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "exit status %r" % status)
    modes = termios.tcgetattr(master)[3]
    os.close(master)

    text = bytes(out)
    check(text.find(b"Press any key after third image") < text.find(ENTER_ALTERNATE),
          "the instructions come before the alternate screen")
    check(text.rfind(LEAVE_ALTERNATE) > text.rfind("\u2580".encode()),
          "the run ends on the normal screen")
    check(re.search(rb"\x1b\[38;2;(\d+);\1;\1m", text) is not None, "gray 24-bit foreground colours")
    check(re.search(rb"\x1b\[48;2;(\d+);\1;\1m", text) is not None, "gray 24-bit background colours")
    positions = [(int(r), int(c)) for r, c in re.findall(rb"\x1b\[(\d+);(\d+)H", text)]
    check(positions != [], "cells are placed with cursor moves")
    check(all(1 <= r <= 30 and 11 <= c <= 90 for r, c in positions),
          "cells outside the 80 x 30 area: %s" % [p for p in positions if not (11 <= p[1] <= 90)][:5])
    # Nothing drawn on the alternate screen holds a letter x or y: an echo would.
    drawn = text[text.find(ENTER_ALTERNATE):]
    check(b"x" not in drawn and b"y" not in drawn, "keys are not echoed")
    check(modes & termios.ICANON and modes & termios.ECHO, "line input and echo restored")

    return failures.report()


if __name__ == "__main__":
    sys.exit(main())
