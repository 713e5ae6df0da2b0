"""The extractor's logic is one body of source for every system: only the
service layers (system/<system>.cpp) may hold conditional compilation."""
import os
import re
import unittest

import wine_run

CONDITIONAL = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|elifdef|elifndef)\b")
SERVICE_LAYERS = {os.path.join("system", "posix.cpp"), os.path.join("system", "win32.cpp")}


class SharedSourceTest(unittest.TestCase):
    def test_no_conditional_compilation_outside_the_service_layers(self):
        root = wine_run.setting("UNVOK_SOURCES")
        checked = set()
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                path = os.path.relpath(os.path.join(folder, name), root)
                if not name.endswith((".cpp", ".h")) or path in SERVICE_LAYERS:
                    continue
                checked.add(path)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        with self.subTest(file=path, line=number):
                            self.assertIsNone(CONDITIONAL.match(line), line)
        # The walk reached the parts' folders, not only the top.
        for part in ("handoff", "frontend", "pipeline", "lzw", "method10", "services"):
            self.assertTrue(any(p.startswith(part + os.sep) for p in checked), part)
        self.assertIn("record.h", checked)


if __name__ == "__main__":
    unittest.main()
