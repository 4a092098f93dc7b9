"""ZAPLACENO with EET on the real register against the EET test server (HTTPS on 127.0.0.1), which
answers two seconds after each request: the waiting window "Čekáme na EET..." must be on the
screen while the register waits, and the receipt carries the FIK of the answer; without the trust
store's files it carries the security codes and the missing file is named."""

import os
import shutil
import signal
import subprocess
import threading
import unittest

from driver import (SCREEN_HEIGHT, SCREEN_WIDTH, STEP_LIMIT, brightness, poll_until, stop_process_group,
                    write_profile_keys)
from register_case import RegisterCase

FIK = "b3a09b52-7c87-4014-a496-4c7a53cf9125-ff"
WAITING_WIDTH, WAITING_HEIGHT = 484, 95


class EetServer:
    """tests/acceptance/eet_server_main.cpp as a child process of the test."""

    def __init__(self, test, delay_ms):
        program = os.environ.get("VENDARO_EET_SERVER")
        if not program or not os.access(program, os.X_OK):
            raise AssertionError("VENDARO_EET_SERVER must name the built EET test server (CTest sets it)")
        self.process = subprocess.Popen([program, "--delay-ms", str(delay_ms)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        start_new_session=True)
        test.addCleanup(stop_process_group, self.process, signal.SIGTERM)
        first = self.process.stdout.readline()
        fields = dict(part.split("=", 1) for part in first.split())
        if "port" not in fields:
            raise AssertionError("the EET test server did not start: " + first + self.process.stderr.read())
        self.port, self.ca, self.certs = int(fields["port"]), fields["ca"], fields["certs"]
        self.requests = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            if line.startswith("request "):
                self.requests.append(line.split())

    def url(self):
        return "https://127.0.0.1:%d/eet/services/EETServiceSOAP/v3" % self.port

    def shop_settings(self, data_path):
        """Kasomat.cfg keys of a shop registering with this server; the certificates go into Cert/."""
        cert = os.path.join(data_path, "Cert")
        os.makedirs(cert, exist_ok=True)
        shutil.copyfile(os.path.join(self.certs, "root-ca.der"), os.path.join(cert, "trusted_CA_prod_ROOT.der"))
        shutil.copyfile(os.path.join(self.certs, "intermediate-ca.der"), os.path.join(cert, "trusted_CA_prod.der"))
        shutil.copyfile(os.path.join(self.certs, "taxpayer.p12"), os.path.join(cert, "pokladna.p12"))
        with open(os.path.join(self.certs, "password.txt")) as f:
            password = f.read()
        return {"PouzivatEET": "1", "EETCertUser": os.path.join(cert, "pokladna.p12"),
                "EETCertUserPass": password, "EETDic": "CZ00000019", "EETIDProvozovny": "11",
                "EETIDPokladny": "Kasa01", "Testovaci": "1", "Ostry": "0",
                "EETAdresaTestovaci": self.url(), "EETCertifikatServeru": self.ca}


class EetWaiting(RegisterCase):
    def sell_and_pay(self, server, prepare_more=None):
        """A shop registering with server sells a Kofola and pays with F12; returns the session."""
        def prepare(data):
            write_profile_keys(data.file("Kasomat.cfg"), "Global", server.shop_settings(data.path))
            if prepare_more is not None:
                prepare_more(data)

        s = self.start_register({"PouzitDPH": "1", "BezDPH": "0"}, prepare=prepare)
        s.press("Nápoje")
        s.tap_goods("Kofola 2 l")
        s.wait_for_total("39,9Kč")
        s.key("F12")
        return s

    def assert_waiting_window_drawn(self, s, server, name):
        """While the server keeps its answer: the waiting window is on the screen."""
        poll_until(lambda: s.check_running() or server.requests, STEP_LIMIT,
                   lambda: "no request reached the EET test server\n" + s.describe())
        picture = s.screenshot(name)
        left = (SCREEN_WIDTH - WAITING_WIDTH) // 2
        top = (SCREEN_HEIGHT - WAITING_HEIGHT) // 2
        right, bottom = left + WAITING_WIDTH - 1, top + WAITING_HEIGHT - 1
        cx, cy = SCREEN_WIDTH // 2, SCREEN_HEIGHT // 2

        # A bright edge around ...
        edge = [picture.at(x, top + 1) for x in range(left + 10, right - 10, 20)]
        edge += [picture.at(left + 1, y) for y in range(top + 10, bottom - 10, 10)]
        edge += [picture.at(right - 1, y) for y in range(top + 10, bottom - 10, 10)]
        dull = [p for p in edge if brightness(p) < 100]
        self.assertEqual(dull, [], "no bright edge around the screen centre (picture %s)" % picture.path)
        # ... a dark panel ...
        inside = [picture.at(x, y) for x in range(left + 8, right - 8) for y in range(top + 8, bottom - 8)]
        dark = sum(1 for p in inside if brightness(p) < 80)
        self.assertGreater(dark, len(inside) // 2, "no dark panel at the screen centre (picture %s)" % picture.path)
        # ... and light text on it, across the middle.
        light_columns = {x for x in range(left + 8, right - 8) for y in range(cy - 20, cy + 20)
                         if brightness(picture.at(x, y)) > 200}
        self.assertGreater(len(light_columns), WAITING_WIDTH // 3,
                           "no light title on the panel (picture %s)" % picture.path)
        self.assertLess(min(light_columns), cx - 100)
        self.assertGreater(max(light_columns), cx + 100)

    def test_waiting_window_is_drawn_while_the_service_answers_late(self):
        server = EetServer(self, delay_ms=2000)
        s = self.sell_and_pay(server)
        # The request is at the server, which keeps the answer for two seconds: the screen now.
        self.assert_waiting_window_drawn(s, server, "waiting-for-eet")

        # The answer came: the receipt carries the FIK, the number advanced, the account is closed.
        poll_until(lambda: s.check_running() or self.data.account(1) == [], STEP_LIMIT,
                   lambda: "the account was not closed\n" + s.describe())
        receipt = self.data.last_receipt()
        self.assertIn("FIK: " + FIK + "\r\n", receipt)
        self.assertIn("Číslo účtenky: 1\r\n", receipt)
        self.assertEqual(self.data.config("ePor"), "2")
        self.assertEqual(len(server.requests), 1)
        self.assertIn("signature=ok", server.requests[0])
        self.assertIn("porad_cis=1", server.requests[0])
        # The waiting window is gone again.
        s.wait_for_sales_screen()
        self.assertNoErrorLog()

    def test_without_the_trust_store_the_codes_are_printed_and_the_file_named(self):
        """The trust store only verifies the answer: without it the sale is still signed and sent
        (the waiting window is up meanwhile), the receipt carries BKP and PKP, no FIK, and a
        warning names the missing file."""
        server = EetServer(self, delay_ms=2000)

        def drop_trust_store(data):
            os.remove(data.file("Cert", "trusted_CA_prod_ROOT.der"))
            os.remove(data.file("Cert", "trusted_CA_prod.der"))

        s = self.sell_and_pay(server, drop_trust_store)
        self.assert_waiting_window_drawn(s, server, "waiting-for-eet-without-trust-store")

        self.answer("Chyba", "OK", "Cert/trusted_CA_prod_ROOT.der“.")
        poll_until(lambda: s.check_running() or self.data.account(1) == [], STEP_LIMIT,
                   lambda: "the account was not closed\n" + s.describe())
        receipt = self.data.last_receipt()
        codes = dict(line.split(": ", 1) for line in receipt.split("\r\n") if line[:5] in ("BKP: ", "PKP: "))
        self.assertRegex(codes.get("BKP", ""), r"^[0-9A-F]{8}(-[0-9A-F]{8}){4}$", receipt)
        self.assertGreater(len(codes.get("PKP", "")), 300, receipt)
        self.assertNotIn("FIK: ", receipt)
        self.assertEqual(len(server.requests), 1)
        self.assertIn("porad_cis=1", server.requests[0])
        s.wait_for_sales_screen()
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
