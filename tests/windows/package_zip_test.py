"""The zip of the Windows build made by scripts/package: it holds unvok.exe
as built, its manual page as text with CR LF line ends, and the copyright
text; the unpacked unvok.exe runs under Wine and extracts as the POSIX build
does."""
import os
import subprocess
import unittest

import extract_test
import wine_run


class PackageZipTest(extract_test.ExtractTestCase):

    def test_zip_holds_the_program_and_its_manual_as_text(self):
        version = os.environ["PROJECT_VERSION"]
        made = subprocess.run([os.path.join(wine_run.setting("UNVOK_SOURCE_ROOT"), "scripts",
                                            "package"),
                               "-w", wine_run.setting("WINDOWS_BUILD"), "-o", self.path("zip")],
                              capture_output=True, timeout=300)
        self.assertEqual(made.returncode, 0, made)
        zip_file = self.path("zip", "unvok-%s-windows.zip" % version)
        self.assertEqual(made.stdout.decode().split(), [zip_file])
        top = "unvok-%s/" % version
        listed = subprocess.run(["unzip", "-Z1", zip_file], capture_output=True, check=True)
        self.assertEqual(sorted(listed.stdout.decode().split()),
                         sorted([top, top + "copyright.txt", top + "unvok.exe",
                                 top + "unvok.txt"]))
        subprocess.run(["unzip", "-q", zip_file, "-d", self.path("unpacked")], check=True)
        folder = self.path("unpacked", top)
        with open(os.path.join(folder, "unvok.exe"), "rb") as f, open(extract_test.UNVOK,
                                                                      "rb") as g:
            self.assertEqual(f.read(), g.read())

        with open(os.path.join(folder, "unvok.txt"), "rb") as f:
            manual = f.read()
        lines = manual.split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        self.assertFalse(any(b"\n" in line or b"\r" in line for line in lines))
        self.assertTrue(all(byte == 0x0A or byte == 0x0D or 0x20 <= byte < 0x7F
                            for byte in manual), "not plain text")
        for heading in (b"NAME", b"SYNOPSIS", b"OPTIONS", b"EXIT STATUS", b"EXAMPLES"):
            self.assertIn(heading, lines)
        self.assertIn(b"       --version", lines)

        program = os.path.join(folder, "unvok.exe")
        result = self.unvok("--version", program=program)
        self.assertEqual((result.code, result.text), (0, "UNVOK %s\r\n" % version), result)
        self.write("ARCH.vok", extract_test.small_archive())
        result = self.unvok("ARCH OUT", program=program)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.read("OUT/A.TXT"), b"first file\r\n")


if __name__ == "__main__":
    unittest.main()
