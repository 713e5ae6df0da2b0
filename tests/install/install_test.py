"""The installed programs, run from a moved copy of their tree.

Usage: install_test.py BUILD SOURCE VERSION   (with a Python that has Pillow)

Installs BUILD with cmake --install into a temporary DESTDIR under the
prefix /usr/local, checks that everything lies below DESTDIR in the
GNU layout, moves the installed tree to another folder, and makes there the
checks of installed_programs.py with BUILD and SOURCE made unreachable.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "trisnap", "support"))
from installed_programs import Installed, References, check_tree, tree_files  # noqa: E402
from run_helpers import Failures  # noqa: E402

EXPECTED = [
    "bin/pcxshow", "bin/trisnap", "bin/unvok",
    "lib/trisnap/trisnap_media.so",
    "share/bash-completion/completions/pcxshow",
    "share/bash-completion/completions/trisnap",
    "share/bash-completion/completions/unvok",
    "share/doc/trisnap-media/copyright",
    "share/doc/trisnap/README.md", "share/doc/trisnap/copyright",
    "share/doc/unvok/README.md", "share/doc/unvok/copyright",
    "share/man/man1/pcxshow.1", "share/man/man1/trisnap.1", "share/man/man1/unvok.1",
]


def hidden_folders(build, source):
    """The folders to cover: the source, and the build when it lies elsewhere."""
    inside = os.path.commonpath([build, source]) == source
    return [source] if inside else [source, build]


def main():
    build, source = (os.path.realpath(p) for p in sys.argv[1:3])
    version = sys.argv[3]
    failures = Failures()
    with tempfile.TemporaryDirectory(prefix="install-test-") as work:
        refs = References(os.path.join(build, "bin"), os.path.join(source, "samples", "sample.vok"),
                          work)
        dest = os.path.join(work, "dest")
        env = dict(os.environ, DESTDIR=dest)
        subprocess.run(["cmake", "--install", build, "--prefix", "/usr/local"], env=env,
                       check=True, stdout=subprocess.DEVNULL, timeout=120)
        failures.check(tree_files(dest) == ["usr/local/" + name for name in EXPECTED],
                       "installed: %r" % tree_files(dest))
        moved = os.path.join(work, "elsewhere", "tree")
        os.makedirs(os.path.dirname(moved))
        shutil.move(os.path.join(dest, "usr", "local"), moved)
        shutil.rmtree(dest)
        installed = Installed(moved, hidden_folders(build, source), failures)
        check_tree(installed, refs, version, work)
    return failures.report("install_test")


if __name__ == "__main__":
    sys.exit(main())
