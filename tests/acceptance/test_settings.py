"""The settings screen on the real register: a first start without an SMTP server asks for one,
the operator fills the e-mail page and the receipt header and saves, and after a restart the
values are in Kasomat.cfg and on the screen and nobody asks again; a save between two EET sales
does not give the second sale the first one's number; opening and saving changes no key; the
receipt goes to the chosen printer, not to the system's default one. Pictures of the screen are
kept when VENDARO_ACCEPTANCE_PICTURES names a folder."""

import os
import unittest
from unittest import mock

from driver import SALES_TITLE, STEP_LIMIT, Session, poll_until, read_profile, write_profile_keys
from register_case import QUEUE, RegisterCase
from test_eet import EetServer

SETTINGS_TITLE = "Nastavení systému"
SMTP_QUESTION = "Není nastaven SMTP server. Chcete jej nyní nastavit?"


class SettingsScreen(RegisterCase):
    def open_settings(self):
        s = self.s
        s.key("F2")
        return s.wait_for_window(lambda w: w.name == SETTINGS_TITLE and s.is_active(w), "settings screen")

    def fill(self, window, field, text):
        """A tap into the field, everything in it selected and replaced by text."""
        import pyatspi
        s = self.s
        box = s.find_field(field, window).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        s.click_at(box.x + box.width // 3, box.y + box.height // 2)
        s.key("ctrl+a")
        s.type(text)
        poll_until(lambda: s.text_of(s.find_field(field, window)) == text, STEP_LIMIT,
                   lambda: "field \"%s\" holds %r, not %r" % (field, s.text_of(s.find_field(field, window)), text))

    def page(self, window, caption):
        self.s.press(self.s.wait_for_button(caption, window))

    def save(self, window):
        self.s.press("Uložit a zavřít", window)
        self.s.wait_gone(window)
        self.s.wait_for_sales_screen()

    def picture(self, name):
        if os.environ.get("VENDARO_ACCEPTANCE_PICTURES"):
            self.s.screenshot(name)

    def config(self):
        return read_profile(self.data.file("Kasomat.cfg"))["Global"]

    def pay(self):
        s = self.s
        s.press("Nápoje")
        s.tap_goods("Kofola 2 l")
        s.wait_for_total("39,9Kč")
        s.key("F12")
        poll_until(lambda: s.check_running() or self.data.account(1) == [], STEP_LIMIT,
                   lambda: "the account was not paid\n" + s.describe())
        s.wait_for_sales_screen()

    def test_smtp_page_and_receipt_header_survive_a_restart_and_the_question_is_not_asked_again(self):
        # The first start finds no SMTP server: the question comes before the sales screen.
        with mock.patch.object(Session, "wait_for_sales_screen", lambda self, limit=None: None):
            s = self.start_register({"SMTPServer": "localhost"})
        box, texts = s.wait_for_message()
        self.assertIn(SMTP_QUESTION, "\n".join(texts))
        s.press("Ano", box)
        window = s.wait_for_window(lambda w: w.name == SETTINGS_TITLE and s.is_active(w), "settings screen")

        self.fill(window, "SMTP server:", "smtp.obchod.test")
        self.fill(window, "SMTP uživatel:", "pokladna")
        self.fill(window, "SMTP Port:", "2525")
        self.fill(window, "E-Mail:", "majitel@obchod.test")
        self.picture("settings-email")
        self.page(window, "Tiskárna a Účtenky")
        self.fill(window, "Hlavička účtenky řádek 1", "Pekárna U Vášů")
        self.picture("settings-printing")
        self.save(window)

        saved = self.config()
        self.assertEqual((saved["SMTPServer"], saved["SMTPUserName"], saved["SMTPPort"], saved["EMail"]),
                         ("smtp.obchod.test", "pokladna", "2525", "majitel@obchod.test"))
        self.assertEqual(saved["UcetHlavickaRadek1"], "Pekárna U Vášů")

        # Restarted, the register comes up on the sales screen without a question.
        self.assertEqual(s.terminate(), 0, s.output())
        s.start_program()
        self.assertIsNone(s.find(lambda w: w.name in ("Potvrzení",), None, required=False))
        window = self.open_settings()
        self.page(window, "E-Mail")
        for field, text in (("SMTP server:", "smtp.obchod.test"), ("SMTP uživatel:", "pokladna"),
                            ("SMTP Port:", "2525"), ("E-Mail:", "majitel@obchod.test")):
            self.assertEqual(s.text_of(s.find_field(field, window)), text, field)
        self.page(window, "Tiskárna a Účtenky")
        self.assertEqual(s.text_of(s.find_field("Hlavička účtenky řádek 1", window)), "Pekárna U Vášů")
        self.assertNoErrorLog()

    def test_opening_and_saving_the_settings_changes_no_key(self):
        # A shop's own values on every page, none of them a default; Laser is the second queue.
        shop = {
            "UcetHlavickaRadek2": "Náměstí Míru 12", "UcetPatickaRadek3": "Těšíme se na Vás!",
            "DPHSazba1": "12", "DPHSazba3": "10", "UseD3": "1", "K2": "1", "Koef2": "0,1736",
            "MatematickyOdpocet": "1", "Mena": "Kč", "CharsPerLine": "48", "OddelujiciZnak": "=",
            "EETDic": "CZ1212121218", "EETIDProvozovny": "273", "EETIDPokladny": "Pokladna/2",
            "Testovaci": "0", "Ostry": "1", "ePor": "57",
            "SMTPServer": "smtp.obchod.test", "SMTPPort": "2525", "EMail": "majitel@obchod.test",
            "QRUcet": "CZ6508000000192000145399", "QRText": "Platba * Pekárna & spol.",
            "QRVelikostKodu": "230", "EANCheck": "1", "ZobrazitStavSkladu": "1",
            "ZakaznickyDisplejSlozka": "/srv/obrázky", "Tiskarna": "1", "VychoziTiskarna": "0",
        }

        def prepare(data):
            self.cups.add_queue("Laser", default=False)
            # After the harness's own choice of the receipt queue.
            write_profile_keys(data.file("Kasomat.cfg"), "Global", {"Tiskarna": "1"})

        self.start_register(shop, printer=True, prepare=prepare)
        self.save(self.open_settings())
        saved = self.config()
        self.assertEqual({key: saved.get(key) for key in shop}, shop)

        # A second showing and save writes the very same bytes.
        with open(self.data.file("Kasomat.cfg"), "rb") as f:
            first = f.read()
        window = self.open_settings()
        for caption in ("Tiskárna a Účtenky", "E-Mail", "Chování", "Elektronická Evidence Tržeb"):
            self.page(window, caption)
        self.save(window)
        with open(self.data.file("Kasomat.cfg"), "rb") as f:
            self.assertEqual(f.read(), first)
        self.assertNoErrorLog()

    def choose_kind(self, window, shown, kind):
        """The first kind list of the rates that shows `shown` is set to kind (a combo box shows its
        entry as its name)."""
        import pyatspi
        s = self.s

        def kind_list():
            return s.find(lambda n: n.getRole() == pyatspi.ROLE_COMBO_BOX and n.name == shown, window,
                          what="a rate's kind list showing %s" % shown)

        # The rates are below the fold: a tap into the scroll bar's trough pages down to them.
        _, window_y, _, window_height = s.extents(window)
        for _ in range(6):
            _, y, _, height = s.extents(kind_list())
            if y + height < window_y + window_height - 120:
                break
            bar = s.find(lambda n: n.getRole() == pyatspi.ROLE_SCROLL_BAR and n.name == "Posunout stránku"
                         and s.extents(n)[3] > 100, window, what="the page's scroll bar")
            x, y, width, height = s.extents(bar)
            s.click_at(x + width // 2, y + height - 60)
        s.tap(kind_list())
        item = poll_until(lambda: s.find(lambda n: n.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU_ITEM)
                                         and n.name == kind, None, required=False),
                          STEP_LIMIT, lambda: "no kind %s to choose\n%s" % (kind, s.describe()))
        s.tap(item)

    def test_a_folder_without_kinds_gets_them_from_its_rates_and_one_kind_twice_is_refused(self):
        """The demo shop's 12 % and 21 % without stored kinds: 21 % is basic, 12 % first reduced.
        Making 12 % basic as well is refused at saving, and nothing is written."""
        def without_kinds(data):
            path = data.file("Kasomat.cfg")
            with open(path, encoding="utf-8", newline="") as f:
                lines = [l for l in f.read().split("\r\n") if not l.startswith("DPHDruh")]
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write("\r\n".join(lines))

        self.start_register(prepare=without_kinds)
        with open(self.data.file("Kasomat.cfg"), "rb") as f:
            before = f.read()
        window = self.open_settings()
        # The kinds come from the rates: slot 1 (12 %) is the only first reduced one.
        self.choose_kind(window, "první snížená", "základní")
        self.s.press("Uložit a zavřít", window)
        title, texts = self.s.answer_message("OK")
        self.assertEqual(title, "Chyba")
        self.assertIn("Sazba 1. (12 %) a sazba 2. (21 %) mají stejný druh „základní“", "\n".join(texts))
        with open(self.data.file("Kasomat.cfg"), "rb") as f:
            self.assertEqual(f.read(), before)

        self.choose_kind(window, "základní", "první snížená")
        self.save(window)
        saved = self.config()
        self.assertEqual([saved.get("DPHDruh%d" % n) for n in range(1, 6)], ["2", "1", "0", "0", "0"])
        self.assertNoErrorLog()

    def test_a_save_between_two_eet_sales_keeps_their_numbers_apart(self):
        server = EetServer(self, delay_ms=0)

        def prepare(data):
            write_profile_keys(data.file("Kasomat.cfg"), "Global", server.shop_settings(data.path))

        self.start_register({"PouzitDPH": "1", "BezDPH": "0"}, prepare=prepare)
        self.pay()
        window = self.open_settings()
        self.save(window)
        self.pay()

        numbers = [field for request in server.requests for field in request if field.startswith("porad_cis=")]
        self.assertEqual(numbers, ["porad_cis=1", "porad_cis=2"])
        self.assertIn("Číslo účtenky: 2\r\n", self.data.last_receipt())
        self.assertEqual(self.config()["ePor"], "3")
        self.assertNoErrorLog()

    def test_the_receipt_goes_to_the_chosen_printer_not_the_default_one(self):
        # "Laser" comes first in the scheduler's list; the system's default stays the receipt queue.
        def prepare(data):
            self.cups.add_queue("Laser", default=False)

        s = self.start_register(printer=True, prepare=prepare)
        self.assertEqual(self.config()["Tiskarna"], "0")
        self.pay()
        job = self.cups.wait_for_jobs("Laser", 1)[0].decode("utf-8")
        self.assertIn("1xKofola 2 l", job)
        self.assertEqual(self.cups.jobs(QUEUE), [])
        self.assertEqual(s.window_showing(SALES_TITLE) is not None, True)
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
