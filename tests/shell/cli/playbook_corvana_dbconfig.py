#!/usr/bin/python3
"""The provisioning example, examples/corvana-dbconfig.yml, run twice with
ansible-playbook on this machine against a settings folder of its own: the
first run reports its tasks changed and sets the connection and the card,
the second reports every task ok and unchanged, and leaves the files as they
were (same inode, time and bytes).

Run by CTest from the bin folder (CORVANA_BIN_DIR names it otherwise). A
missing ansible-playbook is a failure that names scripts/setup.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN = os.environ.get("CORVANA_BIN_DIR") or os.getcwd()
PROGRAM = os.path.join(BIN, "corvana-dbconfig")
PLAYBOOK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples",
                        "corvana-dbconfig.yml")


def state(folder):
    """Every file under folder with its inode, time and bytes."""
    result = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            with open(path, "rb") as f:
                result[os.path.relpath(path, folder)] = (st.st_ino, st.st_mtime_ns, f.read())
    return result


class Playbook(unittest.TestCase):
    def setUp(self):
        if shutil.which("ansible-playbook") is None:
            self.fail("ansible-playbook is missing: run scripts/setup (Debian package ansible-core)")
        self.dir = tempfile.mkdtemp(prefix="playbook-corvana-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.settings = os.path.join(self.dir, "corvana")
        self.bases = os.path.join(self.dir, "srv")
        home = os.path.join(self.dir, "home")
        os.mkdir(self.settings)
        os.mkdir(home)
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)
        self.env.update({
            "HOME": home,
            "ANSIBLE_LOCAL_TEMP": os.path.join(home, "tmp"),
            "ANSIBLE_NOCOLOR": "1",
            "ANSIBLE_RETRY_FILES_ENABLED": "0",
            "CORVANA_CONFIG_DIR": self.settings,
            "CORVANA_CRYPT_KEY_FILE": os.path.join(self.settings, "crypt.key"),
            "CORVANA_CLAVE": "Clave-de-Corvana-1",
            "CORVANA_CLAVE_NORTE": "Clave-Norte-2",
        })

    def play(self):
        run = subprocess.run(
            ["ansible-playbook", "-i", "localhost,", "-c", "local",
             "-e", "ansible_python_interpreter=/usr/bin/python3",
             "-e", "corvana_dbconfig=" + PROGRAM, "-e", "corvana_carpeta_bases=" + self.bases, PLAYBOOK],
            env=self.env, capture_output=True, text=True, timeout=600)
        output = run.stdout + run.stderr
        self.assertEqual(run.returncode, 0, output)
        recap = re.search(r"^localhost\s*:\s*ok=(\d+)\s+changed=(\d+)\s+unreachable=(\d+)\s+failed=(\d+)",
                          run.stdout, re.M)
        self.assertIsNotNone(recap, output)
        for secret in ("Clave-de-Corvana-1", "Clave-Norte-2"):
            self.assertNotIn(secret, output)
        ok, changed, unreachable, failed = (int(n) for n in recap.groups())
        self.assertEqual((unreachable, failed), (0, 0), output)
        return ok, changed, output

    def show(self):
        run = subprocess.run([PROGRAM, "--mostrar", "--json"], env=self.env, capture_output=True, text=True,
                             timeout=600)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return json.loads(run.stdout)

    def test_second_run_changes_nothing(self):
        ok, changed, output = self.play()
        self.assertEqual((ok, changed), (4, 4), output)
        shown = self.show()
        self.assertEqual((shown["servidor"], shown["base"], shown["usuario"], shown["claveGuardada"]),
                         ("sql01\\PRODUCCION", "Corvana", "corvana", True))
        self.assertEqual((shown["multibase"], shown["rutaBases"]), (True, self.bases))
        self.assertEqual(shown["bases"], [{"descripcion": "Sucursal Norte", "servidor": "10.0.0.5,1433",
                                           "base": "Norte", "usuario": "norte"}])

        before = state(self.dir + "/corvana"), state(self.bases)
        ok, changed, output = self.play()
        self.assertEqual((ok, changed), (4, 0), output)
        self.assertEqual((state(self.dir + "/corvana"), state(self.bases)), before)

        # A changed value is changed again, and only that task reports it.
        self.env["CORVANA_CLAVE_NORTE"] = "Clave-Norte-3"
        ok, changed, output = self.play()
        self.assertEqual((ok, changed), (4, 1), output)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
