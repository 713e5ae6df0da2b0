"""unvok.exe as a file: self-contained, small enough for an appended archive
to be reached by the 16-bit archive offset, its ConfigBlock findable."""
import subprocess
import unittest

import wine_run

UNVOK = wine_run.setting("UNVOK_EXE")

# DLLs every Windows installation has.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ntdll.dll", "user32.dll", "advapi32.dll",
               "shell32.dll"}


class BinaryTest(unittest.TestCase):
    def test_imports_only_system_dlls(self):
        dump = subprocess.run([wine_run.setting("OBJDUMP"), "-p", UNVOK], check=True,
                              stdout=subprocess.PIPE, text=True).stdout
        imported = {line.split(":", 1)[1].strip().lower()
                    for line in dump.splitlines() if "DLL Name:" in line}
        self.assertIn("kernel32.dll", imported)
        self.assertLessEqual(imported, SYSTEM_DLLS)

    def test_small_enough_for_the_archive_offset(self):
        with open(UNVOK, "rb") as f:
            program = f.read()
        self.assertLess(len(program), 0x10000)

    def test_config_block_is_stored_once_as_shipped(self):
        with open(UNVOK, "rb") as f:
            program = f.read()
        shipped = bytes([0x7B, 0, 0, 0, 0, 0, 0x80, 0x04, 0x99, 0x01, 0x7D])
        self.assertEqual(program.count(shipped), 1)


if __name__ == "__main__":
    unittest.main()
