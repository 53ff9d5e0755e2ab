"""What the end-to-end tests share: a virtual X server and a private session
bus with its accessibility bus around the test script, and the steps of a
user who works a program only through the AT-SPI tree (find by role and
name, press, type, wait).

A test script calls start() first: the first run of the script starts Xvfb
and runs the script again under dbus-run-session, whose status it ends with;
the second run gets pyatspi back, or ends with status 77 (skip) when the
accessibility bus cannot be started. A missing tool or package is a failure
that names scripts/setup.
"""

import os
import shutil
import subprocess
import sys
import time
import warnings

SKIP = 77

pyatspi = None
_name = "e2e"


def fail_setup(what):
    print(f"{_name}: {what}; run scripts/setup", file=sys.stderr)
    sys.exit(1)


def _outer(script):
    """Starts Xvfb, then runs this script again under dbus-run-session on that
    display, so the session bus (and the accessibility bus it starts) sees it."""
    for tool in ("Xvfb", "dbus-run-session"):
        if not shutil.which(tool):
            fail_setup(f"{tool} is missing")
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = b""
    with os.fdopen(read_fd, "rb") as r:
        display = r.readline().strip()
    if not display:
        xvfb.kill()
        fail_setup("Xvfb did not start")
    env = dict(os.environ, DISPLAY=":" + display.decode(), CORVANA_E2E_INNER="1")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("AT_SPI_BUS_ADDRESS", None)
    try:
        return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(script)] + sys.argv[1:],
                               env=env)
    finally:
        xvfb.terminate()
        xvfb.wait()


def accessibility_bus():
    """The accessibility bus's address from the session bus (which starts its
    launcher); None with the reason when it cannot be had."""
    try:
        out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                              "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                             capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as e:
        return None, str(e)
    if out.returncode != 0 or "unix:" not in out.stdout:
        return None, (out.stderr or out.stdout).strip()
    return out.stdout.strip(), ""


def start(name, script):
    """Called first by the test script (its path, and its name for messages);
    returns pyatspi."""
    global _name, pyatspi
    _name = name
    if not os.environ.get("CORVANA_E2E_INNER"):
        sys.exit(_outer(script))
    address, why = accessibility_bus()
    if address is None:
        print(f"{name}: SKIP: the accessibility bus cannot be started: {why}", file=sys.stderr)
        sys.exit(SKIP)
    # pyatspi calls GObject methods that newer bindings call deprecated.
    warnings.simplefilter("ignore", DeprecationWarning)
    try:
        import pyatspi as module
    except ImportError:
        fail_setup("python3-pyatspi is missing")
    pyatspi = module
    return module


def wait_for(what, probe, timeout=30.0):
    from gi.repository import GLib

    deadline = time.monotonic() + timeout
    while True:
        try:
            result = probe()
        except GLib.GError:
            # A node that went away between listing and reading it: the tree
            # changes while a window opens or closes. Look again.
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def descendants(node):
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(root, role, name=None, showing=True):
    """The first descendant of that role (and name), on screen unless told."""
    for node in descendants(root):
        try:
            if node.getRole() != role or (name is not None and node.name != name):
                continue
            if showing and not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            return node
        except Exception:
            continue
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def press_opening_a_box(node):
    """Presses a tool button whose work opens a modal box: Qt clicks such a
    button within the call, so the answer comes only when the box closes."""
    try:
        press(node)
    except Exception as e:  # GLib.GError: no reply within AT-SPI's limit
        if "Did not receive a reply" not in str(e):
            raise


def descendants_once(node):
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            yield child


def type_text(text):
    """Types as the keyboard would, into whatever has the focus."""
    for ch in text:
        pyatspi.Registry.generateKeyboardEvent(ord(ch) if ch != " " else 0x20, None, pyatspi.KEY_SYM)
    time.sleep(0.2)


def key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    time.sleep(0.1)
