"""Discounts by touch on the real register: 10 % off a line and 20 Kč off the receipt at two rates.
The receipt list and the total show them; the printed receipt (from the capture queue of a private
CUPS scheduler) carries them under the line and above the total, with the VAT of each rate worked
out after them; the EET test server gets the same amounts and finds the message valid against the
schema."""

import re
import unittest

from driver import STEP_LIMIT, poll_until, write_profile_keys
from register_case import QUEUE, RegisterCase
from test_eet import EetServer
from test_finishing import SEPARATOR, WIDTH, goods_line, padded

KOFOLA = "8594001021024"  # Kofola 2 l, 39,9, rate 1 (12 %)
PIVO = "8594001021048"  # Pivo ležák 0,5 l, 29,9, rate 2 (21 %)
TIME = r"\d\d\.\d\d\.\d{4} \d?\d:\d\d:\d\d"

# 39,90 less 10 % (3,99) and 29,90; 20 Kč off the 65,81 in proportion: 10,91 from the 12 % and
# 9,09 from the 21 % (the heller the proportion leaves goes to the larger remainder).
RECEIPT_GOODS = [
    SEPARATOR,
    goods_line(1, "Kofola 2 l", "39,9", "35,91", 12),
    "  Sleva 10 %: −3,99 Kč",
    goods_line(1, "Pivo ležák 0,5 l", "29,9", "29,9", 21),
    SEPARATOR,
    "Sleva: −20,00 Kč",
    padded("CELKEM K ÚHRADĚ: ", "45,81Kč"),
    "Po zaokrouhlení: 46Kč",
    SEPARATOR,
    "DPH 12% = 2,68Kč (bez DPH: 22,32Kč)",
    "DPH 21% = 3,61Kč (bez DPH: 17,2Kč)",
    SEPARATOR,
]


class Discounts(RegisterCase):
    def discount_window(self):
        s = self.s
        return s.wait_for_window(lambda w: w.name == "Sleva" and s.is_active(w), "discount window")

    def give(self, target, kind, digits):
        """"Sleva", the target and kind tapped, the amount tapped on the keypad, "Dát slevu"."""
        s = self.s
        s.tap("Sleva")
        window = self.discount_window()
        s.screenshot("discount-window-" + target.split()[-1])
        s.tap(s.find_button(target, within=window))
        s.tap(s.find_button(kind, within=window))
        field = s.find_field("Sleva:", window)
        s.tap(s.find_button("C", within=window))
        poll_until(lambda: s.check_running() or s.text_of(field) == "", STEP_LIMIT, "the field was not cleared")
        for digit in digits:
            s.tap(s.find_button(digit, within=window))
        poll_until(lambda: s.check_running() or s.text_of(field) == digits, STEP_LIMIT,
                   lambda: "the field holds %r\n%s" % (s.text_of(field), s.describe()))
        s.tap(s.find_button("Dát slevu", within=window))
        s.wait_gone(window)

    def test_a_line_and_a_receipt_discount_at_two_rates_printed_and_registered(self):
        server = EetServer(self)

        def prepare(data):
            write_profile_keys(data.file("Kasomat.cfg"), "Global", server.shop_settings(data.path))

        s = self.start_register({"CharsPerLine": str(WIDTH), "PouzitDPH": "1", "BezDPH": "0",
                                 "MatematickyOdpocet": "1"}, printer=True, screen=(1024, 768), prepare=prepare)
        s.scan(KOFOLA)
        s.wait_for_lines(1)
        s.scan(PIVO)
        s.wait_for_lines(2)
        s.wait_for_total("69,8Kč")

        s.tap_line(0)
        self.give("Sleva vybrané položky", "Sleva v procentech", "10")
        s.wait_for_total("65,81Kč")
        self.assertIn("Sleva 10 %: −3,99 Kč", s.receipt_lines()[0])
        self.give("Sleva celého účtu", "Sleva v Kč", "20")
        s.wait_for_total("45,81Kč")
        self.assertIn("Sleva: −20,00 Kč", s.labels(s.sales_screen()))
        s.screenshot("discounts-on-the-sales-screen")

        s.key("F12")
        job = self.cups.wait_for_jobs(QUEUE, 1)[0].decode("utf-8")
        s.wait_for_total("0Kč")
        lines = job.split("\n")
        start = lines.index(SEPARATOR)
        self.assertEqual(lines[start:start + len(RECEIPT_GOODS)], RECEIPT_GOODS, job)
        self.assertRegex(job, "\nDatum a čas vydání: %s\n" % TIME)

        poll_until(lambda: s.check_running() or server.requests, STEP_LIMIT, "no request reached the EET server")
        fields = server.fields(0)
        self.assertEqual(fields["schema"], "ok", fields)
        self.assertEqual(fields["celk_trzba"], "45.81", fields)
        self.assertEqual((fields["zakl_dan1"], fields["dan1"], fields["zakl_dan2"], fields["dan2"]),
                         ("17.20", "3.61", "22.32", "2.68"), fields)
        self.assertNoErrorLog()

    def test_a_discount_larger_than_the_line_is_refused_and_changes_nothing(self):
        s = self.start_register({"PouzitDPH": "1", "BezDPH": "0"}, screen=(1024, 768))
        s.scan(PIVO)
        s.wait_for_lines(1)
        s.tap_line(0)
        s.tap("Sleva")
        window = self.discount_window()
        s.tap(s.find_button("Sleva v Kč", within=window))
        for digit in "50":
            s.tap(s.find_button(digit, within=window))
        s.tap(s.find_button("Dát slevu", within=window))
        box, texts = s.wait_for_message()
        self.assertEqual(box.name, "Chyba")
        self.assertIn("Sleva 50,00 Kč je větší než částka položky 29,90 Kč. Sleva nebyla dána.", "\n".join(texts))
        s.key("Return")
        s.wait_gone(box)
        s.tap(s.find_button("Zpět", within=window))
        s.wait_gone(window)
        s.wait_for_total("29,9Kč")
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
