#!/usr/bin/env python3
"""The include check on small source trees: what it lets pass and what it names."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_includes.py"

DOC = """# Notes

## Subsystems and their order

Text before the list.

    ui/app          the shell
    core/app        the register, the start machine
                    and more of its description
    core/ledger     the ledger
    core/config     settings
    core/base       money

In ui, more text.

## Next section

    core/other      an indented block of another section is no part of the order
"""


def run(files, doc=DOC):
    with tempfile.TemporaryDirectory() as root:
        root = pathlib.Path(root)
        (root / "docs").mkdir()
        (root / "docs" / "architecture.md").write_text(doc, encoding="utf-8")
        for name, includes in files.items():
            path = root / "src" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            # An entry that begins with "#" (after any blanks) is a line as written; any other is
            # the plain quoted form.
            path.write_text("".join((i if i.lstrip().startswith("#") else f'#include "{i}"') + "\n" for i in includes),
                            encoding="utf-8")
        done = subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckIncludes(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, files, passes, words the output must hold)
            ("down the list, skipping levels, and within a subsystem",
             {"ui/app/shell.cpp": ["core/app/r.h", "core/base/m.h", "ui/app/shell.h", "QWidget"],
              "core/app/r.cpp": ["core/config/s.h", "core/app/r.h"],
              "core/config/s.cpp": ["core/base/m.h"], "main.cpp": ["ui/app/shell.h"]}, True, []),
            ("up the list, as display once included config",
             {"core/config/s.h": [], "core/base/m.cpp": ["core/config/s.h"]}, False,
             ["src/core/base/m.cpp -> core/config/s.h", "core/base includes core/config, which is above it"]),
            ("core including ui",
             {"core/app/r.cpp": ["ui/app/shell.h"]}, False, ["core/app includes ui/app"]),
            ("a listed folder that does not exist yet is fine, and usable",
             {"core/app/r.cpp": ["core/ledger/journal.h"]}, True, []),
            ("a folder missing from the list is named",
             {"core/payments/pay.cpp": ["core/base/m.h"]}, False,
             ["core/payments is not in the order of subsystems", "src/core/payments/pay.cpp"]),
            ("an include of a folder missing from the list is named",
             {"core/app/r.cpp": ["core/payments/pay.h"]}, False,
             ["core/payments is not in the order", "src/core/app/r.cpp -> core/payments/pay.h"]),
            ("a block of another section is not read as the order",
             {"core/other/x.cpp": []}, False, ["core/other is not in the order"]),
            ("core stepping out to ui with ..",
             {"core/app/r.cpp": ['#include "../../ui/app/shell.h"']}, False,
             ['src/core/app/r.cpp -> ../../ui/app/shell.h', '".."']),
            ("a .. within a subsystem is refused too, in either form",
             {"ui/app/p.cpp": ['#include "../app/p.h"'],
              "core/base/m.cpp": ["#include <core/base/../base/m.h>"]}, False,
             ["src/ui/app/p.cpp -> ../app/p.h", "src/core/base/m.cpp -> core/base/../base/m.h"]),
            ("core including ui in angle brackets",
             {"core/app/r.cpp": ["#include <ui/app/shell.h>"]}, False, ["core/app includes ui/app"]),
            ("up the list in angle brackets and with spaces",
             {"core/base/m.cpp": ["#include <core/config/s.h>", '  #  include  "core/app/r.h"'],
              "core/base/n.cpp": ["#include<core/ledger/journal.h>"]}, False,
             ["src/core/base/m.cpp -> core/config/s.h", "src/core/base/m.cpp -> core/app/r.h",
              "src/core/base/n.cpp -> core/ledger/journal.h"]),
            ("down the list in angle brackets, and system headers",
             {"ui/app/shell.cpp": ["#include <core/app/r.h>", "# include <QWidget>", "#include <vector>"],
              "core/app/r.cpp": ["#include <core/base/m.h>"]}, True, []),
        ]
        for what, files, passes, words in cases:
            with self.subTest(what):
                code, out = run(files)
                self.assertEqual(code == 0, passes, out)
                for w in words:
                    self.assertIn(w, out)

    def test_a_document_without_the_list_fails(self):
        code, out = run({"core/app/r.cpp": []}, doc="# Notes\n")
        self.assertEqual(code, 1)
        self.assertIn("no list of subsystems", out)


if __name__ == "__main__":
    unittest.main()
