"""ZAPLACENO with EET on the real register against the EET test server (HTTPS on 127.0.0.1), which
answers two seconds after each request: the waiting window "Čekáme na EET..." must be on the
screen while the register waits, and the receipt carries the FIK of the answer; without the trust
store's files it carries the security codes and the missing file is named."""

import os
import shutil
import signal
import socket
import subprocess
import threading
import unittest

from driver import (SCREEN_HEIGHT, SCREEN_WIDTH, START_LIMIT, STEP_LIMIT, brightness, poll_until, read_profile,
                    stop_process_group, write_profile_keys)
from register_case import RegisterCase

FIK = "b3a09b52-7c87-4014-a496-4c7a53cf9125-ff"
WAITING_WIDTH, WAITING_HEIGHT = 484, 95


class EetServer:
    """tests/acceptance/eet_server_main.cpp as a child process of the test."""

    def __init__(self, test, delay_ms=0, scenario="confirm", delay_first_only=False):
        program = os.environ.get("VENDARO_EET_SERVER")
        if not program or not os.access(program, os.X_OK):
            raise AssertionError("VENDARO_EET_SERVER must name the built EET test server (CTest sets it)")
        self.process = subprocess.Popen([program, "--delay-ms", str(delay_ms), "--scenario", scenario,
                                         "--delay-first-only", "1" if delay_first_only else "0"],
                                        stdin=subprocess.PIPE,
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

    def fields(self, n):
        """The key=value fields of the n-th request's line (0 first)."""
        return dict(part.split("=", 1) for part in self.requests[n][2:])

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


def refusing_url():
    """An HTTPS address on the loopback where nothing listens: every connection is refused."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    return "https://127.0.0.1:%d/eet/services/EETServiceSOAP/v3" % port


def receipt_codes(receipt):
    return dict(line.split(": ", 1) for line in receipt.split("\r\n") if line[:5] in ("BKP: ", "PKP: ", "FIK: "))


class UnsentSales(RegisterCase):
    """Sales the EET service did not confirm are kept and sent again as repeats until it does."""

    def start_shop(self, server, url):
        def prepare(data):
            keys = server.shop_settings(data.path)
            keys["EETAdresaTestovaci"] = url
            write_profile_keys(data.file("Kasomat.cfg"), "Global", keys)

        return self.start_register({"PouzitDPH": "1", "BezDPH": "0"}, prepare=prepare)

    def sell_kofola(self, s, paid):
        """One Kofola paid with F12; returns the receipt text once the account is closed."""
        s.press("Nápoje")
        s.tap_goods("Kofola 2 l")
        s.key("F12")
        poll_until(lambda: s.check_running() or len(self.data.archived(".txt")) == paid + 1, STEP_LIMIT,
                   lambda: "the sale was not archived\n" + s.describe())
        s.wait_for_sales_screen()
        return self.data.last_receipt()

    def unsent_list(self, s, count):
        """Taps the counter of count sales; returns the list window and its cells' texts, row by row."""
        import pyatspi
        s.tap(s.wait_for_button("Neodeslané tržby: %d" % count))
        window = s.wait_for_window(lambda w: w.name == "Neodeslané tržby" and s.is_active(w), "the list of unsent sales")
        table = s.find(lambda n: n.getRole() == pyatspi.ROLE_TABLE, window, what="the table of unsent sales")
        cells = [n.name for n in s.descendants(table, lambda n: n.getRole() == pyatspi.ROLE_TABLE_CELL)]
        return window, [cells[i:i + 5] for i in range(0, len(cells), 5)]

    def test_sales_while_the_service_refuses_go_out_as_repeats_after_a_restart(self):
        server = EetServer(self)
        s = self.start_shop(server, refusing_url())
        printed = []
        for paid in range(3):
            codes = receipt_codes(self.sell_kofola(s, paid))
            self.assertNotIn("FIK", codes)
            self.assertRegex(codes.get("BKP", ""), r"^[0-9A-F]{8}(-[0-9A-F]{8}){4}$")
            self.assertEqual(len(codes.get("PKP", "")), 344)
            printed.append(codes)
        s.wait_for_button("Neodeslané tržby: 3")
        s.screenshot("three-unsent-sales")

        window, rows = self.unsent_list(s, 3)
        self.assertEqual([r[0] for r in rows], ["1", "2", "3"], rows)
        for number, when, amount, attempts, message in rows:
            self.assertEqual(amount, "39,90")
            self.assertGreaterEqual(int(attempts), 1)
            self.assertIn("Chyba komunikace se serverem EET", message)
        s.screenshot("unsent-sales-list")
        s.press("Zavřít", within=window)
        s.wait_gone(window)
        self.assertEqual(server.requests, [])

        # The service is back (the shop's address now reaches it) and the register starts again.
        self.assertEqual(s.terminate(), 0, s.output())
        write_profile_keys(self.data.file("Kasomat.cfg"), "Global", {"EETAdresaTestovaci": server.url()})
        s.start_program()
        poll_until(lambda: s.check_running() or len(server.requests) == 3, STEP_LIMIT,
                   lambda: "the unsent sales did not reach the service: %r\n%s" % (server.requests, s.describe()))
        sent = sorted((server.fields(i) for i in range(3)), key=lambda f: int(f["porad_cis"]))
        for n, (fields, codes) in enumerate(zip(sent, printed), start=1):
            self.assertEqual(fields["porad_cis"], str(n))
            self.assertEqual(fields["prvni_zaslani"], "false")
            self.assertEqual(fields["signature"], "ok")
            self.assertEqual(fields["bkp"], codes["BKP"])
            self.assertEqual(fields["pkp"], codes["PKP"])
        self.assertEqual(len({f["uuid_zpravy"] for f in sent}), 3)

        def all_confirmed():
            s.check_running()
            return all(read_profile(f).get("EET", {}).get("FIK") == FIK for f in self.data.archived(".dat"))

        poll_until(all_confirmed, STEP_LIMIT, lambda: "the FIKs are not in the archive\n" + s.describe())
        poll_until(lambda: s.check_running() or s.find(lambda n: (n.name or "").startswith("Neodeslané tržby:"),
                                                        required=False) is None,
                   STEP_LIMIT, lambda: "the counter is still shown\n" + s.describe())
        self.assertEqual(len(self.data.archived(".dat")), 3)
        s.screenshot("all-sent")

    def test_a_kill_after_the_sending_leaves_the_sale_issued_and_queued_as_a_repeat(self):
        """The register is killed while the service holds its answer: the message went out, the
        receipt was not issued. At the next start the receipt is issued with that message's codes
        (the account closes, no new number, nothing sent as a first sending again) and the message
        goes out again as a repeat."""
        # The first answer is held far beyond the kill; the repeat is answered at once.
        server = EetServer(self, delay_ms=60000, delay_first_only=True)
        s = self.start_shop(server, server.url())
        s.press("Nápoje")
        s.tap_goods("Kofola 2 l")
        s.key("F12")
        poll_until(lambda: s.check_running() or server.requests, STEP_LIMIT,
                   lambda: "no request reached the EET test server\n" + s.describe())
        s.program.send_signal(signal.SIGKILL)
        s.program.wait(timeout=STEP_LIMIT)
        first = server.fields(0)
        self.assertEqual(first["prvni_zaslani"], "true")
        self.assertEqual(self.data.account(1)[0][2], "Kofola 2 l")
        self.assertEqual(self.data.archived(".txt"), [])

        s.start_program()
        # Issued at start with the codes that went out, under the number it took.
        poll_until(lambda: s.check_running() or len(self.data.archived(".txt")) == 1, STEP_LIMIT,
                   lambda: "the interrupted sale was not issued\n" + s.describe())
        self.assertEqual(self.data.account(1), [])
        receipt = self.data.read_text(*os.path.relpath(self.data.archived(".txt")[0], self.data.path).split(os.sep))
        codes = receipt_codes(receipt)
        self.assertEqual(codes.get("BKP"), first["bkp"])
        self.assertEqual(codes.get("PKP"), first["pkp"])
        self.assertIn("Číslo účtenky: 1\r\n", receipt)
        self.assertEqual(self.data.config("ePor"), "2")
        # At the moment the message registered, not the restart's.
        self.assertIn("Datum a čas vydání: %s\r\n" % printed_time(first["dat_trzby"]), receipt)
        self.assertEqual(os.path.basename(self.data.archived(".txt")[0]),
                         first["dat_trzby"][11:19].replace(":", "") + ".txt")

        # The message goes out again as a repeat, and its FIK reaches the archive.
        def confirmed():
            s.check_running()
            return read_profile(self.data.archived(".dat")[0]).get("EET", {}).get("FIK") == FIK

        poll_until(confirmed, STEP_LIMIT, lambda: "the repeat was not confirmed: %r\n%s" % (server.requests, s.describe()))
        self.assertEqual([server.fields(i)["prvni_zaslani"] for i in range(len(server.requests))], ["true", "false"])
        self.assertEqual(server.fields(1)["bkp"], first["bkp"])
        self.assertNotEqual(server.fields(1)["uuid_zpravy"], first["uuid_zpravy"])
        self.assertEqual(self.data.account(1), [])
        s.screenshot("interrupted-sale-issued")

    def test_an_error_answer_keeps_the_sale_with_the_services_message(self):
        server = EetServer(self, scenario="error-kod4")
        s = self.start_shop(server, server.url())
        codes = receipt_codes(self.sell_kofola(s, 0))
        self.assertNotIn("FIK", codes)
        window, rows = self.unsent_list(s, 1)
        self.assertEqual(len(rows), 1, rows)
        self.assertEqual(rows[0][0], "1")
        self.assertEqual(rows[0][4], "Chyba : 4 - Neplatný podpis SOAP zprávy")
        s.screenshot("error-answer-in-the-list")
        # Sent again on request: the service refuses again, the sale stays with its message.
        s.press("Odeslat nyní", within=window)
        poll_until(lambda: s.check_running() or len(server.requests) >= 2, STEP_LIMIT,
                   lambda: "no repeat reached the service\n" + s.describe())
        self.assertEqual(server.fields(1)["prvni_zaslani"], "false")
        self.assertEqual(server.fields(1)["bkp"], codes["BKP"])
        s.press("Zavřít", within=window)
        s.wait_gone(window)
        s.wait_for_button("Neodeslané tržby: 1")


def printed_time(dat_trzby):
    """2024-03-15T09:05:07+01:00 as the receipt prints it: 15.03.2024 9:05:07."""
    y, m, d = dat_trzby[:10].split("-")
    h, mi, sec = dat_trzby[11:19].split(":")
    return "%s.%s.%s %d:%s:%s" % (d, m, y, int(h), mi, sec)


class TaxOfficeReading(RegisterCase):
    """What the EET test server receives is what a tax inspector reads: every request passes the
    official schema, each rate's VAT is in the fields of its kind, the mode is the shop's, and the
    registered time is the one printed on the receipt."""

    def start_shop(self, server, more=None, wait=True):
        def prepare(data):
            keys = server.shop_settings(data.path)
            keys.update(more or {})
            write_profile_keys(data.file("Kasomat.cfg"), "Global", keys)

        return self.start_register({"PouzitDPH": "1", "BezDPH": "0"}, prepare=prepare, wait=wait)

    def pay(self, s, category, goods, archived_before):
        """goods from category paid with F12; the receipt text once it is archived."""
        s.press(category)
        s.tap_goods(goods)
        s.key("F12")
        poll_until(lambda: s.check_running() or len(self.data.archived(".txt")) == archived_before + 1,
                   STEP_LIMIT, lambda: "the sale was not archived\n" + s.describe())
        s.wait_for_sales_screen()
        return self.data.last_receipt()

    def test_the_demo_shops_rates_land_in_their_kinds_fields_at_the_printed_time(self):
        """The demo shop keeps 12 % in slot 1 and 21 % in slot 2: a Kofola (12 %) is first reduced
        (dan2), toilet paper (21 %) basic (dan1). The service answers 1.5 s late; the receipt still
        prints the registered time, and the archive entry is named after it."""
        server = EetServer(self, delay_ms=1500)
        s = self.start_shop(server)
        receipts = [self.pay(s, "Nápoje", "Kofola 2 l", 0), self.pay(s, "Drogerie", "Toaletní papír 8 rolí", 1)]
        poll_until(lambda: s.check_running() or len(server.requests) == 2, STEP_LIMIT,
                   lambda: "the sales did not reach the service: %r" % server.requests)
        sent = [server.fields(0), server.fields(1)]
        for fields in sent:
            self.assertEqual(fields["schema"], "ok", fields)
            self.assertEqual(fields["signature"], "ok", fields)
            self.assertEqual(fields["rezim"], "0", fields)
        vat = lambda f: (f["zakl_dan1"], f["dan1"], f["zakl_dan2"], f["dan2"], f["zakl_dan3"], f["dan3"])
        self.assertEqual(vat(sent[0]), ("0.00", "0.00", "35.62", "4.28", "0.00", "0.00"))
        self.assertEqual(vat(sent[1]), ("74.30", "15.60", "0.00", "0.00", "0.00", "0.00"))

        archive = {}
        for path in self.data.archived(".txt"):
            text = self.data.read_text(*os.path.relpath(path, self.data.path).split(os.sep))
            archive[text] = os.path.splitext(os.path.basename(path))[0]
        for receipt, fields in zip(receipts, sent):
            self.assertIn("Číslo účtenky: %s\r\n" % fields["porad_cis"], receipt)
            self.assertIn("Datum a čas vydání: %s\r\n" % printed_time(fields["dat_trzby"]), receipt)
            self.assertEqual(archive.get(receipt), fields["dat_trzby"][11:19].replace(":", ""))
        self.assertNoErrorLog()

    def test_the_simplified_mode_is_sent_and_an_empty_account_is_not(self):
        server = EetServer(self)
        s = self.start_shop(server, {"EETBeznyRezim": "0"})
        receipt = self.pay(s, "Nápoje", "Kofola 2 l", 0)
        self.assertIn("Zjednodušený režim\r\n", receipt)
        poll_until(lambda: s.check_running() or server.requests, STEP_LIMIT, lambda: "no request")
        self.assertEqual(server.fields(0)["rezim"], "1")
        self.assertEqual(server.fields(0)["schema"], "ok")

        # ZAPLACENO on the emptied account: its receipt, under a number of its own, and no sale.
        s.key("F12")
        poll_until(lambda: s.check_running() or len(self.data.archived(".txt")) == 2, STEP_LIMIT,
                   lambda: "the empty receipt was not issued\n" + s.describe())
        s.wait_for_sales_screen()
        empty = self.data.last_receipt()
        self.assertIn("Číslo účtenky: 2\r\n", empty)
        self.assertNotIn("BKP:", empty)
        self.assertEqual(self.data.config("ePor"), "3")
        self.assertEqual(len(server.requests), 1)
        self.assertNoErrorLog()

    def test_an_expired_certificate_says_so_once_and_stays_as_a_red_line(self):
        server = EetServer(self)

        def expired(data):
            shutil.copyfile(os.path.join(server.certs, "expired.p12"), data.file("Cert", "pokladna.p12"))

        def prepare(data):
            write_profile_keys(data.file("Kasomat.cfg"), "Global", server.shop_settings(data.path))
            expired(data)

        s = self.start_register({"PouzitDPH": "1", "BezDPH": "0"}, prepare=prepare, wait=False)
        title, texts = s.answer_message("OK", START_LIMIT)
        self.assertEqual(title, "Chyba")
        self.assertIn("Platnost certifikátu skončila 01.01.2021", "\n".join(texts))
        self.assertNotIn("Blíží se konec", "\n".join(texts))
        s.wait_for_sales_screen()
        line = s.find(lambda n: n.name == "Platnost certifikátu skončila 01.01.2021", what="the red line")
        picture = s.screenshot("expired-certificate")
        x, y, width, height = s.extents(line)
        red = picture.at(x + 4, y + height // 2)
        self.assertGreater(red[0], 150, red)
        self.assertLess(red[1], 80, red)

        # A sale goes on without telling it again; the line stays.
        self.pay(s, "Nápoje", "Kofola 2 l", 0)
        self.assertIsNone(s.window_showing("Chyba"))
        self.assertIsNotNone(s.find(lambda n: n.name == "Platnost certifikátu skončila 01.01.2021",
                                    required=False))


if __name__ == "__main__":
    unittest.main()
