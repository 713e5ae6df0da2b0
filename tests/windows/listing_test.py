"""unvok.exe under Wine: listing (/l) and testing (/t) write nothing and show
what the POSIX build shows (with the system's separator); names stored in
code page 437 are created through the wide-character API as the same
characters the POSIX build gives them, and shown in UTF-8."""
import os
import shutil
import subprocess
import unittest

import extract_test
import wine_run
from vok_writer import Archive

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


if __name__ == "__main__":
    unittest.main()
