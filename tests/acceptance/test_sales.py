"""The cashier fills accounts on the real register: start-up, scanning codes, the quantity question,
goods buttons, "Přidat do účtu", "Odebrat", the three accounts and the direct sale dialog."""

import time
import unittest
from decimal import Decimal

from driver import STEP_LIMIT, poll_until
from register_case import QUEUE, RegisterCase, number_text

VODA = "8594001021017"  # Minerální voda 1,5 l, 14,9, 48 in stock, category Nápoje
KOFOLA = "8594001021024"  # Kofola 2 l, 39,9
ROHLIK = "8594004310019"  # Rohlík tukový 43 g, 2,9, category Pečivo
BANANY = "101"  # Banány, 34,9 a kilo: the card asks for the quantity
TEN_CODES = [VODA, KOFOLA, "8594001021031", "8594001021048", "8594002012014", "8594002012021",
             "8594002012038", ROHLIK, "8594004310026", VODA]


class StartAndScan(RegisterCase):
    def test_start_shows_the_sales_screen_ready_for_a_scanner(self):
        s = self.start_register()
        screen = s.sales_screen()
        self.assertTrue(s.is_active(screen))
        self.assertTrue(s.code_field_has_focus(), "a scanner's keys would not land in the code field")
        self.assertEqual(s.total(), "0Kč")
        self.assertEqual(s.receipt_lines(), [])
        # The demo shop's categories, the first one's goods, the three accounts.
        for caption in ("Mléčné výrobky", "Nápoje", "Ovoce a zelenina", "Pečivo", "1", "2", "3",
                        "ZAPLACENO", "STORNO", "Zrušit", "Odebrat", "Přidat do účtu"):
            s.find_button(caption)
        self.assertNoErrorLog()

    def test_scan_and_enter_sells_one_piece(self):
        s = self.start_register()
        before = self.stock(VODA)
        s.scan(VODA)
        lines = s.wait_for_lines(1)
        self.assertIn("Minerální voda 1,5 l", lines[0])
        self.assertIn("14,9Kč", lines[0])
        s.wait_for_total("14,9Kč")
        self.assertEqual(self.stock(VODA), before - 1)
        self.assertEqual(self.data.account(1), [(VODA, "1", "Minerální voda 1,5 l")])
        # The code field is empty again and keeps the focus for the next scan.
        self.assertTrue(s.code_field_has_focus())
        s.scan(KOFOLA)
        s.wait_for_lines(2)
        s.wait_for_total(number_text(self.price(VODA) + self.price(KOFOLA)) + "Kč")

    def test_ten_quick_scans_give_ten_lines_and_ten_stock_movements(self):
        s = self.start_register()
        before = {code: self.stock(code) for code in set(TEN_CODES)}
        for code in TEN_CODES:
            s.scan(code)
            time.sleep(0.02)
        s.wait_for_lines(10)
        s.wait_for_total(number_text(sum(self.price(c) for c in TEN_CODES)) + "Kč")
        self.assertEqual([line[0] for line in self.data.account(1)], TEN_CODES)
        for code in set(TEN_CODES):
            self.assertEqual(self.stock(code), before[code] - TEN_CODES.count(code), code)

    def test_quantity_typed_then_enter_moves_on_to_the_code(self):
        import pyatspi
        s = self.start_register()
        before = self.stock(VODA)
        field = s.find_field("Množství:")
        box = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        s.click_at(box.x + box.width // 2, box.y + box.height // 2)
        s.key("ctrl+a")
        s.type("3")
        s.key("Return")
        # Enter in the quantity hands the keyboard back to the code field, where the scanner types.
        poll_until(s.code_field_has_focus, STEP_LIMIT, "Enter in the quantity did not return to the code field")
        s.scan(VODA)
        s.wait_for_lines(1)
        self.assertEqual(self.data.account(1), [(VODA, "3", "Minerální voda 1,5 l")])
        self.assertEqual(self.stock(VODA), before - 3)

    def test_a_full_stop_typed_in_a_quantity_is_the_decimal_comma(self):
        """The decimal key of a keyboard without the Czech layout types ".": 12.5 pieces are
        12,5, never 125. An answer without a number is refused and nothing is sold."""
        import pyatspi
        s = self.start_register()
        before = self.stock(VODA)
        field = s.find_field("Množství:")
        box = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        s.click_at(box.x + box.width // 2, box.y + box.height // 2)
        s.key("ctrl+a")
        s.type("12.5")
        poll_until(lambda: s.text_of(s.find_field("Množství:")) == "12,5", STEP_LIMIT,
                   lambda: "the quantity field holds %r" % s.text_of(s.find_field("Množství:")))
        s.key("Return")
        poll_until(s.code_field_has_focus, STEP_LIMIT, "Enter in the quantity did not return to the code field")
        s.scan(VODA)
        s.wait_for_lines(1)
        self.assertEqual(self.data.account(1), [(VODA, "12,5", "Minerální voda 1,5 l")])
        self.assertEqual(self.stock(VODA), before - Decimal("12.5"))

        bananas = self.stock(BANANY)
        s.scan(BANANY)
        s.wait_for_window(lambda w: w.name == "Zadejte množství" and s.is_active(w), "quantity question")
        s.key("ctrl+a")
        s.type("kilo")
        s.key("Return")
        s.wait_for_notice("Zadané množství „kilo“ neobsahuje žádnou číslici.")
        self.assertEqual(len(self.data.account(1)), 1)
        self.assertEqual(self.stock(BANANY), bananas)

        # The refused sale kept its code in the field: scanned again over it.
        poll_until(s.code_field_has_focus, STEP_LIMIT, "the code field did not get the keyboard back")
        s.key("ctrl+a")
        s.scan(BANANY)
        question = s.wait_for_window(lambda w: w.name == "Zadejte množství" and s.is_active(w),
                                     "quantity question")
        s.key("ctrl+a")
        s.type("0.5")
        s.key("Return")
        s.wait_gone(question)
        s.wait_for_lines(2)
        self.assertEqual(self.data.account(1)[1], (BANANY, "0,5", "Banány"))
        self.assertEqual(self.stock(BANANY), bananas - Decimal("0.5"))
        self.assertNoErrorLog()

    def test_a_card_that_asks_for_the_quantity(self):
        s = self.start_register()
        before = self.stock(BANANY)
        s.scan(BANANY)
        question = s.wait_for_window(lambda w: w.name == "Zadejte množství" and s.is_active(w),
                                     "quantity question")
        self.assertIn("Zadejte množství (včetně desetinné čásky):", s.labels(question))
        s.key("ctrl+a")
        s.type("2,5")
        s.key("Return")
        s.wait_gone(question)
        lines = s.wait_for_lines(1)
        self.assertIn("Banány", lines[0])
        s.wait_for_total(number_text(self.price(BANANY) * Decimal("2.5")) + "Kč")
        self.assertEqual(self.stock(BANANY), before - Decimal("2.5"))
        self.assertEqual(self.data.account(1), [(BANANY, "2,5", "Banány")])

    def test_the_quantity_question_answered_by_taps_on_its_keypad(self):
        s = self.start_register(screen=(1024, 768))
        before = self.stock(BANANY)
        s.scan(BANANY)
        question = s.wait_for_window(lambda w: w.name == "Zadejte množství" and s.is_active(w),
                                     "quantity question")
        x, y, w, h = s.extents(question)
        self.assertTrue(x >= 0 and y >= 0 and x + w <= 1024 and y + h <= 768, (x, y, w, h))
        field = s.find_field("Zadejte množství (včetně desetinné čásky):", question)
        s.screenshot("quantity-keypad")
        for key in ("C", "3", ",", "5"):
            s.tap(s.find_button(key, question))
        poll_until(lambda: s.text_of(field) == "3,5", STEP_LIMIT, lambda: "the field holds %r" % s.text_of(field))
        s.tap(s.find_button("Enter", question))
        s.wait_gone(question)
        s.wait_for_lines(1)
        self.assertEqual(self.data.account(1), [(BANANY, "3,5", "Banány")])
        self.assertEqual(self.stock(BANANY), before - Decimal("3.5"))


LONG_NAMES = {"9001": "Brambory", "9002": "Káva zrnková 250 g", "9003": "Čokoláda hořká 70 % s lískovými oříšky",
              "9004": "Minerální voda perlivá 1,5 l", "9005": "Kuřecí prsní řízky chlazené vakuově balené 500 g",
              "9006": "Rohlík"}


def long_names_category(data):
    """A category "Dlouhé názvy" of cards with short and long names."""
    for code, name in LONG_NAMES.items():
        with open(data.file("SkladoveKarty", code + ".dat"), "w", encoding="utf-8", newline="") as f:
            f.write("[Global]\r\nJmeno=%s\r\nCena=129,9\r\nSazbaDPH=1\r\nSkladem=1234,5\r\n" % name)
    with open(data.file("Kategorie", "Dlouhé názvy.dat"), "w", encoding="utf-8", newline="") as f:
        f.write("".join(code + "\r\n" for code in LONG_NAMES))


class GoodsAndAccounts(RegisterCase):
    def test_long_goods_names_at_1024_by_768_with_the_stock_level(self):
        import pyatspi
        s = self.start_register({"ZobrazitStavSkladu": "1"}, prepare=long_names_category, screen=(1024, 768))
        s.tap("Dlouhé názvy")
        for name in LONG_NAMES.values():
            button = poll_until(lambda n=name: s.check_running() or s.find_goods(n, required=False), STEP_LIMIT,
                                lambda: "no goods button \"%s\"\n%s" % (name, s.describe()))
            self.assertTrue(button.name.endswith(" [1234,5]"), button.name)
        window = s.sales_screen()
        # Every control of the sales screen lies on the screen; the paging arrows take a finger.
        for node in s.descendants(window, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON):
            x, y, w, h = s.extents(node)
            self.assertTrue(x >= 0 and y >= 0 and x + w <= 1024 and y + h <= 768, (node.name, x, y, w, h))
            if node.name in ("<", ">"):
                self.assertGreaterEqual(h, 44, node.name)
        s.screenshot("goods-long-names")
        s.tap_goods("Káva zrnková 250 g")
        s.wait_for_total("129,9Kč")

    def test_category_then_goods_button(self):
        s = self.start_register()
        before = self.stock(VODA)
        s.press("Nápoje")
        s.tap_goods("Minerální voda 1,5 l")
        s.wait_for_lines(1)
        s.wait_for_total("14,9Kč")
        self.assertEqual(self.stock(VODA), before - 1)
        s.press("Pečivo")
        s.tap_goods("Rohlík tukový 43 g")
        s.wait_for_lines(2)
        self.assertEqual(self.data.account(1), [(VODA, "1", "Minerální voda 1,5 l"),
                                                (ROHLIK, "1", "Rohlík tukový 43 g")])

    def test_add_to_account_button_sells_the_typed_code_and_keeps_it(self):
        s = self.start_register()
        before = self.stock(KOFOLA)
        s.type(KOFOLA)
        s.press("Přidat do účtu")
        s.wait_for_lines(1)
        s.press("Přidat do účtu")
        s.wait_for_lines(2)
        s.wait_for_total(number_text(2 * self.price(KOFOLA)) + "Kč")
        self.assertEqual(self.stock(KOFOLA), before - 2)

    def test_remove_a_selected_line(self):
        s = self.start_register()
        voda, rohlik = self.stock(VODA), self.stock(ROHLIK)
        s.press("Nápoje")
        s.tap_goods("Minerální voda 1,5 l")
        s.press("Pečivo")
        s.tap_goods("Rohlík tukový 43 g")
        s.wait_for_lines(2)
        s.tap_line(0)
        s.press("Odebrat")
        lines = s.wait_for_lines(1)
        self.assertIn("Rohlík tukový 43 g", lines[0])
        s.wait_for_total("2,9Kč")
        self.assertEqual(self.stock(VODA), voda)
        self.assertEqual(self.stock(ROHLIK), rohlik - 1)
        self.assertEqual([line[0] for line in self.data.account(1)], [ROHLIK])

    def test_three_accounts_side_by_side(self):
        s = self.start_register()
        s.press("Nápoje")
        s.tap_goods("Minerální voda 1,5 l")
        s.wait_for_total("14,9Kč")
        s.press("2")
        s.wait_for_total("0Kč")
        s.tap_goods("Kofola 2 l")
        s.tap_goods("Kofola 2 l")
        s.wait_for_total("79,8Kč")
        s.press("3")
        s.wait_for_total("0Kč")
        self.assertEqual(s.receipt_lines(), [])
        s.press("1")
        s.wait_for_total("14,9Kč")
        self.assertEqual(len(s.receipt_lines()), 1)
        s.press("2")
        s.wait_for_total("79,8Kč")
        self.assertEqual(len(s.receipt_lines()), 2)
        self.assertEqual([line[0] for line in self.data.account(1)], [VODA])
        self.assertEqual([line[0] for line in self.data.account(2)], [KOFOLA, KOFOLA])
        self.assertEqual(self.data.account(3), [])

    def test_direct_sale_with_keys_and_escape_cancels(self):
        s = self.start_register()
        s.key("F7")
        dialog = s.wait_for_window(lambda w: w.name == "Přímé zadání prodeje" and s.is_active(w),
                                   "direct sale dialog")
        # The price has the focus; Tab to the quantity, back twice to the name.
        s.type("25,5")
        s.key("Tab")
        s.type("2")
        s.key("shift+Tab", "shift+Tab")
        s.type("Dárková taška")
        s.key("Return")
        s.wait_gone(dialog)
        lines = s.wait_for_lines(1)
        self.assertIn("Dárková taška", lines[0])
        s.wait_for_total("51Kč")
        self.assertEqual(self.data.account(1), [("DIRECT", "2", "Dárková taška")])
        s.wait_for_sales_screen()

        # Esc closes the dialog without a sale.
        s.key("F7")
        dialog = s.wait_for_window(lambda w: w.name == "Přímé zadání prodeje" and s.is_active(w),
                                   "direct sale dialog")
        s.type("99")
        s.key("Escape")
        s.wait_gone(dialog)
        s.wait_for_sales_screen()
        self.assertEqual(len(s.receipt_lines()), 1)
        self.assertEqual(s.total(), "51Kč")
        self.assertEqual(len(self.data.account(1)), 1)


class MessageBoxes(RegisterCase):
    def test_enter_and_escape_close_message_boxes_and_change_nothing(self):
        s = self.start_register()
        s.press("Nápoje")
        s.tap_goods("Minerální voda 1,5 l")
        s.wait_for_lines(1)
        stock = self.stock(VODA)

        # "Odebrat" without a selected line: an error box, closed with Enter.
        s.press("Odebrat")
        box, texts = s.wait_for_message()
        self.assertEqual(box.name, "Chyba")
        self.assertIn("Není vybráno žádné zboží ke zrušení.", texts)
        s.key("Return")
        s.wait_gone(box)

        # A code without a stock card: a message box, closed with Escape.
        s.type("12345")
        s.press("Přidat do účtu")
        box, texts = s.wait_for_message()
        self.assertIn("Dané zboží s EAN/PLU 12345 nenalezeno!", texts)
        s.key("Escape")
        s.wait_gone(box)

        s.wait_for_sales_screen()
        self.assertEqual(len(s.receipt_lines()), 1)
        self.assertEqual(self.stock(VODA), stock)
        self.assertEqual([line[0] for line in self.data.account(1)], [VODA])
        self.assertNoErrorLog()

    def test_a_scan_after_an_unknown_code_replaces_it_and_sells(self):
        s = self.start_register()
        s.scan("99999201")
        # A notice on the sales screen, no box: the keyboard stays with the code field.
        s.wait_for_notice("Dané zboží s EAN/PLU 99999201 nenalezeno!")
        self.assertTrue(s.code_field_has_focus())
        s.screenshot("unknown-code-notice")
        # The refused code stays for the cashier to read; the next scan takes its place.
        s.scan(VODA)
        s.wait_for_lines(1)
        s.wait_for_total(number_text(self.price(VODA)) + "Kč")
        self.assertEqual([line[0] for line in self.data.account(1)], [VODA])
        self.assertIsNone(s.notice())
        self.assertNoErrorLog()


class ScannerBursts(RegisterCase):
    def test_a_known_code_right_after_an_unknown_one_is_sold(self):
        s = self.start_register()
        # One burst of the scanner: the second code follows the first one's Enter within a few
        # milliseconds (2 ms a key), long before anyone could read a message.
        s.xdotool("type", "--delay", "2", "--", "99999201\r" + VODA + "\r")
        s.wait_for_lines(1)
        s.wait_for_total(number_text(self.price(VODA)) + "Kč")
        self.assertEqual([line[0] for line in self.data.account(1)], [VODA])
        self.assertTrue(s.code_field_has_focus())
        for w in s.windows():
            self.assertNotIn(w.name, ("Informace", "Chyba"))
        # Another unknown code in front of the same one: still exactly one line more.
        s.xdotool("type", "--delay", "2", "--", "12345\r" + VODA + "\r")
        s.wait_for_lines(2)
        self.assertEqual([line[0] for line in self.data.account(1)], [VODA, VODA])
        self.assertNoErrorLog()

if __name__ == "__main__":
    unittest.main()


def ean13(digits):
    """The twelve digits with their EAN check digit."""
    total = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(digits))
    return digits + str((10 - total % 10) % 10)


def weighed_cheese(data):
    """A card of cheese sold by the kilogram, PLU 1234 of the shop's scale."""
    with open(data.file("SkladoveKarty", "1234.dat"), "w", encoding="utf-8", newline="") as f:
        f.write("[Global]\r\nJmeno=Eidam 30 %\r\nCena=219,9\r\nSazbaDPH=1\r\nSkladem=5\r\nJednotka=kg\r\n")


class ScaleCodes(RegisterCase):
    def test_a_price_code_sells_the_weight_it_stands_for_and_prints_the_unit(self):
        s = self.start_register({"VahoveKody": "1", "VahovyPrefixCena": "29", "CharsPerLine": "60"}, printer=True,
                                prepare=weighed_cheese)
        # The scale's label: prefix 29, PLU 01234, 19,90 Kč.
        s.scan(ean13("290123401990"))
        lines = s.wait_for_lines(1)
        self.assertIn("0,0905 kg", lines[0])
        self.assertIn("219,90 Kč/kg", lines[0])
        s.wait_for_total("19,9Kč")
        self.assertEqual(self.stock("1234"), Decimal("4.9095"))
        self.assertEqual(self.data.account(1), [("1234", "0,0905", "Eidam 30 %")])
        s.key("F12")
        job = self.cups.wait_for_jobs(QUEUE, 1)[0].decode("utf-8")
        self.assertRegex(job, r"Eidam 30 % +\(0,0905 kg × 219,90 Kč/kg\) = 19,9Kč")
        self.assertNoErrorLog()
