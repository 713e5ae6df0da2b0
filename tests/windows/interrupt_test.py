"""unvok.exe under Wine stopped part-way through replacing a file: a console
interrupt (SIGINT, which Wine hands to the program as Ctrl-C) removes the
copy being written and ends the run with the status of an interrupted
program; a run killed outright leaves its copy, which the next run that
writes into the folder removes, while the copy of a run still going on and
what only looks like a left-over copy stay."""
import os
import signal
import time
import unittest

import extract_test
import wine_run
from vok_archive import Archive

BANNER = extract_test.CRLF + "UNVOK  extracts the files of a VOK archive" + extract_test.CRLF
OLD = b"old B"
NEW = bytes(range(256)) * 400  # more than one load of the archive
VICTIM = b"the victim's own data\n"
# The exit code of a program ended by Ctrl-C (STATUS_CONTROL_C_EXIT), of
# which Wine passes the low byte on.
INTERRUPTED = 0xC000013A & 0xFF


def stop(program):
    """Ends the program if it still runs, and closes its pipes."""
    if program.poll() is None:
        program.kill()
    program.communicate(timeout=60)


class InterruptTest(extract_test.ExtractTestCase):

    def temporaries(self):
        return {n for n in os.listdir(self.path("OUT")) if n.startswith(".unvok-")}

    def start_replacing(self):
        """Starts unvok.exe replacing OUT\\B.TXT from an archive on a pipe that
        stops in the middle of the entry, and returns it once the copy being
        written is in OUT."""
        archive = Archive().stored("B.TXT", NEW).end().bytes()
        self.write("OUT/B.TXT", OLD)
        os.mkfifo(self.path("A.VOK"))
        # Held open for reading and writing, the pipe neither blocks this
        # open nor ever ends for the program; what it holds fits the pipe.
        pipe = os.open(self.path("A.VOK"), os.O_RDWR)
        self.addCleanup(os.close, pipe)
        os.write(pipe, archive[:29 + len(NEW) // 2])
        program = wine_run.start(extract_test.UNVOK, "A.VOK OUT /o", cwd=self.folder)
        self.addCleanup(stop, program)
        deadline = time.monotonic() + 60
        while not self.temporaries():
            self.assertIsNone(program.poll(), "the program ended before its copy was there")
            self.assertLess(time.monotonic(), deadline, "no copy after 60 s")
            time.sleep(0.05)
        return program

    def test_an_interrupt_removes_the_copy_being_written(self):
        program = self.start_replacing()
        program.send_signal(signal.SIGINT)
        output, _ = program.communicate(timeout=60)
        self.assertEqual(program.returncode, INTERRUPTED)
        self.assertEqual(output.decode("latin-1"),
                         BANNER + extract_test.extracting("OUT\\B.TXT"))
        self.assertEqual(os.listdir(self.path("OUT")), ["B.TXT"])
        self.assertEqual(self.read("OUT/B.TXT"), OLD)

    def test_the_next_run_removes_the_copy_a_killed_run_left(self):
        killed = self.start_replacing()
        copy = self.temporaries()
        # Names of left-over copies whose process is gone, on what is no
        # copy: a link to a file outside, a folder; and a name of another form.
        self.write("ELSE/victim", VICTIM)
        os.symlink("../ELSE/victim", self.path("OUT", ".unvok-1-0000000000000000-1.tmp"))
        os.makedirs(self.path("OUT", ".unvok-2-0000000000000000-1.tmp"))
        self.write("OUT/.unvok-3.tmp", b"no copy of a run\n")
        lookalikes = self.temporaries() - copy
        self.write("C.VOK", Archive().stored("C.TXT", b"c").end().bytes())
        steps = [
            ("while the first run goes on", lambda: None, copy | lookalikes),
            ("after it was killed", lambda: (killed.kill(), killed.wait(60)), lookalikes),
        ]
        for what, step, left in steps:
            with self.subTest(what):
                step()
                result = self.unvok("C.VOK OUT /o")
                self.assertEqual(result.code, 0, result)
                self.assertEqual(self.temporaries(), left)
        self.assertEqual(self.read("OUT/B.TXT"), OLD)
        self.assertEqual(self.read("OUT/C.TXT"), b"c")
        self.assertEqual(self.read("ELSE/victim"), VICTIM)
        self.assertTrue(os.path.islink(self.path("OUT", ".unvok-1-0000000000000000-1.tmp")))


if __name__ == "__main__":
    unittest.main()
