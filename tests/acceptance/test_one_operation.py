"""One operation at a time on the real register. Keys pressed right after ZAPLACENO or STORNO,
and keys and taps while EET is sent, a mail goes out or the day is closed, start nothing: each
sale gives exactly one receipt. A scanner's code typed meanwhile is kept and sold afterwards."""

import unittest

from driver import STEP_LIMIT, poll_until
from register_case import QUEUE, RegisterCase
from smtp_catcher import SmtpCatcher
from test_eet import EetServer

VODA = "8594001021017"  # Minerální voda 1,5 l, 14,9
KOFOLA = "8594001021024"  # Kofola 2 l, 39,9
ROHLIK = "8594004310019"  # Rohlík tukový 43 g, 2,9


class OneOperationAtATime(RegisterCase):
    def sell_three(self):
        for i, code in enumerate((VODA, KOFOLA, ROHLIK)):
            self.s.scan(code)
            self.s.wait_for_lines(i + 1)
        self.s.wait_for_total("57,7Kč")

    def settled(self):
        """Waits until the register has handled every key sent so far: a code scanned now shows up
        in the receipt list only after everything before it."""
        s = self.s
        before = len(s.receipt_lines())
        s.scan(VODA)
        s.wait_for_lines(before + 1)

    def receipts(self):
        return self.data.archived(".dat")

    def pay_with_a_second_key(self, first):
        """Three scans, then first and F12 one millisecond apart, as a quick hand or a bouncing
        key sends them: exactly one receipt."""
        s = self.start_register(printer=True)
        self.sell_three()
        s.xdotool("key", "--delay", "1", first, "F12")
        self.cups.wait_for_jobs(QUEUE, 1)
        poll_until(lambda: s.check_running() or self.data.account(1) == [], STEP_LIMIT,
                   lambda: "the account was not closed\n" + s.describe())
        self.settled()
        self.assertEqual(len(self.receipts()), 1, self.receipts())
        self.assertEqual(len(self.cups.jobs(QUEUE)), 1)
        self.assertEqual(self.data.config("ePor"), "2")
        # The code scanned after the operation is on the emptied account, not paid.
        self.assertEqual([line[0] for line in self.data.account(1)], [VODA])
        self.assertNoErrorLog()

    def test_f12_twice_pays_once(self):
        self.pay_with_a_second_key("F12")

    def test_f12_right_after_storno_pays_nothing(self):
        self.pay_with_a_second_key("ctrl+F11")

    def test_keys_and_taps_while_eet_is_sent_start_nothing_and_a_scan_comes_after(self):
        server = EetServer(self, delay_ms=4000)

        def prepare(data):
            from driver import write_profile_keys
            write_profile_keys(data.file("Kasomat.cfg"), "Global", server.shop_settings(data.path))

        s = self.start_register({"PouzitDPH": "1", "BezDPH": "0"}, prepare=prepare)
        self.sell_three()
        s.press("Nápoje")
        voda = s.centre(poll_until(lambda: s.check_running() or s.find_goods("Minerální voda 1,5 l", required=False),
                                   STEP_LIMIT, lambda: "no goods button of the water\n" + s.describe()))
        s.key("F12")
        poll_until(lambda: s.check_running() or server.requests, STEP_LIMIT,
                   lambda: "no request reached the EET test server\n" + s.describe())
        # While the service keeps its answer: every way to start another operation, a tap on a
        # goods button, and a scanner's next code.
        s.xdotool("key", "--delay", "5", "F12", "ctrl+F11", "ctrl+F12", "F3")
        s.tap(voda)
        s.scan(KOFOLA)
        self.assertEqual(len(server.requests), 1, "the keys must wait for the answer")
        poll_until(lambda: s.check_running() or self.receipts(), STEP_LIMIT,
                   lambda: "the sale was not archived\n" + s.describe())
        # The scanned code is sold after the payment, on the emptied account; nothing else ran.
        s.wait_for_lines(1)
        self.assertEqual([line[0] for line in self.data.account(1)], [KOFOLA])
        self.assertEqual(len(self.receipts()), 1)
        self.assertEqual(len(server.requests), 1)
        self.assertIsNone(s.window_showing("Uzávěrka"))
        self.assertEqual(self.data.config("ePor"), "2")
        self.assertNoErrorLog()

    def test_keys_and_taps_while_the_closing_mails_start_nothing(self):
        import pyatspi
        smtp = SmtpCatcher().start()
        self.addCleanup(smtp.stop)
        s = self.start_register({"SMTPServer": "127.0.0.1", "SMTPPort": str(smtp.port), "SMTPUserName": "",
                                 "SMTPPassWord": "", "EMail": "uzaverka@example.cz"}, printer=True)
        s.scan(VODA)
        s.wait_for_lines(1)
        s.key("F12")
        self.cups.wait_for_jobs(QUEUE, 1)
        poll_until(lambda: s.check_running() or self.data.journal(), STEP_LIMIT, "the sale was not journalled")
        # The payment is over once the screen shows the emptied account: keys from then on count.
        s.wait_for_total("0Kč")
        s.wait_for_sales_screen()

        s.key("F3")
        closing = s.wait_for_window(lambda w: w.name == "Uzávěrka", "closing screen")
        # Generated first, so the report tab's own "Tisk" (a print preview) is alive.
        s.tap(s.find_button("Vygenerovat", closing))
        report_print = poll_until(
            lambda: s.check_running() or next((b for b in [s.find_button("Tisk", closing, required=False)]
                                               if b is not None and b.getState().contains(pyatspi.STATE_ENABLED)),
                                              None),
            STEP_LIMIT, lambda: "\"Tisk\" stayed disabled\n" + s.describe())
        close_button = s.find_button("Uzavřít", closing)
        # Where the buttons are, found now: while the mail goes out the program answers nothing.
        report_print_place, close_place = s.centre(report_print), s.centre(close_button)
        s.tap(close_button)
        self.answer("Potvrzení", "Ano", "Opravdu chcete provést uzávěrku?", limit=60)
        self.cups.wait_for_jobs(QUEUE, 2)
        smtp.hold()
        self.answer("Zadejte cílovou adresu:", "OK", limit=60)
        poll_until(lambda: s.check_running() or smtp.arrived.is_set(), STEP_LIMIT, "the mail did not start")
        # While the mail goes out: the report's print, the closing's buttons, F3 and F12.
        s.tap(report_print_place)
        s.tap(close_place)
        s.xdotool("key", "--delay", "5", "F3", "F12")
        smtp.release()
        self.answer("Informace", "OK", "Zpráva v pořádku odeslána.", limit=60)
        poll_until(lambda: s.check_running() or s.find_button("Uzavřít", closing, required=False), STEP_LIMIT,
                   "the closing did not end")
        # One closing, one mail, one small report; the screen still open, no question after.
        self.assertEqual(len(smtp.messages()), 1)
        self.assertEqual(len(self.cups.jobs(QUEUE)), 2)
        self.assertIsNotNone(s.window_showing("Uzávěrka"))
        self.assertIsNone(s.window_showing("Potvrzení"))
        self.assertIsNone(s.window_showing("Náhled"))
        self.assertEqual(self.data.journal(), [])
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
