"""unvok.exe under Wine while another process keeps swapping the folder below
the target with a link to a folder outside it: nothing outside is written
or replaced, and every file the program reports as extracted is in the
folder, in a fixed number of runs.

The other process works on the host's side of Wine's drive: it exchanges
OUT/D, the folder the archive extracts into, with OUT/D.swap, a host link
to the outside folder, by renameat2(RENAME_EXCHANGE), for a moment every two
milliseconds, so that OUT\\D is mostly the folder and now and then the link,
for as long as the program runs. The archive enters D a hundred times, ten
files each time; a link seen in the way ends the run with "Unable to create
file", so a run goes as far as the first swap it sees.

The outside folder lies on another file system (the host's /dev/shm). The
program renames a finished copy into its folder by handle, which Windows
resolves once; Wine's rename looks both paths up anew, one after the other,
and a swap made between those two lookups would carry the copy across it.
Across file systems no rename can, so what the test sees is the program's
own doing."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import extract_test
import wine_run
from vok_archive import Archive

RUNS = 20  # per case
OTHER_FILE_SYSTEM = "/dev/shm"
BLOCKS = 100
FILES_PER_BLOCK = 10
NAMES = [f"F{block:02d}{i}.TXT" for block in range(BLOCKS) for i in range(FILES_PER_BLOCK)]
OLD = b"old\r\n"
VICTIM = b"the victim's own data\n"

# Exchanges the two names given for a moment (a busy wait of the microseconds
# given), then back, then sleeps the microseconds given; until it is killed.
SWAPPER = r"""
import ctypes, os, sys, time
libc = ctypes.CDLL(None, use_errno=True)
exchange = libc.renameat2
here = -100  # AT_FDCWD
a, b = os.fsencode(sys.argv[1]), os.fsencode(sys.argv[2])
moment, pause = int(sys.argv[3]) * 1000, int(sys.argv[4]) / 1e6
clock = time.perf_counter_ns
for _ in range(2):
    if exchange(here, a, here, b, 2) != 0:
        sys.exit("renameat2: " + os.strerror(ctypes.get_errno()))
print("swapping", flush=True)
while True:
    exchange(here, a, here, b, 2)
    end = clock() + moment
    while clock() < end:
        pass
    exchange(here, a, here, b, 2)
    time.sleep(pause)
"""


def contents(name):
    return b"the archive's %s\r\n" % name.encode("ascii")


def archive():
    a = Archive()
    for block in range(BLOCKS):
        a.directory("D")
        for name in NAMES[block * FILES_PER_BLOCK:(block + 1) * FILES_PER_BLOCK]:
            a.stored(name, contents(name))
        a.end_directory()
    return a.end().bytes()


def tree(folder):
    """Every entry below folder, links not followed: bytes, link target or
    None for a folder."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            full = os.path.join(root, name)
            if os.path.islink(full):
                seen[os.path.relpath(full, folder)] = os.readlink(full)
            elif os.path.isfile(full):
                with open(full, "rb") as f:
                    seen[os.path.relpath(full, folder)] = f.read()
            else:
                seen[os.path.relpath(full, folder)] = None
    return seen


class SwapRaceTest(extract_test.ExtractTestCase):

    def race(self, switches):
        """One run of the program against the swapping process; returns the
        program's result."""
        swapper = subprocess.Popen(
            [sys.executable, "-c", SWAPPER, "OUT/D", "OUT/D.swap", "30", "2000"],
            cwd=self.folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            if swapper.stdout.readline() != b"swapping\n":
                self.fail("the swapping process did not start: " +
                          swapper.communicate(timeout=60)[1].decode("latin-1"))
            return self.unvok("A.VOK OUT" + switches)
        finally:
            swapper.kill()
            swapper.communicate(timeout=60)

    def test_nothing_outside_is_written_while_a_folder_is_swapped_with_a_link(self):
        self.assertNotEqual(os.stat(OTHER_FILE_SYSTEM).st_dev, os.stat(self.folder).st_dev,
                            OTHER_FILE_SYSTEM + " is no other file system")
        data = archive()
        # what, switches, whether the files are there already
        cases = [("new files", "", False), ("replacing, /o", " /o", True)]
        for what, switches, existing in cases:
            for run in range(RUNS):
                with self.subTest(what, run=run):
                    self.start_over()
                    self.write("A.VOK", data)
                    os.makedirs(self.path("OUT", "D"))
                    outside = tempfile.mkdtemp(prefix="unvok-race-", dir=OTHER_FILE_SYSTEM)
                    self.addCleanup(shutil.rmtree, outside, ignore_errors=True)
                    if existing:
                        for name in NAMES:
                            self.write("OUT/D/" + name, OLD)
                            with open(os.path.join(outside, name), "wb") as f:
                                f.write(VICTIM)
                    os.symlink(outside, self.path("OUT", "D.swap"))
                    before = tree(outside)

                    result = self.race(switches)

                    after = tree(outside)
                    changed = sorted(n for n in set(after) | set(before)
                                     if after.get(n, 0) != before.get(n, 0))
                    self.assertEqual(changed, [], "written or replaced outside")
                    # The folder is where it was or under the other name.
                    real = "D" if not os.path.islink(self.path("OUT", "D")) else "D.swap"
                    lines = result.text.split("\r\n")
                    reported = {line.rsplit("\\", 1)[1] for line in lines
                                if line.startswith("      Extracting file: OUT\\D\\")}
                    refused = {line.rsplit("\\", 1)[1] for line in lines
                               if line.startswith("Unable to create file: OUT\\D\\")}
                    inside = tree(self.path("OUT", real))
                    wrong = [name for name in NAMES
                             if inside.get(name) != (contents(name) if name in reported - refused
                                                     else OLD if existing else None)]
                    self.assertEqual(wrong, [], "not as reported in the folder")


if __name__ == "__main__":
    unittest.main()
