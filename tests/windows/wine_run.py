"""Running the Windows programs under Wine for the tests.

The tests get their settings from the environment that CTest gives them:
WINE (the wine program), WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES (the
private, quiet Wine configuration), UNVOK_EXE, SERVICES_PROBE, UNVOK_FIXTURES,
WINE_TEST_WORK (a folder for the tests' files), OBJDUMP (the cross objdump),
UNVOK_POSIX (the POSIX build to compare with) and MAKE_ARCHIVE (the POSIX
build's archive writer).
"""
import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass


def setting(name):
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set; run the tests through ctest")
    return value


@dataclass
class Result:
    code: int
    output: bytes  # everything the program wrote to standard output
    errors: bytes  # what Wine or the program wrote to standard error

    @property
    def text(self):
        return self.output.decode("latin-1")

    def __str__(self):
        return (f"exit code {self.code}\nstandard output: {self.text!r}\n"
                f"standard error: {self.errors.decode('latin-1')!r}")


def run(program, argument_string="", cwd=None, answers=None, extra_env=None, timeout=120):
    """Runs a Windows program whose command line is its name, a space and
    argument_string (words separated by single spaces; Wine quotes a word
    that holds a blank or a quote, so none may).  answers is the standard
    input; None gives an empty one."""
    words = argument_string.split(" ") if argument_string else []
    if any(not w or '"' in w or "\t" in w for w in words):
        raise ValueError(f"argument string not passable through wine: {argument_string!r}")
    env = dict(os.environ)
    if extra_env:
        env.update(extra_env)
    result = _run_once([setting("WINE"), program, *words], cwd, answers, env, timeout)
    # Wine's loader loses its connection to the wine server now and then on a
    # busy machine ("wine client error:0: recvmsg: Connection reset by
    # peer"); the program has then not run to its end. Such a run is Wine's
    # failure, not the program's, and is made once more.
    if result.code != 0 and b"wine client error" in result.errors:
        result = _run_once([setting("WINE"), program, *words], cwd, answers, env, timeout)
    return result


def _run_once(command, cwd, answers, env, timeout):
    # Standard error goes to a file: the wine server that the first program
    # starts inherits it and outlives the program, so a pipe would stay open.
    with tempfile.TemporaryFile() as errors:
        completed = subprocess.run(
            command,
            cwd=cwd,
            input=answers if answers is not None else b"",
            stdout=subprocess.PIPE,
            stderr=errors,
            env=env,
            timeout=timeout,
        )
        errors.seek(0)
        return Result(completed.returncode, completed.stdout, errors.read())


def windows_path(path):
    """The name Wine's Z: drive gives a host path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def fresh_folder(name):
    """An empty folder under the tests' work folder."""
    base = setting("WINE_TEST_WORK")
    os.makedirs(base, exist_ok=True)
    folder = tempfile.mkdtemp(prefix=name + "-", dir=base)
    return folder


def remove_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
