"""The update check of the real register against an HTTPS server on 127.0.0.1: at the end of
start-up a different published version brings the question; Yes starts the updater UpDate of the
data folder and the register ends in order, or, without an updater, says so and goes on."""

import http.server
import os
import signal
import ssl
import stat
import subprocess
import threading
import time
import unittest

from driver import STEP_LIMIT, poll_until, stop_process_group
from register_case import RegisterCase

VODA = "8594001021017"  # Minerální voda 1,5 l


def test_certificates(test):
    """The folder of the test certificates (made by the EET test server on its first start)."""
    program = os.environ.get("VENDARO_EET_SERVER")
    if not program or not os.access(program, os.X_OK):
        raise AssertionError("VENDARO_EET_SERVER must name the built EET test server (CTest sets it)")
    process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    test.addCleanup(stop_process_group, process, signal.SIGTERM)
    first = process.stdout.readline()
    fields = dict(part.split("=", 1) for part in first.split())
    if "certs" not in fields:
        raise AssertionError("the EET test server did not start: " + first)
    stop_process_group(process, signal.SIGTERM)
    return fields["certs"]


class UpdateServer:
    """GET /kasomat/UpDate.dat over HTTPS with the test server certificate. The answer comes after
    a while, within the register's time-outs, so that start-up is over when the question comes;
    silent: every request waits unanswered until the test ends."""

    def __init__(self, test, certs, description, silent=False, delay=2.5):
        self.requests = []
        self.released = threading.Event()
        self.answered = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                if silent:
                    server.released.wait(60)
                    return
                time.sleep(delay)
                body = description.encode("utf-8")
                try:
                    self.send_response(200 if self.path == "/kasomat/UpDate.dat" else 404)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                except OSError:
                    pass  # the register gave up before the answer came
                finally:
                    server.answered.set()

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

    def stop(self):
        self.released.set()
        self.httpd.shutdown()
        self.httpd.server_close()

    def url(self):
        return "https://127.0.0.1:%d" % self.httpd.server_address[1]


class UpdateCheck(RegisterCase):
    def start_with_update(self, published, updater, silent=False, delay=2.5):
        certs = test_certificates(self)
        self.server = UpdateServer(self, certs, "[UPDATE]\r\nVer=%s\r\n" % published, silent, delay)

        def prepare(data):
            if updater:
                path = data.file("UpDate")
                with open(path, "w") as f:
                    # The marker appears whole: the test reads it as soon as it exists.
                    f.write("#!/bin/sh\npwd > updater-ran.part && mv updater-ran.part updater-ran\n")
                os.chmod(path, stat.S_IRWXU)

        return self.start_register(settings={"AdresaAktualizaci": self.server.url()},
                                   extra_env={"SSL_CERT_FILE": os.path.join(certs, "root-ca.pem")},
                                   prepare=prepare)

    def wait_for_trace(self, s, text):
        """Waits until the register's trace holds text: the background check writes its outcome
        there before it could bring up anything, and brings up nothing unless it offers an update."""
        trace = self.data.file("Logs", "startup_trace.log")

        def traced():
            s.check_running()
            try:
                with open(trace, encoding="utf-8") as f:
                    return text in f.read()
            except FileNotFoundError:
                return False

        poll_until(traced, 60, lambda: "the trace does not say %r\n%s" % (text, s.describe()))

    def answer_question(self, s, caption):
        """The question comes up on its own: in front, but the keyboard stays with the code field,
        so a scanner's code and its Enter go to the sale and answer nothing. A tap answers it."""
        box = s.wait_for_window(lambda w: w.name == "Potvrzení", "update question", 60)
        self.assertIn("Existuje nová verze, přejete si aktualizovat nyní?\nMístní verze: 1.35\n"
                      "Vzdálená verze: 1.36", "\n".join(t for t in s.labels(box) if t))
        poll_until(lambda: s.check_running() or s.in_front("Potvrzení"), STEP_LIMIT,
                   lambda: "the question is covered: %r" % s.x_windows())
        self.assertTrue(s.code_field_has_focus(), s.describe())
        lines = len(s.receipt_lines())
        s.scan(VODA)
        s.wait_for_lines(lines + 1)
        self.assertIsNotNone(s.window_showing("Potvrzení"), "the scanner's Enter answered the question")
        self.assertFalse(os.path.exists(self.data.file("updater-ran")))
        s.tap(s.find_button(caption, box))
        s.wait_gone(box)

    def test_yes_starts_the_updater_and_the_register_ends_in_order(self):
        s = self.start_with_update("1.36", updater=True)
        self.answer_question(s, "Ano")
        marker = self.data.file("updater-ran")
        poll_until(lambda: os.path.exists(marker), STEP_LIMIT, "the updater did not run")
        with open(marker) as f:
            self.assertEqual(f.read().strip(), os.path.realpath(self.data.path))
        # The register goes through KONEC: the splash screen for three seconds, then it ends.
        poll_until(lambda: s.program.poll() is not None, STEP_LIMIT, "the register did not end")
        self.assertEqual(s.program.returncode, 0, s.output())
        self.assertEqual(self.server.requests, ["/kasomat/UpDate.dat"])
        self.assertNoErrorLog()

    def test_yes_without_an_updater_says_so_and_the_register_goes_on(self):
        s = self.start_with_update("1.36", updater=False)
        self.answer_question(s, "Ano")
        title, texts = s.answer_message("OK")
        self.assertEqual(title, "Chyba")
        self.assertIn("nebyl nalezen", " ".join(texts))
        s.wait_for_sales_screen()
        s.scan(VODA)
        s.wait_for_lines(2)  # the one scanned while the question was up, and this one
        s.check_running()
        self.assertNoErrorLog()

    def test_the_check_on_demand_tells_its_outcome_and_a_failure_ends_nothing(self):
        s = self.start_with_update("1.35", updater=True)
        poll_until(lambda: self.server.requests, STEP_LIMIT, "the register did not ask the server")
        # The background check is over: an equal version shows nothing.
        self.wait_for_trace(s, "Update check: local version 1.35, published version 1.35, no update")
        self.assertIsNone(s.window_showing("Potvrzení"))
        s.key("ctrl+F5")
        title, texts = s.answer_message("OK")
        self.assertEqual((title, texts[-1]), ("Informace", "Používáte aktuální verzi 1.35."))

        self.server.stop()
        s.wait_for_sales_screen()
        s.key("ctrl+F5")
        title, texts = s.answer_message("OK")
        self.assertEqual(title, "Chyba")
        self.assertIn("Dostupnost aktualizací nelze zjistit", " ".join(texts))
        s.wait_for_sales_screen()
        s.scan(VODA)
        s.wait_for_lines(1)
        self.assertFalse(os.path.exists(self.data.file("updater-ran")))
        self.assertNoErrorLog()

    def test_a_silent_server_neither_holds_start_up_nor_shows_anything(self):
        s = self.start_with_update("1.36", updater=True, silent=True)
        poll_until(lambda: self.server.requests, STEP_LIMIT, "the register did not ask the server")
        # The cashier sells while the check waits for the server.
        s.scan(VODA)
        s.wait_for_lines(1)
        # The check gave up on its own; nothing has come up.
        self.wait_for_trace(s, "Update check: failed: ")
        s.check_running()
        self.assertTrue(s.code_field_has_focus(), s.describe())
        self.assertIsNone(s.window_showing("Potvrzení"))
        self.assertIsNone(s.window_showing("Chyba"))
        self.assertFalse(os.path.exists(self.data.file("updater-ran")))
        self.assertNoErrorLog()

    def test_a_server_that_answers_after_seven_seconds_is_given_up_without_a_question(self):
        s = self.start_with_update("1.36", updater=True, delay=7)
        self.wait_for_trace(s, "Update check: failed: Server aktualizací neodpověděl včas (5 s)")
        # The server's late answer changes nothing: no question, the register sells on.
        poll_until(self.server.answered.is_set, 60, "the server did not finish its answer")
        s.scan(VODA)
        s.wait_for_lines(1)
        self.assertIsNone(s.window_showing("Potvrzení"))
        self.assertEqual(self.server.requests, ["/kasomat/UpDate.dat"])
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
