"""The layers of trisnap's sources: every #include "..." of a source folder
names a header of a folder that folder may use, and no folders include one
another in a circle. The build keeps most of this (a library sees only the
headers of the libraries it links); this also covers the program's own
folder, whose sources find any header beside them, and headers that no
source of their folder includes.

Usage: layers_test.py TRISNAP_SOURCE_FOLDER [--graph]
  --graph  prints the folder graph, one "FOLDER -> FOLDER ..." line each
"""
import os
import re
import sys

# The folders each folder may include, besides its own. "." is the program's
# modules; main.cpp and tools/ put the layers together.
MAY_USE = {
    "platform/interfaces": set(),
    "emulator": {"platform/interfaces"},
    "platform": {"platform/interfaces", "emulator"},
    ".": {"platform", "realport"},
    "pcx": {".", "platform"},
    "png": {".", "platform"},
    "realport": {"platform/interfaces", "emulator"},
    "media": {"emulator"},
    "host": {".", "platform", "platform/interfaces", "emulator", "realport"},
    "main.cpp": {".", "pcx", "png", "platform", "host", "media"},
    "tools": {".", "pcx", "platform", "host"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    """The folder a source file or an included header ("emulator/bus.h") is of."""
    parts = path.split("/")
    if len(parts) == 1:
        return "main.cpp" if path == "main.cpp" else "."
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def folder_graph(source_root):
    graph = {folder: set() for folder in MAY_USE}
    faults = []
    for directory, _, files in os.walk(source_root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, source_root)
            folder = folder_of(relative)
            if folder not in MAY_USE:
                faults.append(f"{relative}: folder {folder} has no rule")
                continue
            with open(path, encoding="utf-8") as source:
                for header in INCLUDE.findall(source.read()):
                    target = folder_of(header)
                    if not os.path.exists(os.path.join(source_root, header)):
                        continue  # not one of trisnap's headers
                    if target == folder:
                        continue
                    graph[folder].add(target)
                    if target not in MAY_USE[folder]:
                        faults.append(f"{relative}: includes {header} of {target}/, "
                                      f"which {folder} may not use")
    return graph, faults


def circle(graph):
    """A list of folders that include one another in a circle, or None."""
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for target in sorted(graph.get(folder, ())):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                found = visit(target, path + [target])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in sorted(graph):
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


def main():
    source_root = os.path.abspath(sys.argv[1])
    graph, faults = folder_graph(source_root)
    if "--graph" in sys.argv[2:]:
        for folder in sorted(graph):
            print(folder, "->", " ".join(sorted(graph[folder])) or "(nothing)")
    found = circle(graph)
    if found:
        faults.append("folders include one another in a circle: " + " -> ".join(found))
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
