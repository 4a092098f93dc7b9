"""The day's closing on the real register: two sales, F3, "Uzavřít", Yes. The small report comes
out of a capture queue of a private CUPS scheduler byte for byte, the mail with the small report
and the nine report exports reaches a local SMTP server, the time of the closing is recorded, the
journal is emptied and the archive stays as it was; the next closing names the first one's time.
The report screens fill their grids on "Vygenerovat"."""

import os
import re
import shutil
import subprocess
import unittest
from decimal import ROUND_HALF_UP, Decimal

from driver import STEP_LIMIT, poll_until, read_profile
from register_case import QUEUE, RegisterCase, number_text
from smtp_catcher import SmtpCatcher

TIME = r"\d\d\.\d\d\.\d{4} \d{1,2}:\d\d:\d\d"
RULE = "_" * 52
RECIPIENT = "uzaverka@example.cz"
RATES = {1: "12", 2: "21", 3: "10", 4: "0", 5: "0"}
EXPORTS = ["PohybZbozi", "ReportZbozi", "ReportTrzeb"]


def receipt_vat(gross, rate):
    """A receipt's VAT of the gross of one rate: whole hellers, halves away from zero."""
    gross = Decimal(gross)
    return (gross * Decimal(rate) / (100 + Decimal(rate))).quantize(Decimal("0.01"), ROUND_HALF_UP)


class Closing(RegisterCase):
    def start_shop(self):
        self.smtp = SmtpCatcher().start()
        self.addCleanup(self.smtp.stop)
        settings = {"CharsPerLine": "52", "PouzitDPH": "1", "BezDPH": "0", "MatematickyOdpocet": "1",
                    "SMTPServer": "127.0.0.1", "SMTPPort": str(self.smtp.port), "SMTPUserName": "",
                    "SMTPPassWord": "", "EMail": RECIPIENT}
        settings.update({"DPHSazba%d" % n: r for n, r in RATES.items()})
        return self.start_register(settings, printer=True)

    def sell_and_pay(self, category, name, total, receipts):
        self.s.press(category)
        self.s.tap_goods(name)
        self.s.wait_for_total(total)
        self.s.key("F12")
        self.cups.wait_for_jobs(QUEUE, receipts)
        poll_until(lambda: self.s.check_running() or self.data.account(1) == [], STEP_LIMIT,
                   lambda: "account 1 was not paid\n" + self.s.describe())
        self.s.wait_for_total("0Kč")

    def archive(self):
        files = {}
        for path in self.data.archived(".dat") + self.data.archived(".txt"):
            with open(path, "rb") as f:
                files[path] = f.read()
        return files

    def close_day(self, jobs_before):
        """"Uzavřít" on the closing screen, Yes, the proposed address, OK; the small report's job."""
        closing = self.s.wait_for_window(lambda w: w.name == "Uzávěrka", "closing screen")
        self.s.press("Uzavřít", within=closing)
        self.answer("Potvrzení", "Ano", "Opravdu chcete provést uzávěrku?", limit=60)
        job = self.cups.wait_for_jobs(QUEUE, jobs_before + 1)[jobs_before]
        self.answer("Zadejte cílovou adresu:", "OK", limit=60)
        self.answer("Informace", "OK", "Zpráva v pořádku odeslána.", limit=60)
        poll_until(lambda: self.s.check_running() or self.s.find_button("Uzavřít", closing, required=False),
                   STEP_LIMIT, lambda: "the closing did not end\n" + self.s.describe())
        return job.decode("utf-8")

    def expected_small_report(self, now, previous, total, receipts, lines, vat):
        rows = ["Malý report - UZÁVĚRKA", RULE, "Datum a čas: " + now, "Předchozí uzávěrka: " + previous,
                "Celková tržba: " + number_text(total) + "Kč", "Počet účtenek: %dks" % receipts,
                "Počet Položek: %dks" % lines]
        rows += ["DPH %s%%: %sKč" % (RATES[n], number_text(vat.get(n, 0))) for n in range(1, 6)]
        rows.append(RULE)
        return rows

    def test_closing_prints_mails_records_and_empties_the_journal(self):
        s = self.start_shop()
        self.sell_and_pay("Nápoje", "Kofola 2 l", "39,9Kč", 1)
        self.sell_and_pay("Nápoje", "Pivo ležák 0,5 l", "29,9Kč", 2)
        self.assertEqual(len(self.data.journal()), 2)
        archive = self.archive()

        s.key("F3")
        printed = self.close_day(2)
        lines = printed.split("\n")
        self.assertEqual(lines[-1], "", "the last line ends with a line feed")
        lines = lines[:-1]
        times = [re.fullmatch(prefix + "(" + TIME + ")", line)
                 for prefix, line in (("Datum a čas: ", lines[2]), ("Předchozí uzávěrka: ", lines[3]))]
        self.assertTrue(all(times), printed)
        now, previous = times[0].group(1), times[1].group(1)
        # The VAT the receipts printed: 4,275 and 5,1893 in whole hellers.
        vat = {1: receipt_vat("39.9", 12), 2: receipt_vat("29.9", 21)}
        self.assertEqual(vat, {1: Decimal("4.28"), 2: Decimal("5.19")})
        expected = self.expected_small_report(now, previous, Decimal("69.8"), 2, 2, vat)
        # The first closing ever has no earlier one: it names its own moment.
        self.assertEqual(now, previous)
        self.assertEqual(printed.encode("utf-8"), ("\n".join(expected) + "\n").encode("utf-8"))

        # The mail: the small report and every export, in their order.
        poll_until(lambda: self.smtp.messages(), STEP_LIMIT, "no mail reached the SMTP server")
        (mail,) = self.smtp.messages()
        self.assertEqual(mail.envelope[1], ["<%s>" % RECIPIENT])
        self.assertEqual(str(mail["Subject"]), "Report - Vendaro - UZÁVĚRKA")
        attachments = list(mail.iter_attachments())
        names = [a.get_filename() for a in attachments]
        stem = names[0][:len("hh-nn-ss")] if names else ""
        self.assertRegex(stem, r"^\d\d-\d\d-\d\d$")
        self.assertEqual(names, [stem + "-MalyReportTisk.txt"] +
                         [stem + "-" + report + ext for report in EXPORTS for ext in (".csv", ".xlsx", ".rtf")])
        self.assertEqual(attachments[0].get_payload(decode=True), ("\r\n".join(expected) + "\r\n").encode("utf-8"))
        for attachment in attachments[1::3]:
            self.assertTrue(attachment.get_payload(decode=True).startswith(b"\xff\xfe"), attachment.get_filename())
        for attachment in attachments[2::3]:
            self.assertTrue(attachment.get_payload(decode=True).startswith(b"PK"), attachment.get_filename())
        for attachment in attachments[3::3]:
            self.assertTrue(attachment.get_payload(decode=True).startswith(b"{\\rtf1"), attachment.get_filename())
        day = now.split(" ")[0].split(".")
        folder = self.data.file("Reports", day[2], day[1], day[0])
        self.assertEqual(sorted(os.listdir(folder)), sorted(names))

        # The time recorded, the journal emptied, the archive as it was.
        record = read_profile(self.data.file("Uzaverky.dat"))["Global"]["Predchozi"]
        self.assertRegex(record, "^" + TIME + "$")
        self.assertEqual(self.data.journal(), [])
        self.assertEqual(self.archive(), archive)

        # The next closing names the first one's time and counts nothing.
        printed = self.close_day(3)
        self.assertIn("\nPředchozí uzávěrka: " + record + "\n", printed)
        self.assertIn("\nCelková tržba: 0Kč\nPočet účtenek: 0ks\nPočet Položek: 0ks\n", printed)
        self.assertEqual(self.archive(), archive)
        self.assertNoErrorLog()

    def test_a_report_is_printed_through_cups_with_its_page_header(self):
        import pyatspi
        s = self.start_register(printer=True)
        s.key("F3")
        closing = s.wait_for_window(lambda w: w.name == "Uzávěrka", "closing screen")
        s.press("Vygenerovat", within=closing)
        # "Tisk" comes alive once the reports are generated.
        print_button = poll_until(
            lambda: s.check_running() or next((b for b in [s.find_button("Tisk", closing, required=False)]
                                               if b is not None and b.getState().contains(pyatspi.STATE_ENABLED)),
                                              None),
            STEP_LIMIT, lambda: "\"Tisk\" stayed disabled\n" + s.describe())
        s.press(print_button)
        preview = s.wait_for_window(lambda w: w.name == "Náhled" and s.is_active(w), "print preview")
        s.press("TISK", within=preview)
        s.wait_gone(preview)
        (job,) = self.cups.wait_for_jobs(QUEUE, 1)
        self.assertTrue(job.startswith(b"%PDF"), job[:16])
        if shutil.which("pdftotext") is None:
            self.skipTest("pdftotext (poppler-utils) is missing; scripts/install-deps.sh installs it")
        text = subprocess.run(["pdftotext", "-layout", "-", "-"], input=job, capture_output=True,
                              timeout=STEP_LIMIT, check=True).stdout.decode("utf-8")
        self.assertRegex(text, r"\d\d\.\d\d\.\d{4} +Report Zboží +\d{1,2}:\d\d:\d\d")
        self.assertIn("Jméno zboží:", text)
        self.assertIn("Kofola 2 l", text)
        self.assertRegex(text, r"Str\.1/1 - Vendaro")
        self.assertNoErrorLog()

    def test_report_screens_fill_their_grids(self):
        import pyatspi
        s = self.start_register()
        s.press("Nápoje")
        s.tap_goods("Kofola 2 l")
        s.key("F12")
        poll_until(lambda: s.check_running() or self.data.journal(), STEP_LIMIT,
                   lambda: "the sale was not journalled\n" + s.describe())
        # The payment is over once the screen shows the emptied account: a key typed before then
        # is dropped, as the cashier's would be.
        s.wait_for_total("0Kč")
        s.wait_for_sales_screen()

        def table(window, name):
            return s.find(lambda n: n.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE) and n.name == name,
                          window, what="grid \"%s\"" % name).queryTable()

        def column(t, c):
            return [t.getAccessibleAt(r, c).name for r in range(t.nRows)]

        # The closing screen: every stock card in the goods report, the sale in the movement.
        s.key("F3")
        closing = s.wait_for_window(lambda w: w.name == "Uzávěrka", "closing screen")
        s.press("Vygenerovat", within=closing)
        cards = sorted(f[:-4] for f in os.listdir(self.data.file("SkladoveKarty")) if f.endswith(".dat"))
        goods = poll_until(lambda: s.check_running() or (table(closing, "Report Zboží").nRows and
                                                         table(closing, "Report Zboží")), STEP_LIMIT,
                           lambda: "the goods report stayed empty\n" + s.describe())
        self.assertEqual(sorted(column(goods, 1)), cards)
        self.assertEqual(column(goods, 0), [str(i) for i in range(1, len(cards) + 1)])
        self.assertIn("Účtenek: 1", s.labels(closing))
        self.assertIn("39,9Kč", s.labels(closing))
        s.press(s.find_button("Pohyb Zboží", closing))
        movement = poll_until(lambda: table(closing, "Pohyb Zboží"), STEP_LIMIT, "no movement grid")
        self.assertEqual(column(movement, 2), ["Kofola 2 l", ""])
        self.assertEqual(column(movement, 3)[1], "Celkem:")
        s.press("Zrušit", within=closing)
        s.wait_gone(closing)

        # The goods report of a category: one row per code of the chosen category.
        # F4 goes to the window that has the focus: wait until the sales screen has it back.
        s.wait_for_sales_screen()
        s.key("F4")
        report = s.wait_for_window(lambda w: w.name == "Report", "goods report screen")
        s.press("Vygenerovat", within=report)
        grid = poll_until(lambda: s.check_running() or (table(report, "Report Zboží").nRows and
                                                        table(report, "Report Zboží")), STEP_LIMIT,
                          lambda: "the category report stayed empty\n" + s.describe())
        codes = column(grid, 1)
        categories = []
        for name in os.listdir(self.data.file("Kategorie")):
            with open(self.data.file("Kategorie", name), encoding="utf-8") as f:
                categories.append([line for line in f.read().splitlines()])
        self.assertIn(codes, categories)
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
