"""A private PostgreSQL 15 cluster for the acceptance tests: initdb and postgres in a folder of the
test, as "nobody" when the test runs as root (PostgreSQL never runs as root), listening on
127.0.0.1 on a free port; logins over TCP need the password."""

import os
import shutil
import socket
import subprocess
import time

BIN = "/usr/lib/postgresql/15/bin/"
USER = "vendaro"
PASSWORD = "zkouska-heslo"


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Postgres:
    def __init__(self, root):
        self.root = root
        self.data = os.path.join(root, "data")
        self.port = _free_port()
        self.process = None
        self.uid, self.gid = (65534, 65534) if os.getuid() == 0 else (os.getuid(), os.getgid())

    def available(self):
        return os.access(BIN + "postgres", os.X_OK)

    def _as_owner(self):
        if os.getuid() == 0:
            os.setgroups([])
            os.setgid(self.gid)
            os.setuid(self.uid)

    def init(self):
        os.makedirs(self.root, exist_ok=True)
        os.chmod(self.root, 0o755)
        os.chown(self.root, self.uid, self.gid)
        password = os.path.join(self.root, "heslo")
        with open(password, "w") as f:
            f.write(PASSWORD + "\n")
        os.chown(password, self.uid, self.gid)
        subprocess.run([BIN + "initdb", "-D", self.data, "-U", USER, "--pwfile", password, "--auth-local=trust",
                        "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"],
                       check=True, capture_output=True, cwd="/", preexec_fn=self._as_owner)

    def start(self):
        log = open(os.path.join(self.root, "postgres.log"), "ab")
        self.process = subprocess.Popen(
            [BIN + "postgres", "-D", self.data, "-p", str(self.port), "-k", self.root,
             "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off"],
            stdout=log, stderr=subprocess.STDOUT, cwd="/", preexec_fn=self._as_owner)
        log.close()
        deadline = time.monotonic() + 60
        while subprocess.run([BIN + "pg_isready", "-q", "-h", self.root, "-p", str(self.port)]).returncode != 0:
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise AssertionError("postgres did not start")
            time.sleep(0.05)

    def stop(self):
        if self.process is not None:
            self.process.send_signal(2)  # fast shutdown
            self.process.wait(timeout=60)
            self.process = None

    def sql(self, database, statement):
        """One statement through psql on the cluster's socket; its output rows."""
        out = subprocess.run([BIN + "psql", "-h", self.root, "-p", str(self.port), "-U", USER, "-d", database,
                              "-At", "-v", "ON_ERROR_STOP=1", "-c", statement],
                             check=True, capture_output=True, text=True)
        return [line for line in out.stdout.split("\n") if line]

    def settings(self, database, till):
        """The Kasomat.cfg keys of a till on that database."""
        return {"ObchodDBServer": "127.0.0.1", "ObchodDBPort": str(self.port), "ObchodDBDatabaze": database,
                "ObchodDBUzivatel": USER, "ObchodDBHeslo": PASSWORD, "NazevPokladny": till}
