"""Payments entered at the till ("Zadávat přijatou částku" on): ZAPLACENO (F12) opens "Platba";
cash is rounded to whole crowns and the change follows the keypad, a card pays the exact total, a
QR payment puts the code for the exact total on the customer display; "Zpět" changes nothing; the
printed receipt (from a CUPS capture queue) carries the payment after the total, and the archive
keeps it."""

import os
import re
import subprocess

from driver import STEP_LIMIT, poll_until, read_profile
from register_case import QUEUE, RegisterCase
from smtp_catcher import SmtpCatcher
from test_display import decode_qr

PIVO = "8594001021031"  # Pivo světlé výčepní 0,5 l, 21,9, rate 2 (21 %)
KOFOLA = "8594001021024"  # Kofola 2 l, 39,9
VODA = "8594001021017"  # Minerální voda 1,5 l, 14,9
IBAN = "CZ6508000000192000145399"
WIDTH = 56  # the goods line of the Pivo (53 characters) is not wrapped by the printer
SEPARATOR = "-" * 40


def padded(left, right):
    return left + " " * max(0, WIDTH - len(left) - len(right)) + right


def receipt(payment_lines):
    """The demo shop's receipt of one Pivo světlé, number 1, with these payment lines."""
    goods = "1xPivo světlé výčepní 0,5 l"
    right = " (1x21,9Kč) = 21,9Kč [21%]"
    return ["Smíšené zboží U Lípy", "Lipová 12", "110 00 Praha 1", "IČO: 25698711, DIČ: CZ25698711", SEPARATOR,
            goods + " " * max(0, WIDTH - len(goods) - len(right)) + right, SEPARATOR,
            padded("CELKEM K ÚHRADĚ: ", "21,9Kč")] + payment_lines + [
            SEPARATOR, "DPH 12% = 0Kč (bez DPH: 0Kč)", "DPH 21% = 3,8Kč (bez DPH: 18,1Kč)", SEPARATOR,
            "Číslo účtenky: 1", "Datum a čas vydání: {time}", SEPARATOR, "Děkujeme za Vaši návštěvu!"]


class Payment(RegisterCase):
    def start(self, **keys):
        settings = {"CharsPerLine": str(WIDTH), "PouzitDPH": "1", "BezDPH": "0", "ZadavatPrijatouCastku": "1"}
        settings.update(keys)
        return self.start_register(settings, printer=True, screen=(1024, 768))

    def payment_window(self):
        return self.s.wait_for_window(lambda w: w.name == "Platba" and self.s.is_active(w), "payment window")

    def wait_label(self, window, text):
        poll_until(lambda: self.s.check_running() or text in self.s.labels(window), STEP_LIMIT,
                   lambda: "no \"%s\" in the payment window: %r\n%s" % (text, self.s.labels(window), self.s.describe()))

    def open_payment(self):
        self.s.scan(PIVO)
        self.s.wait_for_total("21,9Kč")
        self.s.key("F12")
        return self.payment_window()

    def printed(self, expected):
        job = self.cups.wait_for_jobs(QUEUE, 1)[0].decode("utf-8")
        lines = job.split("\n")[:-1]
        self.assertEqual(len(lines), len(expected), job)
        for got, want in zip(lines, expected):
            if "{time}" in want:
                self.assertRegex(got, "^" + re.escape(want).replace(r"\{time\}", r"\d\d\.\d\d\.\d{4} \d?\d:\d\d:\d\d")
                                 + "$")
            else:
                self.assertEqual(got, want)
        # The receipt saved is the receipt printed, byte for byte.
        self.assertEqual(job, self.data.last_receipt().replace("\r\n", "\n"))
        poll_until(lambda: self.s.check_running() or self.data.account(1) == [], STEP_LIMIT,
                   lambda: "account 1 was not emptied\n" + self.s.describe())
        archived = self.data.archived(".dat")
        self.assertEqual(len(archived), 1)
        return read_profile(archived[0]).get("Platba")

    def test_cash_with_500_typed_gives_478_back_and_the_receipt_shows_it(self):
        s = self.start()
        window = self.open_payment()
        self.wait_label(window, "22,00 Kč")
        self.wait_label(window, "Celkem 21,90 Kč, zaokrouhlení +0,10 Kč")
        for key in "500":
            s.tap(s.find_button(key, within=window))
        self.wait_label(window, "478,00 Kč")
        s.screenshot("platba-hotove")
        s.key("Return")
        s.wait_gone(window)
        payment = self.printed(receipt([padded("Zaokrouhlení:", "0,1Kč"), padded("Placeno: hotově", "22Kč"),
                                        padded("Přijato:", "500Kč"), padded("Vráceno:", "478Kč")]))
        self.assertEqual(payment, {"Typ": "Hotove", "Castka": "22", "Zaokrouhleni": "0,1", "Prijato": "500"})
        self.assertEqual(self.data.config("ePor"), "2")
        self.assertNoErrorLog()

    def test_a_card_pays_the_exact_total(self):
        s = self.start()
        window = self.open_payment()
        s.tap(s.find_button("Kartou", within=window))
        self.wait_label(window, "21,90 Kč")
        self.assertNotIn("Celkem 21,90 Kč, zaokrouhlení +0,10 Kč", s.labels(window))
        s.tap(s.find_button("Zaplatit", within=window))
        s.wait_gone(window)
        payment = self.printed(receipt([padded("Placeno: kartou", "21,9Kč")]))
        self.assertEqual(payment, {"Typ": "Karta", "Castka": "21,9", "Zaokrouhleni": "0"})
        self.assertNoErrorLog()

    def test_an_accessible_toggle_of_kartou_pays_by_card(self):
        """A screen reader toggles the button rather than clicking it: the payment follows the
        button that is checked, however it was checked."""
        import pyatspi
        s = self.start()
        window = self.open_payment()
        card = s.find_button("Kartou", within=window)
        action = card.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn("Toggle", names)
        action.doAction(names.index("Toggle"))
        poll_until(lambda: s.check_running() or card.getState().contains(pyatspi.STATE_CHECKED), STEP_LIMIT,
                   lambda: "\"Kartou\" is not checked\n" + s.describe())
        self.wait_label(window, "21,90 Kč")
        s.tap(s.find_button("Zaplatit", within=window))
        s.wait_gone(window)
        payment = self.printed(receipt([padded("Placeno: kartou", "21,9Kč")]))
        self.assertEqual(payment, {"Typ": "Karta", "Castka": "21,9", "Zaokrouhleni": "0"})
        self.assertNoErrorLog()

    def test_qr_shows_the_exact_total_on_the_display_and_back_changes_nothing(self):
        s = self.start(PouzitZakaznickyDisplej="1", QRUcet=IBAN, QRText="U Lípy",
                       ZakaznickyDisplejVlevo="0", ZakaznickyDisplejShora="0",
                       ZakaznickyDisplejSirkaOkna="1024", ZakaznickyDisplejVyskaOkna="768")
        account = None
        window = self.open_payment()
        account = self.data.account(1)
        s.tap(s.find_button("QR platba", within=window))
        self.wait_label(window, "21,90 Kč")
        # The message in the payment format's characters: no diacritics.
        expected = "SPD*1.0*ACC:%s*AM:21.90*CC:CZK*MSG:Uctenka 1, U Lipy" % IBAN
        # The code the display shows ...
        found = {}

        def decoded():
            found["file"] = decode_qr(self.data.file("QRKodPlatby.png"))
            return found["file"] == expected

        poll_until(decoded, STEP_LIMIT, lambda: "QRKodPlatby.png holds %r" % found.get("file"))
        display = s.wait_for_window(lambda w: w.name == "Zákaznický display", "customer display")
        poll_until(lambda: s.check_running() or "QR platba: 21,90 Kč" in s.labels(display), STEP_LIMIT,
                   lambda: "the display does not ask for the QR payment\n" + s.describe())
        # ... and the same code in the payment window, read from the screen.
        code = s.find(lambda n: n.name == "QR kód platby", window, what="QR code in the window")

        def on_screen():
            picture = s.screenshot("platba-qr")
            x, y, w, h = s.extents(code)
            path = os.path.join(s.root, "qr-window.png")
            subprocess.run(["convert", picture.path, "-crop", "%dx%d+%d+%d" % (w + 20, h + 20, x - 10, y - 10), path],
                           check=True, timeout=STEP_LIMIT)
            return decode_qr(path) == expected

        poll_until(on_screen, STEP_LIMIT, lambda: "the window's code does not read back\n" + s.describe())

        # Zpět: the account, its number and the archive as they were; the display back to the account.
        s.tap(s.find_button("Zpět", within=window))
        s.wait_gone(window)
        s.wait_for_sales_screen()
        self.assertEqual(self.data.account(1), account)
        self.assertEqual(s.wait_for_lines(1)[0].count("Pivo světlé"), 1)
        self.assertEqual(self.data.config("ePor"), "1")
        self.assertEqual(self.data.archived(".dat"), [])
        poll_until(lambda: s.check_running() or "QR platba: 21,90 Kč" not in s.labels(display), STEP_LIMIT,
                   lambda: "the display still asks for the QR payment\n" + s.describe())
        self.assertEqual(self.cups.jobs(QUEUE), [])
        self.assertNoErrorLog()

    def test_a_storno_asks_how_the_money_went_back(self):
        s = self.start()
        s.scan(PIVO)
        s.wait_for_total("21,9Kč")
        s.key("ctrl+F11")
        window = s.wait_for_window(lambda w: w.name == "Storno - vrácení peněz" and s.is_active(w), "storno window")
        self.wait_label(window, "22,00 Kč")
        s.key("Return")
        s.wait_gone(window)
        job = self.cups.wait_for_jobs(QUEUE, 1)[0].decode("utf-8")
        self.assertIn("*** !!! STORNO ÚČET !!! ***\n" + padded("CELKEM K ÚHRADĚ: ", "-21,9Kč") + "\n"
                      + padded("Zaokrouhlení:", "-0,1Kč") + "\n" + padded("Vráceno: hotově", "22Kč") + "\n", job)
        self.assertNoErrorLog()

    def pay(self, code, total, kind, typed=None):
        """Sells one piece and pays it in the payment window; waits for its receipt."""
        s = self.s
        jobs = len(self.cups.jobs(QUEUE))
        s.scan(code)
        s.wait_for_total(total)
        s.key("F12")
        window = self.payment_window()
        s.tap(s.find_button(kind, within=window))
        for key in typed or "":
            s.tap(s.find_button(key, within=window))
        s.tap(s.find_button("Zaplatit", within=window))
        s.wait_gone(window)
        self.cups.wait_for_jobs(QUEUE, jobs + 1)
        s.wait_for_total("0Kč")

    def test_a_day_of_cash_card_qr_and_a_storno_closes_with_the_cash_count(self):
        smtp = SmtpCatcher().start()
        self.addCleanup(smtp.stop)
        s = self.start(QRUcet=IBAN, PocatecniHotovost="1000", SMTPServer="127.0.0.1", SMTPPort=str(smtp.port),
                       SMTPUserName="", SMTPPassWord="", EMail="uzaverka@example.cz", CharsPerLine="52")
        self.pay(PIVO, "21,9Kč", "Hotově", "50")
        self.pay(KOFOLA, "39,9Kč", "Kartou")
        self.pay(VODA, "14,9Kč", "QR platba")
        # A storno of a Pivo, given back in cash: 22 Kč out of the drawer.
        s.scan(PIVO)
        s.wait_for_total("21,9Kč")
        s.key("ctrl+F11")
        window = s.wait_for_window(lambda w: w.name == "Storno - vrácení peněz" and s.is_active(w), "storno window")
        s.key("Return")
        s.wait_gone(window)
        self.cups.wait_for_jobs(QUEUE, 4)
        s.wait_for_total("0Kč")

        s.key("F3")
        closing = s.wait_for_window(lambda w: w.name == "Uzávěrka", "closing screen")
        s.press("Uzavřít", within=closing)
        self.answer("Potvrzení", "Ano", "Opravdu chcete provést uzávěrku?", limit=60)
        count = s.wait_for_window(lambda w: w.name == "Uzávěrka - hotovost" and s.is_active(w), "cash count")
        # Typed on the keyboard into the prompt's field (its keypad is the same as the payment's).
        s.type("999")
        poll_until(lambda: s.check_running() or "999" in [s.text_of(f) for f in [s.find_field(
            "Napočítaná hotovost v pokladně (prázdné: nepočítat):", count)]], STEP_LIMIT,
            lambda: "the count was not typed\n" + s.describe())
        s.press("OK", within=count)
        s.wait_gone(count)
        job = self.cups.wait_for_jobs(QUEUE, 5)[4].decode("utf-8")
        self.answer("Zadejte cílovou adresu:", "OK", limit=60)
        self.answer("Informace", "OK", "Zpráva v pořádku odeslána.", limit=60)

        rows = job.split("\n")[:-1]
        self.assertEqual(rows[4], "Celková tržba: 54,8Kč")
        self.assertEqual(rows[13:], ["Tržba hotově: 0Kč", "Tržba kartou: 39,9Kč", "Tržba QR platbou: 14,9Kč",
                                     "Zaokrouhlení hotovosti: 0Kč", "Počáteční hotovost: 1000Kč",
                                     "Hotovost má být: 1000Kč", "Hotovost napočítaná: 999Kč",
                                     "Rozdíl hotovosti: -1Kč", "_" * 52])
        record = read_profile(self.data.file("Uzaverky.dat"))["Global"]
        self.assertEqual({k: record.get(k) for k in ("TrzbaHotove", "TrzbaKartou", "TrzbaQR", "ZaokrouhleniHotove",
                                                     "PocatecniHotovost", "OcekavanaHotovost",
                                                     "NapocitanaHotovost", "RozdilHotovosti")},
                         {"TrzbaHotove": "0", "TrzbaKartou": "39,9", "TrzbaQR": "14,9", "ZaokrouhleniHotove": "0",
                          "PocatecniHotovost": "1000", "OcekavanaHotovost": "1000", "NapocitanaHotovost": "999",
                          "RozdilHotovosti": "-1"})
        self.assertNoErrorLog()
