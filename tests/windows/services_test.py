"""The Windows service layer under Wine, through services_probe: the command
line split, console output and answers, memory, files and their open actions,
device names, and the stored dates as last-write times."""
import calendar
import os
import shutil
import unittest

import wine_run
from vok_archive import dos_date, dos_time

PROBE = wine_run.setting("SERVICES_PROBE")


def facts(result):
    """The probe's report as (label, value) pairs in order."""
    pairs = []
    for line in result.text.split("\n"):
        if not line:
            continue
        label, _, value = line.partition("=")
        if value.startswith("[") and value.endswith("]"):
            value = value[1:-1]
        pairs.append((label, value))
    return pairs


class ServicesTest(unittest.TestCase):
    def setUp(self):
        self.folder = wine_run.fresh_folder("services")

    def tearDown(self):
        wine_run.remove_folder(self.folder)

    def probe(self, argument_string, answers=None, extra_env=None, program=PROBE):
        return wine_run.run(program, argument_string, cwd=self.folder, answers=answers,
                            extra_env=extra_env)

    def test_command_line_is_program_name_and_raw_argument_string(self):
        # A program folder with a blank makes Wine quote the program name.
        spaced = os.path.join(self.folder, "with blank")
        os.makedirs(spaced)
        spaced_probe = os.path.join(spaced, "probe.exe")
        shutil.copy(PROBE, spaced_probe)
        cases = [
            (PROBE, "args"),
            (PROBE, "args ARCH"),
            (PROBE, "args ARCH /q -O C: /gSecret EXTRA"),
            (PROBE, "args DIR.X\\ARCH OUT\\"),
            (spaced_probe, "args A B"),
        ]
        for program, argument_string in cases:
            with self.subTest(program=program, argument_string=argument_string):
                result = self.probe(argument_string, program=program)
                self.assertEqual(result.code, 0)
                self.assertEqual(facts(result), [
                    ("separator", "\\"),
                    ("drive_mark", ":"),
                    ("switch_chars", "/-"),
                    ("program_name", "UNVOK"),
                    ("word_per_argument", "0"),
                    ("argument_count", "2"),
                    ("argument", wine_run.windows_path(program)),
                    ("argument", argument_string),
                    ("own_path", wine_run.windows_path(program)),
                ])

    def test_exit_code_reaches_the_system(self):
        result = self.probe("no-such-scenario")
        self.assertEqual(result.code, 9)
        self.assertEqual(facts(result), [("unknown_scenario", "no-such-scenario")])

    def test_answer_lines_are_read_one_at_a_time(self):
        long_line = b"y" * 150 + b"\n"
        cases = [
            (b"maybe\nY\r\nno", ["maybe\n", "Y\r\n", "no"]),
            (b"\n\nn\n", ["\n", "\n", "n\n"]),
            (b"", []),
            (long_line, ["y" * 100, "y" * 50 + "\n"]),
        ]
        for answers, lines in cases:
            with self.subTest(answers=answers):
                result = self.probe("answers", answers=answers)
                self.assertEqual(result.code, 0)
                shown = [line.replace("\r", "\\r").replace("\n", "\\n") for line in lines]
                self.assertEqual(facts(result),
                                 [("answer", line) for line in shown] + [("end", "0")])

    def test_memory_blocks(self):
        result = self.probe("memory")
        self.assertEqual(facts(result), [
            ("work_area_last_byte", str(0xA5)),
            ("work_area", "1"),
            ("impossible", "0"),
        ])

    def test_files_open_actions_write_read_and_seek(self):
        os.makedirs(os.path.join(self.folder, "D"))
        result = self.probe("files D")
        self.assertEqual(result.code, 0)
        self.assertEqual(facts(result), [
            ("make_directory", "1"), ("make_again", "1"),
            ("first_open", "1"), ("first_taken", "created"), ("write", "1"),
            ("write_after_close", "0"),
            ("second_open", "1"), ("second_taken", "existed"),
            ("replace_open", "1"), ("replace_taken", "replaced"), ("write", "1"),
            ("fresh_replace_open", "1"), ("fresh_replace_taken", "created"),
            ("archive_open", "1"), ("read", "4"), ("bytes", "ABCD"),
            ("after_forward_seek", "HI"), ("after_backward_seek", "DEFGHIJ"),
            ("read_at_end", "0"),
            ("missing_archive_open", "0"), ("no_directory_open", "0"),
        ])
        with open(os.path.join(self.folder, "D", "SUB", "F.TXT"), "rb") as f:
            self.assertEqual(f.read(), b"ABCDEFGHIJ")
        # The replacement took the old file's place under its name.
        self.assertEqual(os.listdir(os.path.join(self.folder, "D", "SUB")), ["F.TXT"])
        self.assertEqual(os.path.getsize(os.path.join(self.folder, "D", "NEW.TXT")), 0)

    def test_device_names_are_never_opened(self):
        cases = {
            "CON": False, "con": False, "PRN": False, "AUX": False, "NUL": False,
            "nul.txt": False, "Aux.Dat": False, "LPT1": False, "COM9.DAT": False,
            "CONIN$": False, "CONOUT$": False,
            "CONSOLE": True, "COM0": True, "LPT10": True, "NULL.TXT": True, "XCON": True,
        }
        os.makedirs(os.path.join(self.folder, "D"))
        result = self.probe("devices D " + " ".join(cases))
        self.assertEqual(result.code, 0)
        self.assertEqual(dict(facts(result)), {name: "1" if ok else "0"
                                               for name, ok in cases.items()})
        made = set(os.listdir(os.path.join(self.folder, "D")))
        self.assertEqual(made, {name for name, ok in cases.items() if ok})

    def test_stored_local_time_becomes_last_write_time(self):
        # Central European time: one hour ahead of universal time in winter,
        # two in summer (last Sunday of March to last Sunday of October).
        europe = "CET-1CEST,M3.5.0,M10.5.0/3"
        first = calendar.timegm((2010, 1, 1, 12, 30, 0))  # what every file gets first
        cases = [
            # date, time, universal time expected (None: the first time stays)
            (dos_date(2010, 1, 1), dos_time(12, 30, 0), (2010, 1, 1, 11, 30, 0)),
            (dos_date(2010, 7, 15), dos_time(13, 45, 30), (2010, 7, 15, 11, 45, 30)),
            (dos_date(2012, 2, 29), dos_time(0, 0, 58), (2012, 2, 28, 23, 0, 58)),
            (dos_date(2107, 12, 31), dos_time(23, 59, 58), (2107, 12, 31, 22, 59, 58)),
            (dos_date(1980, 1, 1), dos_time(1, 0, 0), (1980, 1, 1, 0, 0, 0)),
            (dos_date(2010, 2, 29), dos_time(12, 0, 0), None),   # no leap year
            (dos_date(2010, 13, 1), dos_time(12, 0, 0), None),   # month 13
            (dos_date(2010, 4, 31), dos_time(12, 0, 0), None),   # April has 30 days
            (dos_date(2010, 1, 1), dos_time(24, 0, 0), None),    # hour 24
            ((30 << 9) | (1 << 5), dos_time(12, 0, 0), None),    # day 0
        ]
        os.makedirs(os.path.join(self.folder, "D"))
        pairs = " ".join(f"{date} {time}" for date, time, _ in cases)
        result = self.probe("dates D " + pairs, extra_env={"TZ": europe})
        self.assertEqual(facts(result), [(f"T{i}", "dated") for i in range(len(cases))])
        for i, (date, time, expected) in enumerate(cases):
            with self.subTest(date=date, time=time):
                mtime = os.stat(os.path.join(self.folder, "D", f"T{i}")).st_mtime
                want = first - 3600 if expected is None else calendar.timegm(expected)
                self.assertEqual(mtime, want)


if __name__ == "__main__":
    unittest.main()
