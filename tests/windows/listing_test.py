"""unvok.exe under Wine: listing (/l) and testing (/t) write nothing and show
what the POSIX build shows (with the system's separator); names stored in
code page 437, or the code page /c names, are created through the
wide-character API as the same characters the POSIX build gives them, and
shown in UTF-8. Every byte of every code page is checked against Python's
codecs."""
import os
import shutil
import subprocess
import unittest

import extract_test
import wine_run
from vok_archive import Archive

FIXTURES = extract_test.FIXTURES
CRLF = extract_test.CRLF

# "étüß─.TXT" as stored, and as UTF-8.
STORED = bytes([0x82]) + b"t" + bytes([0x81, 0xE1, 0xC4]) + b".TXT"
UTF8 = "\u00e9t\u00fc\u00df\u2500.TXT"


class ListingTest(extract_test.ExtractTestCase):

    def posix(self, *words):
        completed = subprocess.run([wine_run.setting("UNVOK_POSIX"), *words], cwd=self.folder,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        return completed.returncode, completed.stdout

    def test_list_and_test_write_nothing_and_match_the_posix_build(self):
        shutil.copy(os.path.join(FIXTURES, "every-method.vok"), self.path("EVERY.VOK"))
        shutil.copy(os.path.join(FIXTURES, "garbled.vok"), self.path("GARBLED.VOK"))
        cases = [
            ("EVERY.VOK OUT /l", ["EVERY.VOK", "OUT", "-l"], 0),
            ("EVERY.VOK /t", ["EVERY.VOK", "-t"], 0),
            ("GARBLED.VOK /t /gsecret", ["GARBLED.VOK", "-t", "-gsecret"], 0),
            ("GARBLED.VOK /t /gwrong", ["GARBLED.VOK", "-t", "-gwrong"], 1),
            ("GARBLED.VOK /t /q /gwrong", ["GARBLED.VOK", "-t", "-q", "-gwrong"], 1),
        ]
        before = self.files_below()
        for words, posix_words, code in cases:
            with self.subTest(words):
                result = self.unvok(words)
                self.assertEqual(result.code, code, result)
                posix_code, posix_output = self.posix(*posix_words)
                self.assertEqual(posix_code, code)
                self.assertEqual(result.output.replace(b"\\", b"/"), posix_output)
                self.assertEqual(self.files_below(), before)
        listing = self.unvok("EVERY.VOK /l").text
        self.assertIn(CRLF + "SUB\\   ", listing)
        self.assertIn(CRLF + "SUB\\INNER.TXT   ", listing)
        self.assertEqual(self.unvok("EVERY.VOK /t").text.count("  ok"), 27)

    def test_code_page_names(self):
        self.write("A.VOK", Archive().directory(bytes([0x9A]) + b"BER").stored(STORED, b"x")
                   .end_directory().end().bytes())
        result = self.unvok("A.VOK OUT")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(os.listdir(self.path("OUT")), ["\u00dcBER"])
        self.assertEqual(os.listdir(self.path("OUT", "\u00dcBER")), [UTF8])
        self.assertEqual(result.output.decode("utf-8"),
                         extract_test.CRLF + "UNVOK  extracts the files of a VOK archive" + CRLF
                         + extract_test.extracting("OUT\\\u00dcBER\\" + UTF8))


    # The code pages Wine's MultiByteToWideChar converts (its c_NNN.nls
    # tables); 858 it has not.
    CODE_PAGES = (866, 852, 437, 737, 775, 850, 855, 857, 860, 861, 862, 863, 864, 865, 869)

    @staticmethod
    def every_upper_byte():
        """Names holding every byte from 0x80 to 0xFF once, each after an
        ASCII letter of its own, so that no two are the same in any case."""
        return [bytes([0x41 + i]) + bytes(range(first, min(first + 11, 0x100)))
                for i, first in enumerate(range(0x80, 0x100, 11))]

    def test_every_code_page_matches_pythons_codec_for_every_byte(self):
        archive = Archive()
        for name in self.every_upper_byte():
            archive.stored(name, b"x")
        data = archive.end().bytes()
        for code_page in self.CODE_PAGES:
            with self.subTest(code_page=code_page):
                self.start_over()
                self.write("A.VOK", data)
                result = self.unvok(f"A.VOK OUT /c{code_page}")
                self.assertEqual(result.code, 0, result)
                want = {name.decode(f"cp{code_page}", "replace")
                        for name in self.every_upper_byte()}
                self.assertEqual(set(os.listdir(self.path("OUT"))), want)
                listed = self.unvok(f"A.VOK /l /c{code_page}").output.decode("utf-8")
                for name in want:
                    self.assertIn(CRLF + name + " ", listed)

    def test_a_code_page_the_system_cannot_convert_or_does_not_know(self):
        self.write("A.VOK", Archive().stored(b"F.TXT", b"f").end().bytes())
        for switch, message in (("/c858", "This system cannot convert code page 858"),
                                ("/C999", "Unknown code page: 999"),
                                ("-c", "Unknown code page: ")):
            with self.subTest(switch):
                result = self.unvok(f"A.VOK OUT /q {switch}")
                self.assertEqual(result.code, 1, result)
                self.assertEqual(result.text, CRLF + message + CRLF)
                self.assertEqual(os.listdir(self.path("OUT")), [])


    def test_recovery_matches_the_posix_build(self):
        """A header overwritten with zeros in the middle: /r passes it by and
        goes on, in an extraction, a test and a listing alike."""
        archive = Archive()
        for k in range(5):
            archive.stored(b"F%d.TXT" % k, b"file %d " % k * 40)
        data = bytearray(archive.end().bytes())
        damaged_at = 2 * (29 + 7 * 40)
        data[damaged_at:damaged_at + 29] = bytes(29)
        self.write("A.VOK", bytes(data))
        for words, posix_words in (("A.VOK OUT /r /o", ["A.VOK", "OUT", "-r", "-o"]),
                                   ("A.VOK /t /r", ["A.VOK", "-t", "-r"]),
                                   ("A.VOK /l /r /q", ["A.VOK", "-l", "-r", "-q"])):
            with self.subTest(words):
                result = self.unvok(words)
                self.assertEqual(result.code, 1, result)
                posix_code, posix_output = self.posix(*posix_words)
                self.assertEqual(posix_code, 1)
                self.assertEqual(result.output.replace(b"\\", b"/"), posix_output)
                self.assertIn(f"skipped from byte {damaged_at} to byte {damaged_at + 29 + 280}",
                              result.text)
        self.assertEqual(sorted(os.listdir(self.path("OUT"))),
                         ["F0.TXT", "F1.TXT", "F3.TXT", "F4.TXT"])
        self.assertEqual(self.read("OUT/F3.TXT"), b"file 3 " * 40)


if __name__ == "__main__":
    unittest.main()
