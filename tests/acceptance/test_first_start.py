"""The first start on an empty data folder, passed by touch alone on a 1024 x 768 screen: every
question of the start-up is in front of the splash screen and answered by a tap at the place
AT-SPI gives for its button; the sales screen comes up and a sale is entered by taps."""

import unittest

from driver import FIRST_RUN_TITLE, SALES_TITLE, STEP_LIMIT, START_LIMIT, DataFolder, poll_until
from register_case import RegisterCase

SCREEN = (1024, 768)

# The start-up's questions and the answer a new shop taps.
ANSWERS = {
    "Není nastaven SMTP server. Chcete jej nyní nastavit?": "Ne",
}


class FirstStart(RegisterCase):
    def start_on_an_empty_folder(self):
        import os
        from driver import Session
        from register_case import program
        session = Session(self, program(), None, screen=SCREEN)
        data = os.path.join(session.root, "obchod")
        os.makedirs(data)
        self.data = session.data = DataFolder(data)
        session.extra_env = {"CUPS_SERVER": os.path.join(session.root, "no-cups.sock")}
        self.s = session.start(wait=False)
        return self.s

    def answer_start_up(self):
        """Taps through whatever the start-up shows until the sales screen has the keyboard: the
        set-up's "Přeskočit", each question in front of every other window, then the splash
        screen's "Pokračovat" if it stays. Returns the questions' texts in order."""
        import pyatspi
        s = self.s
        asked = []

        def next_step():
            s.check_running()
            # The set-up of a new shop (its own test fills it in) is passed over by a tap.
            setup = s.window_showing(FIRST_RUN_TITLE)
            if setup is not None and s.is_active(setup):
                return s.find_button("Přeskočit", setup, required=False)
            for w in s.windows():
                if w.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and s.is_active(w):
                    # The set-up may be active before AT-SPI reports it as showing: it is still
                    # the set-up, not a question.
                    if w.name == FIRST_RUN_TITLE:
                        return s.find_button("Přeskočit", w, required=False)
                    return w
            sales = s.window_showing(SALES_TITLE)
            if sales is not None and s.is_active(sales) and s.code_field_has_focus():
                return "sales"
            splash = s.find_button("Pokračovat", required=False)
            if splash is not None and s.window_showing("Talvora - Vendaro") is not None \
                    and not any(w.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) for w in s.windows()):
                return splash
            return None

        while True:
            step = poll_until(next_step, START_LIMIT, lambda: "the start-up stopped\n" + s.describe())
            if step == "sales":
                return asked
            if not hasattr(step, "getRole") or step.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                s.tap(step)
                poll_until(lambda: s.check_running() or next_step() != step, STEP_LIMIT,
                           lambda: "\"%s\" did not react\n%s" % (step.name, s.describe()))
                continue
            text = "\n".join(t for t in s.labels(step) if t)
            self.assertIn(text, ANSWERS, "an unexpected question at start-up:\n" + s.describe())
            poll_until(lambda: s.check_running() or s.in_front(step.name), STEP_LIMIT,
                       lambda: "\"%s\" is covered: %r\n%s" % (step.name, s.x_windows(), s.describe()))
            s.screenshot("question-%d" % len(asked))
            s.tap(s.find_button(ANSWERS[text], step))
            s.wait_gone(step)
            asked.append(text)

    def sell_by_taps(self):
        """A sale without a key: an item of 12 Kč named on the on-screen keyboard, priced through
        the direct sale's keypad, ZAPLACENO.
        A shop that skipped its set-up keeps the defaults, EET on without a certificate: the payment
        is refused with the EET component's message in front, tapped away, and the account stays
        open with no receipt issued."""
        import pyatspi
        s = self.s
        s.tap(s.find_button("Přímé zadání", s.sales_screen()))
        dialog = s.wait_for_window(lambda w: w.name == "Přímé zadání prodeje" and s.is_active(w), "direct sale")
        s.type_by_taps(s.labelled(dialog, "Název:"), "Chléb")
        s.tap(s.find_field("Cena:", dialog))
        for key in ("C", "1", "2"):
            s.tap(s.find_button(key, dialog))
        poll_until(lambda: s.check_running() or s.text_of(s.find_field("Cena:", dialog)).startswith("12"),
                   STEP_LIMIT, lambda: "the keypad did not type the price\n" + s.describe())
        s.tap(s.find_button("Přidat", dialog))
        # The item goes on the account and the dialog closes.
        s.wait_gone(dialog)
        s.wait_for_lines(1)
        s.wait_for_total("12Kč")
        s.tap(s.find_button("ZAPLACENO", s.sales_screen()))

        def refusal():
            s.check_running()
            for w in s.windows():
                if w.getRole() == pyatspi.ROLE_ALERT and s.is_active(w):
                    return w
            return None

        box = poll_until(refusal, STEP_LIMIT, lambda: "no message after ZAPLACENO\n" + s.describe())
        text = "\n".join(t for t in s.labels(box) if t)
        self.assertIn("Nedefinovaný UserCertFile.", text)
        poll_until(lambda: s.check_running() or s.in_front(box.name), STEP_LIMIT,
                   lambda: "the message is covered: %r\n%s" % (s.x_windows(), s.describe()))
        s.tap(s.find_button("OK", box))
        s.wait_gone(box)
        s.wait_for_total("12Kč")
        self.assertFalse(self.data.archived(".txt"))

    def test_an_empty_data_folder_is_passed_by_taps(self):
        self.start_on_an_empty_folder()
        asked = self.answer_start_up()
        self.assertEqual(asked, list(ANSWERS))
        self.sell_by_taps()
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
