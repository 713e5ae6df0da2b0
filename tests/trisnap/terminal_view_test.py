"""What a person at a terminal sees of trisnap and pcxshow, on pseudo-terminals.

Usage: terminal_view_test.py TRISNAP PCXSHOW

- Ctrl-Z during the focus window gives the terminal back (normal screen,
  line input and echo) while the program is stopped; going on takes it again
  and draws the whole picture anew, and keys are not echoed after it.
- A DISPLAY that names no X server: the picture comes on the terminal and
  one note on standard error says why there is no window.
- `pcxshow -c FILE OUT` shows the picture on the terminal and writes OUT
  only after the key.
"""

import os
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

from run_helpers import Failures

ENTER_ALTERNATE = b"\x1b[?1049h"
LEAVE_ALTERNATE = b"\x1b[?1049l"
HALF_BLOCK = "\u2580".encode()
SKIPPED = 77

# Runs the program named by argv[1:] in a process group of its own in the
# terminal's foreground, as a shell runs a job, so that Ctrl-Z stops it; waits
# for it (also through stops) and ends with its status.
JOB_SHELL = r"""
import os, signal, sys
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if not os.WIFSTOPPED(status):
        break
os._exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
"""


class Terminal:
    """A program on a pseudo-terminal of 100 x 30 cells and all it wrote."""

    def __init__(self, argv, env, cwd):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        self.out = bytearray()
        self.closed = False

    def read_until(self, done, timeout):
        """Reads until done(out) or `timeout` s have passed; done(out)."""
        deadline = time.monotonic() + timeout
        while not done(self.out) and not self.closed:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                break
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                self.closed = True
            self.out += chunk
        return done(self.out)

    def line_input(self):
        modes = termios.tcgetattr(self.master)[3]
        return bool(modes & termios.ICANON) and bool(modes & termios.ECHO)

    def finish(self, timeout=120):
        """Reads to the end; the exit status (None when it had to be killed)."""
        self.read_until(lambda o: False, timeout)
        # The terminal closes a little before the process has ended.
        deadline = time.monotonic() + 60
        finished, status = os.waitpid(self.pid, os.WNOHANG)
        while finished == 0 and time.monotonic() < deadline:
            time.sleep(0.05)
            finished, status = os.waitpid(self.pid, os.WNOHANG)
        if finished == 0:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            status = None
        os.close(self.master)
        return os.WEXITSTATUS(status) if status is not None and os.WIFEXITED(status) else None


def clean_env(**settings):
    env = dict(os.environ, **settings)
    for name in ("TRISNAP_SCREENDUMP", "TRISNAP_SCENE", "TRISNAP_REALTIME", "DISPLAY",
                 "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        if name not in settings:
            env.pop(name, None)
    return env


def child_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            children = f.read().split()
    except OSError:
        return None
    return int(children[0]) if children else None


def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def wait_for(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def check_stop_and_continue(trisnap, work, failures):
    check = failures.check
    term = Terminal([sys.executable, "-c", JOB_SHELL, trisnap], clean_env(TRISNAP_DISPLAY="term"),
                    work)
    focus = lambda o: ENTER_ALTERNATE in o and o.count(HALF_BLOCK) > 100
    check(term.read_until(focus, 30), "Ctrl-Z: the focus window never appeared")
    job = child_of(term.pid)
    check(job is not None, "Ctrl-Z: the program's process not found")
    if job is None:
        term.finish(1)
        return
    mark = len(term.out)
    os.write(term.master, b"\x1a")
    stopped = wait_for(lambda: process_state(job) == "T", 10)
    check(stopped, "Ctrl-Z: the program did not stop")
    term.read_until(lambda o: LEAVE_ALTERNATE in o[mark:], 5)
    check(LEAVE_ALTERNATE in term.out[mark:], "Ctrl-Z: the normal screen is not back while stopped")
    check(b"\x1b[?25h" in term.out[mark:], "Ctrl-Z: the cursor is not shown while stopped")
    check(term.line_input(), "Ctrl-Z: line input and echo are not back while stopped")

    mark = len(term.out)
    os.kill(job, signal.SIGCONT)
    # The whole picture comes again: every cell of the 80 x 30 area.
    redrawn = lambda o: ENTER_ALTERNATE in o[mark:] and o[mark:].count(HALF_BLOCK) >= 80 * 30
    check(term.read_until(redrawn, 10), "after fg: the alternate screen and the whole picture "
          "are not back (%d cells)" % term.out[mark:].count(HALF_BLOCK))
    check(wait_for(lambda: not term.line_input(), 5), "after fg: raw input is not back")
    mark = len(term.out)
    os.write(term.master, b"q")
    term.read_until(lambda o: False, 2)
    os.write(term.master, b"z")
    status = term.finish()
    check(b"q" not in term.out[mark:] and b"z" not in term.out[mark:],
          "after fg: keys are echoed onto the picture")
    check(status == 0, "Ctrl-Z run: exit status %r" % status)


def check_display_without_server(trisnap, work, failures):
    check = failures.check
    with_window = b"libSDL2" in subprocess.run(["ldd", trisnap], stdout=subprocess.PIPE).stdout
    term = Terminal([trisnap], clean_env(DISPLAY=":77"), work)
    focus = lambda o: ENTER_ALTERNATE in o and o.count(HALF_BLOCK) > 100
    check(term.read_until(focus, 30), "DISPLAY without a server: no picture on the terminal")
    os.write(term.master, b"x")
    term.read_until(lambda o: False, 2)
    os.write(term.master, b"y")
    status = term.finish()
    notes = term.out.count(b"no window")
    check(notes == (1 if with_window else 0),
          "DISPLAY without a server: %d notes about the window" % notes)
    check(status == 0, "DISPLAY without a server: exit status %r" % status)


def pillow_picture(path):
    from PIL import Image
    image = Image.new("P", (320, 200))
    image.putpalette([c for i in range(256) for c in (i, 255 - i, i // 2)])
    image.putdata([(x + y) & 255 for y in range(200) for x in range(320)])
    image.save(path)


def check_copy_shows_then_writes(pcxshow, work, failures):
    check = failures.check
    pillow_picture(os.path.join(work, "shown.pcx"))
    out_path = os.path.join(work, "copy.pcx")
    term = Terminal([pcxshow, "-c", "shown.pcx", "copy.pcx"], clean_env(TRISNAP_DISPLAY="term"),
                    work)
    # The area of 80 x 30 cells, every cell drawn.
    shown = lambda o: ENTER_ALTERNATE in o and o.count(HALF_BLOCK) >= 80 * 30
    check(term.read_until(shown, 30), "pcxshow -c: the picture never reached the terminal")
    time.sleep(0.3)
    check(not os.path.exists(out_path), "pcxshow -c: the copy is written before the key")
    os.write(term.master, b"k")
    status = term.finish()
    check(status == 0 and os.path.exists(out_path),
          "pcxshow -c: after the key, status %r and copy written %s"
          % (status, os.path.exists(out_path)))


def main():
    trisnap, pcxshow = (os.path.abspath(p) for p in sys.argv[1:3])
    failures = Failures()
    try:
        os.close(os.openpty()[0])
    except OSError as e:
        print("SKIP: no pseudo-terminal:", e)
        return SKIPPED
    with tempfile.TemporaryDirectory() as work:
        check_stop_and_continue(trisnap, work, failures)
        check_display_without_server(trisnap, work, failures)
        check_copy_shows_then_writes(pcxshow, work, failures)
    return failures.report("terminal_view")


if __name__ == "__main__":
    sys.exit(main())
