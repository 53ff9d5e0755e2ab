#!/usr/bin/python3
"""The configurator driven as a user with a screen reader drives it: the real
program (corvana-dbconfig of the bin folder) on a virtual X server, under a
private session bus with its accessibility bus, found and worked only through
the AT-SPI tree (names and roles, actions, text), on a demo settings folder of
its own per test. The results are read back from config.ini and bases.ini.

Run by CTest from the bin folder (CORVANA_BIN_DIR names it otherwise). Skips
(status 77) only when the accessibility bus cannot be started; a missing tool
or package is a failure that names scripts/setup.
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

BIN = os.environ.get("CORVANA_BIN_DIR") or os.getcwd()
PROGRAM = os.path.join(BIN, "corvana-dbconfig")
TITLE = "Configurar Conexión a Base de datos"


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import atspi_harness  # noqa: E402
from atspi_harness import (descendants, descendants_once, find, key, press,  # noqa: E402,F401
                           press_opening_a_box, type_text, wait_for)

pyatspi = atspi_harness.start("e2e_dbconfig", __file__)


def read_ini(path):
    """Sections and keys as the suite's reader sees them: names without case,
    the first of each wins; the file's sections in order."""
    with open(path, "rb") as f:
        raw = f.read()
    text = raw[2:].decode("utf-16-le") if raw.startswith(b"\xff\xfe") else raw.decode("utf-8", "replace")
    sections, order, current = {}, [], None
    for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        stripped = line.strip()
        if stripped.startswith("["):
            name = stripped[1:].split("]", 1)[0].strip()
            order.append(name)
            current = sections.setdefault(name.lower(), {})
        elif current is not None and "=" in line and not stripped.startswith(";"):
            key, value = line.split("=", 1)
            current.setdefault(key.strip().lower(), value.strip())
    return order, sections


def bases_ini(program):
    """The list file that the program's config.ini names."""
    _, config = read_ini(program.file("config.ini"))
    folder = config["bases"]["baseini"]
    return os.path.join(folder if os.path.isabs(folder) else os.path.join(program.dir, folder), "bases.ini")







class Program:
    """corvana-dbconfig on a fresh demo folder, and its window in the tree."""

    def __init__(self, engine=None, prepare=None, folder=None):
        """folder: the settings folder of an earlier program, used as it is."""
        self.dir = folder or tempfile.mkdtemp(prefix="e2e-dbconfig-")
        self.env = dict(os.environ, CORVANA_CONFIG_DIR=self.dir,
                        CORVANA_CRYPT_KEY_FILE=os.path.join(self.dir, "crypt.key"),
                        QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        if not folder:
            subprocess.run([os.path.join(BIN, "demo-settings"), self.dir, os.path.join(self.dir, "demo.sqlite")],
                           env=self.env, check=True, stdout=subprocess.DEVNULL)
        if engine:
            self.set_engine(engine)
        if prepare:
            prepare(self)
        # The registry is started first: a program that comes up while it is
        # still being activated may never be listed on the desktop.
        pyatspi.Registry.getDesktop(0).childCount
        self.process = subprocess.Popen([PROGRAM], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # A start that fails leaves neither the program nor its folder behind.
        try:
            self.app = wait_for("the program in the accessibility tree", self.find_app)
            self.window = wait_for("the window", lambda: self.top_level(TITLE))
        except BaseException:
            self.close()
            raise

    def set_engine(self, engine):
        path = self.file("config.ini")
        with open(path, "rb") as f:
            text = f.read().decode("cp1252")
        text = text.replace("Motor=SQLite", "Motor=" + engine)
        with open(path, "wb") as f:
            f.write(text.encode("cp1252"))

    def file(self, name):
        return os.path.join(self.dir, name)

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in descendants_once(desktop):
            try:
                if app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def top_level(self, name=None, other_than=None):
        """A window of the program: by its name, or any but other_than."""
        for node in descendants_once(self.app):
            try:
                if (name is None or node.name == name) and not (other_than and node == other_than) \
                        and node.getState().contains(pyatspi.STATE_SHOWING):
                    return node
            except Exception:
                continue
        return None

    def control(self, role, name):
        return wait_for(f"{name!r}", lambda: find(self.window, role, name))

    def wait_end(self, timeout=30.0):
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError("the program did not end")
        out, err = self.process.communicate()
        return self.process.returncode, err.decode("utf-8", "replace")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)





def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def labels(root):
    return [n.name for n in descendants(root) if n.getRole() == pyatspi.ROLE_LABEL]


def result_box(p):
    """The box of a test that connected and its text (not the wait window
    that may come first)."""
    box = p.top_level(other_than=p.window)
    text = next((t for t in labels(box) if t.startswith("Conexión existora")), None) if box else None
    return (box, text) if text else None


def silent_listener():
    """A loopback port that takes connections and never answers: a SQL Server
    that hangs in the login."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    sock.listen(16)
    return sock


class TestDBConfigThroughTheAccessibilityTree(unittest.TestCase):
    def program(self, engine=None, prepare=None, folder=None):
        p = Program(engine, prepare, folder)
        self.addCleanup(p.close)
        return p

    def test_every_control_is_named(self):
        p = self.program("SQLServer")
        for name in ("Servidor:", "Base:", "Usuario:", "Clave:", "Bases.ini"):
            self.assertIsNotNone(find(p.window, pyatspi.ROLE_TEXT, name, showing=False) or
                                 find(p.window, pyatspi.ROLE_PASSWORD_TEXT, name, showing=False), name)
        for name in ("Guardar", "Probar", "Mostrar clave", "Elegir carpeta de bases.ini"):
            self.assertIsNotNone(find(p.window, pyatspi.ROLE_PUSH_BUTTON, name, showing=False), name)
        unnamed = [n.getRoleName() for n in descendants(p.window)
                   if n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PUSH_BUTTON,
                                      pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON)
                   and n.getState().contains(pyatspi.STATE_SHOWING) and not n.name]
        self.assertEqual(unnamed, [])
        # The cards' passwords (masked on screen) are in no name or description.
        press(p.control(pyatspi.ROLE_PAGE_TAB, "Mult Base"))
        cards = p.control(pyatspi.ROLE_LIST, "Bases de datos")
        self.assertEqual([c.name for c in descendants_once(cards) if c.getRole() == pyatspi.ROLE_LIST_ITEM],
                         ["Matriz", "Sucursal Norte", "Pruebas"])
        texts = " ".join(n.name + " " + n.description for n in descendants(p.window))
        for password in ("Matriz-01", "Norte-02", "Pruebas-03"):
            self.assertNotIn(password, texts)

    def test_type_a_server_and_save(self):
        p = self.program("SQLServer")
        server = p.control(pyatspi.ROLE_TEXT, "Servidor:")
        server.queryEditableText().setTextContents("e2e-servidor\\SQL2022")
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Guardar"))
        status, err = p.wait_end()
        self.assertEqual(status, 0, err)
        _, ini = read_ini(p.file("config.ini"))
        self.assertEqual(ini["db"]["servidor"], "e2e-servidor\\SQL2022")
        self.assertEqual(ini["conexion"]["motor"], "SQLServer")


    def test_save_without_changes_writes_nothing(self):
        """"Guardar" with every value as stored, the list of cards too,
        replaces no file and takes no lock. The first save of the demo folder
        may add the keys it lacks; the second finds everything in place."""
        first = self.program("SQLServer")
        press(first.control(pyatspi.ROLE_PUSH_BUTTON, "Guardar"))
        status, err = first.wait_end()
        self.assertEqual(status, 0, err)
        files = [first.file("config.ini"), bases_ini(first)]
        for path in files:
            if os.path.exists(path + ".lock"):
                os.remove(path + ".lock")
        before = [(os.stat(f).st_ino, os.stat(f).st_mtime_ns, read_bytes(f)) for f in files]

        second = self.program(folder=first.dir)
        press(second.control(pyatspi.ROLE_PUSH_BUTTON, "Guardar"))
        status, err = second.wait_end()
        self.assertEqual(status, 0, err)
        self.assertEqual([(os.stat(f).st_ino, os.stat(f).st_mtime_ns, read_bytes(f)) for f in files], before)
        self.assertEqual([f for f in files if os.path.exists(f + ".lock")], [])

    def test_add_rename_and_delete_cards_then_save(self):
        def keys_of_another_program(prog):
            # Keys this program does not edit, as another program of the
            # suite may keep them: a rename must carry them along.
            path = bases_ini(prog)
            with open(path, "rb") as f:
                raw = f.read()
            assert b"[Pruebas]\r\n" in raw, raw
            raw = raw.replace(b"[Pruebas]\r\n", b"[Pruebas]\r\nLogo=/srv/corvana/pruebas.jpg\r\nEmpresa=Pruebas SA\r\n", 1)
            with open(path, "wb") as f:
                f.write(raw)

        p = self.program(prepare=keys_of_another_program)
        _, before = read_ini(bases_ini(p))
        press(p.control(pyatspi.ROLE_PAGE_TAB, "Mult Base"))
        cards = p.control(pyatspi.ROLE_LIST, "Bases de datos")
        names = lambda: [c.name for c in descendants_once(cards) if c.getRole() == pyatspi.ROLE_LIST_ITEM]
        self.assertEqual(names(), ["Matriz", "Sucursal Norte", "Pruebas"])
        described = {c.name: c.description for c in descendants_once(cards) if c.getRole() == pyatspi.ROLE_LIST_ITEM}
        self.assertIn("Servidor: localhost", described["Pruebas"])
        self.assertNotIn("Pruebas-03", " ".join(described.values()))  # a masked value is never shown

        # Add: the new card's first cell takes what is typed.
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Agregar base"))
        wait_for("the new card", lambda: len(names()) == 4)
        wait_for("the cell editor", lambda: find(cards, pyatspi.ROLE_TEXT, "Descripcion"))
        type_text("Central")
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Aceptar cambios de la base"))
        wait_for("the card Central", lambda: "Central" in names())

        # Rename: the card chosen, edited, typed over.
        card = next(c for c in descendants_once(cards) if c.name == "Pruebas")
        card.queryAction().doAction(0)
        wait_for("the card Pruebas chosen", lambda: card.getState().contains(pyatspi.STATE_SELECTED))
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Editar base"))
        wait_for("the cell editor", lambda: find(cards, pyatspi.ROLE_TEXT, "Descripcion"))
        type_text("Pruebas QA")
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Aceptar cambios de la base"))
        wait_for("the card renamed", lambda: "Pruebas QA" in names())

        # Delete, confirmed in the box that asks.
        card = next(c for c in descendants_once(cards) if c.name == "Sucursal Norte")
        card.queryAction().doAction(0)
        wait_for("the card Sucursal Norte chosen", lambda: card.getState().contains(pyatspi.STATE_SELECTED))
        press_opening_a_box(p.control(pyatspi.ROLE_PUSH_BUTTON, "Quitar base"))
        box = wait_for("the question", lambda: p.top_level(other_than=p.window))
        buttons = [b for b in descendants(box) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        press(next(b for b in buttons if b.name in ("Aceptar", "OK", "&OK", "Sí")))
        wait_for("the card gone", lambda: "Sucursal Norte" not in names())
        self.assertEqual(sorted(names()), ["Central", "Matriz", "Pruebas QA"])

        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Guardar"))
        status, err = p.wait_end()
        self.assertEqual(status, 0, err)
        _, config = read_ini(p.file("config.ini"))
        order, bases = read_ini(bases_ini(p))
        # The renamed card keeps its place and every key of its section.
        self.assertEqual(order, ["Matriz", "Pruebas QA", "Central"])
        self.assertEqual(list(bases["pruebas qa"]), list(before["pruebas"]))
        self.assertEqual(bases["pruebas qa"]["logo"], "/srv/corvana/pruebas.jpg")
        self.assertEqual(bases["pruebas qa"]["empresa"], "Pruebas SA")
        self.assertEqual(bases["pruebas qa"]["servidor"], "localhost")
        self.assertEqual(bases["pruebas qa"]["base"], "CorvanaPruebas")
        self.assertEqual(bases["matriz"]["servidor"], "srv-matriz\\SQLEXPRESS")

    def test_probar_on_the_demo_database(self):
        p = self.program()
        before = read_bytes(p.file("config.ini"))
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Probar"))
        box, text = wait_for("the result", lambda: result_box(p))
        # What was found follows, as it applies to the embedded engine.
        lines = text.splitlines()
        self.assertEqual(lines[0], "Conexión existora")
        self.assertRegex(lines[1], r"^Motor: SQLite 3\.\d+\.\d+$")
        self.assertEqual(lines[2], "Archivo: " + p.file("demo.sqlite"))
        self.assertRegex(lines[3], r"^Tiempo: \d+ ms$")
        self.assertEqual(len(lines), 4, lines)
        press(next(b for b in descendants(box) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON))
        wait_for("the box closed", lambda: p.top_level(other_than=p.window) is None)
        self.assertEqual(read_bytes(p.file("config.ini")), before)

    def test_probar_todas_shows_each_result_on_its_card(self):
        """On the embedded engine a card's Base is a database file: one card
        on the demo database works, the others name files that are not
        there. Each card says its own result."""
        def one_card_on_the_demo(prog):
            path = bases_ini(prog)
            raw = read_bytes(path)
            assert b"Base=CorvanaPruebas" in raw, raw
            with open(path, "wb") as f:
                f.write(raw.replace(b"Base=CorvanaPruebas", b"Base=demo.sqlite", 1))

        p = self.program(prepare=one_card_on_the_demo)
        press(p.control(pyatspi.ROLE_PAGE_TAB, "Mult Base"))
        cards = p.control(pyatspi.ROLE_LIST, "Bases de datos")
        described = lambda: {c.name: c.description for c in descendants_once(cards)
                             if c.getRole() == pyatspi.ROLE_LIST_ITEM}
        self.assertNotIn("Prueba:", " ".join(described().values()))
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Probar todas"))
        done = lambda: all("Prueba: " in d and "Probando" not in d for d in described().values()) and described()
        results = wait_for("a result on every card", done)
        self.assertTrue(results["Pruebas"].endswith("Prueba: Conexión existora"), results["Pruebas"])
        for name in ("Matriz", "Sucursal Norte"):
            self.assertIn("Prueba: No existe el archivo de la base de datos SQLite", results[name])
        # No box: the results are on the cards.
        self.assertIsNone(p.top_level(other_than=p.window))

    def test_probar_todas_leaves_the_window_free(self):
        """On SQL Server, a card on a closed port fails at once while one on
        a server that never answers is still being tried (login limit ten
        minutes): the window works meanwhile, and "Guardar" ends the program
        without waiting for the attempt."""
        listener = silent_listener()
        self.addCleanup(listener.close)
        closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        closed.bind(("127.0.0.1", 0))
        closed_port = closed.getsockname()[1]
        closed.close()

        def two_cards(prog):
            path = bases_ini(prog)
            raw = read_bytes(path)
            raw = raw.replace(b"Servidor=srv-matriz\\SQLEXPRESS", b"Servidor=127.0.0.1,%d" % closed_port, 1)
            raw = raw.replace(b"Servidor=localhost", b"Servidor=127.0.0.1,%d" % listener.getsockname()[1], 1)
            with open(path, "wb") as f:
                f.write(raw)
            set_login_limit(prog, 600)

        p = self.program("SQLServer", prepare=two_cards)
        press(p.control(pyatspi.ROLE_PAGE_TAB, "Mult Base"))
        cards = p.control(pyatspi.ROLE_LIST, "Bases de datos")
        described = lambda: {c.name: c.description for c in descendants_once(cards)
                             if c.getRole() == pyatspi.ROLE_LIST_ITEM}
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Probar todas"))
        wait_for("the closed port's result",
                 lambda: "Prueba: Nada escucha en el puerto %d" % closed_port in described()["Matriz"])
        self.assertTrue(described()["Pruebas"].endswith("Prueba: Probando…"), described()["Pruebas"])
        # The window answers meanwhile: another tab, a value typed.
        press(p.control(pyatspi.ROLE_PAGE_TAB, "Base por defecto"))
        server = p.control(pyatspi.ROLE_TEXT, "Servidor:")
        server.queryEditableText().setTextContents("otro-servidor")
        wait_for("the value typed", lambda: server.queryText().getText(0, -1) == "otro-servidor")
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Guardar"))
        status, err = p.wait_end(timeout=30.0)  # the login limit is 600 s
        self.assertEqual(status, 0, err)
        _, ini = read_ini(p.file("config.ini"))
        self.assertEqual(ini["db"]["servidor"], "otro-servidor")

    def test_probar_on_sql_server_offers_its_databases(self):
        """Against the TDS stand-in (the program tds-standin): the box says
        what the server told, and "Base" then drops down the databases the
        login may open; one chosen with the keyboard is saved."""
        server = tds_standin(self)
        p = self.program("SQLServer")
        p.control(pyatspi.ROLE_TEXT, "Servidor:").queryEditableText().setTextContents("127.0.0.1,%d" % server)
        p.control(pyatspi.ROLE_TEXT, "Base:").queryEditableText().setTextContents("Corvana")
        p.control(pyatspi.ROLE_TEXT, "Usuario:").queryEditableText().setTextContents("sa")
        p.control(pyatspi.ROLE_PASSWORD_TEXT, "Clave:").queryEditableText().setTextContents("Clave-1")
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Probar"))
        box, text = wait_for("the result", lambda: result_box(p))
        lines = text.splitlines()
        self.assertEqual(lines[1], "Servidor: STANDIN")
        self.assertTrue(lines[2].startswith("Motor: Microsoft SQL Server 2022"), lines)
        self.assertIn("Base: Corvana", lines)
        self.assertIn("Usuario: sa", lines)
        press(next(b for b in descendants(box) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON))
        wait_for("the box closed", lambda: p.top_level(other_than=p.window) is None)

        # A click into the box: the window is active again (there is no
        # window manager to give it back after the box).
        base = p.control(pyatspi.ROLE_TEXT, "Base:")
        x, y, width, height = base.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(x + width // 3, y + height // 2, pyatspi.MOUSE_B1C)
        wait_for("the box focused", lambda: base.getState().contains(pyatspi.STATE_FOCUSED))
        # The list drops down from the button; Qt lists no popup in the
        # tree, so the keyboard chooses, as a screen reader's user does.
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Elegir base del servidor"))
        key(0xff54)  # Down: the first, Corvana
        key(0xff54)  # master, shown in the box while highlighted
        wait_for("master highlighted", lambda: base.queryText().getText(0, -1) == "master")
        key(0xff0d)  # Return
        wait_for("the database chosen", lambda: base.queryText().getText(0, -1) == "master")
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Guardar"))
        status, err = p.wait_end()
        self.assertEqual(status, 0, err)
        _, ini = read_ini(p.file("config.ini"))
        self.assertEqual(ini["db"]["base"], "master")

    def test_probar_cancelled_then_save_ends_at_once(self):
        """Against a server that never answers, with a login limit of ten
        minutes: "Cancelar" gives the window back, and "Guardar" then ends the
        program without waiting for the abandoned attempt."""
        listener = silent_listener()
        self.addCleanup(listener.close)
        p = self.program("SQLServer")
        server = p.control(pyatspi.ROLE_TEXT, "Servidor:")
        target = "127.0.0.1,%d" % listener.getsockname()[1]
        server.queryEditableText().setTextContents(target)
        set_login_limit(p, 600)
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Probar"))
        wait = wait_for("the wait window", lambda: p.top_level(other_than=p.window))
        wait_for("what is tried", lambda: any(("Probando la conexión con %s" % target) in t for t in labels(wait)))
        cancel = wait_for("Cancelar", lambda: find(wait, pyatspi.ROLE_PUSH_BUTTON, "Cancelar"))
        press(cancel)
        wait_for("the wait window closed", lambda: p.top_level(other_than=p.window) is None)
        probar = p.control(pyatspi.ROLE_PUSH_BUTTON, "Probar")
        wait_for("Probar enabled again", lambda: probar.getState().contains(pyatspi.STATE_ENABLED))
        press(p.control(pyatspi.ROLE_PUSH_BUTTON, "Guardar"))
        status, err = p.wait_end(timeout=30.0)  # the login limit is 600 s
        self.assertEqual(status, 0, err)
        _, ini = read_ini(p.file("config.ini"))
        self.assertEqual(ini["db"]["servidor"], target)

    def test_probar_by_keyboard_keeps_the_focus(self):
        """Space on "Probar", Enter on the box: the focus is on "Probar"
        again, so the next Space tests again and turns nothing off."""
        p = self.program()
        probar = p.control(pyatspi.ROLE_PUSH_BUTTON, "Probar")
        tab_to(p, probar)
        key(SPACE)
        wait_for("the result", lambda: result_box(p))
        key(RETURN)
        wait_for("the box closed", lambda: p.top_level(other_than=p.window) is None)
        activate(p)
        wait_for("Probar focused again", lambda: focused(p.window) == probar)
        key(SPACE)
        wait_for("the result again", lambda: result_box(p))
        key(RETURN)
        wait_for("the box closed again", lambda: p.top_level(other_than=p.window) is None)
        toggle = find(p.window, pyatspi.ROLE_CHECK_BOX, "Es multibase", showing=False) or \
            find(p.window, pyatspi.ROLE_TOGGLE_BUTTON, "Es multibase", showing=False)
        self.assertTrue(toggle.getState().contains(pyatspi.STATE_CHECKED))

    def test_escape_cancels_the_wait_window(self):
        """The wait window is a dialog with the focus on "Cancelar"; Escape
        gives the window back at once, with the focus on "Probar"."""
        listener = silent_listener()
        self.addCleanup(listener.close)
        p = self.program("SQLServer")
        target = "127.0.0.1,%d" % listener.getsockname()[1]
        p.control(pyatspi.ROLE_TEXT, "Servidor:").queryEditableText().setTextContents(target)
        set_login_limit(p, 600)
        probar = p.control(pyatspi.ROLE_PUSH_BUTTON, "Probar")
        tab_to(p, probar)
        key(SPACE)
        wait = wait_for("the wait window", lambda: p.top_level(other_than=p.window))
        self.assertEqual(wait.getRole(), pyatspi.ROLE_DIALOG)
        cancel = wait_for("Cancelar", lambda: find(wait, pyatspi.ROLE_PUSH_BUTTON, "Cancelar"))
        wait_for("Cancelar focused", lambda: cancel.getState().contains(pyatspi.STATE_FOCUSED))
        bar = next(n for n in descendants(wait) if n.getRole() == pyatspi.ROLE_PROGRESS_BAR)
        self.assertTrue(bar.name)
        key(ESCAPE)
        wait_for("the wait window closed", lambda: p.top_level(other_than=p.window) is None, timeout=5.0)
        wait_for("Probar focused again", lambda: focused(p.window) == probar)

    def test_every_action_reached_by_tab(self):
        p = self.program("SQLServer")
        names = tab_round(p, p.control(pyatspi.ROLE_TEXT, "Base:"))
        for name in ("Guardar", "Probar", "Elegir carpeta de bases.ini", "Mostrar clave"):
            self.assertIn(name, names)

    def test_start_says_why_it_cannot_read_its_settings(self):
        """A missing settings folder, and one this process may not read (its
        owner another user, the process without the power to read past
        that): the window says so at start, which file, why, what to do."""
        for case, reason, remedy in (("missing", "no existe", "sudo mkdir -p"),
                                     ("unreadable", "permiso denegado", "grupo corvana")):
            with self.subTest(case):
                p = StartOnly(case)
                self.addCleanup(p.close)
                box = wait_for("the notice", lambda: p.notice())
                text = " ".join(labels(box))
                self.assertIn("No se puede leer la configuración " + os.path.join(p.settings, "config.ini"), text)
                self.assertIn(reason, text)
                self.assertIn(remedy, text)


SPACE, RETURN, ESCAPE, TAB = 0x20, 0xff0d, 0xff1b, 0xff09


def focused(root):
    """The innermost focused node (a list and its current item are both)."""
    found = None
    for node in descendants(root):
        try:
            # A page tab stays marked while its page's controls have the focus.
            if node.getState().contains(pyatspi.STATE_FOCUSED) and node.getRole() != pyatspi.ROLE_PAGE_TAB:
                found = node
        except Exception:
            continue
    return found


def activate(p):
    """A click on a label: the window is active again (no window manager
    gives it back after a box), and its focus stays where it was."""
    label = next(n for n in descendants(p.window) if n.getRole() == pyatspi.ROLE_LABEL and n.name == "Bases.ini")
    x, y, width, height = label.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + width // 2, y + height // 2, pyatspi.MOUSE_B1C)


def tab_to(p, node):
    """The focus brought to node with Tab, from a click into the first box."""
    box = p.control(pyatspi.ROLE_TEXT, "Base:")
    x, y, width, height = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + width // 3, y + height // 2, pyatspi.MOUSE_B1C)
    wait_for("the box focused", lambda: box.getState().contains(pyatspi.STATE_FOCUSED))
    for _ in range(30):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return
        key(TAB)
    raise AssertionError(f"Tab never reached {node.name!r}")


def tab_round(p, start):
    """The names of the controls Tab visits, once round the window, from a
    click on start."""
    x, y, width, height = start.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + width // 3, y + height // 2, pyatspi.MOUSE_B1C)
    first = wait_for("a focused control", lambda: focused(p.window))
    names = [first.name]
    for _ in range(40):
        key(TAB)
        node = wait_for("a focused control", lambda: focused(p.window))
        if node == first:
            break
        names.append(node.name)
    return names


class StartOnly(Program):
    """The program on a settings folder that is missing or that it may not
    read, shown without the demo folder's preparation."""

    def __init__(self, case):
        self.dir = tempfile.mkdtemp(prefix="e2e-dbconfig-")
        os.chmod(self.dir, 0o755)
        self.settings = os.path.join(self.dir, "ajustes")
        command = [PROGRAM]
        if case == "unreadable":
            if os.geteuid() != 0 or not shutil.which("setpriv"):
                raise unittest.SkipTest("needs root and setpriv")
            os.mkdir(self.settings, 0o700)
            with open(os.path.join(self.settings, "config.ini"), "w") as f:
                f.write("[DB]\nServidor=srv\n")
            os.chown(self.settings, 65534, 65534)
            # Root without the capabilities that pass over file permissions:
            # the folder's owner, another user, keeps it out.
            command = ["setpriv", "--bounding-set=-dac_override,-dac_read_search", PROGRAM]
        self.env = dict(os.environ, CORVANA_CONFIG_DIR=self.settings,
                        QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        pyatspi.Registry.getDesktop(0).childCount
        self.process = subprocess.Popen(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            self.app = wait_for("the program in the accessibility tree", self.find_app)
        except BaseException:
            self.close()
            raise

    def notice(self):
        for node in descendants_once(self.app):
            try:
                if node.getState().contains(pyatspi.STATE_SHOWING) and \
                        any(t.startswith("No se puede leer la configuración") for t in labels(node)):
                    return node
            except Exception:
                continue
        return None


def tds_standin(test):
    """The TDS stand-in program on a database of its own, stopped when the
    test ends; answers its port."""
    folder = tempfile.mkdtemp(prefix="e2e-tds-")
    test.addCleanup(shutil.rmtree, folder, True)
    process = subprocess.Popen([os.path.join(BIN, "tds-standin"), os.path.join(folder, "servidor.sqlite")],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def stop():
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        process.stdout.close()
    test.addCleanup(stop)
    first = process.stdout.readline().decode()
    if not first.startswith("port="):
        raise AssertionError("tds-standin did not start: %r" % first)
    return int(first[len("port="):])


def set_login_limit(p, seconds):
    """Section Conexion's TiempoEspera, as the administrator writes it; read
    by "Probar" when it starts."""
    path = p.file("config.ini")
    with open(path, "rb") as f:
        text = f.read().decode("cp1252")
    newline = "\r\n" if "\r\n" in text else "\n"
    lines = [l for l in text.split(newline) if not l.startswith("TiempoEspera=")]
    i = next(n for n, l in enumerate(lines) if l.strip().lower() == "[conexion]")
    lines.insert(i + 1, "TiempoEspera=%d" % seconds)
    with open(path, "wb") as f:
        f.write(newline.join(lines).encode("cp1252"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
