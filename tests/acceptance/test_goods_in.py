"""Goods received and goods counted on the real register, by taps and scans: a delivery of three
goods with prices with VAT (the stock up, the delivery's file, the cards' purchase prices), then a
count of two goods, one of them short (the levels set, the difference in Kč, the count's file).
Pictures of both windows at 1024 x 768 are kept when VENDARO_ACCEPTANCE_PICTURES names a folder."""

import glob
import os
import time
import unittest

from driver import STEP_LIMIT, poll_until, read_profile
from register_case import RegisterCase

VODA = "8594001021017"  # Minerální voda 1,5 l, rate 1 (12 %), 48 in stock
BEER = "8594001021031"  # Pivo světlé výčepní 0,5 l, rate 2 (21 %), 60 in stock
BANANY = "101"  # Banány, kg, rate 1, 25,5 in stock


class GoodsIn(RegisterCase):
    def card(self, code):
        return read_profile(self.data.file("SkladoveKarty", code + ".dat"))["Global"]

    def open_warehouse(self):
        s = self.s
        s.key("F5")
        warehouse = s.wait_for_window(lambda w: w.name == "Sklad" and s.is_active(w), "warehouse screen")
        s.press(s.wait_for_button("Skladové Karty", warehouse))
        return warehouse

    def open_window(self, warehouse, caption):
        s = self.s
        s.press(s.wait_for_button(caption, warehouse))
        return s.wait_for_window(lambda w: w.name == caption and s.is_active(w), "window \"%s\"" % caption)

    def tap_field(self, window, name):
        s = self.s
        field = s.find_field(name, window)
        x, y, w, h = s.extents(field)
        self.taps = getattr(self, "taps", 0) + 1
        s.click_at(x + w // 3 + self.taps % 5, y + h // 2)
        return field

    def type_into(self, window, name, text):
        """A tap into the field named, its text replaced by what is typed."""
        s = self.s
        field = self.tap_field(window, name)
        s.key("ctrl+a")
        s.type(text)
        poll_until(lambda: s.text_of(field) == text, STEP_LIMIT,
                   lambda: "field \"%s\" holds %r, not %r" % (name, s.text_of(field), text))

    def rows(self, window, name):
        import pyatspi
        table = self.s.find(lambda n: n.getRole() == pyatspi.ROLE_TABLE and n.name == name, window,
                            what="table \"%s\"" % name)
        return table.queryTable().nRows

    def picture(self, name):
        if os.environ.get("VENDARO_ACCEPTANCE_PICTURES"):
            self.s.screenshot(name)

    def test_delivery_then_count_with_one_difference(self):
        s = self.start_register()
        warehouse = self.open_warehouse()
        window = self.open_window(warehouse, "Příjem zboží")
        self.type_into(window, "Dodavatel", "Velkoobchod Novák")
        self.type_into(window, "Dodací list", "DL 2026/118")
        s.press(s.find(lambda n: n.name == "Ceny s DPH", window, what="VAT choice"))
        poll_until(lambda: s.find(lambda n: n.name == "Ceny s DPH", window).getState().contains(
            __import__("pyatspi").STATE_CHECKED), STEP_LIMIT, "prices with VAT not chosen")
        # The scanner into the code field (it has the focus again after each line), then the
        # quantity and the price each with Enter.
        for n, (code, quantity, price) in enumerate(
                [(VODA, "24", "11,20"), (BEER, "20", "18,15"), (BANANY, "5,5", "22,40")], start=1):
            if n == 1:
                self.tap_field(window, "Kód zboží")
            s.scan(code)
            s.type(quantity + "\r")
            s.type(price + "\r")
            poll_until(lambda: self.rows(window, "Položky příjemky") == n, STEP_LIMIT,
                       lambda: "line %d was not added" % n)
        self.picture("delivery")
        s.press("Uložit příjemku", within=window)
        self.answer("Informace", "OK", "Příjemka je uložena")

        self.assertEqual([self.card(c)["Skladem"] for c in (VODA, BEER, BANANY)], ["72", "80", "31"])
        self.assertEqual([self.card(c)["NakupniCena"] for c in (VODA, BEER, BANANY)], ["10", "15", "20"])
        files = glob.glob(self.data.file("Prijemky", "*.dat"))
        self.assertEqual(len(files), 1)
        kept = read_profile(files[0])
        self.assertEqual(kept["Prijemka"]["Dodavatel"], "Velkoobchod Novák")
        self.assertEqual(kept["Prijemka"]["DodaciList"], "DL 2026/118")
        self.assertEqual(kept["Prijemka"]["Celkem"], "755")  # 268,8 + 363 + 123,2
        s.press("Zavřít", within=window)
        s.wait_gone(window)
        window = self.open_window(warehouse, "Inventura")
        self.tap_field(window, "Kód zboží")
        # Beer: three scans, then 77 more typed: all 80 there. Water: 70 typed as its count.
        for _ in range(3):
            s.scan(BEER)
        poll_until(lambda: self.rows(window, "Rozdíly inventury") == 1, STEP_LIMIT, "the scans were not counted")
        self.type_into(window, "Kód zboží", BEER)
        self.type_into(window, "Množství", "77")
        s.press("Přičíst", within=window)
        self.type_into(window, "Kód zboží", VODA)
        self.type_into(window, "Množství", "70")
        s.press("Nastavit", within=window)
        poll_until(lambda: self.rows(window, "Rozdíly inventury") == 2, STEP_LIMIT, "the water was not counted")
        poll_until(lambda: any("Rozdíl celkem: -20 Kč" == t for t in s.labels(window)), STEP_LIMIT,
                   lambda: "the difference shown: %r" % s.labels(window))
        self.picture("count")
        s.press("Potvrdit inventuru", within=window)
        self.answer("Potvrzení", "Ano", "Potvrdit inventuru?")
        self.answer("Informace", "OK", "Rozdíl celkem: -20 Kč.")
        self.assertEqual(self.card(VODA)["Skladem"], "70")
        self.assertEqual(self.card(BEER)["Skladem"], "80")
        counts = [f for f in glob.glob(self.data.file("Inventury", "*.dat")) if not f.endswith("Rozpracovana.dat")]
        self.assertEqual(len(counts), 1)
        self.assertEqual(read_profile(counts[0])["Inventura"]["RozdilKc"], "-20")
        self.assertFalse(os.path.exists(self.data.file("Inventury", "Rozpracovana.dat")))
        self.assertNoErrorLog()

    def test_margin_report_of_the_day(self):
        """Two goods delivered at purchase prices without VAT, sold by scanning and paid, the
        reports generated at the closing: the margin by card, category and day, exactly."""
        import pyatspi
        s = self.start_register()
        warehouse = self.open_warehouse()
        window = self.open_window(warehouse, "Příjem zboží")
        self.tap_field(window, "Kód zboží")
        for n, (code, price) in enumerate([(VODA, "10"), (BEER, "15")], start=1):
            s.scan(code)
            s.type("5\r")
            s.type(price + "\r")
            poll_until(lambda: self.rows(window, "Položky příjemky") == n, STEP_LIMIT,
                       lambda: "line %d was not added" % n)
        s.press("Uložit příjemku", within=window)
        self.answer("Informace", "OK", "Příjemka je uložena")
        s.press("Zavřít", within=window)
        s.wait_gone(window)
        s.press("Zavřít", within=warehouse)
        s.wait_gone(warehouse)
        s.wait_for_sales_screen()

        s.scan(VODA)
        s.wait_for_total("14,9Kč")
        s.scan(VODA)
        s.wait_for_total("29,8Kč")
        s.scan(BEER)
        s.wait_for_total("51,7Kč")
        s.key("F12")
        poll_until(lambda: s.check_running() or self.data.journal(), STEP_LIMIT, "the sale was not journalled")
        s.wait_for_total("0Kč")
        s.wait_for_sales_screen()
        s.key("F3")
        closing = s.wait_for_window(lambda w: w.name == "Uzávěrka", "closing screen")
        s.press("Vygenerovat", within=closing)
        poll_until(lambda: os.path.exists(self.data.file("Grid2.csv")), STEP_LIMIT, "no movement report")
        s.press("Zrušit", within=closing)
        s.wait_gone(closing)
        s.wait_for_sales_screen()

        warehouse = self.open_warehouse()
        s.press(s.wait_for_button("Přehledy", warehouse))
        window = s.wait_for_window(lambda w: w.name == "Přehledy skladu" and s.is_active(w), "reports window")
        s.press(s.wait_for_button("Marže", window))

        def grid():
            t = s.find(lambda n: n.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE) and n.name == "Přehled",
                       window, what="report table").queryTable()
            return [[t.getAccessibleAt(r, c).name for c in range(t.nColumns)] for r in range(t.nRows)]

        poll_until(lambda: len(grid()) == 5, STEP_LIMIT, lambda: "the margin shows %r" % grid())
        self.picture("margin")
        t = time.localtime()
        day = "%d.%d.%d" % (t.tm_mday, t.tm_mon, t.tm_year)
        self.assertEqual(grid(), [
            # Each scan is a line of its own: 14,9 without 12 % is 13,30 twice.
            ["1", "Karta", VODA, "Minerální voda 1,5 l", "2", "26,6", "20", "6,6", "0"],
            ["2", "Karta", BEER, "Pivo světlé výčepní 0,5 l", "1", "18,1", "15", "3,1", "0"],
            ["3", "Kategorie", "Nápoje", "", "3", "44,7", "35", "9,7", "0"],
            ["4", "Den", day, "", "3", "44,7", "35", "9,7", "0"],
            ["5", "Celkem", "Celkem", "", "3", "44,7", "35", "9,7", "0"],
        ])
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
