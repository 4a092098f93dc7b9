"""Every message of the real register is in front and answered by a tap, on a 1024 x 768 screen:
the print, mail and EET failures of a payment and the print and mail failures of the closing. No
waiting window, receipt window or other screen lies over any part of a message (the window
manager's stacking says so, a screenshot shows it), and a click at the place AT-SPI gives for its
button closes it. A closing whose printer fails says that it was not done; once the printer is
back, "Uzavřít" completes it, and "E-Mailem" sends that closing's own reports again."""

import os
import unittest

from driver import STEP_LIMIT, poll_until, write_profile_keys
from register_case import QUEUE, RegisterCase
from smtp_catcher import SmtpCatcher
from test_eet import EetServer

SCREEN = (1024, 768)
VODA = "8594001021017"  # Minerální voda 1,5 l, 14,9
RECIPIENT = "uzaverka@example.cz"


def free_port():
    """A port of 127.0.0.1 where nothing listens."""
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class MessagesInFront(RegisterCase):
    def tap_message(self, title, button, picture, expected_text=None, meanwhile=None):
        """Waits for the message of that title, checks it lies in front of every other window,
        keeps a screenshot, runs meanwhile(), taps its button and waits until it has gone. Its
        texts."""
        s = self.s
        box = s.wait_for_window(lambda w: w.name == title and s.is_active(w), "message \"%s\"" % title, 60)
        texts = "\n".join(t for t in s.labels(box) if t)
        if expected_text is not None:
            self.assertIn(expected_text, texts)
        poll_until(lambda: s.check_running() or s.in_front(title), STEP_LIMIT,
                   lambda: "\"%s\" is covered: %r\n%s" % (title, s.x_windows(), s.describe()))
        s.screenshot(picture)
        if meanwhile is not None:
            meanwhile()
        s.tap(s.find_button(button, box))
        s.wait_gone(box)
        return texts

    def pay(self):
        s = self.s
        s.scan(VODA)
        s.wait_for_lines(1)
        s.tap(s.find_button("ZAPLACENO"))

    # ---- paying ----

    def test_print_failure_while_paying(self):
        s = self.start_register(printer=True, screen=SCREEN)
        self.cups.run_ok(["cupsdisable", QUEUE])
        self.pay()
        def receipt_window_on_the_screen():
            # The receipt window stays up while the printer is tried: it fits the screen too.
            ((x, y, w, h),) = [r for t, r in s.x_windows() if t == "Účtenka"]
            self.assertTrue(0 <= x and 0 <= y and x + w <= SCREEN[0] and y + h <= SCREEN[1], (x, y, w, h))

        self.tap_message("Chyba", "OK", "paying-print-failure", "Tisk se nezdařil.", receipt_window_on_the_screen)
        poll_until(lambda: s.check_running() or self.data.account(1) == [], STEP_LIMIT, "the sale was not closed")
        s.wait_for_sales_screen()
        self.assertNoErrorLog()

    def test_mail_failure_of_the_last_receipt(self):
        s = self.start_register({"SMTPServer": "127.0.0.1", "SMTPPort": str(free_port()), "SMTPUserName": "",
                                 "SMTPPassWord": ""}, screen=SCREEN)
        self.pay()
        poll_until(lambda: s.check_running() or self.data.archived(".txt"), STEP_LIMIT, "the sale was not archived")
        s.tap(s.find_button("Posl. účet e-mailem"))
        self.tap_message("Zadejte cílovou adresu:", "OK", "paying-mail-address")
        self.tap_message("Chyba", "OK", "paying-mail-failure", "Zpráva NEBYLA odeslána!")
        s.wait_for_sales_screen()
        self.assertNoErrorLog()

    def test_eet_failure_while_paying(self):
        server = EetServer(self, delay_ms=0)

        def prepare(data):
            settings = server.shop_settings(data.path)
            settings["EETCertUserPass"] = "spatne-heslo"
            write_profile_keys(data.file("Kasomat.cfg"), "Global", settings)

        s = self.start_register({"PouzitDPH": "1", "BezDPH": "0"}, prepare=prepare, screen=SCREEN)
        self.pay()
        self.tap_message("Chyba", "OK", "paying-eet-failure", "Účtenka nebyla vydána")
        # The account stays open; nothing was sent.
        self.assertEqual([line[0] for line in self.data.account(1)], [VODA])
        self.assertEqual(server.requests, [])
        s.wait_for_sales_screen()

    # ---- the closing ----

    def start_closing_shop(self, smtp_port):
        s = self.start_register({"SMTPServer": "127.0.0.1", "SMTPPort": str(smtp_port), "SMTPUserName": "",
                                 "SMTPPassWord": "", "EMail": RECIPIENT}, printer=True, screen=SCREEN)
        self.pay()
        self.cups.wait_for_jobs(QUEUE, 1)
        poll_until(lambda: s.check_running() or self.data.journal(), STEP_LIMIT, "the sale was not journalled")
        # The payment is over once the screen shows the emptied account: keys from then on count.
        s.wait_for_total("0Kč")
        s.wait_for_sales_screen()
        s.key("F3")
        return s.wait_for_window(lambda w: w.name == "Uzávěrka", "closing screen")

    def close_day(self, closing, picture):
        s = self.s
        s.tap(s.find_button("Uzavřít", closing))
        self.tap_message("Potvrzení", "Ano", picture + "-question", "Opravdu chcete provést uzávěrku?")

    def small_report_buttons(self, closing):
        import pyatspi
        s = self.s
        return [s.find(lambda n: n.name == name, closing).getState().contains(pyatspi.STATE_ENABLED)
                for name in ("Tisk malého reportu", "Malý report e-mailem")]

    def test_closing_with_a_failing_printer_is_not_done_until_uzavrit_again(self):
        smtp = SmtpCatcher().start()
        self.addCleanup(smtp.stop)
        closing = self.start_closing_shop(smtp.port)
        s = self.s
        journal = self.data.journal()
        self.cups.run_ok(["cupsdisable", QUEUE])
        self.close_day(closing, "closing-print-failure")
        texts = self.tap_message("Chyba", "OK", "closing-print-failure", "Tisk se nezdařil.")
        self.assertIn("Uzávěrka NEBYLA provedena", texts)
        # The screen says so too; nothing of the closing happened.
        poll_until(lambda: s.check_running() or "Uzávěrka NEBYLA provedena: tisk se nezdařil." in s.labels(closing),
                   STEP_LIMIT, lambda: "the closing screen does not say the closing was not done\n" + s.describe())
        self.assertEqual(self.small_report_buttons(closing), [False, False])
        self.assertEqual(self.data.journal(), journal)
        self.assertFalse(os.path.exists(self.data.file("Uzaverky.dat")))

        # The printer back: "Uzavřít" again completes it.
        self.cups.run_ok(["cupsenable", QUEUE])
        self.close_day(closing, "closing-again")
        self.cups.wait_for_jobs(QUEUE, 2)
        self.tap_message("Zadejte cílovou adresu:", "OK", "closing-mail-address")
        self.tap_message("Informace", "OK", "closing-mail-sent", "Zpráva v pořádku odeslána.")
        poll_until(lambda: s.check_running() or "Uzávěrka provedena." in s.labels(closing), STEP_LIMIT,
                   lambda: "the closing was not done\n" + s.describe())
        self.assertEqual(self.data.journal(), [])
        self.assertTrue(os.path.exists(self.data.file("Uzaverky.dat")))
        self.assertEqual(self.small_report_buttons(closing), [True, True])

        # "E-Mailem" sends the closing's own reports again, not the empty ones generated after it.
        s.tap(s.find(lambda n: n.name == "Malý report e-mailem", closing))
        self.tap_message("Zadejte cílovou adresu:", "OK", "closing-mail-again-address")
        self.tap_message("Informace", "OK", "closing-mail-again-sent", "Zpráva v pořádku odeslána.")
        first, again = smtp.messages()
        self.assertEqual([(a.get_filename(), a.get_payload(decode=True)) for a in again.iter_attachments()],
                         [(a.get_filename(), a.get_payload(decode=True)) for a in first.iter_attachments()])
        self.assertIn("Minerální voda 1,5 l".encode("utf-16-le"),
                      [a for a in again.iter_attachments() if a.get_filename().endswith("-ReportTrzeb.csv")][0]
                      .get_payload(decode=True))
        self.assertNoErrorLog()

    def test_closing_mail_failure(self):
        closing = self.start_closing_shop(free_port())
        s = self.s
        self.close_day(closing, "closing-mail-failure")
        self.cups.wait_for_jobs(QUEUE, 2)
        self.tap_message("Zadejte cílovou adresu:", "OK", "closing-mail-failure-address")
        self.tap_message("Chyba", "OK", "closing-mail-failure", "Zpráva NEBYLA odeslána!")
        # A mail that fails does not stop the closing.
        poll_until(lambda: s.check_running() or "Uzávěrka provedena." in s.labels(closing), STEP_LIMIT,
                   lambda: "the closing was not done\n" + s.describe())
        self.assertEqual(self.data.journal(), [])


if __name__ == "__main__":
    unittest.main()
