"""Help ("Nápověda", F1) opens the manual in a window of the register, chapter by chapter: no
outside viewer is needed (here an xdg-open on PATH only notes whether it was asked)."""

import os
import tempfile
import unittest

from driver import STEP_LIMIT, poll_until
from register_case import RegisterCase


class HelpCase(RegisterCase):
    def menu_item(self, menu, item):
        self.s.tap_menu_item(menu, item)



class Help(HelpCase):
    def test_napoveda_opens_the_manual_in_a_window_of_the_register_without_a_pdf_viewer(self):
        # An xdg-open that only notes it was asked: no outside viewer may be needed.
        viewer = self.enterContext(tempfile.TemporaryDirectory())
        asked = os.path.join(viewer, "asked.txt")
        stub = os.path.join(viewer, "xdg-open")
        with open(stub, "w") as f:
            f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + asked + "\"\n")
        os.chmod(stub, 0o755)
        s = self.start_register(extra_env={"PATH": viewer + os.pathsep + os.environ["PATH"]})
        self.menu_item("Nápověda", "Nápověda")
        window = s.wait_for_window(lambda w: w.name == "Nápověda – příručka Vendaro" and s.is_active(w),
                                   "the manual's window")
        chapter = s.find(lambda n: n.name == "Placení, storno a zrušení účtu", window, what="a chapter")
        s.tap(chapter)
        text = s.find(lambda n: n.name == "Text příručky", window, what="the manual's text")
        poll_until(lambda: s.check_running() or s.text_of(text).startswith("Placení, storno a zrušení účtu"),
                   STEP_LIMIT, lambda: "the chapter shown: %r" % s.text_of(text)[:80])
        self.assertIn("Okno Platba", s.text_of(text))
        self.assertIn("Před zrušením účtu se zeptat", s.text_of(text))
        s.tap(s.find_button("Další kapitola", window))
        poll_until(lambda: s.check_running() or s.text_of(text).startswith("Vrácení zboží"), STEP_LIMIT,
                   lambda: "the next chapter shown: %r" % s.text_of(text)[:80])
        s.screenshot("manual-window")
        s.tap(s.find_button("Zavřít", window))
        s.wait_gone(window)
        s.wait_for_sales_screen()
        self.assertFalse(os.path.exists(asked), "an outside viewer was started")
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
