"""The password of a bare -g through the built unvok: asked on the terminal
(a pseudo-terminal made the program's controlling terminal, while its
standard output is a pipe) with the terminal's echo off while it waits, the
typed line never shown and the echo back on afterwards, also when the run is
interrupted at the prompt; taken from UNVOK_PASSWORD or from the descriptor
UNVOK_PASSWORD_FD names without any terminal. The archive is the fixture
garbled with the password "secret".

    password_prompt_test.py UNVOK FIXTURES"""
import fcntl
import os
import pty
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

UNVOK = os.path.abspath(sys.argv[1])
GARBLED = os.path.join(os.path.abspath(sys.argv[2]), "garbled.vok")
sys.argv = sys.argv[:1] + [a for a in sys.argv[3:] if a.startswith("-v")]

PROMPT = b"Password: "


def echo_on(fd):
    return bool(termios.tcgetattr(fd)[3] & termios.ECHO)


class OnTerminal:
    """unvok run with a fresh pseudo-terminal as its controlling terminal
    and nothing else: standard input is empty, standard output a pipe."""

    def __init__(self, words, environment=None):
        self.master, self.slave = pty.openpty()
        slave = self.slave
        self.echo_before = echo_on(slave)

        def take_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        env = {k: v for k, v in os.environ.items() if not k.startswith("UNVOK_PASSWORD")}
        env.update(environment or {})
        self.process = subprocess.Popen([UNVOK, GARBLED, *words], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=take_terminal, env=env)
        self.shown = b""

    def read_until(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while text not in self.shown and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.2)
            if ready:
                self.shown += os.read(self.master, 4096)
        return text in self.shown

    def finish(self):
        output, errors = self.process.communicate(timeout=60)
        # What the terminal still shows after the run.
        while select.select([self.master], [], [], 0.2)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.shown += chunk
        return self.process.returncode, output

    def close(self):
        os.close(self.master)
        os.close(self.slave)


class PasswordPromptTest(unittest.TestCase):

    def test_the_prompt_hides_what_is_typed_and_restores_the_echo(self):
        t = OnTerminal(["-t", "-g"])
        try:
            self.assertTrue(t.echo_before)
            self.assertTrue(t.read_until(PROMPT), t.shown)
            self.assertFalse(echo_on(t.slave))
            os.write(t.master, b"secret\n")
            code, output = t.finish()
            self.assertEqual(code, 0, output)
            self.assertTrue(echo_on(t.slave))
            self.assertNotIn(b"secret", t.shown)
            self.assertEqual(t.shown, PROMPT + b"\r\n")
            self.assertNotIn(PROMPT, output)
            self.assertIn(b"  ok", output)
            self.assertNotIn(b"failed", output)
        finally:
            t.close()

    def test_a_wrong_password_typed_fails_the_crc_and_no_prompt_without_a_bare_g(self):
        for words, typed, code, prompted in ((["-t", "-g"], b"wrong\n", 1, True),
                                             (["-t", "-gsecret"], None, 0, False),
                                             (["-t"], None, 1, False)):
            with self.subTest(words=words):
                t = OnTerminal(words)
                try:
                    if prompted:
                        self.assertTrue(t.read_until(PROMPT), t.shown)
                        os.write(t.master, typed)
                    result, output = t.finish()
                    self.assertEqual(result, code, output)
                    self.assertEqual(PROMPT in t.shown, prompted)
                finally:
                    t.close()

    def test_an_interrupt_at_the_prompt_gives_the_echo_back(self):
        t = OnTerminal(["-t", "-g"])
        try:
            self.assertTrue(t.read_until(PROMPT), t.shown)
            self.assertFalse(echo_on(t.slave))
            t.process.send_signal(signal.SIGINT)
            code, _ = t.finish()
            self.assertEqual(code, -signal.SIGINT)
            self.assertTrue(echo_on(t.slave))
        finally:
            t.close()

    def test_the_variable_and_the_descriptor_need_no_terminal(self):
        read_end, write_end = os.pipe()
        os.write(write_end, b"secret\nnext line\n")
        os.close(write_end)
        try:
            for environment, fds in (({"UNVOK_PASSWORD": "secret"}, ()),
                                     ({"UNVOK_PASSWORD_FD": str(read_end)}, (read_end,)),
                                     ({"UNVOK_PASSWORD_FD": "99"}, ()),
                                     ({}, ())):
                with self.subTest(environment=environment):
                    env = {k: v for k, v in os.environ.items()
                           if not k.startswith("UNVOK_PASSWORD")}
                    env.update(environment)
                    completed = subprocess.run([UNVOK, GARBLED, "-t", "-g"],
                                               stdin=subprocess.DEVNULL, capture_output=True,
                                               env=env, pass_fds=fds, start_new_session=True,
                                               timeout=60)
                    if not environment:
                        # No terminal and no variable: no password, as before.
                        self.assertEqual(completed.returncode, 1)
                        self.assertIn(b"failed its CRC check", completed.stdout)
                        self.assertNotIn(PROMPT, completed.stdout)
                    elif environment.get("UNVOK_PASSWORD_FD") == "99":
                        self.assertEqual(completed.returncode, 1)
                        self.assertEqual(completed.stdout,
                                         b"\r\nUNVOK  extracts the files of a VOK archive\r\n"
                                         b"\r\nUnable to read the password\r\n")
                    else:
                        self.assertEqual(completed.returncode, 0, completed.stdout)
                        self.assertNotIn(b"failed", completed.stdout)
        finally:
            os.close(read_end)


if __name__ == "__main__":
    unittest.main()
