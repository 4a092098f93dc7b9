"""What the acceptance tests share: the register on a copy of the demo shop, optionally with a
private CUPS scheduler whose capture queue is the receipt printer, and money arithmetic in the
register's number format."""

import os
import shutil
import unittest
from decimal import Decimal

from cups import Cups
from driver import STEP_LIMIT, DataFolder, Session, make_demo_shop, read_profile

QUEUE = "Pokladna"
CHARS_PER_LINE = 40


def program():
    path = os.environ.get("VENDARO_PROGRAM")
    if not path or not os.access(path, os.X_OK):
        raise AssertionError("VENDARO_PROGRAM must name the built vendaro program (CTest sets it)")
    return path


def money(text):
    """A number of the data files ("14,9") as a Decimal."""
    return Decimal(text.replace(",", "."))


def number_text(value):
    """The register's shortest number text: 87,25 / 14,9 / 100."""
    text = format(Decimal(value).normalize(), "f")
    return text.replace(".", ",")


class RegisterCase(unittest.TestCase):
    """A test with the register running on its own desktop and data folder."""

    def start_register(self, settings=None, printer=False, extra_env=None, prepare=None, empty=False, wait=True,
                       screen=None):
        """Starts the register on the demo shop with these Kasomat.cfg keys. printer: receipts go
        to a capture queue of a private CUPS scheduler (self.cups), the user's default printer.
        prepare(data) may change the data folder before the start. empty: an empty data folder
        instead of the demo shop (settings are not used). wait: until the sales screen shows
        (else the test answers what start-up shows first). screen: the X screen's (width, height).
        Returns the session (also self.s)."""
        keys = {"TiskUctenky": "0", "KopieUctenky": "0", "CharsPerLine": str(CHARS_PER_LINE)}
        keys.update(settings or {})
        env = dict(extra_env or {})
        session = Session(self, program(), None, env, screen=screen)
        if printer:
            missing = [t for t in ("cupsd", "lpadmin", "lpoptions", "lpstat") if shutil.which(t) is None]
            if missing:
                raise unittest.SkipTest("missing CUPS tools (scripts/install-deps.sh installs them): "
                                        + ", ".join(missing))
            keys.update({"TiskUctenky": "1", "Tiskarna": "0"})
            self.cups = Cups(os.path.join(session.root, "cups"), session.home)
            self.addCleanup(self.cups.stop)
            self.cups.start()
            self.cups.add_queue(QUEUE)
            env.update({"CUPS_SERVER": self.cups.socket})
        else:
            # No printer at all: the register must not reach the machine's own scheduler.
            env.update({"CUPS_SERVER": os.path.join(session.root, "no-cups.sock")})
        session.extra_env = env
        if empty:
            self.data = DataFolder(os.path.join(session.root, "obchod"))
            os.makedirs(self.data.path)
        else:
            self.data = make_demo_shop(session.root, keys)
        session.data = self.data
        if prepare is not None:
            prepare(self.data)
        self.s = session.start(wait)
        return session

    # ---- the demo shop's cards ----

    def card(self, code):
        return read_profile(self.data.file("SkladoveKarty", code + ".dat"))["Global"]

    def price(self, code):
        return money(self.card(code)["Cena"])

    def stock(self, code):
        return money(self.data.stock(code))

    # ---- checks ----

    def answer(self, title, button, expected_text=None, limit=STEP_LIMIT):
        """Waits for the dialog of that title in front, checks a text of it and presses button."""
        s = self.s
        box = s.wait_for_window(lambda w: w.name == title and s.is_active(w), "dialog \"%s\"" % title, limit)
        if expected_text is not None:
            self.assertIn(expected_text, "\n".join(t for t in s.labels(box) if t))
        s.press(button, within=box)
        s.wait_gone(box)

    def assertNoErrorLog(self):
        self.assertEqual(self.data.error_logs(), [], "the register logged an unexpected error")
