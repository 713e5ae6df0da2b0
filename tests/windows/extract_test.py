"""unvok.exe end to end under Wine: the fixture archives of every method, the
command line, directories, information entries, the overwrite question, the
failures whose form depends on the system, and self-extraction.

The tests run in Central European time, so the stored local dates must be
turned into universal time by the rules of their own day."""
import filecmp
import os
import shutil
import struct
import subprocess
import time
import unittest

import wine_run
from vok_archive import Archive, dos_date, dos_time, file_dates

UNVOK = wine_run.setting("UNVOK_EXE")
FIXTURES = wine_run.setting("UNVOK_FIXTURES")
EXPECTED = os.path.join(FIXTURES, "expected")
EUROPE = "CET-1CEST,M3.5.0,M10.5.0/3"

CRLF = "\r\n"
USAGE_LINE = "Usage:  UNVOK <archive name> [/o] [/q] [/l] [/t] [/g<password>] [<path>]"
DAMAGED = CRLF + "There is a problem with the compressed file" + CRLF
HINT = CRLF + "You should use the full VOK program to read this file" + CRLF
CANNOT_OPEN = CRLF + "Unable to open compressed file" + CRLF
QUESTION = "Do you want to overwrite it (Y or N) ? "
PLEASE = "              Please respond Y or N  ? "
EXTRA_WORDS = CRLF + "Format error - extra characters on command line - ignored" + CRLF

# The ConfigBlock as shipped: '{', quiet, overwrite, self_extract,
# archive_offset, two words the extractor does not read, '}'.
CONFIG_BLOCK = bytes([0x7B, 0, 0, 0]) + struct.pack("<HHH", 0, 0x0480, 0x0199) + b"\x7D"


def setUpModule():
    os.environ["TZ"] = EUROPE
    time.tzset()


def local_to_universal(date, time_of_day):
    """The moment a DOS local date and time name, by this process's time zone."""
    return time.mktime(((date >> 9) + 1980, (date >> 5) & 15, date & 31,
                        time_of_day >> 11, (time_of_day >> 5) & 63, (time_of_day & 31) * 2,
                        0, 0, -1))


def extracting(name):
    return CRLF + "      Extracting file: " + name


class ExtractTestCase(unittest.TestCase):
    """Each case runs in a fresh folder that holds an empty target folder OUT
    (the extractor makes no target folder itself)."""

    def setUp(self):
        self.folder = wine_run.fresh_folder("extract")
        os.makedirs(self.path("OUT"))

    def tearDown(self):
        wine_run.remove_folder(self.folder)

    def start_over(self):
        """A fresh empty folder for the next case of a table."""
        self.tearDown()
        self.setUp()

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def write(self, name, contents):
        target = self.path(*name.split("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(contents)

    def read(self, name):
        with open(self.path(*name.split("/")), "rb") as f:
            return f.read()

    def unvok(self, argument_string="", answers=None, program=UNVOK):
        return wine_run.run(program, argument_string, cwd=self.folder, answers=answers)

    def files_below(self, folder=""):
        """Every file and directory below a folder, with '/' between levels."""
        top = self.path(folder) if folder else self.folder
        found = set()
        for root, dirs, files in os.walk(top):
            for name in dirs + files:
                found.add(os.path.relpath(os.path.join(root, name), top).replace(os.sep, "/"))
        return found

    def assert_dated(self, name, date, time_of_day):
        mtime = os.stat(self.path(*name.split("/"))).st_mtime
        self.assertEqual(mtime, local_to_universal(date, time_of_day), name)


class FixtureTest(ExtractTestCase):
    """The independent fixture archives give the expected files and dates."""

    MANIFEST = {
        "PROSE": "PROSE.TXT", "RUNS": "RUNS.BIN", "NOISE": "NOISE.BIN",
        "EMPTY": "EMPTY.DAT", "ONE": "ONE.DAT",
    }

    def expected(self, name):
        with open(os.path.join(EXPECTED, name), "rb") as f:
            return f.read()

    def test_every_method_with_directory_and_information_entries(self):
        shutil.copy(os.path.join(FIXTURES, "every-method.vok"), self.path("EVERY.VOK"))
        result = self.unvok("EVERY.VOK OUT")
        self.assertEqual(result.code, 0, result)

        prose = self.expected("PROSE.TXT")
        want = {"AFTER.TXT": b"after the directory\r\n", "SUB/INNER.TXT": prose[:3000]}
        for method in (2, 3, 8, 9, 10):
            for stem, source in self.MANIFEST.items():
                stored = stem + str(method) + os.path.splitext(source)[1]
                want[stored] = self.expected(source)
        self.assertEqual(self.files_below("OUT"), set(want) | {"SUB"})
        for name, contents in want.items():
            with self.subTest(name=name):
                self.assertEqual(self.read("OUT/" + name), contents)

        with open(self.path("EVERY.VOK"), "rb") as f:
            dates = file_dates(f.read())
        self.assertEqual({name for name, _, _ in dates}, set(want))
        for name, date, time_of_day in dates:
            self.assert_dated("OUT/" + name, date, time_of_day)

        # Names are shown the system's way; each description replaces the
        # "Extracting file:" line of the file after it (PROSE2.TXT, INNER.TXT).
        self.assertIn(CRLF + "Extracting Sample archive of every method", result.text)
        self.assertNotIn("OUT\\PROSE2.TXT", result.text)
        self.assertIn(extracting("OUT\\RUNS2.BIN"), result.text)
        self.assertIn(extracting("OUT\\AFTER.TXT"), result.text)
        self.assertNotIn("OUT\\SUB\\INNER.TXT", result.text)

    def test_garbled_archive_with_password_in_any_case(self):
        shutil.copy(os.path.join(FIXTURES, "garbled.vok"), self.path("GARBLED.VOK"))
        result = self.unvok("/gsecret GARBLED.VOK OUT")
        self.assertEqual(result.code, 0, result)
        prose = self.expected("PROSE.TXT")[:5000]
        names = {f"G{method}.TXT" for method in (2, 3, 8, 9, 10)}
        self.assertEqual(self.files_below("OUT"), names)
        for name in names:
            with self.subTest(name=name):
                self.assertEqual(self.read("OUT/" + name), prose)


def small_archive():
    return (Archive()
            .stored("A.TXT", b"first file\r\n", dos_date(2010, 7, 15), dos_time(13, 45, 30))
            .stored("B.TXT", b"second file\r\n", dos_date(2011, 1, 2), dos_time(8, 0, 0))
            .end().bytes())


class CommandLineTest(ExtractTestCase):
    """The command-line forms of this system: '\\' and ':' in names and paths,
    switches with '/' or '-', one argument string split on spaces."""

    def test_archive_name_and_target_path_forms(self):
        cases = [
            # archive file, command line, folder the files land in, name shown
            ("ARCH.vok", "ARCH OUT", "OUT", "OUT\\A.TXT"),
            ("ARCH.vok", "ARCH OUT\\", "OUT", "OUT\\A.TXT"),
            ("ARCH.vok", "ARCH OUT\\DEEP", "OUT/DEEP", "OUT\\DEEP\\A.TXT"),
            ("ARCH.vok", "ARCH", "", "A.TXT"),
            ("ARCH.BIN", "ARCH.BIN OUT", "OUT", "OUT\\A.TXT"),
            # a name ending in '.' gets no extension; the system drops the dot
            ("ARCH", "ARCH. OUT", "OUT", "OUT\\A.TXT"),
            ("DIR.X/ARCH.vok", "DIR.X\\ARCH OUT", "OUT", "OUT\\A.TXT"),
            ("DIR.X/ARCH.vok", "DIR.X\\ARCH", "", "A.TXT"),
            ("ARCH.vok", "ARCH /q -O OUT", "OUT", None),
            ("ARCH.vok", "-Q ARCH OUT", "OUT", None),
            ("ARCH.vok", "ARCH OUT /qo", "OUT", None),
        ]
        for archive, command, folder, shown in cases:
            with self.subTest(command=command):
                self.start_over()
                self.write(archive, small_archive())
                os.makedirs(self.path("OUT", "DEEP"))
                result = self.unvok(command)
                self.assertEqual(result.code, 0, result)
                prefix = folder + "/" if folder else ""
                self.assertEqual(self.read(prefix + "A.TXT"), b"first file\r\n")
                self.assertEqual(self.read(prefix + "B.TXT"), b"second file\r\n")
                self.assert_dated(prefix + "A.TXT", dos_date(2010, 7, 15), dos_time(13, 45, 30))
                self.assert_dated(prefix + "B.TXT", dos_date(2011, 1, 2), dos_time(8, 0, 0))
                if shown is None:
                    self.assertEqual(result.text, "")
                else:
                    self.assertIn(extracting(shown), result.text)

    def test_drive_as_target_path(self):
        # A drive letter of this run's own that stands for the test folder;
        # X: alone means the current directory of that drive, its root.
        drive = os.path.join(wine_run.setting("WINEPREFIX"), "dosdevices", "u:")
        os.makedirs(self.path("DRIVE"))
        self.write("ARCH.vok", small_archive())
        if os.path.lexists(drive):
            os.remove(drive)
        os.symlink(self.path("DRIVE"), drive)
        try:
            result = self.unvok("ARCH U:")
        finally:
            os.remove(drive)
        self.assertEqual(result.code, 0, result)
        self.assertIn(extracting("U:A.TXT"), result.text)
        self.assertEqual(self.read("DRIVE/A.TXT"), b"first file\r\n")
        self.assertEqual(self.read("DRIVE/B.TXT"), b"second file\r\n")

    def test_usage_text_names_the_program_and_its_switches(self):
        self.write("ARCH.vok", small_archive())
        for command in ("", "/x ARCH", "ARCH -z", "ARCH /o/q"):
            with self.subTest(command=command):
                result = self.unvok(command)
                self.assertEqual(result.code, 1, result)
                self.assertIn(CRLF + USAGE_LINE + CRLF, result.text, result)
                self.assertIn("      /o = Overwrite existing files when extracting" + CRLF,
                              result.text)
                self.assertIn("      /g<password> = use password on Garbled archive" + CRLF,
                              result.text)
                self.assertIn("Inquiries:", result.text)
        self.assertEqual(self.files_below(), {"ARCH.vok", "OUT"})

    def test_help_and_version_alone_answer_with_exit_code_zero(self):
        version = "UNVOK " + os.environ["PROJECT_VERSION"] + CRLF
        for command, help_text in (("/?", True), ("--help", True), ("--version", False)):
            with self.subTest(command=command):
                result = self.unvok(command)
                self.assertEqual(result.code, 0, result)
                if help_text:
                    self.assertTrue(result.text.startswith(CRLF + USAGE_LINE + CRLF), result)
                    self.assertIn("      --help = Show this text and end" + CRLF, result.text)
                    self.assertIn("      /n = Never replace existing files, pass them by" + CRLF,
                                  result.text)
                    self.assertNotIn("Inquiries:", result.text)
                else:
                    self.assertEqual(result.text, version)
        self.write("ARCH.vok", small_archive())
        for command in ("/? ARCH", "ARCH /?", "/?x", "-? ARCH", "ARCH --version"):
            with self.subTest(command=command):
                result = self.unvok(command)
                self.assertEqual(result.code, 1, result)
                self.assertIn("Inquiries:", result.text)
        self.assertEqual(self.files_below(), {"ARCH.vok", "OUT"})

    def test_quiet_alone_shows_only_the_inquiries_notice(self):
        result = self.unvok("/q")
        self.assertEqual(result.code, 1, result)
        self.assertNotIn("Usage", result.text)
        self.assertTrue(result.text.startswith(CRLF + "Inquiries:"), result)

    def test_extra_word_is_reported_and_later_switches_ignored(self):
        self.write("ARCH.vok", small_archive())
        result = self.unvok("ARCH OUT EXTRA /q")
        self.assertEqual(result.code, 0, result)
        self.assertTrue(result.text.startswith(EXTRA_WORDS), result)
        self.assertIn(extracting("OUT\\A.TXT"), result.text)

    def test_missing_archive(self):
        for command in ("NOSUCH", "/q NOSUCH OUT", "DIR.X\\NOSUCH"):
            with self.subTest(command=command):
                result = self.unvok(command)
                self.assertEqual(result.code, 1, result)
                self.assertTrue(result.text.endswith(CANNOT_OPEN), result)
                self.assertNotIn(HINT, result.text)


class OutputFilesTest(ExtractTestCase):
    """Directories, information entries, the overwrite question and the
    output names that must not be created."""

    def test_directories_nest_with_backslashes(self):
        archive = (Archive()
                   .info(20, "Nested directories")
                   .directory("A").directory("B")
                   .stored("X.TXT", b"inside B")
                   .end_directory()
                   .info(21, "the file in A")
                   .stored("Y.TXT", b"inside A")
                   .end_directory()
                   .passed_over(25, b"nothing to see" * 2000)
                   .stored("Z.TXT", b"at the top")
                   .end().bytes())
        self.write("ARCH.vok", archive)
        result = self.unvok("ARCH OUT")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.files_below("OUT"), {"A", "A/B", "A/B/X.TXT", "A/Y.TXT", "Z.TXT"})
        self.assertEqual(self.read("OUT/A/B/X.TXT"), b"inside B")
        self.assertEqual(self.read("OUT/A/Y.TXT"), b"inside A")
        self.assertEqual(self.read("OUT/Z.TXT"), b"at the top")
        self.assertIn(CRLF + "Extracting Nested directories", result.text)
        self.assertIn(extracting("OUT\\A\\B\\X.TXT"), result.text)
        self.assertIn(CRLF + "   Extracting the file in A", result.text)
        self.assertNotIn("OUT\\A\\Y.TXT", result.text)
        self.assertIn(extracting("OUT\\Z.TXT"), result.text)

    def test_overwrite_question(self):
        cases = [
            # answers, A.TXT replaced, B.TXT extracted, exit code, prompts repeated
            (b"y\n", True, True, 0, 0),
            (b"Yes\r\n", True, True, 0, 0),
            (b"n\n", False, False, 0, 0),
            (b"maybe\n\nN\n", False, False, 0, 2),
            (b"x\nY\n", True, True, 0, 1),
            (b"", False, False, 1, 0),
        ]
        for answers, replaced, second, code, repeats in cases:
            with self.subTest(answers=answers):
                self.start_over()
                self.write("ARCH.vok", small_archive())
                self.write("OUT/A.TXT", b"old contents")
                result = self.unvok("ARCH OUT", answers=answers)
                self.assertEqual(result.code, code, result)
                self.assertIn(CRLF + "File already exists: OUT\\A.TXT" + CRLF + QUESTION,
                              result.text)
                self.assertEqual(result.text.count(PLEASE), repeats)
                if replaced:
                    self.assertEqual(self.read("OUT/A.TXT"), b"first file\r\n")
                    self.assert_dated("OUT/A.TXT", dos_date(2010, 7, 15), dos_time(13, 45, 30))
                else:
                    self.assertEqual(self.read("OUT/A.TXT"), b"old contents")
                self.assertEqual(os.path.exists(self.path("OUT", "B.TXT")), second)

    def test_existing_file_without_question(self):
        cases = [
            # command, A.TXT replaced, B.TXT extracted, output empty
            ("ARCH OUT /o", True, True, False),
            ("ARCH OUT -qo", True, True, True),
            ("ARCH OUT /q", False, False, True),
        ]
        for command, replaced, second, silent in cases:
            with self.subTest(command=command):
                self.start_over()
                self.write("ARCH.vok", small_archive())
                self.write("OUT/A.TXT", b"old contents")
                result = self.unvok(command, answers=b"n\n")
                self.assertEqual(result.code, 0, result)
                self.assertNotIn(QUESTION, result.text)
                self.assertEqual(self.read("OUT/A.TXT"),
                                 b"first file\r\n" if replaced else b"old contents")
                self.assertEqual(os.path.exists(self.path("OUT", "B.TXT")), second)
                self.assertEqual(result.text == "", silent)

    def test_names_outside_the_target_or_on_devices_are_refused(self):
        cases = [
            # stored name, message after the banner
            ("..", DAMAGED),
            ("A\\B", DAMAGED),
            ("C:X", DAMAGED),
            ("/ROOT", DAMAGED),
            ("CON", CRLF + "Unable to create file: OUT\\CON"),
            ("nul.txt", CRLF + "Unable to create file: OUT\\nul.txt"),
            ("LPT1.DAT", CRLF + "Unable to create file: OUT\\LPT1.DAT"),
            ("AUX", CRLF + "Unable to create file: OUT\\AUX"),
            ("...", CRLF + "Unable to create file: OUT\\..."),  # no name once the dots go
        ]
        for name, message in cases:
            with self.subTest(name=name):
                self.start_over()
                archive = Archive().stored(name, b"payload").stored("LATER.TXT", b"x").end()
                self.write("ARCH.vok", archive.bytes())
                result = self.unvok("ARCH OUT")
                self.assertEqual(result.code, 1, result)
                self.assertTrue(result.text.endswith(message + HINT), result)
                self.assertEqual(self.files_below(), {"ARCH.vok", "OUT"})

    def test_trailing_dots_and_blanks_are_dropped_at_every_level(self):
        # As the system's path rules drop them from a name: the folder "E "
        # is E, and the file below it lands there too.
        archive = (Archive().directory("D.").stored("F.", b"f").stored("H. .", b"h").end_directory()
                   .directory("E ").stored("X", b"x").end_directory().end().bytes())
        self.write("ARCH.vok", archive)
        result = self.unvok("ARCH OUT")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.files_below("OUT"), {"D", "D/F", "D/H", "E", "E/X"})
        self.assertEqual(self.read("OUT/E/X"), b"x")
        self.assertIn(extracting("OUT\\E \\X"), result.text)

    def test_directory_entry_named_as_a_device_holds_no_files(self):
        archive = Archive().directory("PRN").stored("F.TXT", b"x").end_directory().end()
        self.write("ARCH.vok", archive.bytes())
        result = self.unvok("ARCH OUT")
        self.assertEqual(result.code, 1, result)
        self.assertTrue(result.text.endswith(CRLF + "Unable to create file: OUT\\PRN\\F.TXT" + HINT),
                        result)
        self.assertEqual(self.files_below(), {"ARCH.vok", "OUT"})

    def test_missing_target_directory(self):
        self.write("ARCH.vok", small_archive())
        result = self.unvok("ARCH NOSUCH\\DEEP")
        self.assertEqual(result.code, 1, result)
        self.assertTrue(result.text.endswith(
            CRLF + "Unable to create file: NOSUCH\\DEEP\\A.TXT" + HINT), result)

    def test_truncated_and_damaged_archives(self):
        whole = small_archive()
        crc_failed = CRLF + "     Error - This file failed CRC check." + CRLF
        cases = [
            # archive bytes, end of the output
            (b"", HINT),
            (whole[:-2], HINT),                   # stops at an entry boundary
            (whole[:20], DAMAGED + HINT),         # cut inside a header
            (b"\x1a\x05" + whole[2:], DAMAGED + HINT),
            (whole[:40], crc_failed),             # cut inside the data of A.TXT
        ]
        for archive, tail in cases:
            with self.subTest(length=len(archive), head=archive[:2]):
                self.start_over()
                self.write("ARCH.vok", archive)
                result = self.unvok("ARCH OUT")
                self.assertEqual(result.code, 1, result)
                self.assertTrue(result.text.endswith(tail), result)
                self.assertEqual(result.text.count("There is a problem"), tail.count("problem"))


class SelfExtractTest(ExtractTestCase):
    """The executable with its ConfigBlock patched and an archive appended."""

    def self_extractor(self, quiet=0, overwrite=0):
        with open(UNVOK, "rb") as f:
            program = f.read()
        self.assertEqual(program.count(CONFIG_BLOCK), 1)
        self.assertLess(len(program), 0x10000)
        patched = (bytes([0x7B, quiet, overwrite, 1]) + struct.pack("<H", len(program))
                   + CONFIG_BLOCK[6:])
        archive = (Archive()
                   .directory("SUB").stored("IN.TXT", b"in the directory").end_directory()
                   .stored("TOP.TXT", b"at the top", dos_date(2009, 6, 30), dos_time(23, 59, 58))
                   .end().bytes())
        self.write("SFX.exe", program.replace(CONFIG_BLOCK, patched) + archive)
        return self.path("SFX.exe")

    def test_runs_with_no_arguments(self):
        result = self.unvok(program=self.self_extractor())
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.files_below(), {"SFX.exe", "OUT", "SUB", "SUB/IN.TXT", "TOP.TXT"})
        self.assertEqual(self.read("SUB/IN.TXT"), b"in the directory")
        self.assertEqual(self.read("TOP.TXT"), b"at the top")
        self.assert_dated("TOP.TXT", dos_date(2009, 6, 30), dos_time(23, 59, 58))
        self.assertIn(extracting("SUB\\IN.TXT"), result.text)

    def test_archive_is_read_from_the_program_wherever_it_lies(self):
        program = self.self_extractor()
        os.makedirs(self.path("BIN"))
        shutil.move(program, self.path("BIN", "SETUP.EXE"))
        result = wine_run.run(self.path("BIN", "SETUP.EXE"), cwd=self.path("OUT"))
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.files_below("OUT"), {"SUB", "SUB/IN.TXT", "TOP.TXT"})
        self.assertEqual(self.read("OUT/TOP.TXT"), b"at the top")

    def test_first_word_is_the_target_path(self):
        result = self.unvok("OUT", program=self.self_extractor())
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.files_below("OUT"), {"SUB", "SUB/IN.TXT", "TOP.TXT"})
        self.assertIn(extracting("OUT\\TOP.TXT"), result.text)

    def test_defaults_from_the_block(self):
        program = self.self_extractor(quiet=1, overwrite=1)
        self.write("TOP.TXT", b"old contents")
        result = self.unvok(program=program)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.text, "")
        self.assertEqual(self.read("TOP.TXT"), b"at the top")


class SameAsPosixBuildTest(ExtractTestCase):
    """Both builds of the extractor give the same files, contents and dates
    from the same archives (needs the POSIX build, given as UNVOK_POSIX)."""

    def setUp(self):
        super().setUp()
        self.posix = wine_run.setting("UNVOK_POSIX")
        if not os.path.isfile(self.posix):
            self.fail(f"no POSIX build of unvok at {self.posix} to compare with "
                      "(build the default preset first)")

    def tree(self, folder):
        """path -> (contents, modification time) below a folder; None for a directory."""
        found = {}
        for name in self.files_below(folder):
            full = self.path(folder, *name.split("/"))
            if os.path.isdir(full):
                found[name] = None
            else:
                with open(full, "rb") as f:
                    found[name] = (f.read(), os.stat(full).st_mtime)
        return found

    def test_same_files_contents_and_dates(self):
        crafted = (Archive()
                   .info(20, "Both builds")
                   .stored("SUMMER.TXT", b"summer", dos_date(2015, 8, 1), dos_time(2, 30, 0))
                   .directory("A").directory("B")
                   .stored("DEEP.TXT", b"deep", dos_date(1999, 12, 31), dos_time(23, 59, 58))
                   .end_directory().end_directory()
                   .stored("BADDATE.TXT", b"no valid date", dos_date(2010, 2, 30), 0)
                   .end().bytes())
        self.write("CRAFTED.VOK", crafted)
        shutil.copy(os.path.join(FIXTURES, "every-method.vok"), self.path("EVERY.VOK"))
        shutil.copy(os.path.join(FIXTURES, "garbled.vok"), self.path("GARBLED.VOK"))
        for archive, password in (("CRAFTED.VOK", ""), ("EVERY.VOK", ""),
                                  ("GARBLED.VOK", "Secret")):
            with self.subTest(archive=archive):
                os.makedirs(self.path("P", archive))
                os.makedirs(self.path("W", archive))
                posix = subprocess.run(
                    [self.posix, archive, "P/" + archive] + (["-g" + password] if password else []),
                    cwd=self.folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
                windows = self.unvok(f"{archive} W\\{archive}"
                                     + (f" /g{password}" if password else ""))
                self.assertEqual(posix.returncode, 0)
                self.assertEqual(windows.code, 0, windows)
                posix_tree = self.tree("P/" + archive)
                windows_tree = self.tree("W/" + archive)
                # The file without a valid date keeps the time of its writing.
                for tree in (posix_tree, windows_tree):
                    if "BADDATE.TXT" in tree:
                        contents, mtime = tree["BADDATE.TXT"]
                        self.assertLess(abs(mtime - time.time()), 600)
                        tree["BADDATE.TXT"] = contents
                self.assertEqual(windows_tree, posix_tree)
                self.assertGreater(len(posix_tree), 3)


if __name__ == "__main__":
    unittest.main()
