"""A touch-only shop on the real register: the quantity typed on the screen's keypad serves the next
goods however they are chosen and a scan into the quantity field stays a code; a quantity beyond the
stock is refused; "Zrušit" asks, records the cancel and the closing counts it; backup and restore by taps, the register
started again on the restored data."""

import glob
import os
import unittest
from decimal import Decimal

from driver import START_LIMIT, STEP_LIMIT, poll_until, write_profile_keys
from register_case import QUEUE, RegisterCase

VODA = "8594001021017"  # Minerální voda 1,5 l, 14,9, category Nápoje
KOFOLA = "8594001021024"  # Kofola 2 l, 39,9, category Nápoje
KEYPAD = "Klávesnice pro kód a množství"


class TouchCase(RegisterCase):
    def quantity_field(self):
        return self.s.find_field("Množství:")

    def type_quantity(self, keys):
        """A finger in the quantity field, then on the keys of the screen's keypad."""
        s = self.s
        s.tap(self.quantity_field())
        if s.find(lambda n: n.name == KEYPAD, s.sales_screen(), required=False) is None:
            s.tap(s.find_button(">", s.sales_screen()))
        keypad = poll_until(lambda: s.check_running() or s.find(lambda n: n.name == KEYPAD, s.sales_screen(),
                                                                 required=False),
                            STEP_LIMIT, lambda: "the keypad did not show\n" + s.describe())
        for key in "C" + keys:
            s.tap(s.find_button(key, keypad))
        poll_until(lambda: s.check_running() or s.text_of(self.quantity_field()) == keys, STEP_LIMIT,
                   lambda: "the quantity field holds %r" % s.text_of(self.quantity_field()))

    def menu_item(self, menu, item):
        self.s.tap_menu_item(menu, item)



class Quantity(TouchCase):
    def test_quantity_typed_then_a_goods_tap_sells_it_and_the_field_returns_to_one(self):
        s = self.start_register()
        before = self.stock(VODA)
        s.tap("Nápoje")
        self.type_quantity("3")
        s.tap(s.find_goods("Minerální voda 1,5 l"))
        s.wait_for_lines(1)
        self.assertEqual(self.data.account(1), [(VODA, "3", "Minerální voda 1,5 l")])
        self.assertEqual(self.stock(VODA), before - 3)
        poll_until(lambda: s.text_of(self.quantity_field()) == "1,00", STEP_LIMIT,
                   lambda: "the quantity field holds %r" % s.text_of(self.quantity_field()))
        # The next tap sells the card's own quantity again.
        s.tap(s.find_goods("Minerální voda 1,5 l"))
        s.wait_for_lines(2)
        self.assertEqual(self.data.account(1)[1], (VODA, "1", "Minerální voda 1,5 l"))

    def test_quantity_typed_then_a_scan_sells_it_and_the_field_never_holds_the_code(self):
        s = self.start_register()
        before = self.stock(KOFOLA)
        self.type_quantity("3")
        # The quantity field keeps the keyboard: the scanner types into it.
        self.assertFalse(s.code_field_has_focus())
        s.scan(KOFOLA)
        s.wait_for_lines(1)
        self.assertEqual(self.data.account(1), [(KOFOLA, "3", "Kofola 2 l")])
        self.assertEqual(self.stock(KOFOLA), before - 3)
        poll_until(lambda: s.text_of(self.quantity_field()) == "1,00", STEP_LIMIT,
                   lambda: "the quantity field holds %r" % s.text_of(self.quantity_field()))
        # The next scan sells one: nothing of the code was left as a quantity.
        s.scan(KOFOLA)
        s.wait_for_lines(2)
        self.assertEqual(self.data.account(1)[1], (KOFOLA, "1", "Kofola 2 l"))
        self.assertEqual(self.stock(KOFOLA), before - 4)
        self.assertNoErrorLog()

    def test_eighty_of_goods_with_twelve_in_stock_are_refused_with_selling_into_minus_off(self):
        def twelve(data):
            write_profile_keys(data.file("SkladoveKarty", VODA + ".dat"), "Global", {"Skladem": "12"})

        s = self.start_register({"ProdejMinus": "0"}, prepare=twelve)
        s.tap("Nápoje")
        self.type_quantity("80")
        s.tap(s.find_goods("Minerální voda 1,5 l"))
        self.answer("Chyba", "OK", "„Minerální voda 1,5 l“ je na skladě jen 12 ks, prodáváte 80 ks.")
        self.assertEqual(self.data.account(1), [])
        self.assertEqual(self.stock(VODA), Decimal(12))
        # Twelve are sold.
        self.type_quantity("12")
        s.tap(s.find_goods("Minerální voda 1,5 l"))
        s.wait_for_lines(1)
        self.assertEqual(self.stock(VODA), Decimal(0))


class Cancel(TouchCase):
    def test_zrusit_with_lines_asks_records_and_the_closing_counts_it(self):
        from smtp_catcher import SmtpCatcher
        smtp = SmtpCatcher().start()
        self.addCleanup(smtp.stop)
        s = self.start_register({"PotvrzovatZruseni": "1", "CharsPerLine": "52", "SMTPServer": "127.0.0.1",
                                 "SMTPPort": str(smtp.port), "SMTPUserName": "", "SMTPPassWord": "",
                                 "EMail": "uzaverka@example.cz"}, printer=True)
        voda, kofola = self.stock(VODA), self.stock(KOFOLA)
        s.tap("Nápoje")
        s.tap_goods("Minerální voda 1,5 l")
        s.tap_goods("Kofola 2 l")
        sales = s.sales_screen()
        # The first tap only asks; No keeps the account.
        s.tap(s.find_button("Zrušit", sales))
        self.answer("Potvrzení", "Ne", "Opravdu zrušit účet 1?")
        self.assertEqual(len(self.data.account(1)), 2)
        self.assertFalse(os.path.exists(self.data.file("ZruseneUcty.dat")))
        s.tap(s.find_button("Zrušit", sales))
        self.answer("Potvrzení", "Ano", "Položek: 2, celkem 54,8Kč.")
        s.wait_for_lines(0)
        self.assertEqual(self.data.account(1), [])
        self.assertEqual((self.stock(VODA), self.stock(KOFOLA)), (voda, kofola))
        (record,) = self.data.read_text("ZruseneUcty.dat").splitlines()
        self.assertRegex(record, r"^\d\d\.\d\d\.\d{4} \d{1,2}:\d\d:\d\d;Ucet1\.dat;2;54,8$")

        s.key("F3")
        closing = s.wait_for_window(lambda w: w.name == "Uzávěrka", "closing screen")
        s.tap(s.find_button("Uzavřít", closing))
        self.answer("Potvrzení", "Ano", "Opravdu chcete provést uzávěrku?", limit=60)
        job = self.cups.wait_for_jobs(QUEUE, 1)[0].decode("utf-8")
        self.assertIn("Zrušené účty: 1, částka 54,8Kč\n", job)
        self.answer("Zadejte cílovou adresu:", "OK", limit=60)
        self.answer("Informace", "OK", "Zpráva v pořádku odeslána.", limit=60)


class BackupAndRestore(TouchCase):
    def choose(self, title, folder, item=None):
        """The chooser's home folder, then a folder of it and an item there, all by taps."""
        s = self.s
        chooser = s.wait_for_window(lambda w: w.name == title and s.is_active(w), "chooser \"%s\"" % title)
        s.tap(s.find_button("Domů", chooser))
        s.tap(poll_until(lambda: s.check_running() or s.find(lambda n: n.name == folder, chooser, required=False),
                         STEP_LIMIT, lambda: "no folder %s\n%s" % (folder, s.describe())))
        poll_until(lambda: s.check_running() or any(t.endswith("/" + folder) for t in s.labels(chooser)),
                   STEP_LIMIT, lambda: "the chooser did not open %s\n%s" % (folder, s.describe()))
        if item is not None:
            s.tap(s.find(lambda n: n.name == item, chooser, what=item))
        return chooser

    def test_backup_and_restore_by_taps_and_the_register_starts_on_the_restored_data(self):
        s = self.start_register()
        stick = os.path.join(s.home, "USB")
        os.makedirs(stick)
        s.scan(VODA)
        s.wait_for_lines(1)

        self.menu_item("Program", "Záloha dat…")
        chooser = self.choose("Záloha dat – kam uložit", "USB")
        s.tap(s.find_button("Zálohovat sem", chooser))
        self.answer("Informace", "OK", "souborů")
        (archive,) = glob.glob(os.path.join(stick, "vendaro-zaloha-*.tar.gz"))

        # Sold after the backup: the restore takes it back.
        s.scan(KOFOLA)
        s.wait_for_lines(2)

        # A file that is no whole backup is refused and changes nothing.
        with open(os.path.join(stick, "poskozena.tar.gz"), "wb") as f:
            f.write(b"\x1f\x8b" + b"no archive" * 10)
        self.menu_item("Program", "Obnova ze zálohy…")
        chooser = self.choose("Obnova ze zálohy – vyberte zálohu", "USB", "poskozena.tar.gz")
        s.tap(s.find_button("Obnovit z této zálohy", chooser))
        self.answer("Chyba", "OK", "Zálohu nelze obnovit.")
        self.assertEqual(len(self.data.account(1)), 2)

        self.menu_item("Program", "Obnova ze zálohy…")
        chooser = self.choose("Obnova ze zálohy – vyberte zálohu", "USB", os.path.basename(archive))
        s.tap(s.find_button("Obnovit z této zálohy", chooser))
        self.answer("Potvrzení", "Ano", "Obnovit data ze zálohy " + os.path.basename(archive))

        # The register ends, the restored folder takes the data folder's place, the old data go aside.
        aside = poll_until(lambda: s.check_running() or glob.glob(self.data.path + ".pred-obnovou-*"), START_LIMIT,
                           lambda: "the data folder was not put aside\n" + s.describe())
        s._app = None
        s.wait_for_sales_screen(START_LIMIT)
        s.wait_for_lines(1)
        self.assertEqual(self.data.account(1), [(VODA, "1", "Minerální voda 1,5 l")])
        with open(os.path.join(aside[0], "Ucet1.dat"), encoding="utf-8") as f:
            self.assertIn("Kofola 2 l", f.read())
        # The register works on: a scan sells into the restored account.
        s.scan(KOFOLA)
        s.wait_for_lines(2)
        self.assertEqual(len(self.data.account(1)), 2)


if __name__ == "__main__":
    unittest.main()
