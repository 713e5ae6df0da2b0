"""TRISNAP_PROBE=1: the program looks at the digitizer without taking a
picture and reports what it saw, a verdict and an exit status.

Usage: port_probe_test.py TRISNAP STANDIN_LIBRARY

Runs the built program on the ppdev stand-in (preloaded) set up as a
person's digitizer might be, and checks the figures the report prints
against what the stand-in was set to:
  - a healthy digitizer, on the virtual and on the wall clock: it answers,
    fields and lines of the camera's model, status 0;
  - a camera slower or faster than the model (TRISNAP_STANDIN_PACE): fields
    and lines that much longer or shorter, no field placed, a verdict that
    says a capture cannot keep its place, status 5;
  - a port too slow for the digitizer (TRISNAP_STANDIN_REQUEST_PAUSE): every
    sample late, the quickest no quicker than the pause, a verdict that
    names the port, status 5;
  - a computer that pauses the program now and then: some samples late,
    status 0; without the right to real-time priority the report says so,
    the verdict tells how to get it and no note comes on standard error;
  - no digitizer behind the port (TRISNAP_STANDIN_STATUS): the status byte
    named, status 4, in a bounded time;
  - the emulated PC: its digitizer probed, or its absence reported.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from run_helpers import Failures, dropping_prefix, may_run_realtime, program_argument

STANDIN_PATH = "/dev/parport-standin"
# The camera's model: a field of 525 half-lines of 31,778 ns.
MODEL_FIELD_MS = 525 * 31778 / 1e6
MODEL_LINE_US = 2 * 31778 / 1e3
FIELDS = 10
FIELD_LINES = 243
# How far a printed length may be off what the stand-in was set to.
TOLERANCE = 0.001


def probe(trisnap, work, env, prefix=(), timeout=120):
    """One probe run: its status, stdout, stderr and wall time."""
    full = dict(os.environ, TRISNAP_DISPLAY="none", TRISNAP_PROBE="1")
    full.update(env)
    began = time.monotonic()
    done = subprocess.run(list(prefix) + [trisnap], cwd=work, env=full, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return done.returncode, done.stdout.decode(), done.stderr.decode(), time.monotonic() - began


def on_standin(clock="virtual", **settings):
    env = dict(TRISNAP_PORT=STANDIN_PATH, TRISNAP_STANDIN_PATH=STANDIN_PATH,
               LD_PRELOAD=os.path.abspath(sys.argv[2]), **settings)
    if clock == "virtual":
        env["TRISNAP_STANDIN_CLOCK"] = "virtual"
    return env


class Report:
    """The figures of a probe's report; None where a line is missing."""

    def __init__(self, out):
        self.out = out
        self.lines = out.splitlines()
        self.verdict = self.lines[-1] if self.lines and self.lines[-1].startswith("trisnap: ") else None
        syncs = self.find(r"  field syncs: (\d+) of (\d+) came, (\d+) placed on the field clock$")
        self.seen, self.wanted, self.placed = map(int, syncs) if syncs else (None,) * 3
        field = self.find(r"  fields: every (\d+\.\d+) ms")
        self.field_ms = float(field[0]) if field else None
        line = self.find(r"  lines: every (\d+\.\d+) us")
        self.line_us = float(line[0]) if line else None
        samples = self.find(r"  samples: (\d+) in the placed fields, (\d+) late \((\d+\.\d)%\); "
                            r"the quickest took (\d+\.\d) us of the 60 us allowed$")
        if samples:
            self.samples, self.late = int(samples[0]), int(samples[1])
            self.late_percent, self.quickest_us = float(samples[2]), float(samples[3])
        else:
            self.samples = self.late = self.late_percent = self.quickest_us = None
        rights = self.find(r"  real-time: (.*)$")
        self.rights = rights[0] if rights else None

    def find(self, pattern):
        for line in self.lines:
            match = re.match(pattern, line)
            if match:
                return match.groups()
        return None


def near(measured, expected):
    return measured is not None and abs(measured / expected - 1) <= TOLERANCE


def check_rates(check, what, report, pace, busy=False):
    """Fields and lines as long as the stand-in's pace makes them, and said to be
    the model's or that many percent off it. On the wall clock of a busy
    machine (busy) the program may have seen too few line syncs closely to time
    the lines; it must then say so rather than give a length."""
    field, line = MODEL_FIELD_MS * 100 / pace, MODEL_LINE_US * 100 / pace
    check(near(report.field_ms, field), "%s: fields every %r ms, want %.3f" % (what, report.field_ms, field))
    untimed = busy and report.line_us is None and report.find(
        r"  lines: not measured \((\d+) syncs seen closely, (\d+) needed\)$") is not None
    check(untimed or near(report.line_us, line),
          "%s: lines every %r us, want %.3f: %r" % (what, report.line_us, line, report.out))
    if pace == 100:
        said = "(the model's %.3f ms)" % MODEL_FIELD_MS
    else:
        said = "%.2f%% %s than the model's %.3f ms" % (abs(100 / pace - 1) * 100,
                                                     "longer" if pace < 100 else "shorter", MODEL_FIELD_MS)
    check(said in report.out, "%s: no %r in %r" % (what, said, report.out))


def check_healthy(trisnap, work, check):
    for clock in ("virtual", "wall"):
        what = "healthy, %s clock" % clock
        status, out, err, _ = probe(trisnap, work, on_standin(clock))
        report = Report(out)
        check(out.startswith("Probing the digitizer on %s over %d fields\n" % (STANDIN_PATH, FIELDS)),
              "%s: stdout %r" % (what, out))
        check(report.seen == FIELDS and report.wanted == FIELDS, "%s: %r" % (what, out))
        check_rates(check, what, report, 100, busy=clock == "wall")
        if clock == "virtual":
            # Every field placed, every line's sample in time.
            check(status == 0, "%s: status %d, %r" % (what, status, out))
            check(report.placed == FIELDS and report.samples == FIELDS * FIELD_LINES and
                  report.late == 0, "%s: %r" % (what, out))
            check(report.verdict == "trisnap: the digitizer answers; fields every %.2f ms; no sample "
                  "late" % MODEL_FIELD_MS, "%s: verdict %r" % (what, report.verdict))
        else:
            # A busy machine may make many samples late, but the digitizer answers.
            check(status in (0, 5) and report.verdict is not None and
                  report.verdict.startswith("trisnap: the digitizer answers; fields every %.2f ms; "
                                            % MODEL_FIELD_MS), "%s: status %d, %r" % (what, status, out))
        check(err == "", "%s: stderr %r" % (what, err))


def check_paced(trisnap, work, check):
    for pace in (90, 95, 110):
        what = "camera at %d%%" % pace
        status, out, _, _ = probe(trisnap, work, on_standin(TRISNAP_STANDIN_PACE=str(pace)))
        report = Report(out)
        check(status == 5, "%s: status %d, %r" % (what, status, out))
        check_rates(check, what, report, pace)
        check(report.seen == FIELDS and report.placed == 0 and
              "  samples: none read (no field placed)" in report.lines, "%s: %r" % (what, out))
        want = ("trisnap: the digitizer answers, but its fields come every %.2f ms, not %.2f ms, and "
                "its lines every %.2f us, not %.2f us: a capture cannot keep its place in this signal"
                % (MODEL_FIELD_MS * 100 / pace, MODEL_FIELD_MS, MODEL_LINE_US * 100 / pace, MODEL_LINE_US))
        check(report.verdict is not None and report.verdict.startswith(want),
              "%s: verdict %r" % (what, report.verdict))


def check_slow_port(trisnap, work, check):
    pause_us = 70
    status, out, _, _ = probe(trisnap, work, on_standin(TRISNAP_STANDIN_REQUEST_PAUSE=str(pause_us)))
    report = Report(out)
    check(status == 5, "slow port: status %d, %r" % (status, out))
    check_rates(check, "slow port", report, 100)
    check(report.samples == FIELDS * FIELD_LINES and report.late == report.samples and
          report.late_percent == 100.0, "slow port: %r" % out)
    check(report.quickest_us is not None and report.quickest_us >= pause_us,
          "slow port: the quickest sample %r us" % report.quickest_us)
    check(report.verdict == "trisnap: the digitizer answers; fields every %.2f ms; but 100.0%% of "
          "samples late, too many for a capture; the port is too slow for the digitizer (the quickest "
          "sample took %.1f us, 60 us are allowed)" % (MODEL_FIELD_MS, report.quickest_us or 0),
          "slow port: verdict %r" % report.verdict)


def check_paused(trisnap, work, check):
    """Pauses of the program make some samples late; the verdict says how
    many and, without real-time rights, how to get them. Memory locking may
    be refused even with the rights when a sanitizer's runtime answers it."""
    env = on_standin(TRISNAP_STANDIN_STALLS="100000,100,2000,50000,7")
    refused_priority = "real-time priority (Operation not permitted)"
    runs = []  # what, prefix, whether real-time priority is refused
    if may_run_realtime():
        runs.append(("paused", (), False))
        drop = dropping_prefix()
        if drop is not None:
            runs.append(("paused without rights", drop, True))
    else:
        runs.append(("paused without rights", (), True))
    for what, prefix, refused in runs:
        status, out, err, _ = probe(trisnap, work, env, prefix=prefix)
        report = Report(out)
        check(status == 0, "%s: status %d, %r" % (what, status, out))
        check_rates(check, what, report, 100)
        check(report.samples is not None and 0 < report.late < report.samples / 2,
              "%s: %r" % (what, out))
        rights = report.rights or ""
        check((refused_priority in rights) == refused, "%s: real-time %r" % (what, rights))
        if refused_priority in rights:
            ending = " without real-time rights: run as root or grant cap_sys_nice"
        elif rights.startswith("refused: memory locking"):
            ending = " without locked memory: run as root or grant cap_ipc_lock"
        else:
            check(rights == "priority and locked memory obtained", "%s: real-time %r" % (what, rights))
            ending = ", taken again in later fields"
        if report.samples:
            share = "%.1f%%" % (100.0 * report.late / report.samples)
            check(report.late_percent == float(share[:-1]), "%s: %r" % (what, out))
            check(report.verdict == "trisnap: the digitizer answers; fields every %.2f ms; %s of "
                  "samples late%s" % (MODEL_FIELD_MS, share, ending), "%s: verdict %r" % (what, report.verdict))
        # What the system refused is the report's, not a note's.
        check(err == "", "%s: stderr %r" % (what, err))


def check_missing(trisnap, work, check):
    """The status lines are watched for the bound of a wait (100 ms of the
    clock, longer by any time the program was stopped meanwhile) and the
    report says how long."""
    for clock in ("virtual", "wall"):
        for byte in (0x78, 0x00, 0xF8):
            what = "no digitizer, status 0x%02X, %s clock" % (byte, clock)
            status, out, err, took = probe(trisnap, work, on_standin(clock, TRISNAP_STANDIN_STATUS=hex(byte)),
                                           timeout=30)
            check(status == 4, "%s: status %d, %r" % (what, status, out))
            said = re.fullmatch(
                r"Probing the digitizer on (.*) over (\d+) fields\n"
                r"  status lines: never changed in (\d+) ms \(0x(..)\)\n"
                r"trisnap: no digitizer answers on (.*): its status lines read 0x(..) and never "
                r"changed in (\d+) ms; is the digitizer plugged into this port and switched on\?\n", out)
            check(said is not None and said.group(1) == said.group(5) == STANDIN_PATH and
                  int(said.group(2)) == FIELDS and said.group(4) == said.group(6) == "%02X" % byte and
                  said.group(3) == said.group(7) and 100 <= int(said.group(3)) and
                  (clock == "virtual" or int(said.group(3)) <= took * 1000 + 1),
                  "%s: stdout %r" % (what, out))
            check(err == "", "%s: stderr %r" % (what, err))
            check(took < 10, "%s: took %.1f s" % (what, took))


def check_emulated(trisnap, work, check):
    status, out, _, _ = probe(trisnap, work, {})
    report = Report(out)
    check(status == 0 and out.startswith("Probing the digitizer on the emulated PC over %d fields\n" % FIELDS),
          "emulated: status %d, %r" % (status, out))
    check_rates(check, "emulated", report, 100)
    check(report.late == 0 and report.rights == "not needed (the emulated PC keeps its own time)",
          "emulated: %r" % out)
    status, out, _, took = probe(trisnap, work, {"TRISNAP_DIGITIZER": "absent"})
    check(status == 4 and "its status lines read 0x7F and never changed in 100 ms" in out and took < 10,
          "emulated, no digitizer: status %d, %r" % (status, out))


def main():
    trisnap = program_argument()
    failures = Failures()
    check = failures.check
    with tempfile.TemporaryDirectory() as work:
        check_healthy(trisnap, work, check)
        check_paced(trisnap, work, check)
        check_slow_port(trisnap, work, check)
        check_paused(trisnap, work, check)
        check_missing(trisnap, work, check)
        check_emulated(trisnap, work, check)
        check(os.listdir(work) == [], "files written: %s" % os.listdir(work))
    return failures.report("port_probe")


if __name__ == "__main__":
    sys.exit(main())
