"""The warehouse on the real register: F5, a new card typed in and saved, its category on the sales
screen after the warehouse closes and a tap that sells it; a price typed with a full stop; a scanned
code without a card; a card that exists already; deleting a card with the question answered No and then Yes; a category made and filled on the category tab.
Pictures of both tabs at 1024 x 768 are kept when VENDARO_ACCEPTANCE_PICTURES names a folder."""

import os
import unittest

from driver import SALES_TITLE, STEP_LIMIT, poll_until, read_profile
from register_case import RegisterCase, money

VODA = "8594001021017"  # Minerální voda 1,5 l, in the demo shop
NEW_CODE = "8590000000017"
BEER = "8594001021031"  # Pivo světlé výčepní 0,5 l, the second rate


class Warehouse(RegisterCase):
    def open_warehouse(self):
        s = self.s
        s.key("F5")
        window = s.wait_for_window(lambda w: w.name == "Sklad" and s.is_active(w), "warehouse screen")
        poll_until(lambda: s.window_showing(SALES_TITLE) is None, STEP_LIMIT,
                   "the sales screen stays shown beside the warehouse")
        return window

    def tab(self, window, caption):
        self.s.press(self.s.wait_for_button(caption, window))
        self.s.wait_for_button("Uložit změny" if caption == "Skladové Karty" else "Přejmenovat kategorii", window)

    def field(self, window, caption):
        """The input that the label caption names: a text field carries the caption as its name, a
        combo box shows its entry as its name on this platform and is found through its label."""
        import pyatspi
        s = self.s
        label = s.find(lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == caption, window,
                       what="label \"%s\"" % caption)
        for relation in label.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR and relation.getNTargets() > 0:
                return relation.getTarget(0)
        return s.find_field(caption, window)

    def value(self, obj):
        """What the field holds: an editable combo box's text is its line edit's."""
        import pyatspi
        if obj.getRole() == pyatspi.ROLE_COMBO_BOX:
            for i in range(obj.childCount):
                child = obj.getChildAtIndex(i)
                if child is not None and child.getRole() == pyatspi.ROLE_TEXT:
                    return self.s.text_of(child)
            return obj.name
        return self.s.text_of(obj)

    def fill(self, window, caption, text, shows=None):
        """A tap into the field, everything in it selected and replaced by text, which the field
        then shows (or shows instead, when given)."""
        import pyatspi
        s = self.s
        obj = self.field(window, caption)
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # Never the very point of the last tap: xdotool's synchronous move would wait for a move
        # that does not come.
        self.taps = getattr(self, "taps", 0) + 1
        s.click_at(box.x + box.width // 3 + self.taps % 5, box.y + box.height // 2)
        s.key("ctrl+a")
        s.type(text)
        shown = text if shows is None else shows
        poll_until(lambda: self.value(self.field(window, caption)) == shown, STEP_LIMIT,
                   lambda: "field \"%s\" holds %r, not %r" % (caption, self.value(obj), shown))

    def picture(self, name):
        if os.environ.get("VENDARO_ACCEPTANCE_PICTURES"):
            self.s.screenshot(name)

    def test_new_card_saved_filed_and_sold_from_its_category(self):
        import pyatspi
        s = self.start_register()
        window = self.open_warehouse()
        self.picture("warehouse-categories")
        self.tab(window, "Skladové Karty")

        self.fill(window, "EAN / PLU:", NEW_CODE)
        s.press("Přidat", within=window)
        # The new card is loaded at once: its name is its code.
        poll_until(lambda: self.value(self.field(window, "Název položky:")) == NEW_CODE, STEP_LIMIT,
                   "the new card was not loaded into the editor")
        self.assertEqual(self.card(NEW_CODE), {"Jmeno": NEW_CODE})

        self.fill(window, "Název položky:", "Zelený čaj sypaný")
        self.fill(window, "Cena:", "89,9")
        self.fill(window, "Skladem:", "7")
        self.fill(window, "Předvolená kategorie:", "Čaje")
        rate = self.field(window, "DPH sazba:")
        s.press(rate)  # the list of the five rates opens
        poll_until(lambda: s.find(lambda n: n.getRole() == pyatspi.ROLE_LIST_ITEM and n.name == "21",
                                  required=False), STEP_LIMIT, "the rate list did not open")
        s.key("Down", "Return")  # the second rate, 21 %
        poll_until(lambda: rate.name == "21", STEP_LIMIT, lambda: "the rate shown is %r, not 21" % rate.name)
        self.picture("warehouse-card")
        s.press("Uložit změny", within=window)

        poll_until(lambda: self.card(NEW_CODE).get("Jmeno") == "Zelený čaj sypaný", STEP_LIMIT,
                   lambda: "the card was not saved: %r" % self.card(NEW_CODE))
        self.assertEqual(self.card(NEW_CODE), {
            "Jmeno": "Zelený čaj sypaný", "Cena": "89,9", "DefaultKusu": "1", "SazbaDPH": "2",
            "Pismo": "FFFFFF", "Barva": "0000FF", "Skladem": "7", "Jednotka": "ks", "PozadovatMnozstvi": "0",
            "KategorieVyber": "Čaje"})
        # Filed in its new category right after the card is written.
        category = self.data.file("Kategorie", "Čaje.dat")
        poll_until(lambda: os.path.exists(category), STEP_LIMIT, "the category file was not made")
        self.assertEqual(self.data.read_text("Kategorie", "Čaje.dat"), NEW_CODE + "\r\n")
        # The card list shows it by its name now.
        s.find(lambda n: n.name == "Zelený čaj sypaný", window, what="the new card in the list")

        s.press("Zavřít", within=window)
        s.wait_gone(window)
        s.wait_for_window(lambda w: w.name == SALES_TITLE and s.is_active(w), "sales screen")
        s.press(s.wait_for_button("Čaje"))
        s.tap_goods("Zelený čaj sypaný")
        s.wait_for_total("89,9Kč")
        self.assertEqual(self.data.account(1), [(NEW_CODE, "1", "Zelený čaj sypaný")])
        self.assertEqual(self.card(NEW_CODE)["Skladem"], "6")
        self.assertNoErrorLog()

    def test_a_full_stop_in_the_price_is_the_decimal_comma(self):
        """The decimal key of a keyboard without the Czech layout types "."; the price must not
        come out ten times larger. A price without any digit is refused and the card kept."""
        s = self.start_register()
        window = self.open_warehouse()
        self.tab(window, "Skladové Karty")
        self.fill(window, "EAN / PLU:", VODA)
        s.key("Return")
        name = self.card(VODA)["Jmeno"]
        poll_until(lambda: self.value(self.field(window, "Název položky:")) == name, STEP_LIMIT,
                   "the card was not loaded into the editor")

        self.fill(window, "Cena:", "12.5", shows="12,5")
        s.press("Uložit změny", within=window)
        poll_until(lambda: self.card(VODA)["Cena"] == "12,5", STEP_LIMIT,
                   lambda: "the price saved is %r, not 12,5" % self.card(VODA)["Cena"])

        before = self.card(VODA)
        self.fill(window, "Cena:", ",")
        s.press("Uložit změny", within=window)
        self.answer("Chyba", "OK", "Zadaná cena „,“ neobsahuje žádnou číslici.")
        self.assertEqual(self.card(VODA), before)
        self.assertNoErrorLog()

    def test_existing_card_and_delete_answered_no_then_yes(self):
        s = self.start_register(settings={"DPHSazba2": "21"})
        window = self.open_warehouse()
        self.tab(window, "Skladové Karty")
        before = self.card(VODA)

        # A scanned code without a card: Enter offers a new card; No makes none.
        self.fill(window, "EAN / PLU:", "8590000000024")
        s.key("Return")
        self.answer("Potvrzení", "Ne", "Přejete si založit novou skladovou kartu?")
        self.assertFalse(os.path.exists(self.data.file("SkladoveKarty", "8590000000024.dat")))

        self.fill(window, "EAN / PLU:", VODA)
        s.press("Přidat", within=window)
        self.answer("Chyba", "OK", "Skladová karta již existuje!")
        self.assertEqual(self.card(VODA), before)

        s.press("Smazat", within=window)
        self.answer("Potvrzení", "Ne", "Opravdu chcete smazat vybranou skladovou kartu?")
        self.assertEqual(self.card(VODA), before)

        s.press("Smazat", within=window)
        self.answer("Potvrzení", "Ano", "Opravdu chcete smazat vybranou skladovou kartu?")
        poll_until(lambda: not os.path.exists(self.data.file("SkladoveKarty", VODA + ".dat")), STEP_LIMIT,
                   "the card was not deleted")
        # Its category would keep a button of goods without a card: it is offered to take it out.
        self.assertIn(VODA + "\r\n", self.data.read_text("Kategorie", "Nápoje.dat"))
        self.answer("Potvrzení", "Ano", "je zařazeno v kategorii „Nápoje“")
        poll_until(lambda: VODA not in self.data.read_text("Kategorie", "Nápoje.dat"), STEP_LIMIT,
                   "the code stayed in its category")
        # The list no longer offers it, and the form is empty: "Uložit změny" cannot bring it back.
        poll_until(lambda: s.find(lambda n: n.name == before["Jmeno"], window, required=False) is None, STEP_LIMIT,
                   "the deleted card is still listed")
        self.assertEqual(self.value(self.field(window, "EAN / PLU:")), "")
        self.assertEqual(self.value(self.field(window, "Název položky:")), "")
        s.press("Uložit změny", within=window)
        self.answer("Informace", "OK", "Není načtena žádná skladová karta")
        self.assertFalse(os.path.exists(self.data.file("SkladoveKarty", VODA + ".dat")))
        self.assertNoErrorLog()

    def test_category_made_and_filled_on_the_category_tab(self):
        s = self.start_register()
        window = self.open_warehouse()
        s.press("Přidat kategorii", within=window)
        prompt = s.wait_for_window(lambda w: w.name == "Zadejte jméno nové kategorie" and s.is_active(w),
                                   "name prompt")
        s.key("ctrl+a")
        s.type("Šperky")
        s.press("OK", within=prompt)
        s.wait_gone(prompt)
        poll_until(lambda: os.path.exists(self.data.file("Kategorie", "Šperky.dat")), STEP_LIMIT,
                   "the category file was not made")

        import pyatspi

        def tap(name):
            item = s.find(lambda n: n.getRole() == pyatspi.ROLE_LIST_ITEM and n.name == name, window,
                          what="list entry \"%s\"" % name)
            box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            s.click_at(box.x + box.width // 2, box.y + box.height // 2)
            poll_until(lambda: s.find(lambda n: n.getRole() == pyatspi.ROLE_LIST_ITEM and n.name == name
                                      and n.getState().contains(pyatspi.STATE_SELECTED), window, required=False),
                       STEP_LIMIT, "\"%s\" is not selected" % name)

        tap("Šperky")
        goods = s.find(lambda n: n.getRole() == pyatspi.ROLE_LIST and n.name == "Zboží k přidání:", window,
                       what="list of all goods")
        name = goods.getChildAtIndex(0).name
        code = [c[:-4] for c in os.listdir(self.data.file("SkladoveKarty"))
                if read_profile(self.data.file("SkladoveKarty", c)).get("Global", {}).get("Jmeno") == name][0]
        tap(name)
        s.press("Přidat do kategorie", within=window)
        poll_until(lambda: self.data.read_text("Kategorie", "Šperky.dat") == code + "\r\n", STEP_LIMIT,
                   lambda: "the category holds %r" % self.data.read_text("Kategorie", "Šperky.dat"))
        self.assertNoErrorLog()

    def card_list(self, window):
        import pyatspi
        cards = self.s.find(lambda n: n.getRole() == pyatspi.ROLE_LIST and n.name == "Všechny karty:", window,
                            what="card list")
        return cards, [cards.getChildAtIndex(i).name for i in range(cards.childCount)]

    def test_card_list_in_czech_order_narrowed_and_the_rate_kept_on_reopening(self):
        import pyatspi
        s = self.start_register(settings={"DPHSazba2": "21"})
        window = self.open_warehouse()
        self.tab(window, "Skladové Karty")

        # Nothing loaded yet: "Uložit změny" says why it saves nothing.
        s.press("Uložit změny", within=window)
        self.answer("Informace", "OK", "Není načtena žádná skladová karta")

        _, names = self.card_list(window)
        cards = [n for n in os.listdir(self.data.file("SkladoveKarty")) if n.endswith(".dat")]
        self.assertEqual(len(names), len(cards), (names, os.listdir(self.data.file("SkladoveKarty"))))
        # Czech order: "ch" after "h", a letter with a caron after its plain letter, case ignored.
        for before, after in (("Cibule žlutá", "Džus pomerančový 1 l"), ("Houska 50 g", "Chléb kmínový 1 kg"),
                              ("Chléb kmínový 1 kg", "Jablka Golden"), ("Máslo 250 g", "Mléko polotučné 1 l")):
            self.assertLess(names.index(before), names.index(after), names)
        self.assertEqual(names[-1], "Žvýkačky")

        # The list narrows as a name, then a code, is typed.
        for typed, expected in (("piv", ["Pivo ležák 0,5 l", "Pivo světlé výčepní 0,5 l"]),
                                (BEER, ["Pivo světlé výčepní 0,5 l"])):
            search = s.find_field("Hledat kartu", window)
            s.tap(search)
            s.key("ctrl+a")
            s.type(typed)
            poll_until(lambda: self.card_list(window)[1] == expected, STEP_LIMIT,
                       lambda: "the card list shows %r for %r" % (self.card_list(window)[1], typed))

        # The card of the second rate (21 %), tapped in the list.
        cards, _ = self.card_list(window)
        box = cards.getChildAtIndex(0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        s.click_at(box.x + box.width // 2, box.y + box.height // 2)
        rate = self.field(window, "DPH sazba:")
        poll_until(lambda: self.value(self.field(window, "Název položky:")) == "Pivo světlé výčepní 0,5 l",
                   STEP_LIMIT, "the tapped card was not loaded")
        self.assertEqual(rate.name, "21")
        before = self.card(BEER)

        # Qt's own colour dialog speaks Czech; "Zrušit" leaves the colour as it was.
        s.tap(s.find(lambda n: n.name == "Barva tlačítka:" and n.getRole() == pyatspi.ROLE_PUSH_BUTTON, window,
                     what="colour panel"))
        dialog = s.wait_for_window(lambda w: w.name == "Barva tlačítka" and s.is_active(w), "colour dialog")
        s.press(s.wait_for_button("Zrušit", dialog))
        s.wait_gone(dialog)

        # Closed and opened again: the editor still shows the card, with its own rate.
        s.press("Zavřít", within=window)
        s.wait_gone(window)
        s.wait_for_sales_screen()
        window = self.open_warehouse()
        self.tab(window, "Skladové Karty")
        self.assertEqual(self.value(self.field(window, "Název položky:")), "Pivo světlé výčepní 0,5 l")
        self.assertEqual(self.field(window, "DPH sazba:").name, "21")
        path = self.data.file("SkladoveKarty", BEER + ".dat")
        written = os.stat(path).st_ino
        s.press("Uložit změny", within=window)
        # The card is written by a replace: a new file takes the name.
        poll_until(lambda: s.check_running() or os.stat(path).st_ino != written, STEP_LIMIT,
                   "\"Uložit změny\" did not write the card")
        after = self.card(BEER)
        self.assertEqual(after["SazbaDPH"], "2")
        # The rest as it was (the price in the editor's number text: "21,90" is saved as "21,9").
        self.assertEqual(money(after.pop("Cena")), money(before.pop("Cena")))
        self.assertEqual(after, before)
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
