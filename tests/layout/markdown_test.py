#!/usr/bin/env python3
"""The repository's Markdown stays Markdown: headings are well formed, and clang-format (which reads
any file as C++) leaves the notes in docs/ alone."""
import pathlib
import re
import shutil
import subprocess
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
HEADING = re.compile(r"^#{1,6} \S")
FENCE = re.compile(r"^\s*(```|~~~)")


def problems(text):
    """Lines that start like a heading but are not one (`#Title`, `## #Title :`)."""
    found, fenced = [], False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
        if fenced or not line.startswith("#"):
            continue
        if not HEADING.match(line) or re.match(r"^#+ #", line) or line.rstrip().endswith(" :"):
            found.append(f"{number}: {line}")
    return found


def documents():
    return [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]


class Markdown(unittest.TestCase):
    def test_headings(self):
        cases = [
            ("# Vendaro architecture notes\n\n## Crash safety\n\n### The record: `Transakce.dat`\n", []),
            ("#Vendaro architecture notes\n", ["1: #Vendaro architecture notes"]),
            ("text\n\n              ## #The record : `Transakce.dat`\n## #Storno in the archive\n",
             ["4: ## #Storno in the archive"]),
            ("## Start - up repair :\n", ["1: ## Start - up repair :"]),
            ("```sh\n#comment in a fenced block\n```\n", []),
        ]
        for text, expected in cases:
            with self.subTest(text):
                self.assertEqual(problems(text), expected)

    def test_the_repository_documents(self):
        for doc in documents():
            with self.subTest(doc.name):
                self.assertEqual(problems(doc.read_text(encoding="utf-8")), [])

    @unittest.skipUnless(shutil.which("clang-format"), "clang-format is not installed")
    def test_clang_format_leaves_the_notes_alone(self):
        for doc in sorted((ROOT / "docs").glob("*.md")):
            with self.subTest(doc.name):
                formatted = subprocess.run(["clang-format", str(doc)], capture_output=True, text=True,
                                           check=True).stdout
                self.assertEqual(formatted, doc.read_text(encoding="utf-8"))


if __name__ == "__main__":
    unittest.main()
