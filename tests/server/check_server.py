#!/usr/bin/env python3
"""The stock report on the PostgreSQL server, against the embedded file.

Cases (one per ctest entry, --case):
  same-report  the same demo plant (seed, size, anchor) made on both engines;
               est026-report prints the same PDF text on both, apart from the
               print times, for a table of filter sets.
  failures     a wrong password, an unknown user, a stopped server and a
               connection lost in the middle of a run each end with the ERP's
               error text, no file written, and no password in any output.
  load         16 sessions at once (and 1 and 4) run the report's database
               work over and over; every run gives the session's own results.
  locales      est026-report run under C, pt_BR.UTF-8 and de_DE.UTF-8 prints
               the same PDF text, on the file and on the server, for a table
               of filter sets; every line's unit value is its total over its
               weight.

Needs a server instance (scripts/pg-instance.sh): EST026_PG_ADMIN_URI,
EST026_PG_HOST, EST026_PG_PORT and PGPASSFILE.  Without them the case is
skipped (exit 77), but for "locales", which then runs on the file only.
"""
import argparse
import os
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
TIMES = re.compile(r"\d{2}/\d{2}/\d{4} \d{2}:\d{2}(:\d{2})?")
ANCHOR = "2026-06-30"


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


class Env:
    def __init__(self, args, server_available=True):
        self.args = args
        self.server_available = server_available
        self.host = os.environ.get("EST026_PG_HOST", "")
        self.port = os.environ.get("EST026_PG_PORT", "")
        self.admin = os.environ.get("EST026_PG_ADMIN_URI", "")
        self.work = tempfile.mkdtemp(prefix="est026-server-", dir=args.workdir)
        os.chmod(self.work, 0o700)
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.databases = []
        self.user = "EST026_T_" + secrets.token_hex(4).upper()

    def uri(self, name, admin=False):
        u = "postgresql:///%s?host=%s&port=%s" % (name, self.host, self.port)
        return u + "&user=postgres" if admin else u

    def settings(self, name, server, **changes):
        path = os.path.join(self.work, name)
        if not os.path.exists(os.path.join(self.work, "est026.ini")):
            subprocess.run([self.args.erp_tool, "settings", "--server", server,
                            os.path.join(self.work, "est026.ini")], check=True, env=self.env,
                           stdout=subprocess.DEVNULL)
        with open(os.path.join(self.work, "est026.ini"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        # login roles belong to the whole server: each run has its own user
        changes = dict({"USER NAME": self.user}, **changes)
        out = []
        for line in lines:
            key = line.split("=", 1)[0]
            if key in changes:
                line = key + "=" + changes.pop(key)
            out.append(line)
        out += [k + "=" + v for k, v in changes.items()]
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")
        return path

    def secrets(self):
        values = {}
        with open(os.path.join(self.work, "est026.ini"), encoding="utf-8") as f:
            for line in f:
                if "=" in line:
                    k, v = line.rstrip("\n").split("=", 1)
                    values[k] = v
        return [values["PASSWORD"], values["ROLE PASSWORD"]]

    def create(self, target, boxes, settings):
        env = dict(self.env, EST026_SETTINGS=settings)
        r = subprocess.run([self.args.erp_tool, "create", "--boxes", str(boxes), "--seed", "26",
                            "--anchor", ANCHOR, target], env=env, capture_output=True, text=True)
        check(r.returncode == 0, "create %s failed: %s" % (target, r.stderr))

    def new_server_database(self, boxes, settings):
        name = "est026_t_" + secrets.token_hex(4)
        self.databases.append(name)
        self.create(self.uri(name, admin=True), boxes, settings)
        return name

    def report(self, database, settings, pdf, options, locale=None):
        env = dict(self.env, EST026_SETTINGS=settings)
        if locale:
            env.update(LANG=locale, LC_ALL=locale)
        return subprocess.run([self.args.report_tool, "--database", database, "--pdf", pdf] + options,
                              env=env, capture_output=True, text=True, timeout=300)

    def psql(self, sql):
        r = subprocess.run(["psql", "-X", "-q", "-A", "-t", "-d", self.admin, "-c", sql],
                           capture_output=True, text=True, env=self.env)
        check(r.returncode == 0, "psql: " + r.stderr)
        return r.stdout.strip()

    def cleanup(self):
        if not self.server_available:
            shutil.rmtree(self.work, ignore_errors=True)
            return
        for name in self.databases:
            subprocess.run(["psql", "-X", "-q", "-d", self.admin, "-c",
                            "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name],
                           capture_output=True, env=self.env)
            # the owner of the database's checking routine (short names: no hash)
            subprocess.run(["psql", "-X", "-q", "-d", self.admin, "-c",
                            'DROP ROLE IF EXISTS "%s_routines"' % name],
                           capture_output=True, env=self.env)
        subprocess.run(["psql", "-X", "-q", "-d", self.admin, "-c", 'DROP ROLE IF EXISTS "%s"' % self.user],
                       capture_output=True, env=self.env)
        shutil.rmtree(self.work, ignore_errors=True)


def pdf_text(path):
    r = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, check=True)
    return TIMES.sub("<time>", r.stdout)


FILTER_SETS = [
    [],
    ["--analytic"],
    ["--base-date", "2026-05-01", "--warehouse", "1"],
    ["--base-date", "2026-03-15T12:30", "--warehouse", "4", "--analytic"],
    ["--sif", "226", "--sif", "3250", "--movement", "PRD", "--movement", "TRF", "--include-blocked"],
    # A period takes its days in stock from the run day: days of its own
    # are refused with it.
    ["--company", "2", "--warehouse", "10", "--period", "2025-01-01,2026-06-30"],
    ["--company", "2", "--warehouse", "10", "--days", "10,400"],
    ["--mix", "1", "--chamber", "-1", "--available-only"],
    ["--line", "12", "--classes", "desossa,miudos", "--contract", "-1"],
    ["--product", "3001", "--conservation", "2", "--analytic"],
    ["--company", "0", "--warehouse", "0", "--days", "0,30"],
]


def case_same_report(e):
    name = e.new_server_database(3000, e.settings("create.ini", e.uri("x")))
    server = e.uri(name)
    settings = e.settings("server.ini", server)
    lite = os.path.join(e.work, "demo.db")
    e.create(lite, 3000, settings)
    for options in FILTER_SETS:
        a = e.report(server, settings, os.path.join(e.work, "server.pdf"), options)
        b = e.report(lite, settings, os.path.join(e.work, "file.pdf"), options)
        label = " ".join(options) or "(defaults)"
        check(a.returncode == 0, "%s: server run failed (%d): %s" % (label, a.returncode, a.stderr))
        check(b.returncode == 0, "%s: file run failed (%d): %s" % (label, b.returncode, b.stderr))
        ta, tb = pdf_text(os.path.join(e.work, "server.pdf")), pdf_text(os.path.join(e.work, "file.pdf"))
        check("Estoque Físico Valorizado" in ta, "%s: not the stock report" % label)
        if ta != tb:
            import difflib
            diff = "\n".join(list(difflib.unified_diff(tb.splitlines(), ta.splitlines(), "file", "server",
                                                       lineterm=""))[:40])
            raise Failure("%s: the printed reports differ:\n%s" % (label, diff))
        summary = lambda r: [l for l in r.stdout.splitlines() if not l.startswith("file:")]
        check(summary(a) == summary(b), "%s: summaries differ: %s / %s" % (label, a.stdout, b.stdout))
        print("same report: %-70s %s" % (label, " ".join(summary(a))))


LOCALES = ["C", "pt_BR.UTF-8", "de_DE.UTF-8"]
LOCALE_FILTER_SETS = [
    [],
    ["--analytic"],
    ["--base-date", "2026-05-01", "--warehouse", "1", "--analytic"],
    ["--line", "12", "--classes", "desossa,miudos", "--contract", "-1"],
]
# A detail line: code, description (and supplier), boxes, weight, unit value
# and total value, numbers as the report prints them ("1.234,567").
DETAIL = re.compile(r"^\s*\d+\s+\S.*?\s(\d[\d.]*)\s+(\d[\d.]*,\d{3})\s+(-?\d[\d.]*,\d{3})\s+(-?\d[\d.]*,\d{3})\s*$")


def printed_number(t):
    return float(t.replace(".", "").replace(",", "."))


def check_unit_values(text, label):
    """Every detail line's unit value is its total over its weight, at the
    three decimals printed; and the values are not all one figure."""
    units = []
    for line in text.splitlines():
        m = DETAIL.match(line)
        if not m:
            continue
        weight, unit, total = (printed_number(m.group(k)) for k in (2, 3, 4))
        units.append(unit)
        if weight > 0:
            wanted = total / weight
            check(abs(unit - wanted) <= 0.0006 + 1e-5 * abs(wanted),
                  "%s: unit value %s where total/weight is %.4f: %r" % (label, m.group(3), wanted, line))
    check(len(units) >= 3, "%s: only %d detail lines read from the report" % (label, len(units)))
    check(len(set(units)) >= 3, "%s: the unit values are %s" % (label, sorted(set(units))))
    return len(units)


def case_locales(e, server_available):
    lite = os.path.join(e.work, "demo.db")
    engines = []
    if server_available:
        name = e.new_server_database(3000, e.settings("create.ini", e.uri("x")))
        server = e.uri(name)
        settings = e.settings("server.ini", server)
        engines.append(("server", server))
    else:
        settings = e.settings("file.ini", lite)
        print("no server instance: the file engine only")
    e.create(lite, 3000, settings)
    engines.insert(0, ("file", lite))
    for options in LOCALE_FILTER_SETS:
        label = " ".join(options) or "(defaults)"
        texts = {}
        for engine, database in engines:
            for loc in LOCALES:
                pdf = os.path.join(e.work, "locale.pdf")
                r = e.report(database, settings, pdf, options, locale=loc)
                check(r.returncode == 0, "%s on %s under %s: exit %d: %s" % (label, engine, loc, r.returncode,
                                                                            r.stderr))
                texts[(engine, loc)] = pdf_text(pdf)
                os.remove(pdf)
        first = (engines[0][0], "C")
        lines = check_unit_values(texts[first], label)
        for key, text in texts.items():
            if text != texts[first]:
                import difflib
                diff = "\n".join(list(difflib.unified_diff(texts[first].splitlines(), text.splitlines(),
                                                           "%s %s" % first, "%s %s" % key, lineterm=""))[:40])
                raise Failure("%s: the printed reports differ:\n%s" % (label, diff))
        print("same text under %s on %s: %-50s %d lines" % (", ".join(LOCALES), ", ".join(n for n, _ in engines),
                                                             label, lines))

    # The company of the settings is a plain integer in every locale: what
    # a locale-dependent or too lenient reader took as a number is refused,
    # naming the setting and the value, and nothing is printed.
    database = engines[-1][1]
    for value in ["nan", "0x2", "inf", "1,0", "1.5", "2e0"]:
        bad = e.settings("company.ini", database, **{"DEFAULT COMPANY": value})
        pdf = os.path.join(e.work, "company.pdf")
        r = e.report(database, bad, pdf, [], locale="pt_BR.UTF-8")
        check(r.returncode == 1, "DEFAULT COMPANY=%r: exit %d: %s" % (value, r.returncode, r.stderr))
        check("DEFAULT COMPANY" in r.stderr and '"%s"' % value in r.stderr,
              "DEFAULT COMPANY=%r: the message names neither: %r" % (value, r.stderr))
        check(not os.path.exists(pdf), "DEFAULT COMPANY=%r: a file was written" % value)
    good = e.settings("company.ini", database, **{"DEFAULT COMPANY": "2"})
    r = e.report(database, good, os.path.join(e.work, "company.pdf"), [], locale="pt_BR.UTF-8")
    check(r.returncode == 0, "DEFAULT COMPANY=2: exit %d: %s" % (r.returncode, r.stderr))
    print("DEFAULT COMPANY: nan, 0x2, inf, 1,0, 1.5 and 2e0 refused; 2 taken")


def case_failures(e):
    name = e.new_server_database(3000, e.settings("create.ini", e.uri("x")))
    server = e.uri(name)
    good = e.settings("server.ini", server)
    pdf = os.path.join(e.work, "out.pdf")
    outputs = []

    def refused(settings, database, code, wanted, label):
        r = e.report(database, settings, pdf, [])
        outputs.append(r.stdout + r.stderr)
        check(r.returncode == code, "%s: exit %d, wanted %d: %s" % (label, r.returncode, code, r.stderr))
        check(wanted in r.stderr, "%s: %r not in %r" % (label, wanted, r.stderr))
        check(not os.path.exists(pdf), "%s: a file was written" % label)
        print("%s: %s" % (label, r.stderr.strip().splitlines()[-1]))

    refused(e.settings("wrong.ini", server, PASSWORD="Wrong" + secrets.token_hex(6)), server, 1,
            "ORA-01017", "wrong password")
    refused(e.settings("unknown.ini", server, **{"USER NAME": "NINGUEM_" + secrets.token_hex(3).upper()}),
            server, 1, "ORA-01017", "unknown user")
    stopped = "postgresql:///%s?host=%s&port=1" % (name, e.work)
    refused(good, stopped, 1, "ORA-12541", "stopped server")

    # A connection lost while the statement runs: an administrator holds a
    # table that only the report statement reads, so the statement waits;
    # its connection is then ended.  The run ends with the driver's error,
    # nothing is written.
    holder = subprocess.Popen(["psql", "-X", "-q", "-d", e.uri(name, admin=True)], stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True,
                              env=dict(e.env, PGAPPNAME="est026-lock-holder"))
    holder.stdin.write('BEGIN;\nLOCK TABLE "NORVA_VEN"."ENTIDADE" IN ACCESS EXCLUSIVE MODE;\nSELECT pg_sleep(300);\n')
    holder.stdin.flush()
    env = dict(e.env, EST026_SETTINGS=good)
    proc = subprocess.Popen([e.args.report_tool, "--database", server, "--pdf", pdf, "--analytic"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    killed = False
    deadline = time.time() + 120
    try:
        while proc.poll() is None and time.time() < deadline:
            n = e.psql("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '%s' "
                       "AND application_name = 'est026' AND wait_event_type = 'Lock'" % name)
            if n and int(n) > 0:
                killed = True
                break
            time.sleep(0.05)
        out, err = proc.communicate(timeout=120)
    finally:
        e.psql("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
               "WHERE application_name = 'est026-lock-holder'")
        holder.kill()
        holder.wait()
    outputs.append(out + err)
    check(killed, "the report statement was never seen waiting (exit %s): %s" % (proc.returncode, err))
    check(proc.returncode == 4, "lost connection: exit %d, wanted 4: %s" % (proc.returncode, err))
    check("A sessão com o servidor de banco de dados foi encerrada" in err,
          "lost connection: the cause is not named in %r" % err)
    check(not os.path.exists(pdf), "lost connection: a file was written")
    print("lost connection: %s" % err.strip().splitlines()[-1])

    # and the same database answers the next run
    r = e.report(server, good, pdf, [])
    outputs.append(r.stdout + r.stderr)
    check(r.returncode == 0 and os.path.exists(pdf), "after the lost connection: %s" % r.stderr)

    for secret in e.secrets():
        for text in outputs:
            check(secret not in text, "a password appears in a program's output")
        with open(os.path.join(os.environ["EST026_PG_DIR"], "server.log"), encoding="utf-8",
                  errors="replace") as f:
            check(secret not in f.read(), "a password appears in the server's log")


def case_load(e):
    name = e.new_server_database(20000, e.settings("create.ini", e.uri("x")))
    server = e.uri(name)
    settings = e.settings("server.ini", server)
    env = dict(e.env, EST026_SETTINGS=settings)
    runs = [(["--sessions", "1,4", "--seconds", "15"]), (["--sessions", "16", "--seconds", "60"])]
    seen_in_process_list = False
    for extra in runs:
        proc = subprocess.Popen([e.args.load_tool, "--database", server] + extra, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        while proc.poll() is None:
            for pid in os.listdir("/proc"):
                if not pid.isdigit():
                    continue
                try:
                    with open("/proc/%s/cmdline" % pid, "rb") as f:
                        cmd = f.read().decode("utf-8", "replace")
                except OSError:
                    continue
                if any(s in cmd for s in e.secrets()):
                    seen_in_process_list = True
            time.sleep(1)
        out, err = proc.communicate()
        sys.stdout.write(out)
        check(proc.returncode == 0, "load %s: exit %d\n%s%s" % (" ".join(extra), proc.returncode, out, err))
        lines = [l for l in out.splitlines() if "reports/min" in l]
        check(len(lines) == len(extra[1].split(",")), "load: missing figures in %r" % out)
        for l in lines:
            check("errors 0, wrong results 0" in l, "load: " + l)
    check(not seen_in_process_list, "a password appears in the process list")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--case", required=True, choices=["same-report", "failures", "load", "locales"])
    p.add_argument("--erp-tool", required=True)
    p.add_argument("--report-tool", required=True)
    p.add_argument("--load-tool", required=True)
    p.add_argument("--workdir", required=True)
    args = p.parse_args()
    needed = ["EST026_PG_ADMIN_URI", "EST026_PG_HOST", "EST026_PG_PORT", "PGPASSFILE", "EST026_PG_DIR"]
    server_available = all(os.environ.get(v) for v in needed)
    if not server_available and args.case != "locales":
        print("skipped: no server instance (eval \"$(bash scripts/pg-instance.sh start)\")")
        return SKIP
    os.makedirs(args.workdir, exist_ok=True)
    e = Env(args, server_available)
    try:
        if args.case == "locales":
            case_locales(e, server_available)
        else:
            {"same-report": case_same_report, "failures": case_failures, "load": case_load}[args.case](e)
    except Failure as f:
        print("FAILED: %s" % f)
        return 1
    finally:
        e.cleanup()
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
