"""Sets up the private Wine configuration the Windows tests run in and starts
the one wine server that serves them all (with --stop: ends that server and
waits until it has gone).

The first creation takes several seconds; afterwards this is quick. One
server that outlives every single program spares each test program the
server's start and stop, and a program never meets a server that is ending
because no program ran for a while.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from wine_run import setting

wineserver = shutil.which("wineserver") or os.path.join(
    os.path.dirname(setting("WINE")), "wineserver")


def server(option):
    subprocess.run([wineserver, option], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)


# A server left over from an earlier run of the tests is ended first, so that
# the new one starts at once instead of waiting for it.
server("-k")
server("-w")
if sys.argv[1:] == ["--stop"]:
    sys.exit(0)

prefix = setting("WINEPREFIX")
os.makedirs(os.path.dirname(prefix), exist_ok=True)
# The server stays until the stopping step ends it, however long the tests
# take on a busy machine; should that step never run, half an hour after
# its last program.
server("-p1800")
# Wine's background programs inherit standard error and live as long as the
# server, so it goes to a file rather than a pipe.
with tempfile.TemporaryFile() as errors:
    completed = subprocess.run([setting("WINE"), "wineboot", "--init"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=errors, timeout=280)
    if completed.returncode != 0 or not os.path.isdir(os.path.join(prefix, "drive_c")):
        errors.seek(0)
        sys.stderr.write(errors.read().decode("latin-1", "replace"))
        sys.exit(f"wine could not set up {prefix}")
