"""Cashiers on the real register: the login at start by taps on the PIN keypad, a storno refused to
a cashier without the right and allowed with the manager's PIN (both names in the record of
sensitive actions), the cashier file without a PIN in the clear, and five wrong PINs locking."""

import hashlib
import os
import unittest

from driver import STEP_LIMIT, poll_until, read_profile
from register_case import QUEUE, RegisterCase
from smtp_catcher import SmtpCatcher

LOGIN = "Přihlášení"
APPROVAL = "Schválení"
ITERATIONS = 1000  # the least the register accepts: the test hashes cheaply


def cashier_section(n, name, role, pin):
    salt = os.urandom(16)
    digest = hashlib.pbkdf2_hmac("sha256", pin.encode(), salt, ITERATIONS)
    return ("[Pokladni%d]\r\nJmeno=%s\r\nRole=%s\r\nPinSul=%s\r\nPinIterace=%d\r\nPinOtisk=%s\r\n"
            % (n, name, role, salt.hex(), ITERATIONS, digest.hex()))


CASHIERS = (cashier_section(1, "Jana", "majitel", "1111") + cashier_section(2, "Věra", "vedoucí", "2222")
            + cashier_section(3, "Petr", "pokladní", "3333"))


class Cashiers(RegisterCase):
    def start_with_cashiers(self, settings=None, printer=False):
        def prepare(data):
            with open(data.file("Pokladni.dat"), "w", encoding="utf-8", newline="") as f:
                f.write(CASHIERS)
        return self.start_register(settings, printer=printer, prepare=prepare, wait=False, screen=(1024, 768))

    def log_in(self, cashier, pin):
        login = self.pin_dialog(LOGIN)
        self.enter_pin(login, cashier, pin)
        self.s.wait_gone(login)
        self.s.wait_for_sales_screen()
        self.assertIsNotNone(self.s.find_button("Pokladní: " + cashier))

    def prompt(self, title, text):
        """Types the answer into the prompt of that title and confirms it."""
        s = self.s
        box = s.wait_for_window(lambda w: w.name == title and s.is_active(w), "prompt \"%s\"" % title)
        s.type(text)
        s.press("OK", within=box)
        s.wait_gone(box)

    def pay(self, code, total, kind, typed, jobs):
        s = self.s
        s.scan(code)
        s.wait_for_total(total)
        s.key("F12")
        window = s.wait_for_window(lambda w: w.name == "Platba" and s.is_active(w), "payment window")
        s.tap(s.find_button(kind, within=window))
        for key in typed:
            s.tap(s.find_button(key, within=window))
        s.tap(s.find_button("Zaplatit", within=window))
        s.wait_gone(window)
        self.cups.wait_for_jobs(QUEUE, jobs)
        s.wait_for_total("0Kč")

    def pin_dialog(self, title):
        s = self.s
        return s.wait_for_window(lambda w: w.name == title and s.is_active(w), "dialog \"%s\"" % title)

    def enter_pin(self, dialog, cashier, pin):
        """Taps the cashier's button, the PIN's digits on the keypad and "Potvrdit"."""
        s = self.s
        s.tap(s.wait_for_button(cashier, dialog))
        for digit in pin:
            s.tap(s.wait_for_button(digit, dialog))
        s.tap(s.wait_for_button("Potvrdit", dialog))

    def dialog_text(self, dialog):
        return "\n".join(t for t in self.s.labels(dialog) if t)

    def wait_for_text(self, dialog, text):
        """Waits for a line of the dialog that is exactly the text (the message of the PIN just
        confirmed: typing the next PIN clears it)."""
        poll_until(lambda: self.s.check_running() or text in self.s.labels(dialog), STEP_LIMIT,
                   lambda: "no \"%s\" in the dialog: %r" % (text, self.dialog_text(dialog)))

    def record(self):
        path = self.data.file("Ukony.dat")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8", newline="") as f:
            return [line for line in f.read().split("\r\n") if line]

    def test_login_and_a_storno_refused_to_a_cashier_then_approved_by_the_manager(self):
        s = self.start_with_cashiers()
        login = self.pin_dialog(LOGIN)
        s.screenshot("cashiers-login")
        self.enter_pin(login, "Petr", "3333")
        s.wait_gone(login)
        s.wait_for_sales_screen()
        self.assertIsNotNone(s.find_button("Pokladní: Petr"))

        s.press("Nápoje")
        s.tap_goods("Kofola 2 l")
        s.wait_for_total("39,9Kč")
        s.tap(s.wait_for_button("STORNO"))
        approval = self.pin_dialog(APPROVAL)
        self.assertIn("Pokladní Petr nemá právo na storno", self.dialog_text(approval))
        # Only those with the right are offered.
        self.assertIsNone(s.find_button("Petr", approval, required=False))
        s.tap(s.wait_for_button("Zpět", approval))
        s.wait_gone(approval)
        s.wait_for_total("39,9Kč")  # refused: the account as it was
        self.assertEqual(self.record(), [])

        s.tap(s.wait_for_button("STORNO"))
        approval = self.pin_dialog(APPROVAL)
        self.enter_pin(approval, "Věra", "1111")  # Jana's PIN is not Věra's
        self.wait_for_text(approval, "Chybný PIN.")
        s.screenshot("cashiers-approval")
        self.enter_pin(approval, "Věra", "2222")
        s.wait_gone(approval)
        s.wait_for_total("0Kč")
        poll_until(lambda: s.check_running() or self.record(), STEP_LIMIT, lambda: "nothing recorded")
        fields = self.record()[0].split(";")
        self.assertEqual(fields[1:5], ["Petr", "Věra", "Storno", "-39,9"])
        self.assertNoErrorLog()

    def test_a_discount_above_the_cashiers_limit_is_given_with_the_managers_pin(self):
        s = self.start_with_cashiers()
        self.log_in("Petr", "3333")
        s.press("Nápoje")
        s.tap_goods("Kofola 2 l")
        s.wait_for_total("39,9Kč")
        s.tap("Sleva")
        window = s.wait_for_window(lambda w: w.name == "Sleva" and s.is_active(w), "discount window")
        s.tap(s.find_button("Sleva celého účtu", within=window))
        s.tap(s.find_button("Sleva v procentech", within=window))
        field = s.find_field("Sleva:", window)
        s.tap(s.find_button("C", within=window))
        poll_until(lambda: s.check_running() or s.text_of(field) == "", STEP_LIMIT, "the field was not cleared")
        for digit in "20":
            s.tap(s.find_button(digit, within=window))
        poll_until(lambda: s.check_running() or s.text_of(field) == "20", STEP_LIMIT,
                   lambda: "the field holds %r" % s.text_of(field))
        s.tap(s.find_button("Dát slevu", within=window))
        # 20 % is above a pokladní's 10 %: someone who may approves it with their PIN.
        approval = self.pin_dialog(APPROVAL)
        self.assertIn("Pokladní Petr nemá právo na", self.dialog_text(approval))
        self.enter_pin(approval, "Věra", "2222")
        s.wait_gone(approval)
        s.wait_gone(window)
        s.wait_for_total("31,92Kč")
        poll_until(lambda: s.check_running() or self.record(), STEP_LIMIT, lambda: "nothing recorded")
        fields = self.record()[0].split(";")
        self.assertEqual(fields[1:5], ["Petr", "Věra", "Sleva", "7,98"])
        self.assertNoErrorLog()

    def test_the_file_holds_no_pin_in_the_clear_and_five_wrong_pins_lock(self):
        s = self.start_with_cashiers()
        with open(self.data.file("Pokladni.dat"), encoding="utf-8") as f:
            stored = f.read()
        for pin in ("1111", "2222", "3333"):
            self.assertNotIn(pin, stored)
        login = self.pin_dialog(LOGIN)
        for _ in range(4):
            self.enter_pin(login, "Jana", "9999")
            self.wait_for_text(login, "Chybný PIN.")
        self.enter_pin(login, "Jana", "9999")
        self.wait_for_text(login, "Chybný PIN. Pokladní Jana je po pěti chybných PIN na minutu zamčena.")
        s.screenshot("cashiers-locked")
        # Locked: the right PIN is refused too; another cashier still logs in.
        self.enter_pin(login, "Jana", "1111")
        self.wait_for_text(login, "Pokladní Jana je po pěti chybných PIN na minutu zamčena.")
        self.enter_pin(login, "Věra", "2222")
        s.wait_gone(login)
        s.wait_for_sales_screen()
        self.assertIsNotNone(s.find_button("Pokladní: Věra"))

    def test_the_closing_counts_a_withdrawal_and_the_takings_of_each_cashier(self):
        smtp = SmtpCatcher().start()
        self.addCleanup(smtp.stop)
        s = self.start_with_cashiers({"ZadavatPrijatouCastku": "1", "PocatecniHotovost": "1000",
                                      "SMTPServer": "127.0.0.1", "SMTPPort": str(smtp.port), "SMTPUserName": "",
                                      "SMTPPassWord": "", "EMail": "uzaverka@example.cz", "CharsPerLine": "52"},
                                     printer=True)
        self.log_in("Petr", "3333")
        self.pay("8594001021048", "29,9Kč", "Kartou", "", 1)  # Pivo ležák by card
        # 500 taken out of the drawer for the bank: a slip of its own.
        s.tap_menu_item("Program", "Výběr")
        self.prompt("Výběr", "500")
        self.prompt("Výběr", "banka")
        slip = self.cups.wait_for_jobs(QUEUE, 2)[1].decode("utf-8")
        for line in ("VÝBĚR Z POKLADNY", "Částka: 500,00 Kč", "Důvod: banka", "Pokladní: Petr"):
            self.assertIn(line + "\n", slip)

        s.tap(s.wait_for_button("Pokladní: Petr"))
        self.log_in("Věra", "2222")
        self.pay("8594001021024", "39,9Kč", "Hotově", "50", 3)  # Kofola in cash: 40 with the rounding

        s.key("F3")
        closing = s.wait_for_window(lambda w: w.name == "Uzávěrka", "closing screen")
        s.press("Uzavřít", within=closing)
        self.answer("Potvrzení", "Ano", "Opravdu chcete provést uzávěrku?", limit=60)
        count = s.wait_for_window(lambda w: w.name == "Uzávěrka - hotovost" and s.is_active(w), "cash count")
        s.type("540")
        poll_until(lambda: s.check_running() or "540" in [s.text_of(s.find_field(
            "Napočítaná hotovost v pokladně (prázdné: nepočítat):", count))], STEP_LIMIT,
            lambda: "the count was not typed\n" + s.describe())
        s.press("OK", within=count)
        s.wait_gone(count)
        job = self.cups.wait_for_jobs(QUEUE, 4)[3].decode("utf-8")
        self.answer("Zadejte cílovou adresu:", "OK", limit=60)
        self.answer("Informace", "OK", "Zpráva v pořádku odeslána.", limit=60)
        rows = job.split("\n")
        for row in ("Tržba pokladní Petr: 29,9Kč", "Tržba pokladní Věra: 39,9Kč", "Výběr: 1, částka 500Kč",
                    "Výběry: 500Kč", "Hotovost má být: 540Kč", "Hotovost napočítaná: 540Kč",
                    "Rozdíl hotovosti: 0Kč"):
            self.assertIn(row, rows, job)
        record = read_profile(self.data.file("Uzaverky.dat"))["Global"]
        self.assertEqual(record.get("OcekavanaHotovost"), "540")
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
