"""A tiny SMTP server on 127.0.0.1 that keeps every message it is given, for the tests that
check the register's mail. Speaks just enough of SMTP for a client without TLS or login: EHLO or
HELO, MAIL, RCPT, DATA, RSET, NOOP, QUIT."""

import email
import email.policy
import socketserver
import threading


class _Handler(socketserver.StreamRequestHandler):
    timeout = 30

    def reply(self, text):
        self.wfile.write((text + "\r\n").encode("ascii"))
        self.wfile.flush()

    def handle(self):
        catcher = self.server.catcher
        catcher.arrived.set()
        # A held server greets only once released: the client waits as for a slow server.
        catcher.released.wait(60)
        self.reply("220 catcher ESMTP")
        sender, recipients = None, []
        while True:
            line = self.rfile.readline()
            if not line:
                return
            command = line.decode("ascii", "replace").strip()
            verb = command[:4].upper()
            if verb == "EHLO":
                self.reply("250-catcher")
                self.reply("250-8BITMIME")
                self.reply("250 SIZE 52428800")
            elif verb == "HELO":
                self.reply("250 catcher")
            elif verb == "MAIL":
                sender, recipients = command[10:].strip(), []
                self.reply("250 OK")
            elif verb == "RCPT":
                recipients.append(command[8:].strip())
                self.reply("250 OK")
            elif verb == "DATA":
                self.reply("354 End data with <CR><LF>.<CR><LF>")
                data = bytearray()
                while True:
                    chunk = self.rfile.readline()
                    if not chunk or chunk == b".\r\n":
                        break
                    if chunk.startswith(b".."):
                        chunk = chunk[1:]
                    data += chunk
                self.server.catcher._keep(sender, recipients, bytes(data))
                self.reply("250 OK queued")
            elif verb == "RSET":
                sender, recipients = None, []
                self.reply("250 OK")
            elif verb == "NOOP":
                self.reply("250 OK")
            elif verb == "QUIT":
                self.reply("221 Bye")
                return
            else:
                self.reply("502 Command not implemented")


class _Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


class SmtpCatcher:
    """start() listens on a free port of 127.0.0.1 (self.port); messages() are the caught ones
    as email.message.EmailMessage objects with .envelope = (sender, recipients). hold() makes it a
    slow server until release()."""

    def __init__(self):
        self.arrived = threading.Event()
        self.released = threading.Event()
        self.released.set()
        self._lock = threading.Lock()
        self._messages = []
        self._server = None
        self.port = None

    def start(self):
        self._server = _Server(("127.0.0.1", 0), _Handler)
        self._server.catcher = self
        self.port = self._server.server_address[1]
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        return self

    def hold(self):
        """From now on a connection waits for release() before the server greets it; arrived is
        set when one comes."""
        self.arrived.clear()
        self.released.clear()

    def release(self):
        self.released.set()

    def stop(self):
        self.released.set()
        if self._server is not None:
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    def _keep(self, sender, recipients, data):
        message = email.message_from_bytes(data, policy=email.policy.default)
        message.envelope = (sender, list(recipients))
        with self._lock:
            self._messages.append(message)

    def messages(self):
        with self._lock:
            return list(self._messages)
