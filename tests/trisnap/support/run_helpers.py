"""What the scripts that run the capture program share: the program named on
their command line, and the list of failed checks that a run prints at its end.
"""

import os
import sys


def program_argument():
    """The program under test, the script's one argument, as an absolute path."""
    return os.path.abspath(sys.argv[1])


class Failures(list):
    """The descriptions of the checks that failed, so that a run reports all of them."""

    def check(self, ok, what):
        if not ok:
            self.append(what)

    def report(self, name=None):
        """Prints every failure, then with a name a summary line; returns the exit status."""
        for what in self:
            print("FAIL:", what)
        if name is not None:
            print("%s: %s" % (name, "ok" if not self else "%d failures" % len(self)))
        return 1 if self else 0
