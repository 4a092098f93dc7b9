"""F1 opens the data folder's Manual.pdf in the desktop's viewer (xdg-open; here a stub on PATH
that writes down what it was asked to open)."""

import os
import unittest
from urllib.parse import unquote, urlparse

from driver import STEP_LIMIT, poll_until
from register_case import RegisterCase


class Help(RegisterCase):
    def test_f1_opens_the_data_folders_manual_with_xdg_open(self):
        viewer = self.enterContext(__import__("tempfile").TemporaryDirectory())
        log = os.path.join(viewer, "opened.txt")
        stub = os.path.join(viewer, "xdg-open")
        with open(stub, "w") as f:
            f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + log + "\"\n")
        os.chmod(stub, 0o755)

        def manual(data):
            with open(data.file("Manual.pdf"), "wb") as f:
                f.write(b"%PDF-1.4\n")

        s = self.start_register(extra_env={"PATH": viewer + os.pathsep + os.environ["PATH"]}, prepare=manual)
        s.key("F1")
        opened = poll_until(lambda: s.check_running() or (os.path.exists(log) and open(log).read().splitlines()),
                            STEP_LIMIT, lambda: "the viewer was not started\n" + s.describe())
        self.assertEqual(len(opened), 1, opened)
        target = opened[0]
        if target.startswith("file:"):
            target = unquote(urlparse(target).path)
        self.assertEqual(os.path.realpath(target), os.path.realpath(self.data.file("Manual.pdf")))


if __name__ == "__main__":
    unittest.main()
