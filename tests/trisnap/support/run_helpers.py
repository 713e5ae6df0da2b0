"""What the scripts that run the capture program share: the program named on
their command line, the list of failed checks that a run prints at its end,
a run on a pseudo-terminal, and the rights to real-time priority and locked
memory a run may be given or denied.
"""

import os
import pty
import select
import shutil
import subprocess
import sys
import time

ENTER_ALTERNATE = b"\x1b[?1049h"
LEAVE_ALTERNATE = b"\x1b[?1049l"


def program_argument():
    """The program under test, the script's one argument, as an absolute path."""
    return os.path.abspath(sys.argv[1])


class Failures(list):
    """The descriptions of the checks that failed, so that a run reports all of them."""

    def check(self, ok, what):
        if not ok:
            self.append(what)

    def report(self, name=None):
        """Prints every failure, then with a name a summary line; returns the exit status."""
        for what in self:
            print("FAIL:", what)
        if name is not None:
            print("%s: %s" % (name, "ok" if not self else "%d failures" % len(self)))
        return 1 if self else 0


def run_on_pty(program, args, env, cwd, keys, key_gap_s=2, timeout_s=240):
    """Runs program on a pseudo-terminal, typing `keys` one byte at a time:
    the first once the alternate screen is entered, each next key_gap_s
    later. Returns (exit status, everything written to the terminal); a
    program still running after timeout_s is killed."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(program, [program, *args], env)
    out = b""
    keys = list(keys)
    next_key_at = None
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if keys and next_key_at is None and ENTER_ALTERNATE in out:
            next_key_at = time.monotonic()
        if keys and next_key_at is not None and time.monotonic() >= next_key_at:
            os.write(fd, bytes([keys.pop(0)]))
            next_key_at = time.monotonic() + key_gap_s
        ready, _, _ = select.select([fd], [], [], 0.2)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        out += data
    finished, status = os.waitpid(pid, os.WNOHANG)
    if finished == 0:
        os.kill(pid, 9)
        _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), out


def said_once_on_text_screen(out, text):
    """Whether `text` reached the terminal exactly once, and not while the
    alternate screen covered it."""
    said = text.encode()
    at = out.find(said)
    return (at >= 0 and out.count(said) == 1 and
            out.rfind(ENTER_ALTERNATE, 0, at) < out.rfind(LEAVE_ALTERNATE, 0, at))


def may_run_realtime():
    """Whether this process may take a real-time priority (root or CAP_SYS_NICE)."""
    chrt = shutil.which("chrt")
    return chrt is not None and subprocess.run([chrt, "-f", "1", "true"]).returncode == 0


def dropping_prefix():
    """A command prefix that takes away the rights to real-time priority and
    locked memory, or None when this system has none."""
    setpriv = shutil.which("setpriv")
    if setpriv is None:
        return None
    prefix = (setpriv, "--bounding-set=-sys_nice,-ipc_lock", "--")
    return prefix if subprocess.run(list(prefix) + ["true"]).returncode == 0 else None
