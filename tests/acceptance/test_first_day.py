"""A shop's first day on an empty data folder, by taps alone: the set-up "Nová prodejna" with its
on-screen keyboard, a test print, the first sale of a 21 % and a 12 % item printed as a VAT
payer's receipt, and a restart that asks nothing. "Přeskočit" leaves the register as an empty
folder always had it."""

import re
import unittest

from driver import FIRST_RUN_TITLE, SALES_TITLE, START_LIMIT, STEP_LIMIT, poll_until, read_profile
from register_case import QUEUE, RegisterCase

WIDTH = 45  # the receipt width the set-up leaves as it is
SEPARATOR = "-" * 40
HEADER = ["Pekárna", "Nová 1", "Brno", "IČO: 25698711, DIČ: CZ25698711"]


def padded(left, right):
    return left + " " * max(0, WIDTH - len(left) - len(right)) + right


def goods_line(name, price, rate):
    """A direct sale line: one piece at the price."""
    return padded("1x" + name, " (1x%sKč) = %sKč [%s%%]" % (price, price, rate))


FIRST_RECEIPT = HEADER + [
    SEPARATOR,
    goods_line("Chléb", "121", 21),
    goods_line("Mléko", "56", 12),
    SEPARATOR,
    padded("CELKEM K ÚHRADĚ: ", "177Kč"),
    SEPARATOR,
    "DPH 21% = 21Kč (bez DPH: 100Kč)",
    "DPH 12% = 6Kč (bez DPH: 50Kč)",
    SEPARATOR,
    "Číslo účtenky: 1",
    "Datum a čas vydání: {time}",
    SEPARATOR,
    "Děkujeme za Vaši návštěvu!",
]


class FirstDay(RegisterCase):
    def setup_window(self):
        s = self.s
        return s.wait_for_window(lambda w: w.name == FIRST_RUN_TITLE and s.is_active(w), "the set-up window",
                                 START_LIMIT)

    def keyboard(self, window):
        """The on-screen keyboard's keys by what they type in lower case (the caps key changes
        their captions, not the keys)."""
        import pyatspi
        keys = {}
        roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)
        for key in self.s.descendants(window, lambda n: n.getRole() in roles):
            keys.setdefault(key.name, key)
        return keys

    def tap_text(self, window, keys, field_name, text):
        s = self.s
        field = s.find_field(field_name, within=window)
        s.tap(field)
        for ch in text:
            if ch == " ":
                s.tap(keys["Mezera"])
            else:
                if ch != ch.lower():
                    s.tap(keys["Velká písmena"])
                s.tap(keys[ch.lower()])
        poll_until(lambda: s.text_of(field) == text, STEP_LIMIT,
                   lambda: "%s holds %r, not %r\n%s" % (field_name, s.text_of(field), text, s.describe()))

    def test_set_up_by_taps_then_a_vat_payers_first_receipt_and_a_restart_that_asks_nothing(self):
        import pyatspi
        self.start_register(printer=True, empty=True, wait=False)
        s = self.s
        window = self.setup_window()
        # Large enough for a finger, small enough for the smallest register screen.
        box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertLessEqual((box.width, box.height), (1024, 768))
        keys = self.keyboard(window)

        # 1/4 the shop: the receipt header.
        self.tap_text(window, keys, "Název prodejny", "Pekárna")
        self.tap_text(window, keys, "Ulice a číslo", "Nová 1")
        self.tap_text(window, keys, "PSČ a obec", "Brno")
        self.tap_text(window, keys, "IČO", "25698711")
        self.tap_text(window, keys, "DIČ", "CZ25698711")
        s.screenshot("set-up-shop")
        s.tap("Další", within=window)

        # 2/4 VAT and EET: 21 % and 12 % proposed, EET off with the reason beside it.
        payer = s.wait_for_button("Jsem plátce DPH", within=window)
        self.assertEqual(s.text_of(s.find_field("Sazba 1 v procentech", within=window)), "21")
        self.assertEqual(s.text_of(s.find_field("Sazba 2 v procentech", within=window)), "12")
        self.assertIn("Evidence tržeb (EET) není od 1. ledna 2023 povinná. Zapněte ji, jen pokud ji zákon znovu zavede.",
                      s.labels(window))
        eet = s.find_button("Používat elektronickou evidenci tržeb (EET)", within=window)
        self.assertFalse(eet.getState().contains(pyatspi.STATE_CHECKED))
        s.tap(payer)
        poll_until(lambda: payer.getState().contains(pyatspi.STATE_CHECKED), STEP_LIMIT, "VAT payer not ticked")
        s.screenshot("set-up-vat")
        s.tap("Další", within=window)

        # 3/4 the printer: the system's default queue proposed; a test print goes there.
        printers = s.find_field("Tiskárna účtenek", within=window, required=False) or s.find(
            lambda n: n.name == "Tiskárna účtenek" and n.getRole() == pyatspi.ROLE_LIST, window, what="printer list")
        queue = s.find(lambda n: n.name == QUEUE, printers, what="the capture queue in the list")
        self.assertTrue(queue.getState().contains(pyatspi.STATE_SELECTED))
        s.tap("Zkušební tisk", within=window)
        (test_print,) = self.cups.wait_for_jobs(QUEUE, 1)
        self.assertEqual(test_print, ("\n".join(HEADER + ["Zkušební tisk pokladny Vendaro"]) + "\n").encode("utf-8"))
        self.assertTrue(s.find_button("Tisknout účtenky", within=window).getState().contains(pyatspi.STATE_CHECKED))
        s.screenshot("set-up-printer")
        s.tap("Další", within=window)

        # 4/4 e-mail: skipped by leaving the server empty.
        s.wait_for_button("Dokončit", within=window)
        s.screenshot("set-up-mail")
        s.tap("Dokončit", within=window)
        s.wait_gone(window)
        s.wait_for_sales_screen(START_LIMIT)
        config = read_profile(self.data.file("Kasomat.cfg"))["Global"]
        self.assertEqual((config["UcetHlavickaRadek1"], config["BezDPH"], config["PouzivatEET"], config["TiskUctenky"]),
                         ("Pekárna", "0", "0", "1"))

        # The first sale: a 21 % and a 12 % item named on the on-screen keyboard, priced by the
        # direct sale dialog's keypad.
        self.direct_sale("Chléb", "121", "21")
        self.direct_sale("Mléko", "56", "12")
        s.wait_for_total("177Kč")
        s.tap("ZAPLACENO")
        (_, receipt) = self.cups.wait_for_jobs(QUEUE, 2)
        lines = receipt.decode("utf-8").split("\n")[:-1]
        self.assertEqual(len(lines), len(FIRST_RECEIPT), "\n".join(lines))
        for got, expected in zip(lines, FIRST_RECEIPT):
            if "{time}" in expected:
                self.assertRegex(got, "^" + re.escape(expected).replace(r"\{time\}", r"\d\d\.\d\d\.\d{4} \d?\d:\d\d:\d\d") + "$")
            else:
                self.assertEqual(got, expected)
        self.assertEqual(receipt, self.data.last_receipt().replace("\r\n", "\n").encode("utf-8"))

        # A restart asks nothing: the sales screen comes up in front, no question, no set-up.
        self.assertEqual(s.terminate(), 0, s.output())
        saved = self.data.read_text("Kasomat.cfg")
        s.start_program(wait=False)

        def up_without_questions():
            s.check_running()
            for w in s.windows():
                if w.name == FIRST_RUN_TITLE or w.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                    raise AssertionError("start-up asked something: %s\n%s" % (w.name, s.describe()))
            sales = s.window_showing(SALES_TITLE)
            return sales is not None and s.is_active(sales) and s.code_field_has_focus()

        poll_until(up_without_questions, START_LIMIT, lambda: "the sales screen did not come up\n" + s.describe())
        self.assertEqual(self.data.read_text("Kasomat.cfg"), saved)
        self.assertNoErrorLog()

    def labelled(self, window, caption):
        """The input a label names (a combo box shows its entry as its name)."""
        import pyatspi
        label = self.s.find(lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == caption, window,
                            what="label \"%s\"" % caption)
        for relation in label.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR and relation.getNTargets() > 0:
                return relation.getTarget(0)
        raise AssertionError("label \"%s\" names no input" % caption)

    def direct_sale(self, name, price, rate):
        import pyatspi
        s = self.s
        before = len(s.receipt_lines())
        s.tap("Přímé zadání", within=s.sales_screen())
        dialog = s.wait_for_window(lambda w: w.name == "Přímé zadání prodeje" and s.is_active(w), "direct sale dialog")
        # The dialog keeps the last name: it is cleared first.
        s.type_by_taps(self.labelled(dialog, "Název:"), name)
        s.tap(self.labelled(dialog, "Cena:"))
        s.tap("C", within=dialog)
        for digit in price:
            s.tap(digit, within=dialog)
        combo = self.labelled(dialog, "DPH sazba:")
        if combo.name != rate:
            s.tap(combo)
            item = poll_until(lambda: s.find(lambda n: n.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU_ITEM)
                                             and n.name == rate, None, required=False),
                              STEP_LIMIT, lambda: "no rate %s to choose\n%s" % (rate, s.describe()))
            s.tap(item)
            poll_until(lambda: combo.name == rate, STEP_LIMIT, lambda: "rate %s not chosen\n%s" % (rate, s.describe()))
        s.tap("Přidat", within=dialog)
        s.wait_gone(dialog)
        s.wait_for_lines(before + 1)


class FromTheSettingsScreen(RegisterCase):
    def test_the_set_up_proposes_the_shops_values_and_saves_only_what_it_asks(self):
        import pyatspi
        s = self.start_register({"UcetHlavickaRadek4": "IČO: 25698711", "ePor": "17"})
        before = read_profile(self.data.file("Kasomat.cfg"))["Global"]
        s.tap("Nastavení", within=s.sales_screen())
        settings = s.wait_for_window(lambda w: w.name == "Nastavení systému" and s.is_active(w), "settings screen")
        s.tap("Nová prodejna", within=settings)
        window = FirstDay.setup_window(self)
        name = s.find_field("Název prodejny", within=window)
        self.assertEqual(s.text_of(name), "Smíšené zboží U Lípy")
        self.assertEqual(s.text_of(s.find_field("IČO", within=window)), "25698711")
        keys = FirstDay.keyboard(self, window)
        s.tap(name)
        s.key("End")
        for key in ("Mezera", "2"):
            s.tap(keys[key])
        poll_until(lambda: s.text_of(name) == "Smíšené zboží U Lípy 2", STEP_LIMIT,
                   lambda: "the name reads %r" % s.text_of(name))
        s.tap("Další", within=window)
        # The shop's own rates are proposed, not the new ones.
        self.assertEqual(s.text_of(s.find_field("Sazba 1 v procentech", within=window)), "12")
        s.tap("Další", within=window)
        s.tap("Další", within=window)
        s.tap("Dokončit", within=window)
        s.wait_gone(window)
        poll_until(lambda: s.text_of(s.find_field("Hlavička účtenky řádek 1", settings)) == "Smíšené zboží U Lípy 2",
                   STEP_LIMIT, lambda: "the settings screen shows the old header\n" + s.describe())

        after = read_profile(self.data.file("Kasomat.cfg"))["Global"]
        self.assertEqual(after["UcetHlavickaRadek1"], "Smíšené zboží U Lípy 2")
        asked = {"UcetHlavickaRadek1", "UcetHlavickaRadek2", "UcetHlavickaRadek3", "UcetHlavickaRadek4",
                 "PouzitDPH", "BezDPH", "DPHSazba1", "DPHSazba2", "DPHSazba3", "UseD1", "UseD2", "UseD3",
                 "Koef1", "Koef2", "Koef3", "PouzivatEET", "EETDic", "Tiskarna", "TiskUctenky", "SMTPServer",
                 "SMTPPort", "SMTPUserName", "SMTPPassWord"}
        changed = {k for k in set(before) | set(after) if before.get(k) != after.get(k)}
        # The save writes every key; the keys the set-up does not ask keep their values.
        self.assertEqual({k for k in changed if k in before and k not in asked}, set())
        self.assertEqual(after["ePor"], "17")
        self.assertEqual(after["CharsPerLine"], before["CharsPerLine"])


class Skipping(RegisterCase):
    def test_skip_saves_what_an_empty_folder_loads_and_the_smtp_question_follows(self):
        self.start_register(empty=True, wait=False)
        s = self.s
        window = s.wait_for_window(lambda w: w.name == FIRST_RUN_TITLE and s.is_active(w), "the set-up window",
                                   START_LIMIT)
        s.tap("Přeskočit", within=window)
        s.wait_gone(window)
        # As on an empty folder before: the SMTP question, then the sales screen.
        title, texts = s.answer_message("Ne", START_LIMIT)
        self.assertIn("Není nastaven SMTP server. Chcete jej nyní nastavit?", texts)
        s.wait_for_sales_screen(START_LIMIT)
        config = read_profile(self.data.file("Kasomat.cfg"))["Global"]
        self.assertEqual((config["UcetHlavickaRadek1"], config["DPHSazba1"], config["PouzivatEET"], config["BezDPH"]),
                         ("Firma, s.r.o.", "15", "1", "1"))
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
