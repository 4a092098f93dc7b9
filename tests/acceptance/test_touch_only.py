"""A shop with a touch screen and a barcode scanner only, at 1024 x 768: every field is filled by
taps on the on-screen keyboard that a tap into the field opens (no key is typed but a scanner's
digits and Enter). A category and a card named, priced, stocked and filed in the warehouse; the
IBAN typed on the settings screen; a direct sale named (a nameless one is refused); the address
the closing asks for answered. The goods and category buttons are a finger's height, and the
greyed text of a refunded line and a disabled button are measured on screenshots."""

import os
import unittest

from driver import STEP_LIMIT, poll_until, text_contrast
from register_case import QUEUE, RegisterCase
from smtp_catcher import SmtpCatcher

SCREEN = (1024, 768)
NEW_CODE = "8590000000017"
KOFOLA = "8594001021024"  # Kofola 2 l, 39,9
HOUSKA = "8594004310040"  # Houska 50 g, 3,9
IBAN = "CZ6508000000192000145399"


class TouchOnly(RegisterCase):
    def labelled(self, window, caption):
        """The input a label names (a combo box shows its entry as its name)."""
        import pyatspi
        label = self.s.find(lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == caption, window,
                            what="label \"%s\"" % caption)
        for relation in label.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR and relation.getNTargets() > 0:
                return relation.getTarget(0)
        return self.s.find_field(caption, window)

    def window(self, title):
        s = self.s
        return s.wait_for_window(lambda w: w.name == title and s.is_active(w), "window \"%s\"" % title)

    def answer_by_tap(self, title, button, expected_text):
        s = self.s
        box = self.window(title)
        self.assertIn(expected_text, "\n".join(t for t in s.labels(box) if t))
        s.tap(s.wait_for_button(button, box))
        s.wait_gone(box)

    def test_a_category_and_a_card_named_priced_stocked_and_filed_by_taps(self):
        import pyatspi
        s = self.start_register(screen=SCREEN)
        s.tap(s.find_button("Sklad", s.sales_screen()))
        warehouse = self.window("Sklad")

        # A category: the name typed into the question's field, replacing what it proposes.
        s.tap(s.wait_for_button("Přidat kategorii", warehouse))
        prompt = self.window("Zadejte jméno nové kategorie")
        field = s.find(lambda n: n.getRole() == pyatspi.ROLE_TEXT, prompt, what="name field")
        s.type_by_taps(field, "Čaje")
        s.screenshot("category-name")
        # The dialog grew by the keyboard and stays whole on the screen.
        x, y, w, h = s.extents(prompt)
        self.assertTrue(x >= 0 and y >= 0 and x + w <= SCREEN[0] and y + h <= SCREEN[1], (x, y, w, h))
        s.tap(s.find_button("OK", prompt))
        s.wait_gone(prompt)
        poll_until(lambda: os.path.exists(self.data.file("Kategorie", "Čaje.dat")), STEP_LIMIT,
                   "the category was not made")

        # A card: its code scanned, the new card confirmed, then its fields by taps.
        s.tap(s.wait_for_button("Skladové Karty", warehouse))
        s.wait_for_button("Uložit změny", warehouse)
        code = self.labelled(warehouse, "EAN / PLU:")
        s.tap_in(code)
        s.scan(NEW_CODE)
        self.answer_by_tap("Potvrzení", "Ano", "Přejete si založit novou skladovou kartu?")
        name = self.labelled(warehouse, "Název položky:")
        poll_until(lambda: s.check_running() or s.text_of(s.editable(name)) == NEW_CODE, STEP_LIMIT,
                   "the new card was not loaded")
        s.type_by_taps(name, "Zelený čaj")
        s.type_by_taps(self.labelled(warehouse, "Cena:"), "89,9")
        s.type_by_taps(self.labelled(warehouse, "Skladem:"), "7")
        s.type_by_taps(self.labelled(warehouse, "Předvolená kategorie:"), "Čaje")
        s.screenshot("card-typed")
        s.hide_keyboard()
        s.tap(s.find_button("Uložit změny", warehouse))
        poll_until(lambda: self.card(NEW_CODE).get("Jmeno") == "Zelený čaj", STEP_LIMIT,
                   lambda: "the card was not saved: %r" % self.card(NEW_CODE))
        card = self.card(NEW_CODE)
        self.assertEqual((card["Cena"], card["Skladem"], card["KategorieVyber"]), ("89,9", "7", "Čaje"))
        self.assertEqual(self.data.read_text("Kategorie", "Čaje.dat"), NEW_CODE + "\r\n")

        # A tap into the code field selects the code: the next scan replaces it.
        s.tap_in(code)

        def whole_code_selected():
            text = s.editable(code).queryText()
            return text.getNSelections() == 1 and text.getSelection(0) == (0, text.characterCount)

        poll_until(lambda: s.check_running() or whole_code_selected(), STEP_LIMIT,
                   lambda: "the tap did not select the code\n" + s.describe())
        s.scan(KOFOLA)
        poll_until(lambda: s.check_running() or s.text_of(s.editable(name)) == "Kofola 2 l", STEP_LIMIT,
                   lambda: "the scan did not replace the code: %r\n%s" % (s.text_of(s.editable(code)),
                                                                          s.describe()))
        self.assertEqual(s.text_of(s.editable(code)), KOFOLA)
        self.assertNoErrorLog()

    def test_the_iban_typed_on_the_settings_screen(self):
        import pyatspi
        s = self.start_register(screen=SCREEN)
        s.tap(s.find_button("Nastavení", s.sales_screen()))
        settings = self.window("Nastavení systému")
        s.tap(s.wait_for_button("Chování", settings))
        field = self.labelled(settings, "IBAN účet:")
        # The page scrolls to the field by taps on its scroll bar, as a finger would.
        page = s.find(lambda n: n.getRole() == pyatspi.ROLE_SCROLL_BAR and n.name == "Posunout stránku", settings,
                      what="the page's scroll bar")
        bx, by, bw, bh = s.extents(page)
        while True:
            fx, fy, fw, fh = s.extents(field)
            if fy + fh <= by + bh - 60:
                break
            s.tap((bx + bw // 2, by + bh - 70))
            poll_until(lambda: s.check_running() or s.extents(field)[1] != fy, STEP_LIMIT,
                       lambda: "the page did not scroll\n" + s.describe())
        s.type_by_taps(field, IBAN)
        s.screenshot("iban")
        s.hide_keyboard()
        s.tap(s.find_button("Uložit a zavřít", settings))
        s.wait_gone(settings)
        poll_until(lambda: self.data.config("QRUcet") == IBAN, STEP_LIMIT,
                   lambda: "the IBAN saved is %r" % self.data.config("QRUcet"))
        self.assertNoErrorLog()

    def test_a_direct_sale_is_named_by_taps_and_refused_without_a_name(self):
        s = self.start_register(screen=SCREEN)
        s.tap(s.find_button("Přímé zadání", s.sales_screen()))
        dialog = self.window("Přímé zadání prodeje")
        # The price by the dialog's own keypad; without a name the line is refused.
        s.tap_in(self.labelled(dialog, "Cena:"))
        for key in ("C", "2", "5"):
            s.tap(s.find_button(key, dialog))
        poll_until(lambda: s.check_running() or s.text_of(self.labelled(dialog, "Cena:")).startswith("25"),
                   STEP_LIMIT, lambda: "the keypad did not type the price\n" + s.describe())
        s.tap(s.find_button("Přidat", dialog))
        self.answer_by_tap("Chyba", "OK", "Zadejte název položky.")
        self.assertEqual(self.data.account(1), [])

        s.type_by_taps(self.labelled(dialog, "Název:"), "Taška")
        s.screenshot("direct-sale-name")
        # Back to the price field: its keypad takes over, the keyboard goes.
        s.tap_in(self.labelled(dialog, "Cena:"))
        poll_until(lambda: s.check_running() or s.find(lambda n: n.name == "Klávesnice", dialog, required=False) is None,
                   STEP_LIMIT, lambda: "the keyboard stayed over the keypad\n" + s.describe())
        s.tap(s.find_button("Přidat", dialog))
        s.wait_gone(dialog)
        s.wait_for_lines(1)
        self.assertEqual(self.data.account(1), [("DIRECT", "1", "Taška")])
        self.assertNoErrorLog()

    def test_the_address_the_closing_asks_for_answered_by_taps(self):
        smtp = SmtpCatcher().start()
        self.addCleanup(smtp.stop)
        s = self.start_register({"SMTPServer": "127.0.0.1", "SMTPPort": str(smtp.port), "SMTPUserName": "",
                                 "SMTPPassWord": "", "EMail": "majitel@example.cz"}, printer=True, screen=SCREEN)
        s.tap(s.find_button("Uzávěrka", s.sales_screen()))
        closing = self.window("Uzávěrka")
        s.tap(s.wait_for_button("Uzavřít", closing))
        self.answer_by_tap("Potvrzení", "Ano", "Opravdu chcete provést uzávěrku?")
        self.cups.wait_for_jobs(QUEUE, 1)
        prompt = s.wait_for_window(lambda w: w.name == "Zadejte cílovou adresu:" and s.is_active(w), "address question",
                                   60)
        import pyatspi
        field = s.find(lambda n: n.getRole() == pyatspi.ROLE_TEXT, prompt, what="address field")
        s.type_by_taps(field, "pokladna@example.cz")
        s.screenshot("closing-address")
        s.tap(s.find_button("OK", prompt))
        s.wait_gone(prompt)
        self.answer_by_tap("Informace", "OK", "Zpráva v pořádku odeslána.")
        poll_until(lambda: smtp.messages(), STEP_LIMIT, "no mail reached the SMTP server")
        self.assertEqual(smtp.messages()[0].envelope[1], ["<pokladna@example.cz>"])
        self.assertNoErrorLog()

    def test_buttons_a_finger_high_and_faint_text_readable(self):
        """Every goods and category button of the demo shop at least 44 px high; a refunded line's
        grey text at least 4.5 : 1 and a disabled button's at least 3 : 1, on screenshots."""
        import pyatspi
        s = self.start_register(screen=SCREEN)
        sales = s.sales_screen()
        categories = sorted(c[:-4] for c in os.listdir(self.data.file("Kategorie")) if c.endswith(".dat"))
        for category in categories:
            button = s.wait_for_button(category, sales)
            self.assertGreaterEqual(s.extents(button)[3], 44, category)
            s.tap(button)
            for code in self.data.read_text("Kategorie", category + ".dat").split():
                name = self.card(code)["Jmeno"]
                goods = poll_until(lambda: s.check_running() or s.find_goods(name, required=False), STEP_LIMIT,
                                   lambda: "no button of %s in %s\n%s" % (name, category, s.describe()))
                self.assertGreaterEqual(s.extents(goods)[3], 44, "%s in %s" % (name, category))
        picture = s.screenshot("goods")
        # The category paging button "<" is disabled on the first page.
        left = s.find(lambda n: n.name == "<" and not n.getState().contains(pyatspi.STATE_ENABLED), sales,
                      what="a disabled paging button")
        x, y, w, h = s.extents(left)
        ratio, ground, ink = text_contrast(picture, (x + 4, y + 4, w - 8, h - 8))
        self.assertGreaterEqual(ratio, 3.0, (ground, ink))

        # A refunded line: sold, paid, refunded whole; the refund window greys it.
        s.scan(KOFOLA)
        s.wait_for_lines(1)
        s.scan(HOUSKA)
        s.wait_for_lines(2)
        s.tap(s.find_button("ZAPLACENO", sales))
        s.wait_for_total("0Kč")
        s.wait_for_sales_screen()
        s.tap(s.find_button("Vrácení zboží", sales))
        refund = self.window("Vrácení zboží")

        def focus_on(name):
            poll_until(lambda: s.check_running() or (s.focused() is not None and s.focused().name == name),
                       STEP_LIMIT, lambda: "\"%s\" has no focus\n%s" % (name, s.describe()))

        def table():
            return s.find(lambda n: n.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE)
                          and n.name == "Položky účtenky", refund, what="the receipt's lines").queryTable()

        focus_on("Číslo účtenky:")
        s.scan("1")
        poll_until(lambda: s.check_running() or table().nRows == 2, STEP_LIMIT, "the receipt's lines were not listed")
        focus_on("Vrátit množství:")
        s.scan("1")
        s.tap(s.wait_for_button("Vrátit", refund))
        poll_until(lambda: s.check_running() or table().getAccessibleAt(0, 2).name == "1", STEP_LIMIT,
                   lambda: "the line was not refunded\n" + s.describe())
        vratit = s.find_button("Vrátit", refund)
        poll_until(lambda: not vratit.getState().contains(pyatspi.STATE_ENABLED), STEP_LIMIT,
                   "\"Vrátit\" stays enabled")
        # The other line chosen: the refunded one shows its own grey, not the selection's colours.
        other = table().getAccessibleAt(1, 0)
        s.tap(s.centre(other))
        poll_until(lambda: s.check_running() or other.getState().contains(pyatspi.STATE_SELECTED), STEP_LIMIT,
                   "the other line was not chosen")
        picture = s.screenshot("refunded")
        x, y, w, h = s.extents(table().getAccessibleAt(0, 0))
        ratio, ground, ink = text_contrast(picture, (x + 2, y + 2, w - 4, h - 4))
        self.assertGreaterEqual(ratio, 4.5, (ground, ink))
        x, y, w, h = s.extents(vratit)
        ratio, ground, ink = text_contrast(picture, (x + 4, y + 4, w - 8, h - 8))
        self.assertGreaterEqual(ratio, 3.0, (ground, ink))
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
