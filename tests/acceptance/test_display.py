"""The customer display on the real register: switched on in Kasomat.cfg it comes up beside the
sales screen without taking the keyboard, and every scan shows the customer the new total, the
last item, the account's lines and a QR payment code for the new amount."""

import subprocess
import unittest

from driver import STEP_LIMIT, poll_until
from register_case import RegisterCase

VODA = "8594001021017"  # Minerální voda 1,5 l, 14,9
KOFOLA = "8594001021024"  # Kofola 2 l, 39,9
IBAN = "CZ6508000000192000145399"
DISPLAY_TITLE = "Zákaznický display"


def decode_qr(path):
    """The bytes zbar reads from the picture, or None when there is no readable code."""
    r = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sbinary", path], capture_output=True, timeout=STEP_LIMIT)
    if r.returncode != 0:
        return None
    return r.stdout.rstrip(b"\n").decode("utf-8")


class CustomerDisplay(RegisterCase):
    def display(self):
        return poll_until(lambda: self.s.check_running() or self.s.window_showing(DISPLAY_TITLE), STEP_LIMIT,
                          lambda: "the customer display is not shown\n" + self.s.describe())

    def shown(self):
        """Total, last item and lines as the display shows them."""
        import pyatspi
        window = self.display()
        labels = self.s.labels(window)
        lst = self.s.find(lambda n: n.getRole() == pyatspi.ROLE_LIST, window, what="display's list")
        lines = [lst.getChildAtIndex(i).name for i in range(lst.childCount)]
        return labels, lines

    def wait_shown(self, total, last_item, count):
        state = {}

        def matches():
            self.s.check_running()
            state["labels"], state["lines"] = self.shown()
            return total in state["labels"] and last_item in state["labels"] and len(state["lines"]) == count

        poll_until(matches, STEP_LIMIT, lambda: "the display shows %r\n%s" % (state, self.s.describe()))
        return state["lines"]

    def wait_code(self, amount):
        expected = "SPD*1.0*ACC:%s*AM:%s*CC:CZK*MSG:Děkujeme za nákup" % (IBAN, amount)
        found = {}

        def decoded():
            found["text"] = decode_qr(self.data.file("QRKod.png"))
            return found["text"] == expected

        poll_until(decoded, STEP_LIMIT, lambda: "QRKod.png holds %r, not %r" % (found.get("text"), expected))

    def test_a_scan_shows_the_customer_the_total_last_item_lines_and_code(self):
        s = self.start_register({
            "PouzitZakaznickyDisplej": "1", "QRPlatba": "1", "QRUcet": IBAN, "QRText": "Děkujeme za nákup",
            "ZakaznickyDisplejVlevo": "0", "ZakaznickyDisplejShora": "0",
            "ZakaznickyDisplejSirkaOkna": "1024", "ZakaznickyDisplejVyskaOkna": "768"})
        self.wait_shown("0Kč", "0x žádné zboží", 0)
        # The display came up, and the scanner's keys still land in the code field.
        poll_until(lambda: s.check_running() or s.code_field_has_focus(), STEP_LIMIT,
                   lambda: "the code field lost the keyboard to the display\n" + s.describe())

        s.scan(VODA)
        lines = self.wait_shown("14,9Kč", "1 x Minerální voda 1,5 l", 1)
        self.assertIn("Minerální voda 1,5 l", lines[0])
        self.wait_code("14.90")

        s.scan(KOFOLA)
        lines = self.wait_shown("54,8Kč", "1 x Kofola 2 l", 2)
        self.assertIn("Kofola 2 l", lines[1])
        self.wait_code("54.80")
        s.screenshot("customer-display")
        self.assertNoErrorLog()

    def test_the_menu_item_opens_the_display_with_the_account_on_it(self):
        import pyatspi
        s = self.start_register({"ZakaznickyDisplejVlevo": "0", "ZakaznickyDisplejShora": "0",
                                 "ZakaznickyDisplejSirkaOkna": "800", "ZakaznickyDisplejVyskaOkna": "600"})
        s.scan(VODA)
        s.wait_for_total("14,9Kč")
        # Switched off in the settings: nothing comes up by itself.
        self.assertIsNone(s.window_showing(DISPLAY_TITLE))

        menus = (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM)
        program = s.find(lambda n: n.getRole() in menus and n.name == "Program", s.sales_screen(),
                         what="menu Program")
        s.press(program)
        item = poll_until(lambda: s.check_running() or s.find(
            lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == "Zákaznický displej", None, False),
            STEP_LIMIT, lambda: "no menu item \"Zákaznický displej\"\n" + s.describe())
        s.press(item)
        # The display was made after the sale: it shows the account as it is. Without the setting
        # the lines and the total stay with the sales screen; the last item is shown.
        labels, lines = self.shown()
        self.assertIn("1 x Minerální voda 1,5 l", labels)
        self.assertNoErrorLog()

if __name__ == "__main__":
    unittest.main()
