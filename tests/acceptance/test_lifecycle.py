"""The register's orderly end from outside: SIGTERM (a shutdown of the machine) ends it with exit
code 0 and the last receipt saved."""

import os
import unittest

from driver import STEP_LIMIT, poll_until
from register_case import RegisterCase


class OrderlyEnd(RegisterCase):
    def test_sigterm_ends_with_exit_code_0_and_saves_the_last_receipt(self):
        s = self.start_register()
        s.press("Nápoje")
        s.tap_goods("Kofola 2 l")
        s.wait_for_total("39,9Kč")
        s.key("F12")
        poll_until(lambda: s.check_running() or (self.data.account(1) == [] and self.data.archived(".txt")),
                   STEP_LIMIT, lambda: "the account was not paid\n" + s.describe())
        receipt = self.data.last_receipt()
        self.assertIn("1xKofola 2 l", receipt)
        # The register holds the last receipt itself and writes it again at its end.
        os.remove(self.data.file("LastReceipt.txt"))

        self.assertEqual(s.terminate(), 0, s.output())
        self.assertEqual(self.data.last_receipt(), receipt)
        self.assertNotIn("LeakSanitizer", s.output())
        self.assertNoErrorLog()
        with open(self.data.file("Logs", "startup_trace.log"), encoding="utf-8") as f:
            trace = f.read().splitlines()
        self.assertTrue(trace[-1].endswith("timer: enter state=HALT"), trace[-3:])


if __name__ == "__main__":
    unittest.main()
