"""Runs est026-host --smoke --trace on fresh demo databases and checks the
exit code, the trace of the export calls and that no secret is printed."""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

HOST = sys.argv[1] if len(sys.argv) > 1 else "build/bin/est026-host"
MODULE = sys.argv[2] if len(sys.argv) > 2 else "build/lib/libest026.so"
TITLE = "EST026 - Estoque Físico Valorizado"


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("EST026_")}
    env["QT_QPA_PLATFORM"] = "offscreen"
    env.update(extra)
    return env


def run(args, env, timeout=240):
    p = subprocess.run([HOST, "--module", MODULE] + args, env=env, capture_output=True,
                       text=True, timeout=timeout)
    return p.returncode, p.stdout + p.stderr


def settings(path):
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#") and "=" in line:
                k, v = line.split("=", 1)
                out[k.strip().upper()] = v.strip()
    return out


def trace_lines(output):
    prefix = "est026-host: "
    return [l[len(prefix):] for l in output.splitlines() if l.startswith(prefix)]


def assert_in_order(test, lines, expected):
    pos = 0
    for want in expected:
        for i in range(pos, len(lines)):
            if lines[i].startswith(want):
                pos = i + 1
                break
        else:
            test.fail("trace line %r missing (after line %d) in:\n%s" % (want, pos, "\n".join(lines)))


class HostSmoke(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="est026-host-")
        self.db = os.path.join(self.tmp.name, "erp.db")
        self.ini = os.path.join(self.tmp.name, "est026.ini")

    def tearDown(self):
        self.tmp.cleanup()

    def secrets(self):
        s = settings(self.ini)
        return [s["PASSWORD"], s["ROLE PASSWORD"]]

    def test_fresh_database_modal_then_modeless(self):
        rc, out = run(["--database", self.db, "--create-demo", "--smoke", "--trace"], clean_env())
        self.assertEqual(rc, 0, out)
        lines = trace_lines(out)
        assert_in_order(self, lines, [
            "created demo settings " + self.ini,
            "created demo database " + self.db,
            "connected to " + self.db,
            "published *BDE*SERVER NAME",
            "published *BDE*LANGUAGE",
            "dlopen " + MODULE, "dlopen: ok",
            "dlsym DBSync, Ex_F_REstoqueFisicoValorizadoQuelmar, LibExit: ok",
            "DBSync(0, ", "DBSync(0, ",
            "Ex_F_REstoqueFisicoValorizadoQuelmar(0, 1) ...",
            'modal window shown: "%s"; closing it' % TITLE,
            "Ex_F_REstoqueFisicoValorizadoQuelmar(0, 1): ok",
            "LibExit() ...", "LibExit(): ok",
            "dlclose ...", "dlclose: ok",
        ])
        self.assertTrue(any(l.startswith("DBSync(0, ") and l.endswith(", 0): ok") for l in lines), out)
        self.assertFalse(any("failed" in l for l in lines), out)
        # The demo settings: owner-only, real secrets, never printed.
        self.assertEqual(stat.S_IMODE(os.stat(self.ini).st_mode), 0o600)
        for secret in self.secrets():
            self.assertGreaterEqual(len(secret), 8)
            self.assertNotIn(secret, out)
        self.assertNotIn("published *BDE*PASSWORD", out)
        role = settings(self.ini)["ROLE PASSWORD"]
        self.assertEqual(len(role), 29)
        self.assertRegex(role, r"^[A-Z][A-Z0-9]{28}$")

        # Same database again, settings reused, modeless, other language and an extra row.
        rc, out = run(["--database", self.db, "--smoke", "--trace", "--modeless", "--language", "3",
                       "--publish", "EXTRA=valor"], clean_env())
        self.assertEqual(rc, 0, out)
        lines = trace_lines(out)
        self.assertFalse(any(l.startswith("created") for l in lines), out)
        assert_in_order(self, lines, [
            "published *BDE*LANGUAGE", "published *BDE*EXTRA",
            "Ex_F_REstoqueFisicoValorizadoQuelmar(0, 0): ok",
            'window shown: "%s"; closing it' % TITLE,
            "LibExit(): ok", "dlclose: ok",
        ])
        for secret in self.secrets():
            self.assertNotIn(secret, out)

    def test_wrong_password_fails_without_showing_it(self):
        rc, out = run(["--database", self.db, "--create-demo", "--smoke", "--trace"], clean_env())
        self.assertEqual(rc, 0, out)
        wrong = "WRONG" + settings(self.ini)["PASSWORD"][::-1]
        rc, out = run(["--database", self.db, "--smoke", "--trace"],
                      clean_env(EST026_SETTINGS=self.ini, EST026_PASSWORD=wrong))
        self.assertNotEqual(rc, 0, out)
        self.assertIn("ORA-01017", out)
        self.assertNotIn(wrong, out)
        for secret in self.secrets():
            self.assertNotIn(secret, out)

    def test_missing_module_fails(self):
        p = subprocess.run([HOST, "--database", self.db, "--create-demo", "--smoke", "--trace", "--module",
                            os.path.join(self.tmp.name, "nothing.so")], env=clean_env(),
                           capture_output=True, text=True, timeout=240)
        self.assertNotEqual(p.returncode, 0)
        self.assertIn("dlopen: failed", p.stderr)

    def test_bad_option_is_refused(self):
        for args in (["--language", "x"], ["--database", ""], ["--database"]):
            with self.subTest(args=args):
                p = subprocess.run([HOST] + args, env=clean_env(), capture_output=True, text=True,
                                   timeout=60)
                self.assertEqual(p.returncode, 2)
                self.assertIn("usage:", p.stderr)
                self.assertIn("--create-demo", p.stderr)

    def test_missing_database_is_an_error_unless_the_demo_is_asked_for(self):
        """A mistyped path creates nothing: no database, no settings, no folder."""
        given = os.path.join(self.tmp.name, "settings-given.ini")
        fd = os.open(given, os.O_WRONLY | os.O_CREAT, 0o600)
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write("USER NAME=NORVA_APP\nPASSWORD=Secret123abc\nROLE PASSWORD=ROLE123\n")
        cases = [
            ("no settings", os.path.join(self.tmp.name, "erp.db"), clean_env()),
            ("in a missing folder", os.path.join(self.tmp.name, "typo", "erp.db"), clean_env()),
            ("settings given", os.path.join(self.tmp.name, "erp.db"), clean_env(EST026_SETTINGS=given)),
        ]
        for name, db, env in cases:
            with self.subTest(name):
                rc, out = run(["--database", db, "--smoke", "--trace"], env)
                self.assertEqual(rc, 1, out)
                self.assertIn("est026-host: database not found: " + db, out)
                self.assertEqual(sorted(os.listdir(self.tmp.name)), ["settings-given.ini"], out)
                self.assertNotIn("Secret123abc", out)

    def test_settings_file_without_credentials_is_an_error(self):
        """A given settings file that gives no user and password is named in the error; no demo
        settings are written in its place, with or without --create-demo."""
        given = os.path.join(self.tmp.name, "given.ini")
        contents = [
            ("empty", b"", "settings file " + given),
            ("not settings", b"\x00\x01binary\xff\xfe\n", "Settings file '" + given + "': not UTF-8 text"),
            ("no password", b"USER NAME=NORVA_APP\n", "settings file " + given),
        ]
        for name, text, message in contents:
            for extra in ([], ["--create-demo"]):
                with self.subTest(name, extra=extra):
                    fd = os.open(given, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                    with os.fdopen(fd, "wb") as f:
                        f.write(text)
                    rc, out = run(["--database", self.db, "--smoke", "--trace"] + extra,
                                  clean_env(EST026_SETTINGS=given))
                    self.assertEqual(rc, 1, out)
                    self.assertIn(message, out)
                    self.assertEqual(os.listdir(self.tmp.name), ["given.ini"], out)
                    with open(given, "rb") as f:
                        self.assertEqual(f.read(), text)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
