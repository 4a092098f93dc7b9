"""A storno that names the receipt it returns goods of, on the real register by taps: the receipt found
in "Vrácení zboží", "Storno k účtence" for the account holding the goods, STORNO; a refund of the
same goods of that receipt is then refused and changes nothing."""

import unittest

from driver import STEP_LIMIT, poll_until
from register_case import QUEUE, RegisterCase

KOFOLA = "8594001021024"  # Kofola 2 l, 39,9
TITLE = "Vrácení zboží"


class StornoLink(RegisterCase):
    def refund_window(self):
        s = self.s
        s.tap("Vrácení zboží")
        window = s.wait_for_window(lambda w: w.name == TITLE and s.is_active(w), "refund window")
        poll_until(lambda: s.check_running() or (s.focused() is not None and s.focused().name == "Číslo účtenky:"),
                   STEP_LIMIT, lambda: "the receipt number has no focus\n" + s.describe())
        s.type("1\r")
        import pyatspi
        link = s.find_button("Storno k účtence", within=window)
        poll_until(lambda: s.check_running() or link.getState().contains(pyatspi.STATE_ENABLED), STEP_LIMIT,
                   lambda: "the receipt was not shown\n" + s.describe())
        return window

    def test_a_refund_of_goods_a_linked_storno_returned_is_refused(self):
        s = self.start_register({"PouzitDPH": "1", "BezDPH": "0"}, printer=True, screen=(1024, 768))
        s.scan(KOFOLA)
        s.wait_for_lines(1)
        s.key("F12")
        self.cups.wait_for_jobs(QUEUE, 1)
        s.wait_for_total("0Kč")
        s.wait_for_sales_screen()

        # The Kofola comes back: its storno names receipt 1.
        s.scan(KOFOLA)
        s.wait_for_lines(1)
        window = self.refund_window()
        s.screenshot("storno-link")
        s.tap(s.find_button("Storno k účtence", within=window))
        self.answer("Informace", "OK", "STORNO účtu 1 vrátí zboží účtenky č. 1.")
        s.wait_gone(window)
        self.assertEqual(self.data.read_text("Ucet1.dat").count("StornoKUctence=1"), 1)
        s.tap("STORNO")
        self.cups.wait_for_jobs(QUEUE, 2)
        s.wait_for_total("0Kč")
        s.wait_for_sales_screen()

        # The same Kofola refunded from the receipt: refused, nothing printed.
        window = self.refund_window()
        poll_until(lambda: s.check_running() or (s.focused() is not None and s.focused().name == "Vrátit množství:"),
                   STEP_LIMIT, lambda: "the quantity has no focus\n" + s.describe())
        s.type("1")
        s.press("Vrátit", within=window)
        box, texts = s.wait_for_message()
        self.assertEqual(box.name, "Chyba")
        self.assertIn("Položku „Kofola 2 l“ účtenky č. 1 už zákazník vrátil stornem k této účtence (1). "
                      "Vrátit lze nejvýše 0.", "\n".join(texts))
        s.key("Return")
        s.wait_gone(box)
        self.assertEqual(len(self.cups.jobs(QUEUE)), 2)
        self.assertEqual(self.data.config("ePor"), "3")
        s.press("Zavřít", within=window)
        s.wait_gone(window)
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
