#!/usr/bin/env python3
"""Checks the include graph of the sources against the order of subsystems.

The order is the list under "Subsystems and their order" in docs/architecture.md, read from there
so that the documented order and the checked one cannot drift apart. An include may only go down
that list: a subsystem includes itself and the ones below it, never one above it (so core, which
is below every ui subsystem, never includes a ui header, and no two subsystems include each other).
A folder that is not in the list fails until it is put in its place.

A subsystem is a folder below src/core or src/ui (core/base, ui/register, ...); the files right
in src/ui form the subsystem "ui". Both forms of include count alike (`#include "core/..."` and
`#include <core/...>`, spaces anywhere the preprocessor allows them), and no include may step out
with "..": a path from the include root is the only way to name another subsystem's header, so
the check sees every one. Prints every offending include and exits with 1.

    check_includes.py <source root>
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"\n]+)"|<([^>\n]+)>)', re.MULTILINE)
ORDER_HEADING = "## Subsystems and their order"
ORDER_LINE = re.compile(r"^    ((?:core|ui)(?:/[a-z_]+)?)(?:\s|$)")
DOC = "docs/architecture.md"


def subsystem(path: str):
    parts = path.split("/")
    if parts[0] not in ("core", "ui"):
        return None
    return "/".join(parts[:2]) if len(parts) > 2 else parts[0]


def read_order(doc: pathlib.Path):
    """The subsystems of the first indented block under the heading, top first. A line of the
    block names one subsystem, then its description; deeper indented lines continue a description."""
    lines = doc.read_text(encoding="utf-8").splitlines()
    try:
        start = lines.index(ORDER_HEADING)
    except ValueError:
        return []
    order, in_block = [], False
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        match = ORDER_LINE.match(line)
        if match:
            in_block = True
            order.append(match.group(1))
        elif in_block and not line.startswith("     "):
            break
    return order


def check(root: pathlib.Path):
    """Every problem of the tree at root, as printable texts."""
    order = read_order(root / DOC)
    if not order:
        return [f"{DOC}: no list of subsystems under \"{ORDER_HEADING}\""]
    rank = {name: i for i, name in enumerate(order)}
    problems, unknown = [], {}
    src = root / "src"
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        rel = file.relative_to(src).as_posix()
        own = subsystem(rel)
        if own is None:
            continue
        if own not in rank:
            unknown.setdefault(own, f"src/{rel}")
            continue
        for quoted, angled in INCLUDE.findall(file.read_text(encoding="utf-8", errors="replace")):
            included = (quoted or angled).strip()
            if ".." in included.replace("\\", "/").split("/"):
                problems.append(f"src/{rel} -> {included}: an include names its header from the include "
                                f"root, never with \"..\"")
                continue
            other = subsystem(included)
            if other is None or other == own:
                continue
            if other not in rank:
                unknown.setdefault(other, f"src/{rel} -> {included}")
            elif rank[other] < rank[own]:
                problems.append(f"src/{rel} -> {included}: {own} includes {other}, which is above it in the "
                                f"order of subsystems ({DOC})")
    for name, where in sorted(unknown.items()):
        problems.append(f"{name} is not in the order of subsystems ({DOC}, \"{ORDER_HEADING}\"): put it in "
                        f"its place in the list ({where})")
    return problems


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = check(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
