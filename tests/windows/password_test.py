"""unvok.exe under Wine asking for the password of a bare /g on the console:
a pseudo-terminal is Wine's console (standard input and output and the
controlling terminal); the prompt is shown there, the typed line is not, and
the archive (the fixture garbled with "secret") tests good with it. Wine's
console draws the screen itself, so what the terminal shows is compared
after the prompt only. UNVOK_PASSWORD needs no console."""
import fcntl
import os
import pty
import select
import shutil
import subprocess
import termios
import time
import unittest

import wine_run

GARBLED = os.path.join(wine_run.setting("UNVOK_FIXTURES"), "garbled.vok")


class PasswordTest(unittest.TestCase):

    def setUp(self):
        self.folder = wine_run.fresh_folder("password")
        shutil.copy(GARBLED, os.path.join(self.folder, "G.VOK"))

    def tearDown(self):
        wine_run.remove_folder(self.folder)

    def on_console(self, typed):
        master, slave = pty.openpty()

        def take_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        env = {k: v for k, v in os.environ.items() if not k.startswith("UNVOK_PASSWORD")}
        process = subprocess.Popen([wine_run.setting("WINE"), wine_run.setting("UNVOK_EXE"),
                                    "G.VOK", "/t", "/g"], cwd=self.folder, stdin=slave,
                                   stdout=slave, stderr=subprocess.DEVNULL,
                                   preexec_fn=take_terminal, env=env)
        shown = b""
        try:
            deadline = time.monotonic() + 60
            while b"Password:" not in shown and time.monotonic() < deadline:
                if select.select([master], [], [], 0.2)[0]:
                    shown += os.read(master, 4096)
            self.assertIn(b"Password:", shown)
            asked = len(shown)
            # Wine's console puts the host terminal into its raw mode (echo
            # off; it echoes itself, or not) only when its read of the line
            # begins: until then the terminal would echo what is typed.
            while termios.tcgetattr(slave)[3] & termios.ECHO and time.monotonic() < deadline:
                if select.select([master], [], [], 0.05)[0]:
                    shown += os.read(master, 4096)
            os.write(master, typed)
            while time.monotonic() < deadline and process.poll() is None:
                if select.select([master], [], [], 0.2)[0]:
                    shown += os.read(master, 4096)
            while select.select([master], [], [], 0.5)[0]:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
            return process.wait(timeout=10), shown[asked:]
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            os.close(master)
            os.close(slave)

    def test_the_console_prompt_hides_what_is_typed(self):
        code, after = self.on_console(b"secret\r")
        self.assertEqual(code, 0, after)
        self.assertNotIn(b"secret", after)
        self.assertEqual(after.count(b"  ok"), 5, after)

    def test_a_wrong_password_on_the_console_fails_the_crc(self):
        code, after = self.on_console(b"wrong\r")
        self.assertEqual(code, 1, after)
        self.assertNotIn(b"wrong", after)
        self.assertIn(b"failed its CRC check", after)

    def test_the_variable_needs_no_console(self):
        result = wine_run.run(wine_run.setting("UNVOK_EXE"), "G.VOK /t /g", cwd=self.folder,
                              extra_env={"UNVOK_PASSWORD": "secret"})
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.text.count("  ok"), 5, result)

    def test_without_console_or_variable_a_bare_g_gives_no_password(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("UNVOK_PASSWORD")}
        completed = subprocess.run([wine_run.setting("WINE"), wine_run.setting("UNVOK_EXE"),
                                    "G.VOK", "/t", "/g"], cwd=self.folder,
                                   stdin=subprocess.DEVNULL, capture_output=True, env=env,
                                   start_new_session=True, timeout=120)
        self.assertEqual(completed.returncode, 1, completed.stdout)
        self.assertEqual(completed.stdout.count(b"failed its CRC check"), 5, completed.stdout)
        self.assertNotIn(b"Password", completed.stdout)


if __name__ == "__main__":
    unittest.main()
