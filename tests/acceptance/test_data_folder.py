"""What a shop's disk does to the register: a full disk during a scan and during F12 (a message,
every file as it was, the register goes on), a repair that cannot finish at start (said on the
sales screen, sales refused until "Zkusit znovu" succeeds) and a read-only data folder at start (a
message on the screen and on standard error, a non-zero exit code).

The data folder lives on a small tmpfs of the test's own, which is filled up and freed again, or
mounted read-only: mounting needs root (as in the CI); elsewhere these tests are skipped."""

import errno
import os
import shutil
import subprocess
import unittest
from unittest import mock

from driver import START_LIMIT, STEP_LIMIT, Session, poll_until, read_profile
from register_case import RegisterCase, money


def read_text(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()

KOFOLA = "8594001021024"  # Kofola 2 l, 39,9
VODA = "8594001021017"  # Minerální voda 1,5 l, 14,9
FILLER = ".filler"


def mount(target, options):
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", target], capture_output=True,
                       text=True, timeout=STEP_LIMIT)
    return r.returncode == 0


def unmount(target):
    subprocess.run(["umount", "-l", target], capture_output=True, timeout=STEP_LIMIT)


def record_log_flushed(folder):
    """The sales' files are flushed and the record log holds none of them (the register does this
    a moment after each sale)."""
    path = os.path.join(folder, "Transakce.dat")
    if not os.path.exists(path):
        return True
    with open(path, "rb") as f:
        return f.read() == b"Vendaro transakce 2\n"


def snapshot(folder):
    """Every file of the data folder but the logs and the filler, with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if rel.startswith("Logs") or rel == FILLER:
                continue
            with open(path, "rb") as f:
                files[rel] = f.read()
    return files


class OnItsOwnDisk(RegisterCase):
    """The register's data folder on a tmpfs of 4 MB."""

    def on_tmpfs(self, data, read_only=False):
        if os.geteuid() != 0:
            raise unittest.SkipTest("mounting a tmpfs needs root")
        saved = data.path + ".saved"
        shutil.copytree(data.path, saved)
        if not mount(data.path, "size=4m,mode=0755"):
            raise unittest.SkipTest("cannot mount a tmpfs here")
        self.addCleanup(unmount, data.path)
        shutil.copytree(saved, data.path, dirs_exist_ok=True)
        shutil.rmtree(saved)
        if read_only:
            r = subprocess.run(["mount", "-o", "remount,ro", data.path], capture_output=True, text=True,
                               timeout=STEP_LIMIT)
            self.assertEqual(r.returncode, 0, r.stderr)

    def fill_disk(self):
        """Fills the data folder's disk to the last byte."""
        fd = os.open(self.data.file(FILLER), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            for size in (65536, 1):
                block = b"\0" * size
                try:
                    while True:
                        os.write(fd, block)
                except OSError as e:
                    self.assertEqual(e.errno, errno.ENOSPC)
        finally:
            os.close(fd)

    def free_disk(self):
        os.remove(self.data.file(FILLER))

    def expect_message(self, *parts):
        title, texts = self.s.answer_message("OK")
        text = "\n".join(texts)
        self.assertEqual(title, "Chyba", text)
        for part in parts:
            self.assertIn(part, text)
        return text


class FullDisk(OnItsOwnDisk):
    def test_a_scan_and_F12_on_a_full_disk_are_told_and_change_nothing(self):
        s = self.start_register(prepare=self.on_tmpfs)
        s.scan(VODA)
        s.wait_for_lines(1)
        self.fill_disk()
        poll_until(lambda: record_log_flushed(self.data.path), STEP_LIMIT, "the sale's files were not flushed")
        before = snapshot(self.data.path)

        s.scan(KOFOLA)
        self.expect_message("Prodej se nepodařilo uložit", "plný disk", "Uvolněte místo na disku")
        self.assertEqual(snapshot(self.data.path), before)
        self.assertEqual(len(s.receipt_lines()), 1)

        s.key("F12")
        self.expect_message("Účtenku nelze vydat", "Účet zůstává otevřený")
        self.assertEqual(snapshot(self.data.path), before)
        s.check_running()
        self.assertEqual(self.data.archived(".dat"), [])

        # Room again: the same register sells and is paid.
        self.free_disk()
        s.scan(KOFOLA)
        s.wait_for_lines(2)
        s.key("F12")
        poll_until(lambda: s.check_running() or (self.data.account(1) == [] and self.data.archived(".txt")),
                   STEP_LIMIT, lambda: "the account was not paid\n" + s.describe())
        self.assertEqual(len(self.data.journal()), 1)


class FullDiskDuringPayment(OnItsOwnDisk):
    def fill_leaving(self, pages):
        """Fills the disk and frees pages of 4 KB again."""
        self.fill_disk()
        filler = self.data.file(FILLER)
        os.truncate(filler, max(0, os.path.getsize(filler) - pages * 4096))

    def test_a_receipt_the_full_disk_could_not_record_is_never_charged_again(self):
        s = self.start_register(prepare=self.on_tmpfs)
        kofola_before = self.stock(KOFOLA)
        voda_before = self.stock(VODA)
        s.scan(KOFOLA)
        s.scan(KOFOLA)
        s.wait_for_lines(2)
        # A few pages left: the receipt is issued (numbered, printed), but neither the archive nor
        # the folder of receipts waiting for it can take it. Fewer pages refuse the receipt whole.
        for pages in range(1, 9):
            self.fill_leaving(pages)
            s.key("F12")
            text = self.expect_message()
            if "Účet je uzamčen" in text:
                break
            self.assertTrue("nelze vydat" in text or "nebyla vydána" in text, text)
            self.assertNotIn("Unable to write", text)
            self.assertEqual(len(self.data.account(1)), 2)
            self.free_disk()
        else:
            self.fail("no free space issued the receipt without recording it")
        self.assertIn("Účtenka byla vydána, ale nepodařilo se ji uložit do archivu", text)
        self.assertEqual(self.data.archived(".dat"), [])

        # Nothing goes into the locked account while the disk is full.
        s.scan(VODA)
        self.expect_message("Do účtu nelze přidávat ani z něj odebírat zboží")
        self.assertEqual(len(self.data.account(1)), 2)

        # Room again: the next scan records the receipt first; its lines leave the account.
        self.free_disk()
        s.scan(VODA)
        s.wait_for_lines(1)
        self.assertEqual([line[0] for line in self.data.account(1)], [VODA])
        s.key("F12")
        poll_until(lambda: s.check_running() or (self.data.account(1) == [] and len(self.data.journal()) == 2),
                   STEP_LIMIT, lambda: "the second receipt was not recorded\n" + s.describe())

        # Two receipts: the Kofolas once, the water once; the archive and the stock agree.
        sold = {}
        for dat in self.data.archived(".dat"):
            profile = read_profile(dat)
            for i in range(1, int(profile["Data"]["Polozek"]) + 1):
                line = profile["Data%d" % i]
                sold[line["EAN"]] = sold.get(line["EAN"], 0) + money(line["Kusu"])
        self.assertEqual(sold, {KOFOLA: 2, VODA: 1})
        self.assertEqual(self.stock(KOFOLA), kofola_before - 2)
        self.assertEqual(self.stock(VODA), voda_before - 1)
        receipts = [read_text(t) for t in self.data.archived(".txt")]
        self.assertEqual(sum(1 for t in receipts if "Kofola" in t), 1, receipts)


class FailedRepair(OnItsOwnDisk):
    def test_a_repair_that_fails_at_start_is_shown_and_sales_wait_for_the_retry(self):
        s = self.start_register(prepare=self.on_tmpfs)
        s.scan(KOFOLA)
        s.wait_for_lines(1)
        stock = self.stock(KOFOLA)
        self.assertEqual(s.terminate(), 0, s.output())
        # A kill just after the receipt was issued leaves this record: finished at the next start.
        self.write_issued_record()
        self.fill_disk()

        s.start_program()
        bar = s.find(lambda n: n.name.startswith("Přerušenou operaci ZAPLACENO (Ucet1.dat), účtenka č. 1"),
                     what="the repair's message on the sales screen")
        self.assertIn("Uvolněte místo na disku", bar.name)
        s.screenshot("failed-repair")
        before = snapshot(self.data.path)

        # Every operation that writes is refused with the same words, and changes nothing.
        s.scan(VODA)
        self.expect_message("Přerušenou operaci ZAPLACENO", "„Zkusit znovu“")
        s.key("F12")
        self.expect_message("Přerušenou operaci ZAPLACENO")
        self.assertEqual(snapshot(self.data.path), before)

        # Still full: the retry fails and says so again.
        s.press_and_wait("Zkusit znovu")
        poll_until(lambda: s.find_button("Zkusit znovu", required=False) is not None, STEP_LIMIT,
                   "the retry button went away on a full disk")
        self.assertEqual(snapshot(self.data.path), before)

        self.free_disk()
        s.press("Zkusit znovu")
        poll_until(lambda: s.find_button("Zkusit znovu", required=False) is None, STEP_LIMIT,
                   lambda: "the repair did not finish\n" + s.describe())
        # The receipt is archived and journalled once, the account closed, the stock as sold.
        self.assertFalse(os.path.exists(self.data.file("Transakce.dat")))
        self.assertEqual(self.data.account(1), [])
        journal = self.data.journal()
        self.assertEqual(len(journal), 1)
        self.assertTrue(os.path.exists(journal[0]) and os.path.exists(journal[0][:-4] + ".txt"))
        self.assertEqual(self.stock(KOFOLA), stock)
        self.assertEqual(s.receipt_lines(), [])
        # And the register sells again: the refused code is still in the field, Enter sells it.
        s.key("Return")
        s.wait_for_lines(1)
        self.assertEqual([line[0] for line in self.data.account(1)], [VODA])

    def write_issued_record(self):
        with open(self.data.file("Ucet1.dat"), "rb") as f:
            account = f.read()
        empty = b"[Data]\r\nPolozek=0\r\n"
        lines = ["Účtenka", "Číslo účtenky: 1", "1xKofola 2 l 39,9Kč"]

        def blob(key, data):
            return b"%s %d\n%s\n" % (key, len(data), data)

        record = (b"Vendaro transakce 1\nOperace ZAPLACENO\nUcet Ucet1.dat\nCislo 1\nVydano 1\n"
                  b"Okamzik 2026 12 13 10 15 0\nArchiv Archiv/2026/12/13/101500\nOdlozeno \n")
        record += blob(b"ArchivUcet", account)
        for line in lines:
            record += blob(b"Radek", line.encode())
        record += blob(b"Soubor", b"Ucet1.dat") + blob(b"Obsah", empty) + b"Konec\n"
        with open(self.data.file("Transakce.dat"), "wb") as f:
            f.write(record)


class ReadOnlyFolder(OnItsOwnDisk):
    def test_a_read_only_data_folder_is_told_on_screen_and_on_standard_error(self):
        def prepare(data):
            # A folder the register never ran in: no lock file, a start-up folder missing.
            shutil.rmtree(data.file("SlideShow"), ignore_errors=True)
            self.on_tmpfs(data, read_only=True)

        # The sales screen never comes: the start is told instead.
        with mock.patch.object(Session, "wait_for_sales_screen", lambda session, limit=None: None):
            s = self.start_register(prepare=prepare)
        title, texts = s.answer_message("OK", limit=START_LIMIT)
        text = "\n".join(texts)
        self.assertEqual(title, "Chyba", text)
        self.assertIn("Datová složka není k dispozici.", text)
        self.assertIn("připojený jen pro čtení", text)
        poll_until(lambda: s.program.poll() is not None, STEP_LIMIT, "the register did not end")
        self.assertEqual(s.program.returncode, 1, s.output())
        self.assertIn("vendaro: datová složka není k dispozici: ", s.output())
        self.assertIn("Zkontrolujte, že disk není plný ani připojený jen pro čtení", s.output())


if __name__ == "__main__":
    unittest.main()
