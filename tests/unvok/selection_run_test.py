"""The built unvok choosing entries and serving scripts, on either build:
shell patterns (-i, -e) with folders and case, a pattern that matches
nothing, the data to standard output (-p) with its CRC check, the archive
from standard input (-), never replacing an existing file (-n), the JSON
listing (-j) read back by Python's json module, and the stored dates of the
extracted folders.

    selection_run_test.py POSIX_UNVOK        the POSIX build
    selection_run_test.py --wine             unvok.exe under Wine (the
                                             environment of tests/windows)

The Windows build gets its switches in the '/' form and shows names with
'\\'; messages are compared with '/' between levels."""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from vok_archive import Archive, dos_date, dos_time, entries

WINE = "--wine" in sys.argv
if WINE:
    import wine_run
    FIXTURES = wine_run.setting("UNVOK_FIXTURES")
else:
    POSIX_UNVOK = os.path.abspath(sys.argv[1])
    FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "vok")
sys.argv = sys.argv[:1] + [a for a in sys.argv[1:] if a.startswith("-v")]

EUROPE = "CET-1CEST,M3.5.0,M10.5.0/3"
CRC_FAILED = "Error - This file failed CRC check."


def setUpModule():
    os.environ["TZ"] = EUROPE
    time.tzset()


def local_time(date, time_of_day):
    """The moment a DOS local date and time name, by this process's time zone."""
    return time.mktime(((date >> 9) + 1980, (date >> 5) & 15, date & 31, time_of_day >> 11,
                        (time_of_day >> 5) & 63, (time_of_day & 31) * 2, 0, 0, -1))


def header(method, name, size, date, time_of_day, crc):
    """A 29-byte entry header: marker, method, name, stored size, date, time,
    CRC, size."""
    name = name.encode("latin-1")
    return struct.pack("<BB13sIHHHI", 0x1A, method, name, size, date, time_of_day, crc, size)


def folder(name, date, time_of_day):
    """A directory entry with its own stored date and time."""
    return header(30, name, 0, date, time_of_day, 0)


SUB_DATE = (dos_date(1999, 12, 31), dos_time(23, 59, 58))
DEEP_DATE = (dos_date(2001, 7, 3), dos_time(4, 5, 6))
EMPTY_DATE = (dos_date(1995, 2, 28), dos_time(8, 0, 0))


def tree_archive():
    """A.TXT B.BIN SUB/{C.TXT D.BIN DEEP/E.TXT} EMPTY/ F.TXT"""
    a = Archive().stored("A.TXT", b"a text\r\n").stored("B.BIN", bytes(range(256)))
    a.raw(folder("SUB", *SUB_DATE)).stored("c.txt", b"c in sub\r\n")
    a.stored("D.BIN", bytes(300)).raw(folder("DEEP", *DEEP_DATE)).stored("E.TXT", b"deep\r\n")
    a.end_directory().end_directory()
    a.raw(folder("EMPTY", *EMPTY_DATE)).end_directory()
    return a.stored("F.TXT", b"f text\r\n").end().bytes()


TREE_FILES = {"A.TXT": b"a text\r\n", "B.BIN": bytes(range(256)), "SUB/c.txt": b"c in sub\r\n",
              "SUB/D.BIN": bytes(300), "SUB/DEEP/E.TXT": b"deep\r\n", "F.TXT": b"f text\r\n"}


class Run:
    def __init__(self, code, output, errors):
        self.code, self.output, self.errors = code, output, errors

    @property
    def text(self):
        """Everything shown, standard output and error, with '/' between levels."""
        return (self.output + self.errors).decode("latin-1").replace("\\", "/")

    def __str__(self):
        return f"exit code {self.code}\nstdout {self.output[:2000]!r}\nstderr {self.errors!r}"


class SelectionTestCase(unittest.TestCase):
    def setUp(self):
        if WINE:
            self.folder = wine_run.fresh_folder("selection")
        else:
            self.folder = tempfile.mkdtemp(prefix="unvok-selection-")
        os.makedirs(self.path("OUT"))

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def start_over(self):
        self.tearDown()
        self.setUp()

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def write(self, name, contents):
        with open(self.path(name), "wb") as f:
            f.write(contents)

    def read(self, name):
        with open(self.path(*name.split("/")), "rb") as f:
            return f.read()

    def unvok(self, *words, stdin=b""):
        """Runs the build with the words (switches written with '-')."""
        if WINE:
            system = [("/" + w[1:]) if w.startswith("-") and len(w) > 1 else w for w in words]
            r = wine_run.run(wine_run.setting("UNVOK_EXE"), " ".join(system), cwd=self.folder,
                             answers=stdin)
            return Run(r.code, r.output, r.errors)
        r = subprocess.run([POSIX_UNVOK, *words], cwd=self.folder, input=stdin,
                           capture_output=True, timeout=120)
        return Run(r.returncode, r.stdout, r.stderr)

    def below(self, top="OUT"):
        """Every file and folder below a folder, '/' between levels."""
        found = set()
        for root, dirs, files in os.walk(self.path(top)):
            for name in dirs + files:
                found.add(os.path.relpath(os.path.join(root, name), self.path(top))
                          .replace(os.sep, "/"))
        return found


class PatternTest(SelectionTestCase):
    CASES = [
        # patterns, what OUT holds afterwards
        (["-i*.txt"], {"A.TXT", "SUB", "SUB/c.txt", "SUB/DEEP", "SUB/DEEP/E.TXT", "F.TXT"}),
        (["-isub"], {"SUB", "SUB/c.txt", "SUB/D.BIN", "SUB/DEEP", "SUB/DEEP/E.TXT"}),
        (["-iSub/"], {"SUB", "SUB/c.txt", "SUB/D.BIN", "SUB/DEEP", "SUB/DEEP/E.TXT"}),
        (["-isub/*.BIN"], {"SUB", "SUB/D.BIN"}),
        (["-i?.txt"], {"A.TXT", "F.TXT"}),
        (["-i[a-c].*"], {"A.TXT", "B.BIN"}),
        (["-i[!AS]*.TXT"], {"F.TXT"}),
        (["-i*/deep/*"], {"SUB", "SUB/DEEP", "SUB/DEEP/E.TXT"}),
        (["-iempty"], {"EMPTY"}),
        (["-ia.txt", "-if.txt"], {"A.TXT", "F.TXT"}),
        (["-e*.bin"], {"A.TXT", "SUB", "SUB/c.txt", "SUB/DEEP", "SUB/DEEP/E.TXT", "EMPTY",
                       "F.TXT"}),
        (["-esub"], {"A.TXT", "B.BIN", "EMPTY", "F.TXT"}),
        (["-i*.txt", "-esub/deep"], {"A.TXT", "SUB", "SUB/c.txt", "F.TXT"}),
        (["-isub", "-e*.txt"], {"SUB", "SUB/D.BIN", "SUB/DEEP"}),
        (["-i*.txt", "-eA*"], {"SUB", "SUB/c.txt", "SUB/DEEP", "SUB/DEEP/E.TXT", "F.TXT"}),
    ]

    def test_patterns_choose_files_and_folders_without_regard_to_case(self):
        for patterns, want in self.CASES:
            with self.subTest(patterns=patterns):
                self.start_over()
                self.write("A.VOK", tree_archive())
                r = self.unvok("A.VOK", "OUT", *patterns)
                self.assertEqual(r.code, 0, r)
                self.assertEqual(self.below(), want)
                for name in want & TREE_FILES.keys():
                    self.assertEqual(self.read("OUT/" + name), TREE_FILES[name])
                # The same choice lists and tests the same files, and only them.
                listed = self.unvok("A.VOK", "-l", *patterns)
                self.assertEqual(listed.code, 0, listed)
                tested = self.unvok("A.VOK", "-t", *patterns)
                self.assertEqual(tested.code, 0, tested)
                for name in TREE_FILES:
                    shown = "\r\n" + name + " "
                    self.assertEqual(shown in listed.text, name in want, (name, listed))
                    self.assertEqual(("Testing file: " + name + "  ok") in tested.text,
                                     name in want, (name, tested))

    def test_a_pattern_with_other_letters_matches_without_regard_to_case(self):
        # "ÉTÉ.TXT" in code page 437; the pattern comes in the command line's
        # own character set (the Windows build's code page, UTF-8 on POSIX).
        self.write("A.VOK", Archive().stored(b"\x90T\x90.TXT", b"summer")
                   .stored("ETE.TXT", b"plain").end().bytes())
        r = self.unvok("A.VOK", "OUT", "-i*\u00e9t\u00e9*")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.below(), {"\u00c9T\u00c9.TXT"})
        self.assertEqual(self.read("OUT/\u00c9T\u00c9.TXT"), b"summer")
        # A letter that the Windows build's code page lacks is still itself,
        # no wildcard.
        r = self.unvok("A.VOK", "-l", "-i*\u044e*")
        self.assertEqual(r.code, 1, r)
        self.assertIn("No entry matches the pattern: *\u044e*\r\n".encode("utf-8"),
                      r.output + r.errors)
        self.assertNotIn(b".TXT ", r.output + r.errors)

    def test_a_pattern_that_matches_nothing_is_named_and_fails_the_run(self):
        self.write("A.VOK", tree_archive())
        for mode in ([], ["-l"], ["-t"], ["-q"], ["-j"]):
            with self.subTest(mode=mode):
                r = self.unvok("A.VOK", "OUT", "-o", "-i*.TXT", "-iNONE*", "-e*.GONE", *mode)
                self.assertEqual(r.code, 1, r)
                self.assertIn("\r\nNo entry matches the pattern: NONE*\r\n", r.text)
                self.assertNotIn("*.TXT", r.text)
                self.assertNotIn("*.GONE", r.text)
        self.assertEqual(self.read("OUT/SUB/DEEP/E.TXT"), b"deep\r\n")
        self.assertNotIn("B.BIN", self.below())

    def test_without_patterns_the_third_word_is_still_an_extra_word(self):
        self.write("A.VOK", tree_archive())
        r = self.unvok("A.VOK", "OUT", "*.TXT")
        self.assertEqual(r.code, 0, r)
        self.assertIn("Format error - extra characters on command line - ignored", r.text)
        self.assertIn("B.BIN", self.below())


class StandardStreamsTest(SelectionTestCase):
    def test_data_to_standard_output_is_the_files_bytes_and_nothing_else(self):
        shutil.copy(os.path.join(FIXTURES, "every-method.vok"), self.path("EVERY.VOK"))
        with open(os.path.join(FIXTURES, "expected", "PROSE.TXT"), "rb") as f:
            prose = f.read()
        for method in (2, 3, 8, 9, 10):
            with self.subTest(method=method):
                r = self.unvok("EVERY.VOK", "-p", f"-iPROSE{method}.TXT")
                self.assertEqual(r.code, 0, r)
                self.assertEqual(r.output, prose)
                self.assertIn("\r\nUNVOK  extracts the files", r.errors.decode("latin-1"))
        self.write("A.VOK", tree_archive())
        r = self.unvok("A.VOK", "OUT", "-p")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(r.output, b"".join(TREE_FILES.values()))
        r = self.unvok("A.VOK", "-qp", "-i*.bin")
        self.assertEqual((r.code, r.output), (0, bytes(range(256)) + bytes(300)), r)
        self.assertEqual(self.below(), set())

    def test_a_crc_failure_on_standard_output_ends_the_run_with_exit_code_1(self):
        # BAD.TXT's stored CRC is the one of other data.
        good = Archive().stored("BAD.TXT", b"bad datA").end().bytes()
        self.write("A.VOK", Archive().stored("GOOD.TXT", b"good\r\n")
                   .raw(good[:29]).raw(b"bad data")
                   .stored("LATER.TXT", b"later\r\n").end().bytes())
        for quiet in ([], ["-q"]):
            with self.subTest(quiet=quiet):
                r = self.unvok("A.VOK", "-p", *quiet)
                self.assertEqual(r.code, 1, r)
                self.assertEqual(r.output, b"good\r\nbad data")
                self.assertIn(CRC_FAILED, r.errors.decode("latin-1"))
        self.assertEqual(self.below(), set())

    def test_the_archive_from_standard_input(self):
        archive = tree_archive()
        # A file "-.vok" is not what "-" names.
        self.write("-.vok", Archive().stored("WRONG.TXT", b"x").end().bytes())
        r = self.unvok("-", "OUT", stdin=archive)
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.below(), set(TREE_FILES) | {"SUB", "SUB/DEEP", "EMPTY"})
        for name, contents in TREE_FILES.items():
            self.assertEqual(self.read("OUT/" + name), contents)
        listed = self.unvok("-", "-l", stdin=archive)
        self.assertEqual(listed.code, 0, listed)
        self.assertEqual(listed.output, self.unvok("-l", "-", stdin=archive).output)
        self.assertIn("\r\nSUB/DEEP/E.TXT ", listed.text)
        piped = self.unvok("-", "-p", "-i*/c.txt", stdin=archive)
        self.assertEqual((piped.code, piped.output), (0, b"c in sub\r\n"), piped)
        # An existing file cannot be asked about: the answer would come from
        # the archive. It is answered no, with exit code 1.
        r = self.unvok("-", "OUT", stdin=archive)
        self.assertEqual(r.code, 1, r)
        self.assertIn("File already exists: OUT/A.TXT", r.text)
        self.assertNotIn("Please respond", r.text)
        # A damaged archive on standard input is damaged as a file is.
        r = self.unvok("-", "-t", stdin=archive[:40])
        self.assertEqual(r.code, 1, r)
        self.assertIn("There is a problem with the compressed file", r.text)


class NeverOverwriteTest(SelectionTestCase):
    def test_existing_files_are_passed_by_and_new_ones_extracted(self):
        for switches in (["-n"], ["-n", "-o"], ["-on"]):
            with self.subTest(switches=switches):
                self.start_over()
                self.write("A.VOK", tree_archive())
                os.makedirs(self.path("OUT", "SUB", "DEEP"))
                self.write("OUT/A.TXT", b"mine")
                self.write("OUT/SUB/D.BIN", b"also mine")
                r = self.unvok("A.VOK", "OUT", *switches)
                self.assertEqual(r.code, 0, r)
                self.assertEqual(self.read("OUT/A.TXT"), b"mine")
                self.assertEqual(self.read("OUT/SUB/D.BIN"), b"also mine")
                for name in ("B.BIN", "SUB/c.txt", "SUB/DEEP/E.TXT", "F.TXT"):
                    self.assertEqual(self.read("OUT/" + name), TREE_FILES[name])
                self.assertEqual(r.text.count("File already exists, passed by: "), 2, r)
                self.assertIn("\r\nFile already exists, passed by: OUT/A.TXT\r\n", r.text)
                self.assertIn("\r\nFile already exists, passed by: OUT/SUB/D.BIN\r\n", r.text)
                self.assertNotIn("overwrite", r.text)
                quiet = self.unvok("A.VOK", "OUT", "-qn")
                self.assertEqual((quiet.code, quiet.output), (0, b""), quiet)


class JsonListingTest(SelectionTestCase):
    KEYS = ["path", "kind", "size", "stored_size", "method", "method_name", "modified", "crc",
            "notes"]

    def objects(self, run):
        self.assertTrue(run.output.endswith(b"\n"), run)
        return [json.loads(line) for line in run.output.decode("utf-8").split("\n")[:-1]]

    def test_every_method_read_back_by_a_json_parser(self):
        shutil.copy(os.path.join(FIXTURES, "every-method.vok"), self.path("EVERY.VOK"))
        with open(self.path("EVERY.VOK"), "rb") as f:
            headers = {e[0]: e for e in entries(f.read())}
        expected = {}
        for stem, ext in (("PROSE", "TXT"), ("RUNS", "BIN"), ("NOISE", "BIN"), ("EMPTY", "DAT"),
                          ("ONE", "DAT")):
            with open(os.path.join(FIXTURES, "expected", f"{stem}.{ext}"), "rb") as f:
                expected[stem] = f.read()
        names = {2: "stored", 3: "runs", 8: "lzw+runs", 9: "lzw-13", 10: "window"}
        for switches in (["-j"], ["-lj"], ["-l", "-j", "-q"]):
            with self.subTest(switches=switches):
                r = self.unvok("EVERY.VOK", *switches)
                self.assertEqual(r.code, 0, r)
                objects = self.objects(r)
                for o in objects:
                    self.assertEqual(list(o), self.KEYS)
                self.assertEqual(objects[0]["kind"], "archive note")
                self.assertEqual(objects[0]["notes"], ["Sample archive of every method"])
                files = {o["path"]: o for o in objects if o["kind"] == "file"}
                for method, word in names.items():
                    for stem, data in expected.items():
                        ext = {"PROSE": "TXT", "RUNS": "BIN", "NOISE": "BIN"}.get(stem, "DAT")
                        o = files[f"{stem}{method}.{ext}"]
                        self.assertEqual((o["method"], o["method_name"]), (method, word))
                        _, _, stored, date, tod, crc, size = headers[o["path"]]
                        self.assertEqual(o["size"], len(data))
                        self.assertEqual((o["size"], o["stored_size"]), (size, stored))
                        self.assertEqual(o["crc"], f"{crc:04X}")
                        self.assertEqual(o["modified"], time.strftime(
                            "%Y-%m-%dT%H:%M:%S", time.localtime(local_time(date, tod))))
                        self.assertTrue(o["modified"].startswith("2010-01-01T12:"), o)
                folders = [o for o in objects if o["kind"] == "folder"]
                self.assertEqual([(o["path"], o["method"], o["size"], o["crc"])
                                  for o in folders], [("SUB", 30, None, None)])
                inner = files["SUB/INNER.TXT"]
                self.assertEqual(inner["size"], 3000)
                self.assertEqual(len(inner["notes"]), 1)
                self.assertEqual(files["AFTER.TXT"]["notes"], [])
                self.assertEqual(len(files), 27)
        self.assertEqual(self.below(), set())

    def test_names_and_notes_are_escaped(self):
        note = b'say "hi"\tback\\slash\r\nnext line \x01\x1b end \x82'
        a = Archive().info(20, note).stored(b'Q"\x82.TXT', b"q")
        a.info(21, "first note").info(21, "second note").stored("A B.TXT", b"ab")
        a.raw(header(2, "BADDATE.TXT", 1, dos_date(2000, 13, 1), 0, 0))
        a.raw(b"z").info(21, "left over")
        self.write("A.VOK", a.end().bytes())
        r = self.unvok("A.VOK", "-j")
        self.assertEqual(r.code, 0, r)
        objects = self.objects(r)
        self.assertEqual(objects[0]["notes"],
                         ['say "hi"\tback\\slash\r\nnext line \u263a\u2190 end \u00e9'])
        self.assertEqual([o["path"] for o in objects[1:4]], ['Q"\u00e9.TXT', "A B.TXT",
                                                              "BADDATE.TXT"])
        self.assertEqual(objects[2]["notes"], ["first note", "second note"])
        self.assertIsNone(objects[3]["modified"])
        self.assertEqual(objects[4]["kind"], "file note")
        self.assertEqual(objects[4]["notes"], ["left over"])
        self.assertEqual(len(objects), 5)

    def test_patterns_choose_the_objects(self):
        self.write("A.VOK", tree_archive())
        r = self.unvok("A.VOK", "-j", "-i*.BIN")
        self.assertEqual(r.code, 0, r)
        self.assertEqual([o["path"] for o in self.objects(r)], ["B.BIN", "SUB/D.BIN"])


class FolderDatesTest(SelectionTestCase):
    def assert_dated(self, name, stamp):
        self.assertEqual(os.stat(self.path("OUT", *name.split("/"))).st_mtime,
                         local_time(*stamp), name)

    def test_extracted_folders_get_their_stored_dates_after_their_files(self):
        for patterns in ([], ["-i*.TXT"], ["-isub/deep"]):
            with self.subTest(patterns=patterns):
                self.start_over()
                self.write("A.VOK", tree_archive())
                r = self.unvok("A.VOK", "OUT", *patterns)
                self.assertEqual(r.code, 0, r)
                self.assert_dated("SUB", SUB_DATE)
                self.assert_dated("SUB/DEEP", DEEP_DATE)
                if not patterns:
                    self.assert_dated("EMPTY", EMPTY_DATE)

    def test_folders_still_open_at_the_end_get_their_dates_too(self):
        a = Archive().raw(folder("OPEN", *SUB_DATE)).raw(folder("IN", *DEEP_DATE))
        self.write("A.VOK", a.stored("X.TXT", b"x").end().bytes())
        r = self.unvok("A.VOK", "OUT")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.read("OUT/OPEN/IN/X.TXT"), b"x")
        self.assert_dated("OPEN", SUB_DATE)
        self.assert_dated("OPEN/IN", DEEP_DATE)


if __name__ == "__main__":
    unittest.main()
