// est026-erp: creates development ERP databases and demo settings files.
//
//   est026-erp create [--boxes N] [--seed S] [--anchor YYYY-MM-DD] [--force] TARGET
//   est026-erp settings [--server DATABASE] [--force] PATH
//
// TARGET is a file path (SQLite) or a server database
// "postgresql:///DBNAME?host=DIR&port=P" reached as an administrator (user
// from the URI or libpq's defaults, password only from libpq's password
// file: a URI with a password is refused).
//
// The database user, its password and the role password come from the
// deployment settings (EST026_SETTINGS file or EST026_* environment).  A
// second, restricted user (NORVA_CONSULTA) is created when
// EST026_RESTRICTED_PASSWORD is set.

#include "erp/erp_server.h"

#include "db/db.h"
#include "db/settings.h"
#include "text/secrets.h"

#include "est026_version.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Goes to stdout with exit code 0 for --help, and through usage() to stderr for a command line
// that can't be used.
const char* const kUsage =
    "usage: est026-erp create [--boxes N] [--seed S] [--anchor YYYY-MM-DD] [--force] PATH|postgresql:///DBNAME?host=DIR&port=P\n"
    "       est026-erp settings [--server DATABASE] [--force] PATH\n"
    "       est026-erp --help | --version\n";

// Hands back exit code 2, so callers can write "return usage()". 2 stands for a bad command line,
// 1 for settings or database work that failed.
int usage()
{
    std::cerr << kUsage;
    return 2;
}

// Takes the whole string or fails: strtoll stops at the first character it can't use, so "12x"
// leaves end on 'x'. errno is cleared first because strtoll sets it on overflow but doesn't reset
// it on success. out may have been written even when the result is false.
bool parseInt(const std::string& s, long long& out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

bool parseDate(const std::string& s, double& out)
{
    int y = 0, m = 0, d = 0;
    char extra = 0;
    // The last %c catches leftovers: "2024-05-01" converts three fields, "2024-05-01x" converts
    // four and is refused.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &extra) != 3) return false;
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1900) return false;
    // The range test lets day 31 through for every month, so the date is built, decoded again and
    // compared with what was typed.
    out = db::makeDate(y, m, d);
    int yy, mm, dd, h, mi, ss;
    db::decodeDateTime(out, yy, mm, dd, h, mi, ss);
    return yy == y && mm == m && dd == d; // rejects 2023-02-30
}

// Judges the command line first, then loads the settings, then builds the database, so a mistyped
// option costs nothing. Returns 0 on success, 2 for a bad command line and 1 when settings or
// creation fail.
int create(const std::vector<std::string>& args)
{
    erp::DemoOptions o;
    std::string path;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        long long n = 0;
        if (a == "--force") {
            o.force = true;
        } else if (a == "--boxes" && i + 1 < args.size()) {
            // ++i steps onto the option's value, which the i + 1 test has shown to exist. An
            // option standing last without its value fails that test and ends in the '-' branch
            // below, like an unknown one.
            if (!parseInt(args[++i], n) || n < 0) {
                std::cerr << "est026-erp: --boxes needs a number >= 0\n";
                return 2;
            }
            o.boxes = n;
        } else if (a == "--seed" && i + 1 < args.size()) {
            if (!parseInt(args[++i], n)) {
                std::cerr << "est026-erp: --seed needs a number\n";
                return 2;
            }
            // A negative seed is accepted and wraps modulo 2^64: -1 becomes 18446744073709551615.
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--anchor" && i + 1 < args.size()) {
            if (!parseDate(args[++i], o.anchorDate)) {
                std::cerr << "est026-erp: --anchor needs a date YYYY-MM-DD\n";
                return 2;
            }
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (path.empty()) {
            path = a;
        } else {
            return usage();
        }
    }
    if (path.empty()) return usage();

    db::Settings s;
    try {
        s = db::loadSettings();
    } catch (const std::exception& e) {
        std::cerr << "est026-erp: " << e.what() << "\n";
        return 1;
    }
    if (s.userName.empty() || s.password.empty() || s.rolePassword.empty()) {
        std::cerr << "est026-erp: the settings name no USER NAME, PASSWORD and ROLE PASSWORD "
                     "(set EST026_SETTINGS to a settings file, see 'est026-erp settings')\n";
        return 1;
    }
    o.userName = s.userName;
    o.password = s.password;
    o.rolePassword = s.rolePassword;
    if (const char* r = std::getenv("EST026_RESTRICTED_PASSWORD")) o.restrictedPassword = r;

    try {
        const auto t0 = std::chrono::steady_clock::now();
        erp::DemoSummary sum = erp::createDemoDatabase(path, o);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::cout << "created " << text::maskedDatabaseName(path) << ": " << sum.boxes << " boxes, " << sum.companies
                  << " companies, " << sum.warehouses << " warehouses, " << sum.products << " products, anchor "
                  << db::formatIsoDate(sum.anchorDate) << " (" << secs << " s)\n";
    } catch (const std::exception& e) {
        // The target can be a server URI and may turn up in the error text, so the text is
        // filtered against it before printing.
        std::cerr << "est026-erp: " << text::withoutSecretsOf(e.what(), path) << "\n";
        return 1;
    }
    return 0;
}

// Follows the same argument rules as create: exactly one path, and no unknown option. server stays
// empty when --server isn't given.
int settings(const std::vector<std::string>& args)
{
    std::string path, server;
    bool force = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--force")
            force = true;
        else if (a == "--server" && i + 1 < args.size())
            server = args[++i];
        else if (!a.empty() && a[0] == '-')
            return usage();
        else if (path.empty())
            path = a;
        else
            return usage();
    }
    if (path.empty()) return usage();
    try {
        erp::writeDemoSettings(path, server, force);
    } catch (const std::exception& e) {
        std::cerr << "est026-erp: " << e.what() << "\n";
        return 1;
    }
    std::cout << "wrote " << path << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    db::markProcessNotDumpable(); // it holds passwords
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    if (cmd == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (cmd == "--version") {
        est026PrintVersion("est026-erp");
        return 0;
    }
    // argc is at least 2 here, so argv + 2 is at most the end of the array. With nothing after the
    // command the list is empty, and both commands answer with the usage text.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (cmd == "create") return create(args);
    if (cmd == "settings") return settings(args);
    return usage();
}
