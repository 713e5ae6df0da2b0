"""Creates the private Wine configuration the Windows tests run in.

Its first creation takes several seconds; afterwards this is quick.
"""
import os
import subprocess
import sys

from wine_run import setting

prefix = setting("WINEPREFIX")
os.makedirs(os.path.dirname(prefix), exist_ok=True)
completed = subprocess.run([setting("WINE"), "wineboot", "--init"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, timeout=280)
if completed.returncode != 0 or not os.path.isdir(os.path.join(prefix, "drive_c")):
    sys.stderr.write(completed.stderr.decode("latin-1", "replace"))
    sys.exit(f"wine could not set up {prefix}")
subprocess.run(["wineserver", "-w"], env=os.environ, timeout=280)
