"""Running the Windows programs under Wine for the tests.

The tests get their settings from the environment that CTest gives them:
WINE (the wine program), WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES (the
private Wine configuration, quiet but for Wine's own errors, which go to
standard error), UNVOK_EXE, SERVICES_PROBE, UNVOK_FIXTURES, WINE_TEST_WORK
(a folder for the tests' files), OBJDUMP (the cross objdump), UNVOK_POSIX
(the POSIX build to compare with) and MAKE_ARCHIVE (the POSIX build's archive
writer).
"""
import os
import re
import shutil
import subprocess
import sys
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


def run(program, argument_string="", cwd=None, answers=None, extra_env=None, timeout=120,
        output=None):
    """Runs a Windows program whose command line is its name, a space and
    argument_string (words separated by single spaces; Wine quotes a word
    that holds a blank or a quote, so none may).  answers is the standard
    input; None gives an empty one. output, a file, takes the standard
    output in place of the result's."""
    env = dict(os.environ)
    if extra_env:
        env.update(extra_env)
    command = [setting("WINE"), program, *_words(argument_string)]
    result = _run_once(command, cwd, answers, env, timeout, output)
    # A run that Wine itself did not carry through is made once more, and the
    # log says so; a program that ran and failed is never run again.
    failure = wine_failure(result)
    if failure:
        sys.stderr.write(f"wine did not run {' '.join(command[1:])} to its end ({failure!r}); "
                         "running it once more\n")
        sys.stderr.flush()
        result = _run_once(command, cwd, answers, env, timeout, output)
    return result


def start(program, argument_string="", cwd=None):
    """Starts a Windows program as run() does, without waiting for it: its
    standard input and output are pipes, its standard error goes to a file
    (see _run_once)."""
    with tempfile.TemporaryFile() as errors:
        return subprocess.Popen([setting("WINE"), program, *_words(argument_string)], cwd=cwd,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors)


def _words(argument_string):
    words = argument_string.split(" ") if argument_string else []
    if any(not w or '"' in w or "\t" in w for w in words):
        raise ValueError(f"argument string not passable through wine: {argument_string!r}")
    return words


# Wine's own words when it could not start a program ("wine: failed to map
# the shared user data", when the address it needs is taken, as it now and
# then is; the line may begin with Wine's error channel), or when its loader
# lost the connection to the wine server before the program ended. A
# program that crashed or failed is reported otherwise ("wine: Unhandled
# exception", its own messages) and is not matched.
WINE_FAILURE = re.compile(
    rb"^(?:[0-9a-f]+:)?(?:err:[a-z_]+:[A-Za-z_0-9]+ )?"
    rb"(?:wine client error|wine: (?:could not|cannot|failed to|chdir))")


def wine_failure(result):
    """The line of Wine's own output that says the program was not run to
    its end, or None when the program ran (whatever its exit code)."""
    if result.code == 0:
        return None
    for line in result.errors.splitlines():
        if WINE_FAILURE.match(line):
            return line.decode("latin-1")
    return None


def _run_once(command, cwd, answers, env, timeout, output):
    # Standard error goes to a file: the wine server that the first program
    # starts inherits it and outlives the program, so a pipe would stay open.
    with tempfile.TemporaryFile() as errors:
        completed = subprocess.run(
            command,
            cwd=cwd,
            input=answers if answers is not None else b"",
            stdout=subprocess.PIPE if output is None else output,
            stderr=errors,
            env=env,
            timeout=timeout,
        )
        errors.seek(0)
        return Result(completed.returncode, completed.stdout or b"", errors.read())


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
