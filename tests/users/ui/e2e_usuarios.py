#!/usr/bin/python3
"""The users windows driven as a user with a screen reader drives them: the
real usuarios-demo of the bin folder, logged in as admin on a fresh demo
SQLite database per test, on a virtual X server under a private session bus
with its accessibility bus, found and worked only through the AT-SPI tree.
The results are read back from the database.

Run by CTest from the bin folder (CORVANA_BIN_DIR names it otherwise). Skips
(status 77) only when the accessibility bus cannot be started; a missing tool
or package is a failure that names scripts/setup.
"""

import hashlib
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

BIN = os.environ.get("CORVANA_BIN_DIR") or os.getcwd()
PROGRAM = os.path.join(BIN, "usuarios-demo")
SQL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "sql", "sqlite")
MAIN = "Usuarios y permisos"


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import atspi_harness  # noqa: E402
from atspi_harness import (descendants, descendants_once, find, key, press,  # noqa: E402,F401
                           press_opening_a_box, type_text, wait_for)

pyatspi = atspi_harness.start("e2e_usuarios", __file__)










def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


class Program:
    """usuarios-demo on a fresh demo database, logged in as AUser."""

    def __init__(self, user="admin", password="admin123"):
        self.dir = tempfile.mkdtemp(prefix="e2e-usuarios-")
        self.db = os.path.join(self.dir, "demo.sqlite")
        with sqlite3.connect(self.db) as db:
            for name in ("schema.sql", "demo.sql"):
                with open(os.path.join(SQL, name), encoding="utf-8") as f:
                    db.executescript(f.read())
        self.env = dict(os.environ, CORVANA_CONFIG_DIR=self.dir,
                        QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        # The registry is started first: a program that comes up while it is
        # still being activated may never be listed on the desktop.
        pyatspi.Registry.getDesktop(0).childCount
        self.process = subprocess.Popen([PROGRAM, self.db, user, password], env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # A start that fails leaves neither the program nor its folder behind.
        try:
            self.app = wait_for("the program in the accessibility tree", self.find_app)
            self.main = wait_for("the main window", lambda: self.top_level(MAIN))
        except BaseException:
            self.close()
            raise

    def query(self, sql, *args):
        with sqlite3.connect(self.db) as db:
            return db.execute(sql, args).fetchall()

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in descendants_once(desktop):
            try:
                if app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def top_level(self, name):
        for node in descendants_once(self.app):
            try:
                if node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
                    return node
            except Exception:
                continue
        return None

    def open_window(self, button, title):
        """Presses a button of the main window that opens a modal window."""
        press_opening_a_box(wait_for(button, lambda: find(self.main, pyatspi.ROLE_PUSH_BUTTON, button)))
        return wait_for(title, lambda: self.top_level(title))

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def control(window, role, name):
    return wait_for(f"{name!r}", lambda: find(window, role, name))


def labelled_by(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def combo(window, label):
    """A combo box by its label: on Linux its name is the entry it shows,
    and the label comes as a relation, which screen readers announce."""
    def probe():
        for node in descendants(window):
            if node.getRole() == pyatspi.ROLE_COMBO_BOX and label in labelled_by(node) \
                    and node.getState().contains(pyatspi.STATE_SHOWING):
                return node
        return None
    return wait_for(f"the combo box {label!r}", probe)


def items(node):
    return [c for c in descendants_once(node) if c.getRole() == pyatspi.ROLE_LIST_ITEM]


def everything_said(root):
    """Every name, description and text of the tree under root."""
    said = []
    for node in [root] + list(descendants(root)):
        try:
            said += [node.name or "", node.description or ""]
            text = node.queryText()
            said.append(text.getText(0, text.characterCount))
        except NotImplementedError:
            continue
        except Exception:
            continue
    return "\n".join(said)


def unnamed_controls(root):
    """Controls on screen that a screen reader could not announce: no name,
    and for a combo box (named by what it shows) no label."""
    return [n.getRoleName() for n in descendants(root)
            if n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PUSH_BUTTON,
                               pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_COMBO_BOX,
                               pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE)
            and n.getState().contains(pyatspi.STATE_SHOWING)
            and not (labelled_by(n) if n.getRole() == pyatspi.ROLE_COMBO_BOX else n.name)
            and n.getParent().getRole() != pyatspi.ROLE_COMBO_BOX]


def choose(item):
    item.queryAction().doAction(0)
    wait_for(f"{item.name!r} chosen", lambda: item.getState().contains(pyatspi.STATE_SELECTED))


def choose_in_combo(combo, text):
    """Chooses an entry of a combo box as the keyboard does: the focus
    brought there with Tab (from the control before it), then Down until it
    shows the text."""
    if not combo.getState().contains(pyatspi.STATE_FOCUSED):
        key(0xff09)  # Tab
    wait_for("the combo focused", lambda: combo.getState().contains(pyatspi.STATE_FOCUSED))
    for _ in range(20):
        if combo.name == text:
            return
        key(0xff54)  # Down
    raise AssertionError(f"{text!r} not in the combo box (at {value_of(combo)!r})")


def value_of(combo):
    try:
        text = combo.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        pass
    for child in descendants(combo):
        if child.getState().contains(pyatspi.STATE_SELECTED):
            return child.name
    return None


class TestUsersWindowsThroughTheAccessibilityTree(unittest.TestCase):
    def program(self, *args):
        p = Program(*args)
        self.addCleanup(p.close)
        return p

    def permisos(self, p):
        return p.open_window("Permisos de usuarios...", "Permisos de usuarios")

    def test_no_password_digest_and_every_control_named(self):
        p = self.program()
        digests = [row[0] for row in p.query("select Clave from Usuarios")]
        self.assertIn(md5("admin123"), digests)
        window = self.permisos(p)
        tiles = control(window, pyatspi.ROLE_LIST, "Usuarios")
        self.assertEqual([(t.name, t.description) for t in items(tiles)],
                         [("Administrador del sistema", "admin"), ("Usuario sin Acceso", "baja"),
                          ("Vendedor de Prueba", "vendedor")])
        said = everything_said(window)
        for digest in digests:
            self.assertNotIn(digest, said)
            self.assertNotIn(digest.upper(), said)
        self.assertIsNotNone(find(window, pyatspi.ROLE_TEXT, "Buscar usuario"))
        self.assertIsNotNone(combo(window, "Categorias y permisos"))
        for name in ("Agregar permiso", "Quitar permiso", "Editar permiso", "Copiar permiso de otro usuario"):
            self.assertIsNotNone(find(window, pyatspi.ROLE_PUSH_BUTTON, name), name)
        self.assertEqual(unnamed_controls(window), [])

        # The copy dialog lists the users by name, and no digest either.
        press_opening_a_box(control(window, pyatspi.ROLE_PUSH_BUTTON, "Copiar permiso de otro usuario"))
        dialog = wait_for("Duplicar permisos", lambda: p.top_level("Duplicar permisos"))
        self.assertIsNotNone(combo(dialog, "Seleccione el usuario para copiar los permisos:"))
        said = everything_said(dialog)
        for digest in digests:
            self.assertNotIn(digest, said)
        self.assertEqual(unnamed_controls(dialog), [])
        press(control(dialog, pyatspi.ROLE_PUSH_BUTTON, "Cancelar"))

    def test_search_a_user_open_a_category_and_switch_a_permission(self):
        p = self.program()
        window = self.permisos(p)
        search = control(window, pyatspi.ROLE_TEXT, "Buscar usuario")
        search.queryEditableText().setTextContents("vend")
        tiles = control(window, pyatspi.ROLE_LIST, "Usuarios")
        wait_for("only the seller", lambda: [t.name for t in items(tiles)] == ["Vendedor de Prueba"])
        choose(items(tiles)[0])
        categorias = combo(window, "Categorias y permisos")
        choose_in_combo(categorias, "Pedidos (3)")
        cards = control(window, pyatspi.ROLE_LIST, "Permisos")
        names = lambda: sorted(c.name for c in items(cards))
        wait_for("the seller's Pedidos", lambda: names() == ["Autorizar: no", "Consultar: sí", "Imprimir: sí"])

        card = next(c for c in items(cards) if c.name == "Autorizar: no")
        choose(card)
        key(0xff09)  # Tab: from the option to the check box
        key(0x20)  # Space switches it, written at once
        wait_for("the card switched", lambda: "Autorizar: sí" in names())
        self.assertEqual(p.query("select Permiso from Usuarios_Permisos where id_usuario = 2 and "
                                 "Categoria = 'Pedidos' and Opcion = 'Autorizar'"), [(1,)])

    def test_add_a_permission_with_editar_permiso(self):
        p = self.program()
        window = self.permisos(p)
        tiles = control(window, pyatspi.ROLE_LIST, "Usuarios")
        choose(next(t for t in items(tiles) if t.name == "Vendedor de Prueba"))
        choose_in_combo(combo(window, "Categorias y permisos"), "Compras (0)")
        press_opening_a_box(control(window, pyatspi.ROLE_PUSH_BUTTON, "Agregar permiso"))
        editor = wait_for("Editar permiso", lambda: p.top_level("Editar permiso"))
        self.assertEqual(unnamed_controls(editor), [])
        choose_in_combo(combo(editor, "Opción o permiso:"), "Cerrar Orden")
        toggle = next(n for n in descendants(editor) if n.name == "Tiene accceso")
        press(toggle)
        press(control(editor, pyatspi.ROLE_PUSH_BUTTON, "Guardar"))
        wait_for("the editor closed", lambda: p.top_level("Editar permiso") is None)
        cards = control(window, pyatspi.ROLE_LIST, "Permisos")
        wait_for("the new card", lambda: [c.name for c in items(cards)] == ["Cerrar Orden: sí"])
        self.assertEqual(p.query("select Categoria, Opcion, Permiso from Usuarios_Permisos where id_usuario = 2 "
                                 "and Categoria = 'Compras'"), [("Compras", "Cerrar Orden", 1)])

    def test_change_ones_own_password(self):
        p = self.program()
        window = p.open_window("Cambiar contraseña...", "Cambiar tu contraseña")
        self.assertEqual(unnamed_controls(window), [])
        for name, text in (("Contraseña actual", "admin123"), ("Nueva contraseña", "Otra-clave 9"),
                           ("Confirmar contraseña", "Otra-clave 9")):
            box = control(window, pyatspi.ROLE_PASSWORD_TEXT, name)
            box.queryEditableText().setTextContents(text)
        for name in ("Mostrar u ocultar contraseña actual", "Mostrar u ocultar nueva contraseña",
                     "Mostrar u ocultar confirmar contraseña"):
            self.assertIsNotNone(find(window, pyatspi.ROLE_PUSH_BUTTON, name), name)
        press(control(window, pyatspi.ROLE_PUSH_BUTTON, "Cambiar contraseña"))
        wait_for("the window closed", lambda: p.top_level("Cambiar tu contraseña") is None)
        self.assertEqual(p.query("select Clave from Usuarios where Usuario = 'admin'"), [(md5("Otra-clave 9"),)])
        self.assertEqual(p.query("select Clave from Usuarios where Usuario = 'vendedor'"), [(md5("ventas123"),)])

    def test_edit_ones_profile(self):
        p = self.program()
        window = p.open_window("Editar mi perfil...", "Editar Mi Perfil de usuario")
        self.assertEqual(unnamed_controls(window), [])
        said = everything_said(window)
        self.assertNotIn(md5("admin123"), said)
        mail = control(window, pyatspi.ROLE_TEXT, "Mail:")
        self.assertEqual(value_of(mail), "admin@corvana.example")
        mail.queryComponent().grabFocus()
        wait_for("Mail focused", lambda: mail.getState().contains(pyatspi.STATE_FOCUSED))
        mail.queryEditableText().setTextContents("jefe@corvana.example")
        press(control(window, pyatspi.ROLE_PUSH_BUTTON, "Guardar"))
        wait_for("the window closed", lambda: p.top_level("Editar Mi Perfil de usuario") is None)
        self.assertEqual(p.query("select EMail, Clave from Usuarios where Usuario = 'admin'"),
                         [("jefe@corvana.example", md5("admin123"))])


if __name__ == "__main__":
    unittest.main(verbosity=2)
