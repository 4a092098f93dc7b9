"""An ESC/POS receipt printer on a raw CUPS queue, driven by the real register: a paid sale goes out
as the printer's bytes (code page, the total in double height, the cut, the cash drawer), the
button "Otevřít zásuvku" opens the drawer, and the print page of the settings chooses the code page
and prints the test of the Czech alphabet. The bytes are read back by a small reader of this file,
written apart from the program's encoder."""

import os
import unittest

from driver import STEP_LIMIT, poll_until
from register_case import QUEUE, RegisterCase
from test_settings import SETTINGS_TITLE

ESC, GS, FS = 0x1B, 0x1D, 0x1C
PULSE = "drawer pin 2 50/500 ms"


def read_escpos(data, codec):
    """(commands, lines): the commands by name in order and the printed lines as (text, double
    height). A byte the reader does not know fails the test."""
    commands, lines, pending = [], [], bytearray()
    double = line_double = False
    i = 0
    while i < len(data):
        c = data[i]
        if c == 0x0A:
            lines.append((pending.decode(codec), line_double if pending else double))
            pending = bytearray()
            i += 1
        elif c == ESC:
            cmd = data[i + 1]
            if cmd == ord("@"):
                commands.append("init")
                i += 2
            elif cmd == ord("t"):
                commands.append("code table %d" % data[i + 2])
                i += 3
            elif cmd == ord("!"):
                double = bool(data[i + 2] & 0x10)
                commands.append("mode %d" % data[i + 2])
                i += 3
            elif cmd == ord("a"):
                commands.append("align %d" % data[i + 2])
                i += 3
            elif cmd == ord("d"):
                commands.append("feed %d" % data[i + 2])
                i += 3
            elif cmd == ord("p"):
                commands.append("drawer pin %d %d/%d ms" % (2 if data[i + 2] in (0, 48) else 5,
                                                            data[i + 3] * 2, data[i + 4] * 2))
                i += 5
            else:
                raise AssertionError("unknown ESC %r at %d" % (chr(cmd), i))
        elif c == FS and data[i + 1] == ord("."):
            commands.append("kanji off")
            i += 2
        elif c == GS and data[i + 1] == ord("V"):
            m = data[i + 2]
            commands.append({65: "cut full", 66: "cut partial"}[m])
            i += 4
        elif c < 0x20 or c == 0x7F:
            raise AssertionError("unknown control byte %d at %d" % (c, i))
        else:
            if not pending:
                line_double = double
            pending.append(c)
            i += 1
    if pending:
        raise AssertionError("text without a line feed at the end: %r" % bytes(pending))
    return commands, lines


class EscPosPrinter(RegisterCase):
    def start_escpos(self, extra=None):
        settings = {"TypTiskarny": "1", "EscPosZasuvka": "1", "EscPosOrez": "2", "CharsPerLine": "45",
                    "PouzitDPH": "1", "BezDPH": "0"}
        settings.update(extra or {})
        return self.start_register(settings, printer=True)

    def labelled(self, window, caption):
        """The input a label names (a combo box shows its entry as its name)."""
        import pyatspi
        label = self.s.find(lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == caption, window,
                            what="label \"%s\"" % caption)
        for relation in label.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR and relation.getNTargets() > 0:
                return relation.getTarget(0)
        raise AssertionError("label \"%s\" names no input" % caption)

    def picture(self, name):
        if os.environ.get("VENDARO_ACCEPTANCE_PICTURES"):
            self.s.screenshot(name)

    def test_a_paid_sale_is_escpos_with_the_total_double_a_cut_and_the_drawer(self):
        s = self.start_escpos()
        s.press("Nápoje")
        s.tap_goods("Kofola 2 l")
        s.wait_for_total("39,9Kč")
        s.key("F12")

        job = self.cups.wait_for_jobs(QUEUE, 1)[0]
        poll_until(lambda: s.check_running() or self.data.account(1) == [], STEP_LIMIT,
                   lambda: "the account was not paid\n" + s.describe())
        commands, lines = read_escpos(job, "cp852")
        self.assertEqual(commands, ["init", "kanji off", "code table 18", "mode 16", "mode 0", "cut partial", PULSE])
        receipt = self.data.last_receipt().split("\r\n")[:-1]
        self.assertEqual([text for text, _ in lines], receipt)
        doubled = [text for text, double in lines if double]
        self.assertEqual(len(doubled), 1, lines)
        self.assertTrue(doubled[0].startswith("CELKEM K ÚHRADĚ: "), doubled[0])
        self.assertTrue(doubled[0].endswith("39,9Kč"), doubled[0])
        # Not a byte of UTF-8: "Č" of CP852 is 0xAC.
        self.assertIn("Děkujeme za Vaši návštěvu!".encode("cp852"), job)

        # The drawer again, by the button of the status strip.
        self.picture("sales-drawer-button")
        s.tap("Otevřít zásuvku", within=s.sales_screen())
        jobs = self.cups.wait_for_jobs(QUEUE, 2)
        self.assertEqual(read_escpos(jobs[1], "cp852"), (["init", PULSE], []))
        self.assertNoErrorLog()

    def test_the_print_page_chooses_the_code_page_and_prints_the_test(self):
        import pyatspi
        s = self.start_escpos({"EscPosZasuvka": "0"})
        self.assertIsNone(s.find_button("Otevřít zásuvku", s.sales_screen(), required=False),
                          "no drawer, no drawer button")
        s.key("F2")
        window = s.wait_for_window(lambda w: w.name == SETTINGS_TITLE and s.is_active(w), "settings screen")
        s.press(s.wait_for_button("Tiskárna a Účtenky", window))
        page = self.labelled(window, "Kódová stránka:")
        number = self.labelled(window, "Číslo stránky:")
        self.assertEqual(page.name, "CP852")
        self.assertEqual(s.text_of(number), "18")
        s.tap(page)
        item = poll_until(lambda: s.find(lambda n: n.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU_ITEM)
                                         and n.name == "Windows-1250", None, required=False),
                          STEP_LIMIT, lambda: "no page Windows-1250 to choose\n" + s.describe())
        s.tap(item)
        poll_until(lambda: s.text_of(number) == "45", STEP_LIMIT,
                   lambda: "the number of Windows-1250 did not come\n" + s.describe())
        self.picture("settings-escpos")

        s.tap("Zkušební tisk kódové stránky", within=window)
        job = self.cups.wait_for_jobs(QUEUE, 1)[0]
        commands, lines = read_escpos(job, "cp1250")
        self.assertEqual(commands[:3], ["init", "kanji off", "code table 45"])
        self.assertEqual(commands[-1], "cut partial")
        texts = [text for text, _ in lines]
        self.assertIn("aábcčdďeéěfghiíjklmnňoópqrřsštťuúůvwxyýzž", texts)
        self.assertIn("AÁBCČDĎEÉĚFGHIÍJKLMNŇOÓPQRŘSŠTŤUÚŮVWXYÝZŽ", texts)
        self.assertIn("Příliš žluťoučký kůň úpěl ďábelské ódy.", texts)
        self.assertIn("Kódová stránka: Windows-1250 (číslo 45)", texts)

        s.press("Uložit a zavřít", window)
        s.wait_gone(window)
        s.wait_for_sales_screen()
        saved = self.data.config
        self.assertEqual((saved("TypTiskarny"), saved("EscPosKodovani"), saved("EscPosCisloStranky")),
                         ("1", "1", "45"))
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
