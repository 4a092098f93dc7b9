"""The cashier ends accounts on the real register: ZAPLACENO (F12) prints the receipt through a
private CUPS scheduler to a capture queue, STORNO (Ctrl+F11) prints a storno receipt and returns
the goods twice over, Zrušit (Ctrl+F12) returns them without a receipt."""

import os
import re
import unittest

from register_case import QUEUE, RegisterCase
from driver import poll_until, STEP_LIMIT

KOFOLA = "8594001021024"  # Kofola 2 l, 39,9, rate 1 (12 %), category Nápoje
PIVO = "8594001021048"  # Pivo ležák 0,5 l, 29,9, rate 2 (21 %), category Nápoje
HOUSKA = "8594004310040"  # Houska 50 g, 3,9, rate 1, category Pečivo
WIDTH = 45
SEPARATOR = "-" * 40


def goods_line(quantity, name, price, amount, rate):
    left = "%sx%s" % (quantity, name)
    right = " (%sx%sKč) = %sKč [%s%%]" % (quantity, price, amount, rate)
    return left + " " * max(0, WIDTH - len(left) - len(right)) + right


def padded(left, right):
    return left + " " * max(0, WIDTH - len(left) - len(right)) + right


# The demo shop's paid receipt of Kofola, Houska and Pivo ležák, receipt number 1.
PAID_RECEIPT = [
    "Smíšené zboží U Lípy",
    "Lipová 12",
    "110 00 Praha 1",
    "IČO: 25698711, DIČ: CZ25698711",
    SEPARATOR,
    goods_line(1, "Kofola 2 l", "39,9", "39,9", 12),
    goods_line(1, "Houska 50 g", "3,9", "3,9", 12),
    goods_line(1, "Pivo ležák 0,5 l", "29,9", "29,9", 21),
    SEPARATOR,
    padded("CELKEM K ÚHRADĚ: ", "73,7Kč"),
    "Po zaokrouhlení: 74Kč",
    SEPARATOR,
    "DPH 12% = 4,69Kč (bez DPH: 39,11Kč)",
    "DPH 21% = 5,19Kč (bez DPH: 24,71Kč)",
    SEPARATOR,
    "Číslo účtenky: 1",
    "Datum a čas vydání: {time}",
    SEPARATOR,
    "Děkujeme za Vaši návštěvu!",
]


class Finishing(RegisterCase):
    def start_with_printer(self):
        return self.start_register({"CharsPerLine": str(WIDTH), "PouzitDPH": "1", "BezDPH": "0"}, printer=True)

    def tap(self, category, *goods):
        self.s.press(category)
        for name in goods:
            self.s.tap_goods(name)

    def wait_for_empty_account(self):
        poll_until(lambda: self.s.check_running() or self.data.account(1) == [], STEP_LIMIT,
                   lambda: "account 1 was not emptied: %r\n%s" % (self.data.account(1), self.s.describe()))
        self.s.wait_for_total("0Kč")

    def receipt_lines(self):
        return self.data.last_receipt().split("\r\n")[:-1]

    def test_paid_receipt_is_printed_byte_for_byte_and_archived(self):
        s = self.start_with_printer()
        self.tap("Nápoje", "Kofola 2 l")
        self.tap("Pečivo", "Houska 50 g")
        self.tap("Nápoje", "Pivo ležák 0,5 l")
        s.wait_for_total("73,7Kč")
        kofola = self.stock(KOFOLA)
        s.key("F12")

        jobs = self.cups.wait_for_jobs(QUEUE, 1)
        self.wait_for_empty_account()
        # The receipt as composed, saved and archived ...
        lines = self.receipt_lines()
        self.assertEqual(len(lines), len(PAID_RECEIPT), "\n".join(lines))
        for got, expected in zip(lines, PAID_RECEIPT):
            if "{time}" in expected:
                self.assertRegex(got, "^" + re.escape(expected).replace(r"\{time\}", r"\d\d\.\d\d\.\d{4} \d?\d:\d\d:\d\d") + "$")
            else:
                self.assertEqual(got, expected)
        # ... is exactly what the printer received: one line after another, "\n" after each.
        self.assertEqual(jobs[0], ("\n".join(lines) + "\n").encode("utf-8"))
        self.assertEqual(len(self.cups.jobs(QUEUE)), 1)
        self.assertEqual(self.cups.pending_jobs(QUEUE), 0)

        archived_texts = self.data.archived(".txt")
        archived_accounts = self.data.archived(".dat")
        self.assertEqual(len(archived_texts), 1)
        self.assertEqual(len(archived_accounts), 1)
        with open(archived_texts[0], encoding="utf-8", newline="") as f:
            self.assertEqual(f.read(), self.data.last_receipt())
        self.assertEqual(self.data.journal(), [os.path.abspath(archived_accounts[0])])
        self.assertEqual(self.data.config("ePor"), "2")
        self.assertEqual(self.stock(KOFOLA), kofola)
        self.assertNoErrorLog()

    def test_storno_prints_a_storno_receipt_and_returns_the_goods_twice(self):
        s = self.start_with_printer()
        before = self.stock(KOFOLA)
        self.tap("Nápoje", "Kofola 2 l", "Kofola 2 l")
        s.wait_for_total("79,8Kč")
        self.assertEqual(self.stock(KOFOLA), before - 2)
        s.key("ctrl+F11")

        job = self.cups.wait_for_jobs(QUEUE, 1)[0].decode("utf-8")
        self.wait_for_empty_account()
        self.assertIn("*** !!! STORNO ÚČET !!! ***\n", job)
        self.assertIn(padded("CELKEM K ÚHRADĚ: ", "-79,8Kč") + "\n", job)
        self.assertIn("Číslo účtenky: 1\n", job)
        self.assertEqual(job, "\n".join(self.receipt_lines()) + "\n")
        self.assertEqual(self.stock(KOFOLA), before + 2)
        self.assertEqual(len(self.data.archived(".dat")), 1)
        # A storno without EET is a receipt of its own: it takes the next number.
        self.assertEqual(self.data.config("ePor"), "2")
        self.assertNoErrorLog()

    def test_a_damaged_line_is_shown_and_stops_the_payment_until_it_is_removed(self):
        """A line whose price cannot be read (a full stop in the file) shows as damaged, adds
        nothing, and F12 refuses with a message naming it; once it is removed F12 pays the rest."""
        def prepare(data):
            with open(data.file("Ucet1.dat"), "w", encoding="utf-8", newline="") as f:
                f.write("[Data]\r\nPolozek=2\r\n"
                        "[Data1]\r\nKusu=1\r\nEAN=%s\r\nJmeno=Kofola 2 l\r\nCena=39,9\r\nDPH=1\r\n"
                        "[Data2]\r\nKusu=2\r\nEAN=DIRECT\r\nJmeno=Zlato\r\nCena=1.5\r\nDPH=1\r\n" % KOFOLA)

        s = self.start_register({"CharsPerLine": str(WIDTH), "PouzitDPH": "1", "BezDPH": "0"}, printer=True,
                                prepare=prepare)
        lines = s.wait_for_lines(2)
        self.assertIn("POŠKOZENÁ POLOŽKA Zlato (cenu „1.5“ nelze přečíst)", lines[1])
        s.wait_for_total("39,9Kč")
        if os.environ.get("VENDARO_ACCEPTANCE_PICTURES"):
            s.screenshot("damaged-line")
        before = self.data.account(1)

        s.key("F12")
        box, texts = s.wait_for_message()
        self.assertEqual(box.name, "Chyba")
        self.assertIn("Položka 2 účtu („Zlato“) je poškozená: cenu „1.5“ nelze přečíst.", "\n".join(texts))
        s.key("Return")
        s.wait_gone(box)
        self.assertEqual(self.data.account(1), before)
        self.assertEqual(self.cups.jobs(QUEUE), [])

        s.tap_line(1)
        s.press("Odebrat")
        box, texts = s.wait_for_message()  # a direct sale line has no card to go back to
        s.key("Return")
        s.wait_gone(box)
        s.wait_for_lines(1)
        s.key("F12")
        job = self.cups.wait_for_jobs(QUEUE, 1)[0].decode("utf-8")
        self.wait_for_empty_account()
        self.assertIn(goods_line(1, "Kofola 2 l", "39,9", "39,9", 12) + "\n", job)
        self.assertIn(padded("CELKEM K ÚHRADĚ: ", "39,9Kč") + "\n", job)
        self.assertNoErrorLog()

    def test_cancel_returns_the_goods_without_a_receipt(self):
        s = self.start_with_printer()
        before = self.stock(KOFOLA)
        self.tap("Nápoje", "Kofola 2 l", "Kofola 2 l")
        s.wait_for_total("79,8Kč")
        s.key("ctrl+F12")
        self.wait_for_empty_account()
        self.assertEqual(self.stock(KOFOLA), before)
        self.assertEqual(s.receipt_lines(), [])
        self.assertEqual(self.data.archived(".dat"), [])
        self.assertEqual(self.cups.pending_jobs(QUEUE), 0)
        self.assertEqual(self.cups.jobs(QUEUE), [])
        self.assertEqual(self.data.config("ePor"), "1")

    def test_f12_right_after_a_scanned_code_from_the_history(self):
        s = self.start_with_printer()
        s.scan(KOFOLA)
        s.wait_for_lines(1)
        # The same code again (now in the code field's history), Enter and at once F12.
        s.scan(KOFOLA)
        s.key("F12")
        job = self.cups.wait_for_jobs(QUEUE, 1)[0].decode("utf-8")
        self.wait_for_empty_account()
        self.assertEqual(job.count("1xKofola 2 l"), 2, job)
        self.assertIn(padded("CELKEM K ÚHRADĚ: ", "79,8Kč") + "\n", job)
        archived = self.data.archived(".dat")
        self.assertEqual(len(archived), 1)
        self.assertEqual(self.data.config("ePor"), "2")


if __name__ == "__main__":
    unittest.main()
