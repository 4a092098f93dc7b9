"""The calculator beside the sales screen on the real register: F8 opens it, the cashier taps the
keys, "Do množství" takes the result into the quantity field, and the next scan sells that many."""

import unittest

from driver import STEP_LIMIT, poll_until
from register_case import RegisterCase

VODA = "8594001021017"  # Minerální voda 1,5 l, 14,9
TITLE = "Kalkulátor"


class Calculator(RegisterCase):
    def shown_number(self, s, window):
        import pyatspi
        hits = s.descendants(window, lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.description == "Výsledek")
        return hits[0].name if hits else None

    def test_f8_taps_and_the_taken_result_is_the_quantity_of_the_next_scan(self):
        s = self.start_register()
        s.key("F8")
        window = s.wait_for_window(lambda w: w.name == TITLE, "calculator")
        # The sales screen stays beside it.
        self.assertIsNotNone(s.window_showing("Talvora - Vendaro - EET"))
        for caption in ("1", "2", ",", "5", "×", "4", "÷", "2", "5", "="):
            s.press(s.find_button(caption, window))
        poll_until(lambda: self.shown_number(s, window) == "2", STEP_LIMIT,
                   lambda: "the calculator shows %r\n%s" % (self.shown_number(s, window), s.describe()))
        s.screenshot("calculator")
        s.press(s.find_button("Do množství", window))
        s.wait_gone(window)
        s.wait_for_sales_screen()
        self.assertEqual(s.text_of(s.find_field("Množství:")), "2")
        s.scan(VODA)
        s.wait_for_lines(1)
        self.assertEqual(self.data.account(1), [(VODA, "2", "Minerální voda 1,5 l")])
        s.wait_for_total("29,8Kč")
        self.assertNoErrorLog()

    def test_division_by_zero_is_told_and_the_calculator_goes_on(self):
        s = self.start_register()
        s.press("Kalkulačka")
        window = s.wait_for_window(lambda w: w.name == TITLE, "calculator")
        for caption in ("7", "÷", "0", "="):
            s.press(s.find_button(caption, window))
        title, texts = s.answer_message("OK")
        self.assertEqual(title, "Chyba")
        self.assertIn("Nulou dělit nelze.", texts)
        for caption in ("Smazat znak", "2", "="):
            s.press(s.find_button(caption, window))
        poll_until(lambda: self.shown_number(s, window) == "3,5", STEP_LIMIT,
                   lambda: "the calculator shows %r" % self.shown_number(s, window))
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
