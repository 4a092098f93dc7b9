"""A private CUPS scheduler with capture queues, for the acceptance tests.

cupsd runs in the foreground in its own process group with its configuration, spool and local
socket in a temporary folder, and the project's capture backend (tests/fixtures/cups/capture),
which appends each job's bytes to a file and records "<job id> <size>" in a .jobs file beside it.
The register reaches the scheduler through CUPS_SERVER; its default printer is the one
`lpoptions -d` set in the HOME given here.
"""

import os
import shutil
import signal
import socket
import subprocess

from driver import FIXTURES, poll_until, stop_process_group

START_LIMIT = 30.0
JOB_LIMIT = 60.0


class Cups:
    def __init__(self, root, home):
        """root: an empty folder of the test; home: the HOME the register will run with."""
        self.root = root
        self.home = home
        self.socket = os.path.join(root, "cups.sock")
        self.process = None

    # ---- life ----

    def start(self):
        for sub in ("serverbin/backend", "spool", "cache", "state", "log", "tmp", "capture"):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)
        os.symlink("/usr/lib/cups/filter", os.path.join(self.root, "serverbin/filter"))
        os.symlink("/usr/lib/cups/daemon", os.path.join(self.root, "serverbin/daemon"))
        backend = os.path.join(self.root, "serverbin/backend/capture")
        shutil.copyfile(os.path.join(FIXTURES, "cups", "capture"), backend)
        # As root CUPS runs a backend of mode 0700 as root (the capture folder stays private);
        # as an ordinary user the backend must be readable by all.
        os.chmod(backend, 0o700 if os.geteuid() == 0 else 0o755)
        self._write_configuration()
        out = open(os.path.join(self.root, "cupsd.out"), "wb")
        self.process = subprocess.Popen(
            ["cupsd", "-f", "-c", os.path.join(self.root, "cupsd.conf"),
             "-s", os.path.join(self.root, "cups-files.conf")],
            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
            env=self.env(), start_new_session=True)
        out.close()

        def ready():
            if self.process.poll() is not None:
                raise AssertionError("cupsd ended at start:\n" + self._log())
            return self._can_connect() and self.run(["lpstat", "-r"]).returncode == 0

        poll_until(ready, START_LIMIT, lambda: "cupsd did not answer:\n" + self._log())

    def stop(self):
        if self.process is not None:
            stop_process_group(self.process, signal.SIGTERM, 10.0)
            self.process = None

    # ---- what the tests use ----

    def env(self):
        """The environment for CUPS tools and for the register: this scheduler, this HOME."""
        env = dict(os.environ)
        env.update({"CUPS_SERVER": self.socket, "CUPS_SERVERROOT": self.root, "HOME": self.home})
        for name in ("LPDEST", "PRINTER"):
            env.pop(name, None)
        return env

    def run(self, args):
        return subprocess.run(args, env=self.env(), stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=START_LIMIT)

    def run_ok(self, args):
        result = self.run(args)
        if result.returncode != 0:
            raise AssertionError(" ".join(args) + " failed: " + result.stdout + result.stderr)
        return result.stdout

    def add_queue(self, name, default=True):
        """A raw queue that captures its jobs; made the user's default printer when asked."""
        self.run_ok(["lpadmin", "-p", name, "-E", "-v", "capture:" + self._capture_file(name)])
        if default:
            self.run_ok(["lpoptions", "-d", name])

    def jobs(self, queue):
        """The jobs the queue has completed, each as the bytes the printer received."""
        path = self._capture_file(queue)
        try:
            with open(path + ".jobs") as f:
                index = [line.split() for line in f if line.strip()]
            with open(path, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return []
        result, offset = [], 0
        for _, size in index:
            size = int(size)
            if offset + size > len(data):
                break
            result.append(data[offset:offset + size])
            offset += size
        return result

    def wait_for_jobs(self, queue, count):
        poll_until(lambda: len(self.jobs(queue)) >= count, JOB_LIMIT,
                   lambda: "queue %s completed %d of %d jobs:\n%s"
                   % (queue, len(self.jobs(queue)), count, self._log()))
        return self.jobs(queue)

    def pending_jobs(self, queue):
        return len(self.run_ok(["lpstat", "-o", queue]).splitlines())

    # ---- inside ----

    def _capture_file(self, queue):
        return os.path.join(self.root, "capture", queue)

    def _log(self):
        text = ""
        for name in ("cupsd.out", "log/error_log"):
            try:
                with open(os.path.join(self.root, name), errors="replace") as f:
                    text += f.read()
            except FileNotFoundError:
                pass
        return text

    def _can_connect(self):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.connect(self.socket)
            return True
        except OSError:
            return False
        finally:
            s.close()

    def _write_configuration(self):
        r = self.root
        files = ("ServerRoot {r}\nRequestRoot {r}/spool\nServerBin {r}/serverbin\n"
                 "CacheDir {r}/cache\nStateDir {r}/state\nTempDir {r}/tmp\n"
                 "AccessLog {r}/log/access_log\nErrorLog {r}/log/error_log\n"
                 "PageLog {r}/log/page_log\nPrintcap {r}/printcap\nFileDevice No\n").format(r=r)
        if os.geteuid() == 0:
            files += "User lp\nGroup lp\nSystemGroup root\n"
        else:
            import grp
            files += "SystemGroup %s\n" % grp.getgrgid(os.getegid()).gr_name
        with open(os.path.join(r, "cups-files.conf"), "w") as f:
            f.write(files)
        # Only this test reaches the socket: every operation is open to it without authentication.
        with open(os.path.join(r, "cupsd.conf"), "w") as f:
            f.write("LogLevel info\nListen %s\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                    "ErrorPolicy stop-printer\n<Location />\n  Order allow,deny\n  Allow all\n"
                    "</Location>\n<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                    "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                    "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n" % self.socket)
