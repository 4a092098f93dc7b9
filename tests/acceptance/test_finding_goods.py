"""Finding goods by name with the on-screen keyboard, and the codes a shop scale prints (a weight or
a price of a PLU's goods), on the real register."""

import unittest
from decimal import ROUND_HALF_UP, Decimal

from driver import SALES_TITLE, STEP_LIMIT, poll_until
from register_case import RegisterCase, number_text

ROHLIK = "8594004310019"  # Rohlík tukový 43 g, 2,9
BANANY = "101"  # Banány, 34,9 a kilo: the card asks for the quantity


def ean(twelve):
    """Twelve digits and their EAN check digit."""
    total = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(twelve))
    return twelve + str((10 - total % 10) % 10)


class SearchByName(RegisterCase):
    def search_window(self):
        s = self.s
        return s.wait_for_window(lambda w: w.name == "Hledat zboží" and s.is_active(w), "goods search window")

    def matches(self, window):
        import pyatspi
        found = self.s.find(lambda n: n.name == "Nalezené zboží" and n.getRole() == pyatspi.ROLE_LIST, window)
        return found, [found.getChildAtIndex(i) for i in range(found.childCount)]

    def test_rohl_typed_by_taps_lists_the_roll_and_a_tap_sells_it(self):
        s = self.start_register(screen=(1024, 768))
        before = self.stock(ROHLIK)
        s.tap("Hledat")
        window = self.search_window()
        for key in ("r", "o", "h", "l"):
            s.tap(s.find_button(key, window))
        field = s.find_field("Hledat:", window)
        poll_until(lambda: s.text_of(field) == "rohl", STEP_LIMIT, lambda: "the field holds %r" % s.text_of(field))

        def listed():
            return [item for item in self.matches(window)[1] if item.name == "Rohlík tukový 43 g"]

        item = poll_until(lambda: listed() or None, STEP_LIMIT,
                          lambda: "no \"Rohlík tukový 43 g\" among %r" % [i.name for i in self.matches(window)[1]])[0]
        # Only goods whose name has a word beginning "rohl": the list is narrowed as typed.
        for other in self.matches(window)[1]:
            self.assertIn("rohl", other.name.lower().replace("í", "i"), other.name)
        x, y, w, h = s.extents(window)
        self.assertTrue(x >= 0 and y >= 0 and x + w <= 1024 and y + h <= 768, (x, y, w, h))
        s.screenshot("search-rohl")
        s.tap(item)
        s.wait_gone(window)
        s.wait_for_lines(1)
        s.wait_for_total("2,9Kč")
        self.assertEqual(self.data.account(1), [(ROHLIK, "1", "Rohlík tukový 43 g")])
        self.assertEqual(self.stock(ROHLIK), before - 1)
        self.assertNoErrorLog()

    def test_f9_typed_name_without_diacritics_and_enter_ask_the_quantity_as_its_button(self):
        s = self.start_register()
        before = self.stock(BANANY)
        s.key("F9")
        window = self.search_window()
        s.type("BANANY")
        poll_until(lambda: [i.name for i in self.matches(window)[1]] == ["Banány"], STEP_LIMIT,
                   lambda: "the list holds %r" % [i.name for i in self.matches(window)[1]])
        s.key("Return")
        question = s.wait_for_window(lambda w: w.name == "Zadejte množství" and s.is_active(w),
                                     "quantity question")
        s.key("ctrl+a")
        s.type("0,75")
        s.key("Return")
        s.wait_gone(question)
        s.wait_for_lines(1)
        self.assertEqual(self.data.account(1), [(BANANY, "0,75", "Banány")])
        self.assertEqual(self.stock(BANANY), before - Decimal("0.75"))
        poll_until(lambda: s.window_showing("Hledat zboží") is None, STEP_LIMIT, "the search window stays")


class ScaleCodes(RegisterCase):
    def test_weight_price_and_a_wrong_check_digit(self):
        s = self.start_register({"VahoveKody": "1"})
        before = self.stock(BANANY)
        # 28, PLU 00101, 1 500 g: 1,5 kg of bananas at their price, no quantity question.
        s.scan(ean("28" + "00101" + "01500"))
        s.wait_for_lines(1)
        self.assertEqual(self.data.account(1), [(BANANY, "1,5", "Banány")])
        weighed = self.price(BANANY) * Decimal("1.5")
        s.wait_for_total(number_text(weighed) + "Kč")
        self.assertEqual(self.stock(BANANY), before - Decimal("1.5"))

        # The same code with another last digit: told why, nothing sold, the code kept.
        good = ean("28" + "00101" + "00750")
        wrong = good[:-1] + str((int(good[-1]) + 1) % 10)
        s.scan(wrong)
        s.wait_for_notice("má chybnou kontrolní číslici, nic nebylo prodáno")
        self.assertEqual(len(self.data.account(1)), 1)
        self.assertEqual(self.stock(BANANY), before - Decimal("1.5"))
        poll_until(s.code_field_has_focus, STEP_LIMIT, "the code field did not get the keyboard back")
        self.assertEqual(s.text_of(s.focused()), wrong)

        # 29, PLU 00101, 12,34 Kč: the weight that price stands for, to the card's four decimals.
        s.key("ctrl+a")
        s.scan(ean("29" + "00101" + "01234"))
        s.wait_for_lines(2)
        sold = (Decimal("12.34") / self.price(BANANY)).quantize(Decimal("0.0001"), rounding=ROUND_HALF_UP)
        self.assertEqual(self.data.account(1)[1], (BANANY, number_text(sold), "Banány"))
        s.wait_for_total(number_text(weighed + Decimal("12.34")) + "Kč")
        self.assertNoErrorLog()


    def test_switched_on_in_the_settings_with_the_price_prefix_emptied(self):
        import pyatspi
        s = self.start_register(screen=(1024, 768))
        s.key("F2")
        window = s.wait_for_window(lambda w: w.name == "Nastavení systému" and s.is_active(w), "settings screen")
        s.press(s.wait_for_button("Chování", window))
        switch = s.wait_for_button("Číst váhové kódy EAN-13", window)
        self.assertFalse(switch.getState().contains(pyatspi.STATE_CHECKED))  # off in a new shop
        s.tap(switch)
        poll_until(lambda: switch.getState().contains(pyatspi.STATE_CHECKED), STEP_LIMIT, "the switch stays off")
        price = s.find_field("Cena (hal.):", window)
        self.assertEqual(s.text_of(price), "29")
        self.assertEqual(s.text_of(s.find_field("Hmotnost (g):", window)), "28")
        s.tap(price)
        s.key("ctrl+a", "BackSpace")
        poll_until(lambda: s.text_of(price) == "", STEP_LIMIT, lambda: "the prefix holds %r" % s.text_of(price))
        x, y, w, h = s.extents(s.find_field("Číslic hodnoty:", window))
        self.assertTrue(x >= 0 and y >= 0 and x + w <= 1024 and y + h <= 768, (x, y, w, h))
        s.screenshot("settings-scale-codes")
        s.press("Uložit a zavřít", window)
        s.wait_gone(window)
        s.wait_for_sales_screen()
        self.assertEqual((self.data.config("VahoveKody"), self.data.config("VahovyPrefixCena")), ("1", ""))

        s.scan(ean("28" + "00101" + "00500"))
        s.wait_for_lines(1)
        self.assertEqual(self.data.account(1), [(BANANY, "0,5", "Banány")])
        # Without its prefix a price code is an ordinary code, which has no card.
        code = ean("29" + "00101" + "01234")
        s.scan(code)
        s.wait_for_notice("Dané zboží s EAN/PLU %s nenalezeno!" % code)
        self.assertEqual(len(self.data.account(1)), 1)


def rolls_run_short(data):
    """The roll's card with a minimum above its stock: it runs short."""
    path = data.file("SkladoveKarty", ROHLIK + ".dat")
    with open(path, "a", encoding="utf-8", newline="") as f:
        f.write("MinimalniStav=100000\r\n")


class LowStock(RegisterCase):
    def test_short_goods_are_marked_on_their_button_in_the_warehouse_and_in_the_report(self):
        import pyatspi
        s = self.start_register(prepare=rolls_run_short, screen=(1024, 768))
        s.press("Pečivo")
        roll = poll_until(lambda: s.check_running() or s.find_goods("Rohlík tukový 43 g", required=False),
                          STEP_LIMIT, lambda: "no roll button\n" + s.describe())
        self.assertEqual(roll.description, "Docházející zboží")
        other = s.find_goods("Houska 50 g")
        self.assertNotEqual(other.description, "Docházející zboží")
        # The red badge: a bright red disc in the button's top left corner, not on the other goods.
        picture = s.screenshot("low-stock-button")

        def badge_pixels(button):
            x, y, w, h = s.extents(button)
            return sum(1 for px in range(x + 2, x + 22) for py in range(y + 2, y + 22)
                       if picture.at(px, py)[0] > 230 and picture.at(px, py)[1] < 60 and picture.at(px, py)[2] < 110)

        self.assertGreater(badge_pixels(roll), 40, "no red badge on the roll's button")
        self.assertEqual(badge_pixels(other), 0, "a red badge on a button of goods not short")

        # The warehouse's list of all cards marks it.
        s.key("F5")
        warehouse = s.wait_for_window(lambda w: w.name == "Sklad", "warehouse screen")
        s.press(s.find_button("Skladové Karty", warehouse))
        search = s.find_field("Hledat kartu", warehouse)
        s.tap(search)
        s.type("rohl")
        item = poll_until(lambda: s.check_running() or s.find(
            lambda n: n.getRole() == pyatspi.ROLE_LIST_ITEM and n.name == "Rohlík tukový 43 g", warehouse,
            required=False), STEP_LIMIT, lambda: "the roll is not listed\n" + s.describe())
        self.assertEqual(item.description, "Docházející zboží")
        s.screenshot("low-stock-warehouse")
        s.press("Zavřít", within=warehouse)
        s.wait_gone(warehouse)

        # The goods report of the short goods alone, from every category.
        s.wait_for_window(lambda w: w.name == SALES_TITLE and s.is_active(w), "sales screen")
        s.key("F4")
        report = s.wait_for_window(lambda w: w.name == "Report", "goods report screen")
        s.press("Docházející zboží", within=report)

        def grid():
            t = s.find(lambda n: n.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE)
                       and n.name == "Report Zboží", report, required=False)
            return t.queryTable() if t is not None and t.queryTable().nRows else None

        table = poll_until(lambda: s.check_running() or grid(), STEP_LIMIT,
                           lambda: "the short goods report stayed empty\n" + s.describe())
        self.assertEqual([table.getAccessibleAt(r, 1).name for r in range(table.nRows)], [ROHLIK])
        self.assertIn(ROHLIK, self.data.read_text("Report.csv"))
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
