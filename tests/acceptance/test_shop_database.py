"""Two tills of one shop on a shared PostgreSQL database (a private cluster started here): the
sales screen counts the operations the database has not taken yet while it is away, and the goods
report screen's "Report obchodu" adds up both tills."""

import os
import shutil
import subprocess
import tempfile
import unittest

from driver import STEP_LIMIT, make_demo_shop, poll_until
from pg import Postgres
from register_case import RegisterCase

VODA = "8594001021017"  # Minerální voda 1,5 l, 14,9
KOFOLA = "8594001021024"  # Kofola 2 l, 39,9
DATABASE = "obchod"


class ShopDatabase(RegisterCase):
    def setUp(self):
        root = tempfile.mkdtemp(prefix="vendaro-shopdb-")
        self.addCleanup(shutil.rmtree, root, True)
        os.chmod(root, 0o755)  # the server's user must reach its folder inside
        self.pg = Postgres(os.path.join(root, "pg"))
        if not self.pg.available():
            raise unittest.SkipTest("PostgreSQL 15 is missing (scripts/install-deps.sh installs it)")
        self.pg.init()
        self.pg.start()
        self.addCleanup(self.pg.stop)
        self.pg.sql("postgres", "CREATE DATABASE " + DATABASE)

    def rows(self, statement):
        """The rows of a query; none while the till has not made the tables yet."""
        try:
            return self.pg.sql(DATABASE, statement)
        except subprocess.CalledProcessError:
            return []

    def counter(self, s):
        """The caption of the sales screen's shop counter while it shows; None while hidden."""
        import pyatspi
        label = s.find(lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name.startswith("Neodesláno do obchodu"),
                       s.sales_screen(), required=False)
        return label.name if label is not None else None

    def sell_and_pay(self, s, code):
        s.scan(code)
        s.wait_for_lines(1)
        s.key("F12")
        s.wait_for_lines(0)

    def test_the_counter_shows_what_waits_while_the_database_is_stopped(self):
        s = self.start_register(self.pg.settings(DATABASE, "Kasa A"))
        poll_until(lambda: self.rows("SELECT count(*) FROM schema_version") == ["1"], STEP_LIMIT,
                   "the till did not reach the shop database")
        self.pg.stop()
        self.sell_and_pay(s, VODA)
        # The line into the account and the receipt wait; the sale did not.
        poll_until(lambda: self.counter(s) == "Neodesláno do obchodu: 2", STEP_LIMIT,
                   lambda: "no counter of 2 waiting operations\n" + s.describe())
        s.screenshot("shop-counter")
        self.pg.start()
        poll_until(lambda: self.counter(s) is None, STEP_LIMIT, "the counter stayed after the database came back")
        self.assertEqual(self.rows("SELECT druh FROM operace WHERE cislo > 0 ORDER BY cislo"), ["Prodej", "ZAPLACENO"])
        self.assertEqual(self.rows("SELECT sum(castka)::numeric(10,1) FROM polozky"), ["14.9"])
        self.assertNoErrorLog()

    def test_the_shop_report_adds_up_both_tills(self):
        import pyatspi
        # Till A sells a water and ends; till B sells a Kofola and shows the whole shop.
        a = self.start_register(self.pg.settings(DATABASE, "Kasa A"))
        self.sell_and_pay(a, VODA)
        poll_until(lambda: self.rows("SELECT count(*) FROM operace WHERE druh = 'ZAPLACENO'") == ["1"],
                   STEP_LIMIT, "till A's receipt did not reach the database")
        self.assertEqual(a.terminate(), 0)

        # The second till: its own copy of the shop on the same desktop.
        till_b = os.path.join(a.root, "pokladna-b")
        os.makedirs(till_b)
        keys = {"TiskUctenky": "0", "KopieUctenky": "0"}
        keys.update(self.pg.settings(DATABASE, "Kasa B"))
        a.data = make_demo_shop(till_b, keys)
        self.data = a.data
        a.start_program()
        b = a
        self.sell_and_pay(b, KOFOLA)
        poll_until(lambda: self.rows("SELECT count(*) FROM operace WHERE druh = 'ZAPLACENO'") == ["2"],
                   STEP_LIMIT, "till B's receipt did not reach the database")
        b.key("F4")
        report = b.wait_for_window(lambda w: w.name == "Report", "goods report screen")
        b.press("Report obchodu", within=report)
        window = b.wait_for_window(lambda w: w.name == "Report obchodu" and b.is_active(w), "shop report window")
        b.press("Vytvořit", within=window)

        def grid():
            t = b.find(lambda n: n.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE) and
                       n.name == "Report obchodu", window, what="shop report grid").queryTable()
            return t if t.nRows else None

        table = poll_until(lambda: b.check_running() or grid(), STEP_LIMIT,
                           lambda: "the shop report stayed empty\n" + b.describe())
        rows = [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)] for r in range(table.nRows)]
        takings = {row[2]: row[5] for row in rows if row[1] == "Tržba pokladny"}
        self.assertEqual(takings, {"Kasa A": "14,9", "Kasa B": "39,9"})
        total = [row for row in rows if row[1] == "Tržba obchodu"]
        self.assertEqual(total[0][5], "54,8")
        # Both receipts paid in cash to the heller, as each till issued them.
        self.assertEqual({row[2]: (row[4], row[5]) for row in rows if row[1] == "Placeno"}, {"hotově": ("2", "54,8")})
        self.assertEqual([row[5] for row in rows if row[1] == "Zaokrouhlení"], ["0"])
        # The first till brought the demo shop's cards and levels; each till sold one piece.
        goods = {row[2]: row for row in rows if row[1] == "Zboží"}
        self.assertEqual((goods[VODA][3], goods[VODA][8], goods[VODA][11]), ("Minerální voda 1,5 l", "1", "47"))
        self.assertEqual((goods[KOFOLA][8], goods[KOFOLA][11]), ("1", "23"))
        b.screenshot("shop-report")
        self.assertNoErrorLog()


if __name__ == "__main__":
    unittest.main()
