"""The cashier's hands and eyes for the acceptance tests.

A Session brings up a desktop of its own (Xvfb on a free display, the openbox window manager, a
private D-Bus session bus with the accessibility bus) and the real register on a data folder,
then drives it from outside as people do:
- keys through the X server (xdotool): a scanner is a keyboard that types the code and Enter
  within a few milliseconds;
- buttons, tabs, fields, labels and lists found by their visible caption or accessible name over
  AT-SPI (pyatspi), pressed with their accessible action, their texts read from there;
- screenshots of the X screen (ImageMagick's import) where what is drawn matters;
- the data folder's files read to check effects.

Every process a session starts runs in its own process group and is ended with it; processes
started on its behalf (by D-Bus activation) carry the session's marker in their environment and
are ended by their id as well. All waits are bounded polls.
"""

import glob
import importlib.util
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
FIXTURES = os.path.join(SOURCE, "tests", "fixtures")
DEMO_SHOP = os.path.join(SOURCE, "data", "demo")

# Bounds of the waits: generous for a sanitizer build on a busy two-core machine; only a broken
# program ever reaches them.
START_LIMIT = 60.0
STEP_LIMIT = 30.0
POLL = 0.02

SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
SALES_TITLE = "Talvora - Vendaro - EET"
# The set-up a data folder without Kasomat.cfg shows first; start-up presses its "Přeskočit"
# unless the test asks to answer it (Session.start(wait=False)).
FIRST_RUN_TITLE = "Nová prodejna"
# The on-screen keyboard a tap into a field opens (the setting "Klávesnice na obrazovce").
KEYBOARD = "Klávesnice"

AT_SPI_LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]
AT_SPI_REGISTRYDS = ["/usr/libexec/at-spi2-registryd", "/usr/lib/at-spi2-core/at-spi2-registryd"]


# ---------------------------------------------------------------------------------------------
# Small helpers


# The accessible description of the sales screen's notice line.
NOTICE_DESCRIPTION = "Hlášení pokladny"


def poll_until(predicate, limit, describe):
    """Calls predicate every few milliseconds until it returns a true value, which is returned.
    After limit seconds the test fails with describe() (a text or a callable giving one)."""
    deadline = time.monotonic() + limit
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(describe() if callable(describe) else describe)
        time.sleep(POLL)


def stop_process_group(process, sig=signal.SIGTERM, grace=5.0):
    """Ends a child started with start_new_session=True and everything in its process group."""
    if process is None:
        return
    try:
        os.killpg(process.pid, sig)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass


def find_tool(candidates):
    for c in candidates:
        if os.path.isabs(c):
            if os.access(c, os.X_OK):
                return c
        elif shutil.which(c):
            return shutil.which(c)
    return None


def require_tools():
    """Skips the test, naming what is missing, when a tool of the desktop is not installed."""
    missing = [t for t in ("Xvfb", "openbox", "xdotool", "xprop", "xmodmap", "dbus-daemon", "dbus-send", "import")
               if shutil.which(t) is None]
    if find_tool(AT_SPI_LAUNCHERS) is None:
        missing.append("at-spi-bus-launcher (at-spi2-core)")
    if find_tool(AT_SPI_REGISTRYDS) is None:
        missing.append("at-spi2-registryd (at-spi2-core)")
    if importlib.util.find_spec("pyatspi") is None:
        missing.append("pyatspi (python3-pyatspi)")
    if missing:
        raise unittest.SkipTest("missing tools (scripts/install-deps.sh installs them): " + ", ".join(missing))


# ---------------------------------------------------------------------------------------------
# Data folder


def read_profile(path):
    """An INI-style file of the register as {section: {key: value}}; {} when it does not exist."""
    sections, current = {}, None
    try:
        with open(path, encoding="utf-8", newline="") as f:
            text = f.read()
    except FileNotFoundError:
        return {}
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif current is not None and "=" in line:
            key, value = line.split("=", 1)
            current.setdefault(key, value)
    return sections


def write_profile_keys(path, section, values):
    """Sets keys of one section, keeping the others (the demo shop's Kasomat.cfg is UTF-8, CR LF)."""
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    start = lines.index("[%s]" % section)
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")), len(lines))
    pending = dict(values)
    for i in range(start + 1, end):
        key = lines[i].split("=", 1)[0]
        if key in pending:
            lines[i] = "%s=%s" % (key, pending.pop(key))
    lines[end:end] = ["%s=%s" % kv for kv in pending.items()]
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


class DataFolder:
    """The shop's files as the register leaves them."""

    def __init__(self, path):
        self.path = path

    def file(self, *parts):
        return os.path.join(self.path, *parts)

    def read_text(self, *parts):
        with open(self.file(*parts), encoding="utf-8", newline="") as f:
            return f.read()

    def stock(self, code):
        return read_profile(self.file("SkladoveKarty", code + ".dat")).get("Global", {}).get("Skladem")

    def account(self, n):
        """The lines of Ucet<n>.dat as (code, quantity, name) tuples."""
        profile = read_profile(self.file("Ucet%d.dat" % n))
        count = int(profile.get("Data", {}).get("Polozek", "0") or 0)
        return [(profile.get("Data%d" % i, {}).get("EAN"), profile.get("Data%d" % i, {}).get("Kusu"),
                 profile.get("Data%d" % i, {}).get("Jmeno")) for i in range(1, count + 1)]

    def config(self, key):
        return read_profile(self.file("Kasomat.cfg")).get("Global", {}).get(key)

    def archived(self, extension):
        """Files of the receipt archive with that extension (".dat", ".txt"), sorted."""
        return sorted(glob.glob(self.file("Archiv", "**", "*" + extension), recursive=True))

    def journal(self):
        try:
            return [l for l in self.read_text("Reports", "NextReport.dat").split("\r\n") if l]
        except FileNotFoundError:
            return []

    def last_receipt(self):
        return self.read_text("LastReceipt.txt")

    def error_logs(self):
        return glob.glob(self.file("Logs", "*_errors.log"))


def make_demo_shop(root, settings):
    """The demo shop in root/obchod with these Kasomat.cfg keys set; returns its DataFolder."""
    data = os.path.join(root, "obchod")
    shutil.copytree(DEMO_SHOP, data)
    write_profile_keys(os.path.join(data, "Kasomat.cfg"), "Global", settings)
    return DataFolder(data)


# ---------------------------------------------------------------------------------------------
# Screenshots


class Picture:
    """An RGB picture of the X screen (PPM from ImageMagick's import)."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            raw = f.read()
        fields, pos = [], 0
        while len(fields) < 4:
            while raw[pos:pos + 1].isspace():
                pos += 1
            if raw[pos:pos + 1] == b"#":
                pos = raw.index(b"\n", pos)
                continue
            start = pos
            while not raw[pos:pos + 1].isspace():
                pos += 1
            fields.append(raw[start:pos])
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise AssertionError("unexpected picture format in " + path)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = raw[pos + 1:]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])


def brightness(rgb):
    return (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) // 1000


def luminance(rgb):
    """Relative luminance of an sRGB colour (WCAG 2)."""
    def channel(c):
        c = c / 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    """The WCAG contrast ratio of two colours (1 to 21)."""
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def text_contrast(picture, box):
    """The contrast of a text drawn in box (x, y, width, height) of a screenshot: its ground is the
    colour most pixels have, its ink the colour farthest from the ground (the middle of a stroke;
    the edges are blended by antialiasing)."""
    x0, y0, w, h = box
    counts = {}
    for y in range(max(0, y0), min(picture.height, y0 + h)):
        for x in range(max(0, x0), min(picture.width, x0 + w)):
            rgb = picture.at(x, y)
            counts[rgb] = counts.get(rgb, 0) + 1
    if not counts:
        raise AssertionError("the box %r lies off the screenshot" % (box,))
    ground = max(counts, key=counts.get)
    ink = max(counts, key=lambda c: contrast(c, ground))
    return contrast(ink, ground), ground, ink


# ---------------------------------------------------------------------------------------------
# The session


class Session:
    """One desktop with the register on a data folder. Use start(), then the helpers; every
    process ends through the test's cleanups, also when the test fails."""

    def __init__(self, test, binary, data, extra_env=None, home=None, screen=None):
        self.test = test
        self.screen = screen or (SCREEN_WIDTH, SCREEN_HEIGHT)
        self.binary = binary
        self.data = data if isinstance(data, DataFolder) else DataFolder(data)
        self.extra_env = dict(extra_env or {})
        self.root = tempfile.mkdtemp(prefix="vendaro-acc-")
        test.addCleanup(shutil.rmtree, self.root, True)
        self.home = home or os.path.join(self.root, "home")
        os.makedirs(self.home, exist_ok=True)
        self.marker = uuid.uuid4().hex
        self.display = None
        self.env = None
        self.program = None
        self._app = None

    # ---- bringing it up ----

    def start(self, wait=True):
        """Brings up the desktop and the register; with wait, until the sales screen shows."""
        require_tools()
        self.test.addCleanup(self._sweep)
        self._start_x()
        self._czech_keys()
        self._start_buses()
        self._start_window_manager()
        self._connect_accessibility()
        self.start_program(wait)
        return self

    def _spawn(self, args, name, env=None, **kwargs):
        log = open(os.path.join(self.root, name + ".log"), "wb")
        process = subprocess.Popen(args, env=env or self.env, stdin=subprocess.DEVNULL,
                                   stdout=kwargs.pop("stdout", log), stderr=log,
                                   start_new_session=True, **kwargs)
        log.close()
        self.test.addCleanup(stop_process_group, process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        base = dict(os.environ)
        base["VENDARO_ACCEPTANCE_SESSION"] = self.marker
        self.xvfb = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 "%dx%dx24" % self.screen, "-nolisten", "tcp", "-noreset"],
                                "xvfb", env=base, pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + STEP_LIMIT
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            chunk = os.read(read_end, 64)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise AssertionError("Xvfb did not start:\n" + self.log("xvfb"))
        self.display = ":" + number.decode().strip()

        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("DBUS_", "XDG_", "QT_", "WAYLAND", "AT_SPI", "NO_AT_BRIDGE"))}
        env.update({
            "DISPLAY": self.display,
            "HOME": self.home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "TZ": "Europe/Prague",
            "VENDARO_ACCEPTANCE_SESSION": self.marker,
        })
        self.env = env

    def _czech_keys(self):
        """Czech letters on keys of their own, as on a Czech keyboard: xdotool then presses them
        instead of remapping a key for a moment, which the program may see too late."""
        letters = "aacute ccaron dcaron eacute ecaron iacute ncaron oacute rcaron scaron tcaron uacute uring yacute zcaron"
        script = "".join("keycode %d = %s %s\n" % (230 + i, sym, sym[0].upper() + sym[1:])
                         for i, sym in enumerate(letters.split()))
        r = subprocess.run(["xmodmap", "-"], input=script, env=self.env, capture_output=True, text=True,
                           timeout=STEP_LIMIT)
        if r.returncode != 0:
            raise AssertionError("xmodmap failed: " + r.stderr)

    def _start_buses(self):
        bus = os.path.join(self.root, "bus")
        address = "unix:path=" + bus
        self.dbus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=" + address], "dbus")
        poll_until(lambda: os.path.exists(bus) or self.dbus.poll() is not None, STEP_LIMIT,
                   "the session bus did not start")
        if self.dbus.poll() is not None:
            raise AssertionError("dbus-daemon ended:\n" + self.log("dbus"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

        self.launcher = self._spawn([find_tool(AT_SPI_LAUNCHERS), "--launch-immediately"], "at-spi-bus")

        def a11y_bus_ready():
            r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.env,
                               capture_output=True, text=True, timeout=STEP_LIMIT)
            return r.returncode == 0 and "unix:" in r.stdout

        poll_until(a11y_bus_ready, STEP_LIMIT, lambda: "the accessibility bus did not start:\n" + self.log("at-spi-bus"))
        self.registryd = self._spawn([find_tool(AT_SPI_REGISTRYDS)], "at-spi-registryd")

    def _start_window_manager(self):
        self.wm = self._spawn(["openbox", "--sm-disable"], "openbox")

        def managed():
            r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                               capture_output=True, text=True, timeout=STEP_LIMIT)
            return "window id" in r.stdout

        poll_until(managed, STEP_LIMIT, lambda: "openbox did not take the screen:\n" + self.log("openbox"))

    def _connect_accessibility(self):
        # libatspi finds the accessibility bus through DISPLAY and the session bus of this
        # process; a connection left from an earlier session in the same process is dropped.
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.env["DBUS_SESSION_BUS_ADDRESS"]
        import pyatspi
        global _atspi_used
        if _atspi_used:
            pyatspi.Atspi.exit()
            pyatspi.Atspi.init()
        _atspi_used = True

    def program_env(self):
        env = dict(self.env)
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        env.update(self.extra_env)
        return env

    def start_program(self, wait=True):
        """Starts the register and, with wait, waits until the sales screen shows; the splash
        screen's "Pokračovat" is pressed when start-up leaves it in front, and the set-up of a new
        shop is skipped."""
        self.program_out = os.path.join(self.root, "vendaro.out")
        out = open(self.program_out, "wb")
        self.program = subprocess.Popen([self.binary, "--data-dir", self.data.path], env=self.program_env(),
                                        stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        out.close()
        self.test.addCleanup(stop_process_group, self.program, signal.SIGKILL)
        self._app = None
        if wait:
            self.wait_for_sales_screen(START_LIMIT)

    def wait_for_sales_screen(self, limit=STEP_LIMIT):
        def shown():
            self.check_running()
            setup = self.window_showing(FIRST_RUN_TITLE)
            if setup is not None and self.is_active(setup):
                self.press("Přeskočit", within=setup)
                self.wait_gone(setup)
            splash = self.find_button("Pokračovat", required=False)
            if splash is not None and self.window_showing(SALES_TITLE) is None:
                self.press(splash)
            window = self.window_showing(SALES_TITLE)
            return window is not None and self.is_active(window) and self.code_field_has_focus()

        poll_until(shown, limit, lambda: "the sales screen did not come up with the code field focused\n"
                   + self.describe())

    # ---- the program ----

    def check_running(self):
        if self.program is not None and self.program.poll() is not None:
            raise AssertionError("the register ended with %s\n%s" % (self.program.returncode, self.output()))

    def output(self):
        try:
            with open(self.program_out, errors="replace") as f:
                return f.read()[-20000:]
        except (FileNotFoundError, AttributeError):
            return ""

    def log(self, name):
        try:
            with open(os.path.join(self.root, name + ".log"), errors="replace") as f:
                return f.read()[-5000:]
        except FileNotFoundError:
            return ""

    def terminate(self, limit=START_LIMIT):
        """SIGTERM to the register; its exit code."""
        self.program.send_signal(signal.SIGTERM)
        try:
            return self.program.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise AssertionError("the register did not end after SIGTERM\n" + self.output())

    def _sweep(self):
        """Ends, by id, any process still carrying this session's marker (D-Bus activated ones)."""
        mine = ("VENDARO_ACCEPTANCE_SESSION=" + self.marker).encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if mine in f.read().split(b"\0"):
                        os.kill(int(entry), signal.SIGKILL)
            except (OSError, ProcessLookupError):
                pass

    # ---- keys through the X server ----

    def xdotool(self, *args):
        self.check_running()
        r = subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True,
                           timeout=STEP_LIMIT)
        if r.returncode != 0:
            raise AssertionError("xdotool %s failed: %s" % (" ".join(args), r.stderr))

    def type(self, text):
        self.xdotool("type", "--delay", "5", "--", text)

    def key(self, *keys):
        self.xdotool("key", "--delay", "5", *keys)

    def scan(self, code):
        """A barcode scanner: the digits and Enter within a few milliseconds."""
        # xdotool types a carriage return as the Return key (a line feed is another key); its
        # "type" takes every further argument as text, so Enter cannot be a chained "key".
        self.xdotool("type", "--delay", "2", "--", code + "\r")

    def click_at(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def centre(self, target, within=None):
        """The middle of the place AT-SPI gives for a button (or an object given), as (x, y)."""
        import pyatspi
        obj = target if not isinstance(target, str) else self.wait_for_button(target, within)
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x + box.width // 2, box.y + box.height // 2

    # ---- the window manager's view ----

    def x_windows(self):
        """The viewable windows the window manager keeps, bottom to top, as (title, (x, y, width,
        height) of the frame, decorations included)."""
        def run(*args):
            r = subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=STEP_LIMIT)
            return r.stdout if r.returncode == 0 else ""

        listing = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        ids = re.findall(r"0x[0-9a-fA-F]+", listing.split("#", 1)[-1]) if "#" in listing else []
        found = []
        for wid in ids:
            info = run("xwininfo", "-id", wid)
            if "IsViewable" not in info:
                continue
            title = re.search(r'xwininfo: Window id: \S+ "(.*)"', info)
            fields = {k: int(v) for k, v in re.findall(
                r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+)", info, re.M)}
            extents = re.findall(r"-?\d+", run("xprop", "-id", wid, "_NET_FRAME_EXTENTS").split("=", 1)[-1])
            left, right, top, bottom = (list(map(int, extents)) + [0, 0, 0, 0])[:4]
            name = title.group(1) if title else ""
            # Qt adds the program's name to the title it gives the window manager.
            name = re.sub(r" \u2014 Vendaro$", "", name)
            found.append((name, (fields["Absolute upper-left X"] - left,
                                                             fields["Absolute upper-left Y"] - top,
                                                             fields["Width"] + left + right,
                                                             fields["Height"] + top + bottom)))
        return found

    def mapped(self, title):
        """True when the window manager shows a window of that title."""
        return any(t == title for t, _ in self.x_windows())

    def in_front(self, title):
        """True when the window of that title is shown and no other window lies over any part of it."""
        stack = self.x_windows()
        mine = [i for i, (t, _) in enumerate(stack) if t == title]
        if not mine:
            return False
        i = mine[-1]
        x, y, w, h = stack[i][1]
        for _, (ox, oy, ow, oh) in stack[i + 1:]:
            if ox < x + w and x < ox + ow and oy < y + h and y < oy + oh:
                return False
        return True

    def extents(self, obj):
        """(x, y, width, height) of an accessible object on the screen."""
        import pyatspi
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def screenshot(self, name):
        path = os.path.join(self.root, name + ".ppm")
        r = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8",
                            "ppm:" + path],
                           env=self.env, capture_output=True, text=True, timeout=STEP_LIMIT)
        if r.returncode != 0:
            raise AssertionError("import failed: " + r.stderr)
        keep = os.environ.get("VENDARO_ACCEPTANCE_PICTURES")
        if keep:
            os.makedirs(keep, exist_ok=True)
            subprocess.run(["convert", path, os.path.join(keep, "%s.%s.png" % (self.test.id(), name))],
                           capture_output=True, timeout=STEP_LIMIT)
        return Picture(path)

    # ---- accessibility ----

    def app(self):
        import pyatspi
        if self._app is not None:
            try:
                if self._app.name == "vendaro":
                    return self._app
            except Exception:
                pass
        self._app = None
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            try:
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "vendaro":
                    # No main loop runs here to apply the program's change events to a cache:
                    # every question goes to the program itself.
                    child.set_cache_mask(pyatspi.Atspi.Cache.NONE)
                    child.clear_cache()
                    self._app = child
                    break
            except Exception:
                continue
        return self._app

    def windows(self):
        """The register's top-level windows that are on the screen."""
        import pyatspi
        app = self.app()
        if app is None:
            return []
        found = []
        for i in range(app.childCount):
            try:
                w = app.getChildAtIndex(i)
                if w is not None and w.getState().contains(pyatspi.STATE_SHOWING):
                    found.append(w)
            except Exception:
                continue
        return found

    def window_showing(self, title):
        for w in self.windows():
            if w.name == title:
                return w
        return None

    def is_active(self, window):
        import pyatspi
        return window.getState().contains(pyatspi.STATE_ACTIVE)

    def active_window(self):
        for w in self.windows():
            if self.is_active(w):
                return w
        return None

    def descendants(self, root, predicate, showing=True):
        """Accessible objects under root for which predicate holds, in tree order."""
        import pyatspi
        found = []
        stack = [root]
        while stack:
            node = stack.pop()
            try:
                count = node.childCount
                children = [node.getChildAtIndex(i) for i in range(count)]
            except Exception:
                continue
            for child in reversed(children):
                if child is None:
                    continue
                try:
                    if showing and not child.getState().contains(pyatspi.STATE_SHOWING):
                        continue
                    stack.append(child)
                except Exception:
                    continue
            if node is not root:
                try:
                    if predicate(node):
                        found.append(node)
                except Exception:
                    continue
        return found

    def find(self, predicate, within=None, required=True, what="object"):
        roots = [within] if within is not None else self.windows()
        for root in roots:
            hits = self.descendants(root, predicate)
            if hits:
                return hits[0]
        if required:
            raise AssertionError("no %s on the screen\n%s" % (what, self.describe()))
        return None

    def find_button(self, caption, within=None, required=True):
        import pyatspi
        roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_PAGE_TAB,
                 pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_CHECK_BOX)
        return self.find(lambda n: n.getRole() in roles and n.name == caption, within, required,
                         "button \"%s\"" % caption)

    def tap_goods(self, name):
        """A tap on a goods button, and the line it adds to the receipt list."""
        before = len(self.receipt_lines())
        self.press_goods(name)
        self.wait_for_lines(before + 1)

    def find_goods(self, name, required=True):
        """A goods button by the goods' name; its caption may end with the stock level ("[48]")."""
        import pyatspi
        pattern = re.compile(re.escape(name) + r"( \[[^]]*\])?")
        return self.find(lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and pattern.fullmatch(n.name or ""),
                         None, required, "goods button \"%s\"" % name)

    def press_goods(self, name):
        self.press(poll_until(lambda: self.check_running() or self.find_goods(name, required=False), STEP_LIMIT,
                              lambda: "no goods button \"%s\"\n%s" % (name, self.describe())))

    def wait_for_button(self, caption, within=None, limit=STEP_LIMIT):
        return poll_until(lambda: self.check_running() or self.find_button(caption, within, required=False),
                          limit, lambda: "no button \"%s\" on the screen\n%s" % (caption, self.describe()))

    def press(self, target, within=None):
        """Presses a button (or an object given) with its accessible action."""
        obj = target if not isinstance(target, str) else self.wait_for_button(target, within)
        action = obj.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("Press", "press", "click", "Toggle", "toggle", "SetFocus"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        if action.nActions == 0:
            raise AssertionError("%s \"%s\" has no action" % (obj.getRoleName(), obj.name))
        action.doAction(0)

    def press_and_wait(self, caption, within=None):
        """Presses a button and waits until its click has been handled. Qt answers the accessible
        press with an animated click: the button goes down at once and is clicked when it comes
        up a moment later, after the call has returned; a check that nothing changed would
        otherwise pass before the handler ran."""
        import pyatspi
        button = self.wait_for_button(caption, within)
        self.press(button)
        poll_until(lambda: self.check_running() or not button.getState().contains(pyatspi.STATE_PRESSED),
                   STEP_LIMIT, lambda: "\"%s\" stayed pressed\n%s" % (caption, self.describe()))

    def tap(self, target, within=None):
        """A finger on a button (by caption) or on an object: a click in its middle, where AT-SPI
        says it is. A window over it takes the click, as on a touch screen. target may also be an
        (x, y) place found earlier with centre(), for a tap while the program is busy and answers
        no questions."""
        point = target if isinstance(target, tuple) else self.centre(target, within)
        # Never the very point of the last tap (a key tapped twice): xdotool's synchronous move
        # would wait for a move that does not come.
        if point == getattr(self, "_last_tap", None):
            point = (point[0] + 1, point[1])
        self._last_tap = point
        self.click_at(*point)

    def find_field(self, name, within=None, required=True):
        """An input (text field, combo box, spin box) by its accessible name."""
        import pyatspi
        roles = (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON,
                 pyatspi.ROLE_PASSWORD_TEXT)
        return self.find(lambda n: n.getRole() in roles and n.name == name, within, required,
                         "field \"%s\"" % name)

    def labelled(self, window, caption):
        """The input a label names (a combo box shows its entry as its name)."""
        import pyatspi
        label = self.find(lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == caption, window,
                          what="label \"%s\"" % caption)
        for relation in label.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR and relation.getNTargets() > 0:
                return relation.getTarget(0)
        return self.find_field(caption, window)

    def editable(self, field):
        """The text a field holds as AT-SPI gives it: an editable combo box's is its line edit's."""
        import pyatspi
        if field.getRole() == pyatspi.ROLE_COMBO_BOX:
            for i in range(field.childCount):
                child = field.getChildAtIndex(i)
                if child is not None and child.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
                    return child
        return field

    def screen_keyboard(self, within=None, limit=STEP_LIMIT):
        """The on-screen keyboard shown (in the window given)."""
        import pyatspi
        return poll_until(
            lambda: self.check_running() or self.find(
                lambda n: n.name == KEYBOARD and n.getRole() not in (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LABEL),
                within, required=False),
            limit, lambda: "no on-screen keyboard\n" + self.describe())

    def keyboard_key(self, board, name):
        """A key of the on-screen keyboard by what it types now ("a", "Č", "Mezera", "Vymazat pole")."""
        import pyatspi
        roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)
        return poll_until(lambda: self.check_running() or self.find(
            lambda n: n.getRole() in roles and n.name == name, board, required=False), STEP_LIMIT,
            lambda: "no key \"%s\" on the on-screen keyboard\n%s" % (name, self.describe()))

    def tap_menu_item(self, menu, item):
        """A tap on a menu of the sales screen's menu bar, then on its item, both found where AT-SPI
        says (a press would wait for the window the item opens to close)."""
        import pyatspi
        entry = self.find(lambda n: n.name == menu and n.getRoleName() != "label", self.sales_screen(),
                          what="menu \"%s\"" % menu)
        place = self.extents(entry)
        self.tap(entry)

        def opened():
            # The open menu's items hang under the menu bar's entry, which may carry the same name.
            hits = self.descendants(self.sales_screen(), lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM
                                    and n.name == item and self.extents(n) != place)
            return hits[0] if hits else None

        self.tap(poll_until(lambda: self.check_running() or opened(), STEP_LIMIT,
                            lambda: "no menu item \"%s\"\n%s" % (item, self.describe())))

    def tap_in(self, field):
        """A finger on a field (a little left of its middle, never the point of the last tap); the
        on-screen keyboard opens for it."""
        x, y, w, h = self.extents(field)
        self.taps = getattr(self, "taps", 0) + 1
        self.tap((x + w // 3 + self.taps % 5, y + h // 2))

    def type_by_taps(self, field, text, clear=True):
        """Taps field, then text on the on-screen keyboard, each key once the one before it has
        typed: a capital through the caps key, a blank by "Mezera". With clear, "Vymazat pole"
        empties the field first (for numbers, the keypad's "C")."""
        self.tap_in(field)
        board = self.screen_keyboard()
        shown = self.editable(field)
        if clear:
            clearing = self.find(lambda n: n.name in ("Vymazat pole", "C"), board, what="a clearing key")
            self.tap(clearing)
            poll_until(lambda: self.check_running() or self.text_of(shown) == "", STEP_LIMIT,
                       lambda: "the field still holds %r\n%s" % (self.text_of(shown), self.describe()))
        typed = self.text_of(shown)
        for ch in text:
            if ch.isalpha() and ch != ch.lower():
                self.tap(self.keyboard_key(board, "Velká písmena"))
                self.keyboard_key(board, ch)  # the letters show capitals now
            self.tap(self.keyboard_key(board, "Mezera" if ch == " " else ch))
            typed += ch
            poll_until(lambda: self.check_running() or self.text_of(shown) == typed, STEP_LIMIT,
                       lambda: "the field holds %r, not %r\n%s" % (self.text_of(shown), typed, self.describe()))

    def hide_keyboard(self):
        """"Skrýt klávesnici": the on-screen keyboard goes."""
        board = self.screen_keyboard()
        self.tap(self.keyboard_key(board, "Skrýt klávesnici"))
        poll_until(lambda: self.check_running() or self.find(lambda n: n.name == KEYBOARD, None, required=False) is None,
                   STEP_LIMIT, lambda: "the on-screen keyboard stays\n" + self.describe())

    def text_of(self, obj):
        try:
            t = obj.queryText()
            return t.getText(0, -1)
        except NotImplementedError:
            return obj.name

    def focused(self):
        """The accessible object that has the keyboard focus, or None."""
        import pyatspi
        window = self.active_window()
        if window is None:
            return None
        hits = self.descendants(window, lambda n: n.getState().contains(pyatspi.STATE_FOCUSED))
        return hits[-1] if hits else None

    def code_field_has_focus(self):
        """True when the sales screen's code field (the first editable text of the screen's top
        panel) has the keyboard focus: where a scanner's keys land."""
        import pyatspi
        focus = self.focused()
        if focus is None:
            return False
        if focus.getRole() not in (pyatspi.ROLE_TEXT, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY):
            return False
        window = self.window_showing(SALES_TITLE)
        if window is None:
            return False
        fields = self.descendants(window, lambda n: n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_COMBO_BOX,
                                                                    pyatspi.ROLE_ENTRY))
        if not fields:
            return False
        first = fields[0]
        return first == focus or focus in self.descendants(first, lambda n: True)

    def labels(self, within):
        import pyatspi
        return [n.name for n in self.descendants(within, lambda n: n.getRole() == pyatspi.ROLE_LABEL)]

    # ---- the sales screen, read as the cashier reads it ----

    def sales_screen(self):
        w = self.window_showing(SALES_TITLE)
        if w is None:
            raise AssertionError("the sales screen is not shown\n" + self.describe())
        return w

    def total(self):
        """The big total of the open account ("28,9Kč")."""
        for text in self.labels(self.sales_screen()):
            if re.fullmatch(r"-?[0-9]+(,[0-9]+)?Kč", text or ""):
                return text
        raise AssertionError("no total on the sales screen\n" + self.describe())

    def receipt_list(self):
        import pyatspi
        return self.find(lambda n: n.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE)
                         and n.childCount >= 0, self.sales_screen(), what="receipt list")

    def receipt_lines(self):
        """The texts of the receipt list's lines, in order."""
        import pyatspi
        lst = self.receipt_list()
        lines = []
        for i in range(lst.childCount):
            item = lst.getChildAtIndex(i)
            if item is not None and item.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL):
                lines.append(item.name)
        return lines

    def notice(self):
        """The notice line of the sales screen (a refusal at the code field), None when none shows."""
        import pyatspi
        window = self.window_showing(SALES_TITLE)
        if window is None:
            return None
        lines = self.descendants(window, lambda n: n.getRole() == pyatspi.ROLE_LABEL
                                 and n.description == NOTICE_DESCRIPTION)
        return lines[0].name if lines else None

    def wait_for_notice(self, text, limit=STEP_LIMIT):
        """Waits until the sales screen's notice line holds text; no message box may show meanwhile."""
        def shown():
            self.check_running()
            for w in self.windows():
                if w.name in ("Informace", "Chyba"):
                    raise AssertionError("a message box took the keyboard\n" + self.describe())
            return text in (self.notice() or "")

        poll_until(shown, limit, lambda: "no notice %r on the sales screen\n%s" % (text, self.describe()))

    def wait_for_lines(self, count, limit=STEP_LIMIT):
        """Waits until the receipt list holds count lines; returns them."""
        lines = []

        def holds():
            self.check_running()
            lines[:] = self.receipt_lines()
            return len(lines) == count

        poll_until(holds, limit, lambda: "the receipt list does not hold %d lines: %r\n%s"
                   % (count, self.receipt_lines(), self.describe()))
        return lines

    def wait_for_total(self, text, limit=STEP_LIMIT):
        poll_until(lambda: self.check_running() or self.total() == text, limit,
                   lambda: "the total is %r, not %r\n%s" % (self.total(), text, self.describe()))

    def tap_line(self, index):
        """A finger on line index of the receipt list."""
        import pyatspi
        item = self.receipt_list().getChildAtIndex(index)
        box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.click_at(box.x + box.width // 2, box.y + box.height // 2)
        poll_until(lambda: item.getState().contains(pyatspi.STATE_SELECTED), STEP_LIMIT,
                   "the tapped line is not selected")

    # ---- message boxes and dialogs ----

    def wait_for_window(self, predicate, what, limit=STEP_LIMIT):
        """A window of the register for which predicate holds, once the window manager has put it
        on the screen. AT-SPI calls a window showing as soon as the program has asked for it; a
        tap before the window manager maps it (slow under load) lands on whatever lay there."""
        def found():
            self.check_running()
            for w in self.windows():
                if predicate(w) and self.mapped(w.name):
                    return w
            return None

        return poll_until(found, limit, lambda: "no %s on the screen\n%s" % (what, self.describe()))

    def wait_for_message(self, limit=STEP_LIMIT):
        """The message box in front: (window, its texts)."""
        import pyatspi
        roles = (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
        box = self.wait_for_window(lambda w: w.getRole() in roles and self.is_active(w)
                                   and w.name in ("Informace", "Chyba", "Potvrzení"), "message box", limit)
        return box, [t for t in self.labels(box) if t]

    def answer_message(self, button, limit=STEP_LIMIT):
        """Presses button on the message box in front and waits until the box has gone: (its title,
        its texts)."""
        box, texts = self.wait_for_message(limit)
        title = box.name
        self.press(button, within=box)
        self.wait_gone(box)
        return title, texts

    def wait_gone(self, window, limit=STEP_LIMIT):
        import pyatspi

        def gone():
            self.check_running()
            try:
                return not window.getState().contains(pyatspi.STATE_SHOWING)
            except Exception:
                return True

        poll_until(gone, limit, lambda: "\"%s\" is still shown\n%s" % (window.name, self.describe()))

    def x_focus(self):
        """The X window with the input focus, by its title (what the window manager activated)."""
        r = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=self.env, capture_output=True,
                           text=True, timeout=STEP_LIMIT)
        return (r.stdout.strip() or r.stderr.strip()) or "(none)"

    def describe(self):
        """What is on the screen, for failure messages."""
        import pyatspi
        lines = ["windows shown:"]
        try:
            for w in self.windows():
                lines.append("  %s \"%s\"%s" % (w.getRoleName(), w.name, " (active)" if self.is_active(w) else ""))
                for n in self.descendants(w, lambda n: n.getRole() in (
                        pyatspi.ROLE_LABEL, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TEXT,
                        pyatspi.ROLE_LIST_ITEM))[:40]:
                    lines.append("    %s \"%s\"" % (n.getRoleName(), n.name))
        except Exception as e:  # the description must never hide the real failure
            lines.append("  (cannot list: %s)" % e)
        lines.append("X input focus: " + self.x_focus())
        if self.program is not None and self.program.poll() is not None:
            lines.append("the register ended with %s" % self.program.returncode)
        lines.append("register output:\n" + self.output()[-4000:])
        return "\n".join(lines)


_atspi_used = False
