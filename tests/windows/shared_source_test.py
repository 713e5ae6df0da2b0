"""The extractor's logic is one body of source for every system: only the
service layers (services_<system>.cpp) may hold conditional compilation."""
import os
import re
import unittest

import wine_run

CONDITIONAL = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|elifdef|elifndef)\b")
SERVICE_LAYER = re.compile(r"^services_[a-z0-9]+\.cpp$")


class SharedSourceTest(unittest.TestCase):
    def test_no_conditional_compilation_outside_the_service_layers(self):
        folder = wine_run.setting("UNVOK_SOURCES")
        checked = 0
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".cpp", ".h")) or SERVICE_LAYER.match(name):
                continue
            checked += 1
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    with self.subTest(file=name, line=number):
                        self.assertIsNone(CONDITIONAL.match(line), line)
        self.assertGreater(checked, 0)


if __name__ == "__main__":
    unittest.main()
