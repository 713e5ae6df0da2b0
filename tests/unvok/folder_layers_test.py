"""The extractor's folders form layers: no folder includes a header of a
folder that includes, directly or through others, one of its own.

Run with the extractor's source folder as its argument; prints the include
graph between the folders (the files at the top of the folder count as the
folder "."), and fails on every cycle it finds, naming the includes that
close it."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path):
    head = os.path.dirname(path)
    return head if head else "."


def include_graph(root):
    """{folder: {included folder: [(including file, included header)]}}"""
    graph = {}
    for directory, _, names in os.walk(root):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(directory, name), root)
            source = folder_of(path)
            graph.setdefault(source, {})
            with open(os.path.join(root, path), encoding="utf-8") as f:
                for header in INCLUDE.findall(f.read()):
                    if not os.path.exists(os.path.join(root, header)):
                        continue  # a header of the test's own folder or a system one
                    target = folder_of(header)
                    if target != source:
                        graph[source].setdefault(target, []).append((path, header))
    return graph


def cycles(graph):
    """Every elementary cycle once, as a list of folders, by a depth-first
    walk from each folder over folders that sort after it."""
    found = []
    for start in sorted(graph):
        stack = [(start, [start])]
        while stack:
            node, path = stack.pop()
            for nxt in sorted(graph.get(node, {})):
                if nxt == start:
                    found.append(path)
                elif nxt > start and nxt not in path:
                    stack.append((nxt, path + [nxt]))
    return found


def main():
    root = sys.argv[1]
    graph = include_graph(root)
    for source in sorted(graph):
        targets = ", ".join(sorted(graph[source])) or "-"
        print(f"{source} -> {targets}")
    problems = cycles(graph)
    for cycle in problems:
        print("cycle: " + " -> ".join(cycle + [cycle[0]]))
        for a, b in zip(cycle, cycle[1:] + [cycle[0]]):
            for path, header in graph[a][b]:
                print(f"    {path} includes {header}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
