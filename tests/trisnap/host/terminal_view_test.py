"""What a person at a terminal sees of trisnap and pcxshow, on pseudo-terminals.

Usage: terminal_view_test.py TRISNAP PCXSHOW

- A capture run on a still scene: the 4000 ms wait takes 4 s of wall time,
  the focus window uses well under half a core, and after the key each of
  the three pictures reaches the terminal, the 320x200 and 640x200 ones
  while the next capture runs; paced to the wall clock (TRISNAP_REALTIME=1)
  output keeps arriving through the captures. With no presenter the same
  run takes no wall time for its waits, and the port trace is the same
  with the terminal presenter as with none.

- Ctrl-Z during the focus window gives the terminal back (normal screen,
  line input and echo) while the program is stopped; going on takes it again
  and draws the whole picture anew, and keys are not echoed after it.
- A DISPLAY that names no X server: the picture comes on the terminal and
  one note on standard error says so, naming the display and what is shown
  instead.
- `pcxshow -c FILE OUT` shows the picture on the terminal and writes OUT
  only after the key.
"""

import os
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

# The shared helpers of the run tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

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
    """A program on a pseudo-terminal of 100 x 30 cells and all it wrote.

    `typed` is typed ahead: the terminal has taken it in (and echoed it)
    before the program starts, so that the program finds it there however
    late it is scheduled; typed_in tells whether that happened."""

    def __init__(self, argv, env, cwd, typed=b""):
        self.master, slave = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        self.typed_in = self._type_ahead(typed)
        self.pid = os.fork()
        if self.pid == 0:
            os.close(self.master)
            os.login_tty(slave)
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        os.close(slave)
        self.out = bytearray()
        self.arrivals = []   # (time, length of out after the chunk)
        self.closed = False

    def _type_ahead(self, typed, timeout=30):
        """Types `typed` and waits for its echo: then it is in the terminal's
        input, held there until a program reads it."""
        if not typed:
            return True
        os.write(self.master, typed)
        echo = b""
        deadline = time.monotonic() + timeout
        while not echo.endswith(typed):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                return False
            echo += os.read(self.master, 1024)
        return True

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
            self.arrivals.append((time.monotonic(), len(self.out)))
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
    # Whether this build can open a window at all: it says so when asked for one.
    probe = subprocess.run([trisnap, "?"], env=clean_env(TRISNAP_DISPLAY="sdl", TRISNAP_VGA="absent"),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, cwd=work)
    with_window = b"no window support" not in probe.stderr
    # The window library's failed start leaves a block of the message-bus
    # library behind, which a sanitizer build would report as our leak.
    suppressions = os.path.join(work, "leaks.supp")
    with open(suppressions, "w") as f:
        f.write("leak:libdbus-1.so\n")
    term = Terminal([trisnap], clean_env(DISPLAY=":77", LSAN_OPTIONS="suppressions=" + suppressions),
                    work)
    focus = lambda o: ENTER_ALTERNATE in o and o.count(HALF_BLOCK) > 100
    check(term.read_until(focus, 30), "DISPLAY without a server: no picture on the terminal")
    os.write(term.master, b"x")
    term.read_until(lambda o: False, 2)
    os.write(term.master, b"y")
    status = term.finish()
    note = b"trisnap: DISPLAY=:77 has no X server; showing the picture in the terminal\r\n"
    notes = term.out.count(b"X server")
    check(notes == (1 if with_window else 0) and (not with_window or note in term.out),
          "DISPLAY without a server: %d notes about the window: %r"
          % (notes, [l for l in term.out.split(b"\n") if b"X server" in l]))
    check(status == 0, "DISPLAY without a server: exit status %r" % status)


TOKEN = re.compile(rb"\x1b\[(\d+);(\d+)H|\x1b\[([34])8;2;(\d+);(\d+);(\d+)m|\x1b\[0m"
                   rb"|\x1b\[2J|\x1b\[\?1049h|\xe2\x96\x80")


def pictures(data):
    """The pictures a terminal showed: (offset, picture) after each frame the
    terminal presenter wrote, the picture as the sorted cells of the screen,
    ((row, column), (foreground, background)) each."""
    cells = {}
    row = col = 1
    fg = bg = None
    shown = []
    for m in TOKEN.finditer(data):
        token = m.group(0)
        if m.group(1):
            row, col = int(m.group(1)), int(m.group(2))
        elif m.group(3):
            colour = (int(m.group(4)), int(m.group(5)), int(m.group(6)))
            if m.group(3) == b"3":
                fg = colour
            else:
                bg = colour
        elif token == b"\x1b[0m":
            # The end of a frame (or the start of one after a new grid).
            shown.append((m.end(), tuple(sorted(cells.items()))))
        elif token in (b"\x1b[2J", b"\x1b[?1049h"):
            cells = {}
        else:
            cells[(row, col)] = (fg, bg)
            col += 1
    return shown


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    return width, height, fields[4][-width * height * 3:]


def on_terminal(path):
    """A screen dump as the terminal presenter draws it on 100 x 30 cells:
    80 x 60 half-cell pixels from column 11, two a cell."""
    width, height, rgb = read_ppm(path)
    pixel = lambda x, y: tuple(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3])
    cells = {}
    for row in range(30):
        for col in range(80):
            x = col * width // 80
            cells[(row + 1, col + 11)] = (pixel(x, 2 * row * height // 60),
                                          pixel(x, (2 * row + 1) * height // 60))
    return tuple(sorted(cells.items()))


def still_scene(path):
    """A still scene of smooth gray ramps: its 64-level and 16-level
    pictures differ, and so do the 320-, 640- and 480-line samplings."""
    width, height = 320, 240
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (width, height))
        f.write(bytes(((x * 255) // width + (y * 97) // height) & 255
                      for y in range(height) for x in range(width)))


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def check_capture_run(trisnap, work, failures, realtime):
    check = failures.check
    label = "real time" if realtime else "virtual time"
    scene = os.path.join(work, "still.pgm")
    still_scene(scene)
    dump_dir = os.path.join(work, "dumps-" + ("real" if realtime else "virtual"))
    os.mkdir(dump_dir)
    settings = dict(TRISNAP_DISPLAY="term", TRISNAP_SCENE=scene, TRISNAP_SCREENDUMP=dump_dir)
    if realtime:
        settings["TRISNAP_REALTIME"] = "1"
    term = Terminal([trisnap, "-o", "still"], clean_env(**settings), work)
    instructions = lambda o: b"Press any key after third image" in o
    focus = lambda o: ENTER_ALTERNATE in o and o.count(HALF_BLOCK) > 100
    check(term.read_until(instructions, 30), "%s: no instructions" % label)
    said = term.arrivals[-1][0]
    check(term.read_until(focus, 30), "%s: the focus window never appeared" % label)
    start = term.out.find(ENTER_ALTERNATE)
    shown_at = next(t for t, n in term.arrivals if n > start)
    wait = shown_at - said
    check(3.6 <= wait <= 4.4, "%s: the 4000 ms wait took %.2f s" % (label, wait))
    if not realtime:
        # The focus window at the camera's pace: the process mostly sleeps.
        time.sleep(0.5)
        before, t0 = cpu_seconds(term.pid), time.monotonic()
        term.read_until(lambda o: False, 3)
        used = (cpu_seconds(term.pid) - before) / (time.monotonic() - t0)
        check(used < 0.5, "%s: the focus window uses %.2f of a core" % (label, used))
    mark = len(term.out)
    key_at = time.monotonic()
    os.write(term.master, b"x")
    # The program waits for the last key once the 640x480 picture is saved.
    saved = lambda o: os.path.exists(os.path.join(work, "STILLHR.PCX"))
    check(term.read_until(saved, 150), "%s: the captures never ended" % label)
    term.read_until(lambda o: False, 1.5)
    os.write(term.master, b"y")
    status = term.finish()
    check(status == 0, "%s: exit status %r" % (label, status))

    # The three pictures as the screen dumps hold them, and where each first
    # reached the terminal after the key.
    dumps = sorted(os.listdir(dump_dir))[-3:]
    expected = [on_terminal(os.path.join(dump_dir, d)) for d in dumps]
    first = {}
    for at, picture in pictures(bytes(term.out)):
        if at > mark and picture in expected and picture not in first:
            first[picture] = at
    arrival = lambda offset: next(t for t, n in term.arrivals if n >= offset) - key_at
    names = ("320x200", "640x200", "640x480")
    for name, picture in zip(names, expected):
        check(picture in first, "%s: the %s picture never reached the terminal" % (label, name))
    # Each capture runs while the picture before it is shown: the 320x200
    # picture arrives before the 640x200 one is drawn, that one before the
    # 640x480 one.
    order = [first.get(p) for p in expected]
    check(None in order or order == sorted(order), "%s: pictures out of order %s" % (label, order))
    if realtime and None not in order:
        # Paced to the wall clock the captures take 5, 11 and 21 s: each
        # picture waits on the screen for the next capture's end, and output
        # keeps coming all through.
        times = [arrival(o) for o in order]
        check(times[1] - times[0] > 8 and times[2] - times[1] > 15,
              "%s: the pictures came at %s s after the key" % (label, ["%.1f" % t for t in times]))
        during = [key_at] + [t for t, n in term.arrivals if mark < n <= order[2]]
        gap = max(b - a for a, b in zip(during, during[1:]))
        check(gap < 1.6, "%s: output stopped for %.2f s during the captures" % (label, gap))
    for name in os.listdir(work):
        if name.endswith(".PCX"):
            os.remove(os.path.join(work, name))



def check_trace_is_the_presenters_own(trisnap, work, failures):
    """Showing the screen costs no emulated time: a run on the terminal and
    one with no presenter, both with their keys waiting before they start,
    make the same port accesses at the same virtual times. (A key that comes
    after the program first looks is another input: the focus window runs
    on until it comes, and without a presenter the 4000 ms wait takes no
    wall time, so keys written after the start may come late under load.)"""
    traces = {}
    for kind in ("term", "none"):
        trace = os.path.join(work, "trace-" + kind)
        env = clean_env(TRISNAP_DISPLAY=kind, TRISNAP_TRACE=trace)
        if kind == "term":
            term = Terminal([trisnap], env, work, typed=b"ab")
            failures.check(term.typed_in, "trace with term: the terminal never took the keys in")
            status = term.finish()
        else:
            keys, typing = os.pipe()
            os.write(typing, b"ab")
            os.close(typing)
            status = subprocess.run([trisnap], cwd=work, env=env, stdin=keys,
                                    stdout=subprocess.DEVNULL).returncode
            os.close(keys)
        failures.check(status == 0, "trace with %s: exit status %r" % (kind, status))
        with open(trace, "rb") as f:
            traces[kind] = f.read()
    failures.check(len(traces["none"]) > 1000 and traces["term"] == traces["none"],
                   "the terminal presenter changes the port trace (%d and %d bytes)"
                   % (len(traces["term"]), len(traces["none"])))


def check_no_presenter_takes_no_wall_time(trisnap, work, failures):
    """Without a person watching, the waits are virtual: a whole run takes
    far less than its 4000 ms wait. (A sanitizer build is too slow to tell.)"""
    if b"libasan" in subprocess.run(["ldd", trisnap], stdout=subprocess.PIPE).stdout:
        return
    # What counts is the time the program spent asleep: its wall time less
    # the time it ran and the time it waited for a processor, which a busy
    # machine adds. The scheduler's account of the program (run time and
    # queue time, /proc/PID/schedstat) is read once it has ended, before it is
    # reaped.
    began = time.monotonic()
    child = subprocess.Popen([trisnap, "-o", "scene"], cwd=work, stdin=subprocess.PIPE,
                             env=clean_env(TRISNAP_DISPLAY="none"), stdout=subprocess.DEVNULL)
    child.stdin.write(b"ab")
    child.stdin.close()
    while os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT | os.WNOHANG) is None:
        time.sleep(0.005)
    took = time.monotonic() - began
    try:
        with open("/proc/%d/schedstat" % child.pid) as f:
            ran_ns, queued_ns = (int(v) for v in f.read().split()[:2])
        asleep = took - (ran_ns + queued_ns) / 1e9
    except OSError:  # no scheduler statistics: the wall time alone
        asleep = took
    status = child.wait()
    failures.check(status == 0 and asleep < 2.0,
                   "no presenter: status %d after %.2f s, %.2f s of it asleep" % (status, took, asleep))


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
        check_capture_run(trisnap, work, failures, realtime=False)
        check_capture_run(trisnap, work, failures, realtime=True)
        check_no_presenter_takes_no_wall_time(trisnap, work, failures)
        check_trace_is_the_presenters_own(trisnap, work, failures)
        check_stop_and_continue(trisnap, work, failures)
        check_display_without_server(trisnap, work, failures)
        check_copy_shows_then_writes(pcxshow, work, failures)
    return failures.report("terminal_view")


if __name__ == "__main__":
    sys.exit(main())
