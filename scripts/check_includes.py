#!/usr/bin/env python3
"""Checks the include graph of the sources: core never includes a ui header, and no two
subsystems include each other, directly or round a longer loop.

A subsystem is a folder below src/core or src/ui (core/base, ui/register, ...); the files right
in src/ui form the subsystem "ui". Prints every offending include or loop and exits with 1.

    check_includes.py <source root>
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def subsystem(path: str):
    parts = path.split("/")
    if parts[0] not in ("core", "ui"):
        return None
    return "/".join(parts[:2]) if len(parts) > 2 else parts[0]


def strongly_connected(graph):
    """Tarjan's algorithm; returns the components with more than one node."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    src = root / "src"
    graph = {}
    witnesses = {}
    problems = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        rel = file.relative_to(src).as_posix()
        own = subsystem(rel)
        if own is None:
            continue
        for included in INCLUDE.findall(file.read_text(encoding="utf-8", errors="replace")):
            other = subsystem(included)
            if other is None:
                continue
            if own.startswith("core") and other.startswith("ui"):
                problems.append(f"src/{rel}: core includes the ui header {included}")
            if other != own:
                graph.setdefault(own, set()).add(other)
                witnesses.setdefault((own, other), f"src/{rel} -> {included}")
    for component in strongly_connected(graph):
        members = set(component)
        lines = [f"include loop between {', '.join(component)}:"]
        for a in component:
            for b in sorted(graph.get(a, ())):
                if b in members:
                    lines.append(f"  {witnesses[(a, b)]}")
        problems.append("\n".join(lines))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
