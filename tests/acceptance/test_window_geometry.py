"""Every top-level window of the real register fits a 1024 x 768 screen when opened there: its
frame, decorations included, lies inside the screen as the window manager placed it."""

import unittest

from driver import SALES_TITLE, STEP_LIMIT, poll_until
from register_case import RegisterCase

SCREEN = (1024, 768)
WIDTH, HEIGHT = SCREEN


class WindowGeometry(RegisterCase):
    def frame_of(self, title):
        """The frame of the shown window of that title, once the window manager has placed it."""
        s = self.s
        return poll_until(lambda: s.check_running() or next((r for t, r in s.x_windows() if t == title), None),
                          STEP_LIMIT, lambda: "no window \"%s\": %r\n%s" % (title, s.x_windows(), s.describe()))

    def assertFits(self, title):
        x, y, w, h = self.frame_of(title)
        self.assertTrue(0 <= x and 0 <= y and x + w <= WIDTH and y + h <= HEIGHT,
                        "\"%s\" at %d,%d, %d x %d, is not inside the %d x %d screen"
                        % (title, x, y, w, h, WIDTH, HEIGHT))

    def open_and_check(self, keys, title, close_caption):
        """Opens a window by its keys, checks its frame, and closes it with its own button."""
        s = self.s
        s.key(*keys)
        window = s.wait_for_window(lambda w: w.name == title and s.is_active(w), "window \"%s\"" % title)
        try:
            s.screenshot(title)
            self.assertFits(title)
        finally:
            s.press(s.find_button(close_caption, window))
            s.wait_gone(window)
            s.wait_for_sales_screen()

    def test_every_window_fits_the_screen(self):
        s = self.start_register(screen=SCREEN)
        self.assertFits(SALES_TITLE)
        # The screens shown instead of the sales screen or over it, each closed by its own button.
        for keys, title, close in ((("F3",), "Uzávěrka", "Zrušit"), (("F4",), "Report", "Zrušit"),
                                   (("F5",), "Sklad", "Zavřít"), (("F2",), "Nastavení systému", "Uložit a zavřít"),
                                   (("F7",), "Přímé zadání prodeje", "Zavřít")):
            with self.subTest(title):
                self.open_and_check(keys, title, close)
        with self.subTest("O aplikaci"):
            s.tap(s.find(lambda n: n.name == "Nápověda" and n.getRoleName() != "label", s.sales_screen(),
                         what="menu \"Nápověda\""))
            item = poll_until(lambda: s.check_running() or s.find(lambda n: n.name == "O aplikaci", required=False),
                              STEP_LIMIT, lambda: "no menu item \"O aplikaci\"\n" + s.describe())
            s.tap(item)
            self.assertFits("Talvora - Vendaro")
            s.tap("Pokračovat")
            s.wait_for_sales_screen()
        with self.subTest("Kalkulátor"):
            # Beside the sales screen; it stays open.
            s.key("F8")
            s.wait_for_window(lambda w: w.name == "Kalkulátor", "calculator")
            s.screenshot("Kalkulátor")
            self.assertFits("Kalkulátor")


if __name__ == "__main__":
    unittest.main()
