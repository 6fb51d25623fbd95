"""The Debian package of EST026, built by scripts/package.sh from the built
tree, checked as an administrator would meet it."""

import gzip
import re
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ["EST026_SOURCE_DIR"]
BUILD = os.environ["EST026_BUILD_DIR"]
VERSION = os.environ["EST026_VERSION"]
TRIPLET = os.environ.get("EST026_TRIPLET") or "x86_64-linux-gnu"

PROGRAMS = ["est026-erp", "est026-host", "est026-report", "est026-sql"]
LIBRARIES = ["libest026.so", "libest026_db.so", "libest026_erp_server.so", "libest026_report.so",
             "libest026_sheet.so", "libest026_text.so", "libest026_ui.so"]
FILES = sorted(
    ["usr/bin/" + p for p in PROGRAMS]
    + ["usr/lib/%s/est026/%s" % (TRIPLET, l) for l in LIBRARIES]
    + ["usr/share/man/man1/%s.1.gz" % p for p in PROGRAMS]
    + ["usr/share/doc/est026/" + f for f in ("README.md", "changelog.gz", "copyright", "examples/weekly.conf")]
    + ["lib/systemd/system/est026-report@.service", "lib/systemd/system/est026-report@.timer",
       "usr/lib/sysusers.d/est026.conf"])


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("dpkg-deb") or not shutil.which("cpack"):
            raise unittest.SkipTest("dpkg-deb or cpack missing")
        made = run(["bash", os.path.join(SOURCE, "scripts/package.sh"), BUILD])
        if made.returncode != 0:
            raise AssertionError("scripts/package.sh failed:\n" + made.stdout + made.stderr)
        cls.deb = made.stdout.strip().splitlines()[-1]
        cls.root = tempfile.mkdtemp(prefix="est026-package-")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        # The programs see nothing of the build tree or of an installed copy.
        cls.env = {k: v for k, v in os.environ.items() if not k.startswith(("EST026_", "LD_"))}
        cls.env["QT_QPA_PLATFORM"] = "offscreen"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.root, name)

    def test_file_list_is_what_an_installation_holds(self):
        listed = run(["dpkg-deb", "-c", self.deb]).stdout.splitlines()
        files = sorted(line.split()[-1].lstrip("./") for line in listed if not line.startswith("d"))
        # Exactly these: no test or benchmark program, no header, no static
        # library, no development tool.
        self.assertEqual(files, FILES)
        for line in listed:
            self.assertIn("root/root", line)

    def test_control_fields(self):
        def field(name):
            return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

        self.assertEqual(field("Package"), "est026")
        self.assertEqual(field("Version"), VERSION)
        depends = field("Depends")
        # Computed from the binaries, plus what they load at run time.
        for package in ("libqt6widgets6", "libsqlite3-0", "libpq5", "libxlsxwriter4", "libc6",
                        "fonts-liberation", "qt6-translations-l10n", "qt6-qpa-plugins"):
            self.assertIn(package, depends)
        self.assertNotIn("est026", depends)
        self.assertEqual(field("Recommends"), "default-mta | mail-transport-agent")
        self.assertIn("libreoffice", field("Suggests"))
        self.assertNotIn("libreoffice", depends + field("Recommends"))
        self.assertGreater(len(field("Description").splitlines()), 3)

    def test_no_build_path_in_any_file(self):
        for needle in {os.path.realpath(SOURCE), os.path.realpath(BUILD), "/work/"}:
            found = run(["grep", "-rlF", needle, self.root])
            self.assertEqual(found.stdout, "", "%s in %s" % (needle, found.stdout))

    def test_binaries_are_stripped_with_a_relative_runpath(self):
        for name in ["usr/bin/" + p for p in PROGRAMS] + ["usr/lib/%s/est026/%s" % (TRIPLET, l) for l in LIBRARIES]:
            sections = run(["readelf", "-S", "-W", self.path(name)]).stdout
            self.assertNotIn(".debug_info", sections, name)
            self.assertNotIn(".symtab", sections, name)
            dynamic = run(["readelf", "-d", self.path(name)]).stdout
            runpaths = [l for l in dynamic.splitlines() if "RUNPATH" in l or "RPATH" in l]
            self.assertEqual(len(runpaths), 1, name)
            self.assertIn("[$ORIGIN", runpaths[0], name)
        # The libraries resolve inside the extracted tree.
        ldd = run(["ldd", self.path("usr/bin/est026-report")], env=self.env).stdout
        for lib in ("libest026.so", "libest026_db.so", "libest026_ui.so"):
            line = next(l for l in ldd.splitlines() if lib + " " in l)
            resolved = os.path.realpath(line.split("=>")[1].split("(")[0].strip())
            self.assertEqual(resolved, os.path.join(os.path.realpath(self.root), "usr/lib", TRIPLET, "est026", lib))

    def test_every_program_answers_help_and_version(self):
        for p in PROGRAMS:
            version = run([self.path("usr/bin/" + p), "--version"], env=self.env, timeout=60)
            self.assertEqual(version.returncode, 0, p + version.stderr)
            lines = version.stdout.splitlines()
            self.assertEqual(lines[0], "%s (EST026) %s" % (p, VERSION))
            self.assertTrue(lines[1].startswith("Copyright"), lines)
            self.assertEqual(version.stderr, "")
            usage = run([self.path("usr/bin/" + p), "--help"], env=self.env, timeout=60)
            self.assertEqual(usage.returncode, 0, p + usage.stderr)
            self.assertTrue(usage.stdout.startswith("usage: " + p), usage.stdout)

    def test_manual_pages_read_by_man(self):
        for p in PROGRAMS:
            page = self.path("usr/share/man/man1/%s.1.gz" % p)
            shown = run(["man", "--warnings", "-E", "UTF-8", "-l", page],
                        env=dict(self.env, MANWIDTH="80", LC_ALL="C.UTF-8"))
            self.assertEqual(shown.returncode, 0, shown.stderr)
            self.assertEqual(shown.stderr, "", p)
            self.assertIn("NAME", shown.stdout)
        text = run(["man", "-l", self.path("usr/share/man/man1/est026-report.1.gz")],
                   env=dict(self.env, MANWIDTH="200", LC_ALL="C.UTF-8")).stdout
        # Every option of the tool, the exit codes, the settings, the
        # environment, cron and systemd.
        usage = run([self.path("usr/bin/est026-report"), "--help"], env=self.env).stdout
        synopsis = usage.split("Writes the valued")[0]
        options = sorted(set(re.findall(r"--[a-z][a-z-]*[a-z]", synopsis)))
        self.assertGreater(len(options), 25)
        for o in options:
            self.assertIn(o, text)
        for needed in ("EXIT STATUS", "/etc/est026/est026.ini", "EST026_SETTINGS", "EST026_SENDMAIL",
                       "est026-report@.timer", "/etc/cron.d/est026", "systemctl enable"):
            self.assertIn(needed, text)
        with gzip.open(self.path("usr/share/doc/est026/changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith("est026 (%s) " % VERSION))

    def test_demo_report_from_the_extracted_package(self):
        work = tempfile.mkdtemp(prefix="est026-package-run-")
        try:
            settings = os.path.join(work, "est026.ini")
            database = os.path.join(work, "erp.db")
            pdf = os.path.join(work, "estoque.pdf")
            env = dict(self.env, EST026_SETTINGS=settings)
            made = run([self.path("usr/bin/est026-erp"), "settings", "--server", database, settings], env=env)
            self.assertEqual(made.returncode, 0, made.stderr)
            made = run([self.path("usr/bin/est026-erp"), "create", "--boxes", "500", database], env=env, timeout=300)
            self.assertEqual(made.returncode, 0, made.stderr)
            report = run([self.path("usr/bin/est026-report"), "--database", database, "--pdf", pdf,
                          "--summary", "json"], env=env, timeout=300)
            self.assertEqual(report.returncode, 0, report.stderr)
            self.assertIn('"file": "%s"' % pdf, report.stdout)
            info = run(["pdfinfo", pdf]).stdout
            self.assertIn("Pages:", info)
            host = run([self.path("usr/bin/est026-host"), "--database", database, "--smoke"], env=env, timeout=300)
            self.assertEqual(host.returncode, 0, host.stdout + host.stderr)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def test_systemd_units_verify(self):
        if not shutil.which("systemd-analyze"):
            self.skipTest("systemd-analyze missing")
        units = tempfile.mkdtemp(prefix="est026-units-")
        try:
            # One instance of the pair, the program where the package put it
            # (the extracted root), its manual page where man finds it.
            with open(self.path("lib/systemd/system/est026-report@.service")) as f:
                service = f.read().replace("/usr/bin/est026-report", self.path("usr/bin/est026-report"))
            with open(os.path.join(units, "est026-report@weekly.service"), "w") as f:
                f.write(service)
            shutil.copy(self.path("lib/systemd/system/est026-report@.timer"),
                        os.path.join(units, "est026-report@weekly.timer"))
            checked = run(["systemd-analyze", "verify", os.path.join(units, "est026-report@weekly.service"),
                           os.path.join(units, "est026-report@weekly.timer")],
                          env=dict(self.env, MANPATH=self.path("usr/share/man")))
            self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
            self.assertEqual(checked.stderr.strip(), "")
        finally:
            shutil.rmtree(units, ignore_errors=True)

    def test_lintian_finds_no_error_or_warning(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian missing")
        checked = run(["lintian", "--fail-on", "error,warning", self.deb], timeout=600)
        report = [l for l in checked.stdout.splitlines() + checked.stderr.splitlines()
                  if l.startswith(("E:", "W:"))]
        self.assertEqual(report, [])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)


if __name__ == "__main__":
    unittest.main()
