"""unvok.exe under Wine: what the target folder already holds never leads a
write outside it, an existing file is replaced only by a finished copy, the
archive being read is never replaced, an archive on a pipe extracts as the
file does, and lost messages end in exit code 1.

Wine shows a host link to a folder as a reparse point, which the program
refuses to enter; a host link to a file it shows as the file itself, so the
program replaces that name with a new file and the link's target stays as it
was. A FIFO is no disk file and is refused without blocking."""
import os
import threading
import unittest

import extract_test
import wine_run
from vok_archive import Archive

CRLF = extract_test.CRLF
HINT = extract_test.HINT
BANNER = CRLF + "UNVOK  extracts the files of a VOK archive" + CRLF
NEW = b"the archive's F.TXT\r\n"
VICTIM = b"the victim's own data\n"


def file_archive():
    a = Archive()
    a.stored("F.TXT", NEW)
    a.end()
    return a.bytes()


def folder_archive():
    a = Archive()
    a.directory("D")
    a.stored("F.TXT", NEW)
    a.end_directory()
    a.end()
    return a.bytes()


def cannot_create(name):
    return BANNER + CRLF + "Unable to create file: " + name + HINT


class TargetSafetyTest(extract_test.ExtractTestCase):

    def snapshot(self, folder):
        """Everything below folder, links not followed: kind, bytes or link
        target, last-write time in nanoseconds."""
        seen = {}
        for root, dirs, files in os.walk(self.path(folder)):
            for name in dirs + files:
                full = os.path.join(root, name)
                st = os.lstat(full)
                if os.path.islink(full):
                    what = os.readlink(full)
                elif os.path.isfile(full):
                    with open(full, "rb") as f:
                        what = f.read()
                else:
                    what = None
                seen[os.path.relpath(full, self.path(folder))] = (st.st_mode, st.st_mtime_ns, what)
        return seen

    def test_nothing_the_target_holds_leads_outside_it(self):
        extracting = extract_test.extracting("OUT\\F.TXT")
        question = (CRLF + "File already exists: OUT\\F.TXT" + CRLF +
                    extract_test.QUESTION)

        def link(to, name):
            return lambda: os.symlink(to, self.path(name))

        def fifo():
            os.mkfifo(self.path("OUT", "F.TXT"))

        def hard():
            os.link(self.path("ELSE", "victim"), self.path("OUT", "F.TXT"))

        # what, prepare, archive, switches, answers, exit code, output, OUT/F.TXT after
        cases = [
            ("link to a folder as a directory entry", link("../ELSE", "OUT/D"),
             folder_archive(), "", None, 1, cannot_create("OUT\\D"), None),
            ("link to a folder, /o", link("../ELSE", "OUT/D"),
             folder_archive(), " /o", None, 1, cannot_create("OUT\\D"), None),
            ("dangling link", link("../ELSE/new.txt", "OUT/F.TXT"),
             file_archive(), " /o", None, 1, cannot_create("OUT\\F.TXT"), None),
            ("link to a file, /o: the name is replaced", link("../ELSE/victim", "OUT/F.TXT"),
             file_archive(), " /o", None, 0, BANNER + extracting, NEW),
            ("link to a file, answered y", link("../ELSE/victim", "OUT/F.TXT"),
             file_archive(), "", b"y\n", 0, BANNER + question + extracting, NEW),
            ("hard link, /o", hard, file_archive(), " /o", None, 0, BANNER + extracting, NEW),
            ("FIFO", fifo, file_archive(), "", b"y\n", 1, cannot_create("OUT\\F.TXT"), None),
            ("FIFO, /o", fifo, file_archive(), " /o", None, 1, cannot_create("OUT\\F.TXT"), None),
        ]
        for what, prepare, archive, switches, answers, code, output, after in cases:
            with self.subTest(what):
                self.start_over()
                self.write("A.VOK", archive)
                self.write("ELSE/victim", VICTIM)
                prepare()
                before = self.snapshot("ELSE")
                # The time bound: a FIFO opened for writing would block.
                result = wine_run.run(extract_test.UNVOK, "A.VOK OUT" + switches,
                                      cwd=self.folder, answers=answers)
                self.assertEqual(result.code, code, result)
                self.assertEqual(result.text, output)
                self.assertEqual(self.snapshot("ELSE"), before)
                if after is not None:
                    self.assertFalse(os.path.islink(self.path("OUT", "F.TXT")))
                    self.assertEqual(self.read("OUT/F.TXT"), after)
                self.assertLessEqual(set(os.listdir(self.path("OUT"))), {"F.TXT", "D"})

    def test_old_file_survives_a_cut_archive(self):
        big = bytes(range(256)) * 400
        a = Archive()
        a.stored("B.TXT", big)
        a.end()
        for what, archive, code, want in [
                ("good entry", a.bytes(), 0, big),
                ("cut inside the entry", a.bytes()[:29 + 50000], 1, b"old B")]:
            with self.subTest(what):
                self.start_over()
                self.write("A.VOK", archive)
                self.write("OUT/B.TXT", b"old B")
                result = self.unvok("A.VOK OUT /o /q")
                self.assertEqual(result.code, code, result)
                self.assertEqual(self.read("OUT/B.TXT"), want)
                self.assertEqual(os.listdir(self.path("OUT")), ["B.TXT"])

    def test_a_refused_rename_keeps_the_old_file(self):
        # Another program holds OUT\\B.TXT open, so the finished copy cannot
        # be renamed over it: the copy is removed, the old file stays, and
        # the failure ends the run with exit code 1.
        a = Archive()
        a.stored("B.TXT", NEW)
        a.stored("C.TXT", b"c")
        a.end()
        self.write("A.VOK", a.bytes())
        self.write("OUT/B.TXT", b"old B")
        holder = wine_run.start(wine_run.setting("SERVICES_PROBE"), "hold OUT\\B.TXT",
                                cwd=self.folder)
        try:
            self.assertEqual(holder.stdout.readline(), b"held=1\n")
            result = self.unvok("A.VOK OUT /o")
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.text, BANNER + extract_test.extracting("OUT\\B.TXT") +
                         cannot_create("OUT\\B.TXT")[len(BANNER):])
        self.assertEqual(self.read("OUT/B.TXT"), b"old B")
        self.assertEqual(os.listdir(self.path("OUT")), ["B.TXT"])

    def test_the_archive_being_read_is_never_replaced(self):
        a = Archive()
        a.stored("A.VOK", b"not an archive\r\n")
        a.end()
        self.write("A.VOK", a.bytes())
        result = self.unvok("A.VOK /o")
        self.assertEqual(result.code, 1, result)
        self.assertEqual(result.text, cannot_create("A.VOK"))
        self.assertEqual(self.read("A.VOK"), a.bytes())

    def test_archive_on_a_pipe_extracts_as_the_file(self):
        # Headers that straddle loads and an entry passed over beyond the
        # buffer: read from a FIFO, which cannot be positioned.
        prose = b"".join(b"line %d of the file\r\n" % i for i in range(5000))
        archive = (Archive().stored("A.TXT", b"first file\r\n").passed_over(25, prose[:45000])
                   .stored("P.TXT", prose[:20000 - 29 - 10]).info(21, "after the load's end")
                   .stored("C.TXT", prose[:39990]).end().bytes())
        self.write("FILE.VOK", archive)
        os.makedirs(self.path("FROMFILE"))
        from_file = self.unvok("FILE.VOK FROMFILE")
        self.assertEqual(from_file.code, 0, from_file)

        os.mkfifo(self.path("PIPE.VOK"))
        os.makedirs(self.path("FROMPIPE"))

        def feed():
            with open(self.path("PIPE.VOK"), "wb") as pipe:
                pipe.write(archive)

        writer = threading.Thread(target=feed)
        writer.start()
        from_pipe = self.unvok("PIPE.VOK FROMPIPE")
        writer.join(timeout=60)
        self.assertEqual(from_pipe.code, 0, from_pipe)
        self.assertEqual(from_pipe.text.replace("FROMPIPE", "FROMFILE"), from_file.text)
        for name in ("A.TXT", "P.TXT", "C.TXT"):
            self.assertEqual(self.read("FROMPIPE/" + name), self.read("FROMFILE/" + name), name)

    def test_messages_to_a_full_output_end_with_exit_one(self):
        self.write("A.VOK", file_archive())
        for switches, code in [("", 1), (" /q", 0)]:
            with self.subTest(switches=switches):
                with open("/dev/full", "wb") as full:
                    result = wine_run.run(extract_test.UNVOK, "A.VOK OUT /o" + switches,
                                          cwd=self.folder, output=full)
                self.assertEqual(result.code, code, result)
                self.assertEqual(self.read("OUT/F.TXT"), NEW)


if __name__ == "__main__":
    unittest.main()
