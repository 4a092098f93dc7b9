"""Goods of an issued receipt brought back ("Vrácení zboží", F11 or its button) on the real register:
the receipt's number typed, one line refunded, the refund receipt from the capture queue of a
private CUPS scheduler byte for byte, the goods back in stock once, a second refund of the same
line refused, and the closing's takings and VAT lowered by the refund."""

import re
import unittest
from decimal import Decimal

from driver import STEP_LIMIT, poll_until, read_profile
from register_case import QUEUE, RegisterCase, number_text
from smtp_catcher import SmtpCatcher
from test_closing import receipt_vat
from test_finishing import SEPARATOR, WIDTH, goods_line, padded

KOFOLA = "8594001021024"  # Kofola 2 l, 39,9, rate 1 (12 %)
HOUSKA = "8594004310040"  # Houska 50 g, 3,9, rate 1
PIVO = "8594001021048"  # Pivo ležák 0,5 l, 29,9, rate 2 (21 %)
SVETLE = "8594001021031"  # Pivo světlé výčepní 0,5 l, 21,9, rate 2
TIME = r"\d\d\.\d\d\.\d{4} \d?\d:\d\d:\d\d"
TITLE = "Vrácení zboží"


# The refund of the two Kofolas of receipt 1, itself receipt 2.
REFUND_RECEIPT = [
    "Smíšené zboží U Lípy",
    "Lipová 12",
    "110 00 Praha 1",
    "IČO: 25698711, DIČ: CZ25698711",
    SEPARATOR,
    goods_line(-2, "Kofola 2 l", "39,9", "-79,8", 12),  # money going back, as its total
    SEPARATOR,
    "Vráceno k účtence č. 1",
    padded("CELKEM K ÚHRADĚ: ", "-79,8Kč"),
    "Po zaokrouhlení: -80Kč",
    SEPARATOR,
    "DPH 12% = -8,55Kč (bez DPH: -71,25Kč)",
    "DPH 21% = 0Kč (bez DPH: 0Kč)",
    SEPARATOR,
    "Číslo účtenky: 2",
    "Datum a čas vydání: {time}",
    SEPARATOR,
    "Děkujeme za Vaši návštěvu!",
]


class Refund(RegisterCase):
    def start_shop(self):
        self.smtp = SmtpCatcher().start()
        self.addCleanup(self.smtp.stop)
        return self.start_register({"CharsPerLine": str(WIDTH), "PouzitDPH": "1", "BezDPH": "0",
                                    "MatematickyOdpocet": "1", "SMTPServer": "127.0.0.1",
                                    "SMTPPort": str(self.smtp.port), "SMTPUserName": "", "SMTPPassWord": "",
                                    "EMail": "uzaverka@example.cz"},
                                   printer=True, screen=(1024, 768))

    def refund_window(self):
        s = self.s
        return s.wait_for_window(lambda w: w.name == TITLE and s.is_active(w), "refund window")

    def wait_for_focus(self, name):
        poll_until(lambda: self.s.check_running() or (self.s.focused() is not None and self.s.focused().name == name),
                   STEP_LIMIT, lambda: "\"%s\" has no focus\n%s" % (name, self.s.describe()))

    def lines_table(self, window):
        import pyatspi
        return self.s.find(lambda n: n.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE)
                           and n.name == "Položky účtenky", window, what="table of the receipt's lines").queryTable()

    def rows(self, window):
        table = self.lines_table(window)
        return [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)] for r in range(table.nRows)]

    def wait_for_rows(self, window, predicate, what):
        return poll_until(lambda: self.s.check_running() or (predicate(self.rows(window)) and self.rows(window)),
                          STEP_LIMIT, lambda: "%s: %r\n%s" % (what, self.rows(window), self.s.describe()))

    def test_one_line_refunded_printed_restocked_once_refused_again_and_off_the_closing(self):
        import pyatspi
        s = self.start_shop()
        # Two Kofolas on one line: the quantity typed, then the code scanned; then two more lines.
        field = s.find_field("Množství:")
        box = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        s.click_at(box.x + box.width // 2, box.y + box.height // 2)
        s.key("ctrl+a")
        s.type("2")
        s.key("Return")
        poll_until(s.code_field_has_focus, STEP_LIMIT, "Enter in the quantity did not return to the code field")
        s.scan(KOFOLA)
        s.wait_for_lines(1)
        s.scan(HOUSKA)
        s.wait_for_lines(2)
        s.scan(PIVO)
        s.wait_for_lines(3)
        self.assertEqual([line[:2] for line in self.data.account(1)], [(KOFOLA, "2"), (HOUSKA, "1"), (PIVO, "1")])
        s.wait_for_total("113,6Kč")
        kofola = self.stock(KOFOLA)
        s.key("F12")
        self.cups.wait_for_jobs(QUEUE, 1)
        s.wait_for_total("0Kč")
        s.wait_for_sales_screen()

        # The window over the sales screen, within the screen; the receipt's number typed.
        s.tap("Vrácení zboží")
        window = self.refund_window()
        x, y, w, h = s.extents(window)
        self.assertTrue(x >= 0 and y >= 0 and x + w <= 1024 and y + h <= 768, (x, y, w, h))
        self.wait_for_focus("Číslo účtenky:")
        s.type("1\r")
        rows = self.wait_for_rows(window, lambda r: len(r) == 3, "the receipt's three lines")
        self.assertEqual(rows, [["Kofola 2 l", "2", "0", "39,9Kč", ""],
                                ["Houska 50 g", "1", "0", "3,9Kč", ""],
                                ["Pivo ležák 0,5 l", "1", "0", "29,9Kč", ""]])
        # The first line is the current one: its quantity is typed.
        self.wait_for_focus("Vrátit množství:")
        s.type("2")
        self.wait_for_rows(window, lambda r: r[0][4] == "2", "the chosen quantity")
        self.assertIn("K vrácení: 79,8Kč", s.labels(window))
        s.screenshot("refund-chosen")
        s.press("Vrátit", within=window)

        job = self.cups.wait_for_jobs(QUEUE, 2)[1]
        lines = job.decode("utf-8").split("\n")
        self.assertEqual(lines[-1], "", "the last line ends with a line feed")
        lines = lines[:-1]
        self.assertEqual(len(lines), len(REFUND_RECEIPT), "\n".join(lines))
        for got, expected in zip(lines, REFUND_RECEIPT):
            if "{time}" in expected:
                self.assertRegex(got, "^" + re.escape(expected).replace(r"\{time\}", TIME) + "$")
            else:
                self.assertEqual(got, expected)
        self.assertEqual(job, ("\n".join(lines) + "\n").encode("utf-8"))

        # Refunded once: the goods back, the line shows it, the receipt archived and journalled.
        rows = self.wait_for_rows(window, lambda r: r and r[0][2] == "2", "the refunded quantity")
        self.assertEqual(self.stock(KOFOLA), kofola + 2)
        self.assertEqual(len(self.data.archived(".dat")), 2)
        self.assertEqual(len(self.data.journal()), 2)
        self.assertEqual(self.data.config("ePor"), "3")
        self.assertEqual(self.data.account(1), [])

        # The same line again: refused, nothing changes.
        s.screenshot("refund-done")
        self.wait_for_focus("Vrátit množství:")
        s.key("Up")
        s.type("2")
        self.wait_for_rows(window, lambda r: r[0][4] == "2", "the quantity chosen again")
        s.press("Vrátit", within=window)
        box, texts = s.wait_for_message()
        self.assertEqual(box.name, "Chyba")
        self.assertIn("Položku „Kofola 2 l“ účtenky č. 1 už zákazník vrátil celou (vráceno 2 z 2). "
                      "Znovu ji vrátit nelze.", "\n".join(texts))
        s.key("Return")
        s.wait_gone(box)
        self.assertEqual(len(self.cups.jobs(QUEUE)), 2)
        self.assertEqual(self.stock(KOFOLA), kofola + 2)
        self.assertEqual(len(self.data.archived(".dat")), 2)
        self.assertEqual(self.data.config("ePor"), "3")
        s.press("Zavřít", within=window)
        s.wait_gone(window)
        s.wait_for_sales_screen()

        # The closing: the paid receipt less the refund, its VAT likewise.
        s.key("F3")
        closing = s.wait_for_window(lambda w: w.name == "Uzávěrka", "closing screen")
        s.press("Uzavřít", within=closing)
        self.answer("Potvrzení", "Ano", "Opravdu chcete provést uzávěrku?", limit=60)
        report = self.cups.wait_for_jobs(QUEUE, 3)[2].decode("utf-8")
        self.answer("Zadejte cílovou adresu:", "OK", limit=60)
        self.answer("Informace", "OK", "Zpráva v pořádku odeslána.", limit=60)
        paid = Decimal("39.9") * 2 + Decimal("3.9") + Decimal("29.9")
        refunded = Decimal("39.9") * 2
        # The VAT the two receipts printed: 8,97 of the sale's 83,70 less 8,55 of the refund's 79,80.
        vat12 = receipt_vat("83.7", 12) - receipt_vat("79.8", 12)
        self.assertIn("\nCelková tržba: %sKč\n" % number_text(paid - refunded), report)
        self.assertIn("\nPočet účtenek: 2ks\nPočet Položek: 4ks\n", report)
        self.assertIn("\nDPH 12%%: %sKč\n" % number_text(vat12), report)
        self.assertIn("\nDPH 21%%: %sKč\n" % number_text(receipt_vat("29.9", 21)), report)
        self.assertNoErrorLog()

    def test_with_the_amount_received_entered_it_asks_how_the_money_went_back(self):
        s = self.start_register({"CharsPerLine": str(WIDTH), "PouzitDPH": "1", "BezDPH": "0",
                                 "ZadavatPrijatouCastku": "1"}, printer=True, screen=(1024, 768))
        s.scan(SVETLE)
        s.wait_for_total("21,9Kč")
        s.key("F12")
        payment = s.wait_for_window(lambda w: w.name == "Platba" and s.is_active(w), "payment window")
        s.tap(s.find_button("Kartou", within=payment))
        s.tap(s.find_button("Zaplatit", within=payment))
        s.wait_gone(payment)
        self.cups.wait_for_jobs(QUEUE, 1)
        s.wait_for_total("0Kč")
        s.wait_for_sales_screen()

        s.key("F11")
        window = self.refund_window()
        self.wait_for_focus("Číslo účtenky:")
        s.type("1\r")
        self.wait_for_rows(window, lambda r: len(r) == 1, "the receipt's line")
        self.wait_for_focus("Vrátit množství:")
        s.press("Vše", within=window)
        self.wait_for_rows(window, lambda r: r[0][4] == "1", "the whole line chosen")
        s.press("Vrátit", within=window)
        back = s.wait_for_window(lambda w: w.name == "Vrácení zboží - vrácení peněz" and s.is_active(w),
                                 "how the money goes back")
        s.key("Return")  # in cash
        s.wait_gone(back)
        job = self.cups.wait_for_jobs(QUEUE, 2)[1].decode("utf-8")
        self.assertIn("Vráceno k účtence č. 1\n" + padded("CELKEM K ÚHRADĚ: ", "-21,9Kč") + "\n"
                      + padded("Zaokrouhlení:", "-0,1Kč") + "\n" + padded("Vráceno: hotově", "22Kč") + "\n", job)
        # Printed before it is archived: the window shows the refunded quantity once it is.
        self.wait_for_rows(window, lambda r: r and r[0][2] == "1", "the refunded quantity")
        refund = [path for path in self.data.archived(".dat") if "VracenoKUctence" in read_profile(path)["Data"]]
        self.assertEqual(len(refund), 1)
        self.assertEqual(read_profile(refund[0])["Platba"]["Typ"], "Hotove")
        self.assertNoErrorLog()

    def test_f11_opens_it_and_an_unknown_number_is_refused(self):
        s = self.start_register()
        s.key("F11")
        window = self.refund_window()
        self.wait_for_focus("Číslo účtenky:")
        s.type("77\r")
        box, texts = s.wait_for_message()
        self.assertEqual(box.name, "Chyba")
        self.assertIn("Účtenka č. 77 v archivu není.", "\n".join(texts))
        s.key("Return")
        s.wait_gone(box)
        self.assertEqual(self.rows(window), [])
        s.key("Escape")
        s.wait_gone(window)
        s.wait_for_sales_screen()
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
