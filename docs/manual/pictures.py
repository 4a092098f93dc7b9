"""The manual's pictures: the real register under Xvfb at the screens the manual shows, each window
cut out of a screenshot as a PNG. Uses the acceptance tests' driver, so a screen that does not
come up fails the run, naming what is missing.

    VENDARO_PROGRAM=build/src/vendaro /usr/bin/python3 docs/manual/pictures.py OUTPUT_FOLDER

Writes OUTPUT_FOLDER/<name>.png for every picture and OUTPUT_FOLDER/pictures.txt listing them."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "acceptance"))

from driver import FIRST_RUN_TITLE, START_LIMIT, STEP_LIMIT, poll_until  # noqa: E402
from register_case import RegisterCase  # noqa: E402

OUTPUT = None
TAKEN = []


class ManualPictures(RegisterCase):
    def picture(self, name, window):
        """The window as the screen shows it, framed as the window manager frames it."""
        import pyatspi
        s = self.s
        shot = s.screenshot(name)
        box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = max(box.x, 0), max(box.y, 0)
        width, height = min(box.width, shot.width - x), min(box.height, shot.height - y)
        if width < 100 or height < 100:
            raise AssertionError("window \"%s\" is not on the screen (%r)" % (window.name, (x, y, width, height)))
        target = os.path.join(OUTPUT, name + ".png")
        subprocess.run(["convert", shot.path, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage", target],
                       check=True, capture_output=True, timeout=STEP_LIMIT)
        TAKEN.append(name + ".png")

    def window(self, title):
        s = self.s
        return s.wait_for_window(lambda w: w.name == title and s.is_active(w), "window \"%s\"" % title, START_LIMIT)

    def test_1_set_up(self):
        self.start_register(empty=True, wait=False)
        s = self.s
        window = self.window(FIRST_RUN_TITLE)
        for name in ("pruvodce-prodejna", "pruvodce-dph", "pruvodce-tiskarna", "pruvodce-email"):
            self.picture(name, window)
            if name != "pruvodce-email":
                s.tap("Další", within=window)
        s.tap("Přeskočit", within=window)
        s.wait_gone(window)
        box, _ = s.wait_for_message(START_LIMIT)
        self.picture("otazka-smtp", box)

    def test_2_register(self):
        s = self.start_register({"PouzitDPH": "1", "BezDPH": "0"})
        sales = s.sales_screen()
        s.press("Nápoje")
        s.tap_goods("Kofola 2 l")
        s.tap_goods("Minerální voda 1,5 l")
        s.press("Pečivo")
        s.tap_goods("Houska 50 g")
        self.picture("prodej", s.sales_screen())

        s.tap("Přímé zadání", within=sales)
        dialog = self.window("Přímé zadání prodeje")
        self.picture("prime-zadani", dialog)
        s.key("Escape")
        s.wait_gone(dialog)
        s.wait_for_sales_screen()

        s.key("F8")
        calculator = s.wait_for_window(lambda w: w.name == "Kalkulátor", "calculator")
        self.picture("kalkulacka", calculator)
        s.press(s.find_button("Do množství", calculator))
        s.wait_gone(calculator)
        s.wait_for_sales_screen()

        s.key("F12")
        poll_until(lambda: s.check_running() or self.data.account(1) == [], STEP_LIMIT, "the account was not paid")
        s.wait_for_sales_screen()

        s.key("F2")
        settings = self.window("Nastavení systému")
        for caption, name in (("Tiskárna a Účtenky", "nastaveni-tisk"), ("Elektronická Evidence Tržeb", "nastaveni-eet"),
                              ("E-Mail", "nastaveni-email"), ("Chování", "nastaveni-chovani")):
            s.press(caption, within=settings)
            self.picture(name, settings)
        settings_close = s.find_button("Uložit a zavřít", within=settings)
        s.press(settings_close)
        s.wait_gone(settings)
        s.wait_for_sales_screen()

        s.key("F5")
        warehouse = self.window("Sklad")
        self.picture("sklad", warehouse)
        s.press("Nastavení Kategorií", within=warehouse)
        s.wait_for_button("Přejmenovat kategorii", warehouse)
        self.picture("sklad-kategorie", warehouse)
        s.press("Zavřít", within=warehouse)
        s.wait_gone(warehouse)
        s.wait_for_sales_screen()

        s.key("F3")
        closing = self.window("Uzávěrka")
        s.press("Vygenerovat", within=closing)
        poll_until(lambda: s.check_running() or "Účtenek: 1" in s.labels(closing), STEP_LIMIT,
                   lambda: "the closing screen shows no receipt\n" + s.describe())
        self.picture("uzaverka", closing)
        s.press("Zrušit", within=closing)
        s.wait_gone(closing)
        s.wait_for_sales_screen()

    def menu_item(self, menu, item):
        self.s.tap_menu_item(menu, item)

    def test_3_payment_refund_cash(self):
        import pyatspi
        s = self.start_register({"PouzitDPH": "1", "BezDPH": "0", "ZadavatPrijatouCastku": "1",
                                 "PocatecniHotovost": "2500", "PotvrzovatZruseni": "1"})
        sales = s.sales_screen()
        s.press("Nápoje")
        s.tap_goods("Kofola 2 l")
        s.tap_goods("Minerální voda 1,5 l")
        s.key("F12")
        payment = self.window("Platba")
        s.press("100 Kč", within=payment)
        self.picture("platba", payment)
        s.press("Zaplatit", within=payment)
        s.wait_gone(payment)
        poll_until(lambda: s.check_running() or self.data.account(1) == [], STEP_LIMIT, "the account was not paid")
        s.wait_for_sales_screen()

        s.tap_goods("Kofola 2 l")
        s.press("Zrušit", within=sales)
        box, _ = s.wait_for_message()
        self.picture("zrusit", box)
        s.press("Ano", within=box)
        s.wait_gone(box)
        poll_until(lambda: s.check_running() or self.data.account(1) == [], STEP_LIMIT, "the account was not cancelled")

        s.key("F11")
        refund = self.window("Vrácení zboží")
        s.type("1\r")
        everything = poll_until(lambda: s.check_running() or (
            lambda b: b if b is not None and b.getState().contains(pyatspi.STATE_SENSITIVE) else None)(
                s.find_button("Vše", refund, required=False)), STEP_LIMIT, lambda: "no line to refund\n" + s.describe())
        s.press(everything)
        poll_until(lambda: s.check_running() or any(t.startswith("K vrácení:") for t in s.labels(refund)),
                   STEP_LIMIT, lambda: "no amount to refund\n" + s.describe())
        self.picture("vraceni", refund)
        s.press("Zavřít", within=refund)
        s.wait_gone(refund)
        s.wait_for_sales_screen()

        s.key("F3")
        closing = self.window("Uzávěrka")
        s.press("Uzavřít", within=closing)
        s.answer_message("Ano")
        cash = self.window("Uzávěrka - hotovost")
        s.type("2600")
        self.picture("hotovost", cash)
        s.key("Escape")
        s.wait_gone(cash)

    def test_4_help_and_backup(self):
        s = self.start_register()
        s.key("F1")
        help_window = self.window("Nápověda – příručka Vendaro")
        s.tap(s.find(lambda n: n.name == "Prodej", help_window, what="chapter Prodej"))
        text = s.find(lambda n: n.name == "Text příručky", help_window, what="the text")
        poll_until(lambda: s.check_running() or s.text_of(text).startswith("Prodej"), STEP_LIMIT, "no chapter Prodej")
        self.picture("napoveda", help_window)
        s.press("Zavřít", within=help_window)
        s.wait_gone(help_window)
        s.wait_for_sales_screen()

        os.makedirs(os.path.join(s.home, "USB disk", "Zalohy"), exist_ok=True)
        self.menu_item("Program", "Záloha dat…")
        chooser = self.window("Záloha dat – kam uložit")
        s.tap(s.find_button("Domů", chooser))
        s.tap(poll_until(lambda: s.check_running() or s.find(lambda n: n.name == "USB disk", chooser, required=False),
                         STEP_LIMIT, "no folder USB disk"))
        poll_until(lambda: s.check_running() or s.find(lambda n: n.name == "Zalohy", chooser, required=False),
                   STEP_LIMIT, "no folder Zalohy")
        self.picture("zaloha", chooser)
        s.tap(s.find_button("Zrušit", chooser))
        s.wait_gone(chooser)

    def test_5_unsent_sales(self):
        def unsent(data):
            # Two sales the EET service did not confirm, as the register keeps them until it does.
            folder = data.file("EETFronta")
            os.makedirs(folder, exist_ok=True)
            amounts = ["celk_trzba", "zakl_nepodl_dph", "zakl_dan1", "dan1", "zakl_dan2", "dan2", "zakl_dan3",
                       "dan3", "cest_sluz", "pouzit_zboz1", "pouzit_zboz2", "pouzit_zboz3", "urceno_cerp_zuct",
                       "cerp_zuct"]
            for number, digit, total, minute in (("41", "1", "39.90", "05"), ("42", "2", "54.80", "12")):
                bkp = "-".join([digit * 8] * 5)
                values = {a: "0.00" for a in amounts}
                values["celk_trzba"] = total
                lines = ["[Trzba]", "dic_popl=CZ00000019", "dic_poverujiciho=", "id_provoz=11", "id_pokl=Kasa01",
                         "porad_cis=" + number, "dat_trzby=2026-12-14T10:%s:00+01:00" % minute]
                lines += ["%s=%s" % (a, values[a]) for a in amounts]
                lines += ["rezim=0", "pkp=" + "A" * 342 + "==", "bkp=" + bkp, "[Fronta]", "PrvniOdesilani=0",
                          "Archiv=", "Pokusu=3", "Zprava=Chyba komunikace se serverem EET: spojení odmítnuto",
                          "Posledni=14.12.2026 10:%s:30" % minute, "FIK="]
                with open(os.path.join(folder, bkp.replace("-", "") + ".dat"), "w", encoding="utf-8",
                          newline="") as f:
                    f.write("\r\n".join(lines) + "\r\n")

        s = self.start_register({"PouzitDPH": "1", "BezDPH": "0"}, prepare=unsent)
        s.tap(s.wait_for_button("Neodeslané tržby: 2"))
        window = self.window("Neodeslané tržby")
        self.picture("neodeslane", window)
        s.tap(s.find_button("Zavřít", window))
        s.wait_gone(window)

def run_one(name):
    """One test of this file in this process (the accessibility connection serves one desktop)."""
    suite = unittest.defaultTestLoader.loadTestsFromName(name, sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful() or result.skipped:
        return 1
    with open(os.path.join(OUTPUT, "pictures.txt"), "a", encoding="utf-8") as f:
        f.write("".join(name + "\n" for name in TAKEN))
    return 0


def main():
    global OUTPUT
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    OUTPUT = os.path.abspath(sys.argv[1])
    os.makedirs(OUTPUT, exist_ok=True)
    if len(sys.argv) == 3:
        return run_one(sys.argv[2])
    list_file = os.path.join(OUTPUT, "pictures.txt")
    if os.path.exists(list_file):
        os.remove(list_file)
    for name in sorted(n for n in dir(ManualPictures) if n.startswith("test_")):
        if subprocess.run([sys.executable, os.path.abspath(__file__), OUTPUT, "ManualPictures." + name]).returncode != 0:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
