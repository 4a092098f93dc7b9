"""The customer display on the real register: switched on in Kasomat.cfg it comes up beside the
sales screen without taking the keyboard, and every scan shows the customer the new total, the
last item, the account's lines and a QR payment code for the new amount."""

import http.server
import os
import ssl
import struct
import subprocess
import threading
import unittest
import zlib

from driver import SALES_TITLE, STEP_LIMIT, poll_until, text_contrast
from register_case import RegisterCase
from test_update import test_certificates

VODA = "8594001021017"  # Minerální voda 1,5 l, 14,9
KOFOLA = "8594001021024"  # Kofola 2 l, 39,9
IBAN = "CZ6508000000192000145399"
DISPLAY_TITLE = "Zákaznický display"


def png(width, height, rgb):
    """A PNG picture of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class QrService:
    """A QR picture service over HTTPS on 127.0.0.1 with the test certificate. The request for
    the amount `quick` is answered at once with a picture; any other waits until release() and
    then fails (500)."""

    def __init__(self, test, certs, quick):
        self.requests = []
        self.released = threading.Event()
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                service.requests.append(self.path)
                if "&cena=%s&" % quick in self.path:
                    body = png(150, 150, (0, 0, 0))
                    self.send_response(200)
                    self.send_header("Content-Type", "image/png")
                else:
                    service.released.wait(STEP_LIMIT * 2)
                    body = b""
                    self.send_response(500)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(certs, "server-chain.pem"), os.path.join(certs, "server.key"))
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        test.addCleanup(self.stop)
        self.url = "https://127.0.0.1:%d/" % self.httpd.server_address[1]

    def release(self):
        self.released.set()

    def stop(self):
        self.released.set()
        self.httpd.shutdown()
        self.httpd.server_close()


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
        # The shop's text "Děkujeme za nákup" in the payment format's characters.
        expected = "SPD*1.0*ACC:%s*AM:%s*CC:CZK*MSG:Dekujeme za nakup" % (IBAN, amount)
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
    def qr(self, window, required=False):
        return self.s.find(lambda n: n.name == "QR kód pro platbu", window, required=required,
                           what="QR code")

    def test_legible_on_the_screen_with_the_code_at_its_size_and_the_sales_buttons_free(self):
        # The stored place lies beyond the right edge of the only screen.
        s = self.start_register({
            "PouzitZakaznickyDisplej": "1", "QRPlatba": "1", "QRUcet": IBAN, "QRText": "Děkujeme za nákup",
            "QRVelikostKodu": "150", "ZakaznickyDisplejVlevo": "1025", "ZakaznickyDisplejShora": "0",
            "ZakaznickyDisplejSirkaOkna": "1024", "ZakaznickyDisplejVyskaOkna": "768"}, screen=(1024, 768))
        window = self.display()
        s.scan(VODA)
        self.wait_shown("14,9Kč", "1 x Minerální voda 1,5 l", 1)
        self.wait_code("14.90")
        x, y, w, h = s.extents(window)
        self.assertTrue(0 <= x and 0 <= y and x + w <= 1024 and y + h <= 768, (x, y, w, h))
        code = poll_until(lambda: s.check_running() or self.qr(window), STEP_LIMIT,
                          lambda: "no QR code on the display\n" + s.describe())
        self.assertEqual(s.extents(code)[2:], (150, 150))

        # The display shares the cashier's screen: it lies beneath the sales screen. Minimised, the
        # sales screen shows it as the customer sees it.
        s.xdotool("search", "--name", "^%s$" % SALES_TITLE, "windowminimize", "--sync")
        captions = [s.find(lambda n, t=t: n.name == t, window, what=t) for t in ("Celková cena:", "Účtenka:")]

        def shot():
            picture = s.screenshot("customer-display-1024")
            cx, cy, cw, ch = s.extents(code)
            path = os.path.join(s.root, "qr.png")
            subprocess.run(["convert", picture.path, "-crop", "%dx%d+%d+%d" % (cw + 20, ch + 20, cx - 10, cy - 10),
                            path], check=True, timeout=STEP_LIMIT)
            return decode_qr(path) is not None and picture

        # Drawn once the code on the screen reads back.
        picture = poll_until(shot, STEP_LIMIT, lambda: "the display was not drawn\n" + s.describe())
        for caption in captions:
            ratio, ground, ink = text_contrast(picture, s.extents(caption))
            self.assertGreaterEqual(ratio, 4.5, "\"%s\": %s on %s" % (caption.name, ink, ground))

        # Back to the sales screen: ZAPLACENO takes the cashier's tap.
        s.xdotool("search", "--name", "^%s$" % SALES_TITLE, "windowactivate", "--sync")
        s.wait_for_sales_screen()
        s.tap("ZAPLACENO")
        poll_until(lambda: s.check_running() or self.data.archived(".dat"), STEP_LIMIT,
                   lambda: "the tap on ZAPLACENO paid nothing\n" + s.describe())
        s.wait_for_lines(0)
        self.assertNoErrorLog()

    def test_a_code_only_for_its_own_total_while_fetched_and_after_a_failure(self):
        certs = test_certificates(self)
        service = QrService(self, certs, "14.9")
        s = self.start_register({
            "PouzitZakaznickyDisplej": "1", "QRPlatba": "1", "QRUcet": IBAN, "AdresaQRSluzby": service.url,
            "ZakaznickyDisplejVlevo": "0", "ZakaznickyDisplejShora": "0",
            "ZakaznickyDisplejSirkaOkna": "1024", "ZakaznickyDisplejVyskaOkna": "768"},
            extra_env={"SSL_CERT_FILE": os.path.join(certs, "root-ca.pem")})
        window = self.display()

        def showing(code, line):
            def check():
                s.check_running()
                labels = s.labels(window)
                return (self.qr(window) is not None) == code and (line is None or line in labels) and (
                    line is not None or not any(t and t.startswith("QR platba") for t in labels))
            poll_until(check, STEP_LIMIT, lambda: "the display shows code=%s, %r; requests %r\n%s"
                       % (self.qr(window) is not None, s.labels(window), service.requests, s.describe()))

        s.scan(VODA)
        showing(True, None)
        # A new total: the code of the old one goes at once, while the new one is fetched.
        s.scan(KOFOLA)
        poll_until(lambda: any("cena=54.8" in r for r in service.requests), STEP_LIMIT,
                   lambda: "no request for 54.8: %r" % service.requests)
        showing(False, "QR platba se připravuje")
        service.release()
        showing(False, "QR platba není k dispozici")
        self.assertFalse(os.path.exists(self.data.file("QRKod.png")))
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
