#include "db/settings.h"
#include "db/error.h"
#include "db/params.h"
#include "text/atomic_file.h"
#include "text/numbers.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void overrideFromEnv(std::string& field, const char* var)
{
    const char* v = std::getenv(var);
    if (v && *v) field = v;
}

// The text of a file that holds passwords.  Like SSH with its keys and libpq
// with its password file, a file that another user owns, or that anyone but
// its owner may read or change, is refused: its passwords may be known.
std::string readPrivateFile(const std::string& path)
{
    const std::string named = "Settings file '" + path + "'";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw Error(named + " cannot be read: " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st { };
    if (::fstat(fd, &st) != 0) throw Error(named + " cannot be read: " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw Error(named + " is not a regular file");
    if (st.st_uid != ::geteuid())
        throw Error(named +
                    " belongs to another user; its passwords may be known to others. "
                    "Make a copy of your own with 'install -m 600 SOURCE TARGET'");
    if ((st.st_mode & 077) != 0)
        throw Error(named +
                    " can be read or changed by other users; its passwords may be known to others. "
                    "Restrict it to its owner with 'chmod 600 " +
                    path + "'");
    std::string text;
    char buf[4096];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error(named + " cannot be read: " + std::strerror(errno));
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > (1u << 20)) throw Error(named + " is too large to be a settings file");
    }
    return text;
}

// A company code the module can hold: a whole number written out of that
// range is refused, naming where it came from (other texts are no number,
// and the module takes company 1 for them).
void checkCompany(const std::string& value, const std::string& where)
{
    std::int64_t code = 0;
    if (text::readWholeNumber(value, INT32_MIN, INT32_MAX, code) == text::WholeNumber::OutOfRange)
        throw Error(where + " is out of range: a company code is a whole number from " + std::to_string(INT32_MIN) +
                    " to " + std::to_string(INT32_MAX));
}

} // namespace

Settings parseSettings(const std::string& text)
{
    // Text as Windows editors save it: a UTF-8 byte-order mark first (and
    // CR LF line ends, which the line split takes).  Text in UTF-16 holds
    // none of the keys as they are written: said so.
    const std::string_view head(text.data(), std::min<size_t>(text.size(), 2));
    if (head == "\xFF\xFE" || head == "\xFE\xFF" || text.find('\0') != std::string::npos)
        throw Error("not UTF-8 text (UTF-16 or binary): save it as UTF-8, one KEY=value a line");
    static const char* const kKeys[] = {"SERVER NAME", "USER NAME", "PASSWORD", "ROLE PASSWORD", "DEFAULT COMPANY"};
    Settings s;
    int number = 0;
    for (const std::string& raw : splitLines(text)) {
        std::string line = trim(number++ == 0 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0 ? raw.substr(3) : raw);
        if (line.empty() || line[0] == '#') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) {
            // A known key with its value but no '=' ("PASSWORD secret",
            // "USER NAME: NORVA") would be lost without a word.
            const std::string u = upper(line);
            for (const char* k : kKeys) {
                const size_t n = std::strlen(k);
                if (u.compare(0, n, k) == 0 && (u.size() == n || u[n] == ' ' || u[n] == '\t' || u[n] == ':'))
                    throw Error("line " + std::to_string(number) + ": the key " + k +
                                " has no '=' before its value (write " + k + "=value)");
            }
            continue;
        }
        std::string key = upper(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        if (key == "SERVER NAME")
            s.serverName = value;
        else if (key == "USER NAME")
            s.userName = value;
        else if (key == "PASSWORD")
            s.password = value;
        else if (key == "ROLE PASSWORD")
            s.rolePassword = value;
        else if (key == "DEFAULT COMPANY") {
            checkCompany(value, "line " + std::to_string(number) + ": DEFAULT COMPANY");
            s.defaultCompany = value;
        }
    }
    return s;
}

Settings loadSettings()
{
    Settings s;
    const char* file = std::getenv("EST026_SETTINGS");
    if (file && *file) {
        const std::string text = readPrivateFile(file);
        try {
            s = parseSettings(text);
        } catch (const Error& e) {
            throw Error("Settings file '" + std::string(file) + "': " + e.what());
        }
    }
    overrideFromEnv(s.serverName, "EST026_SERVER_NAME");
    overrideFromEnv(s.userName, "EST026_USER_NAME");
    overrideFromEnv(s.password, "EST026_PASSWORD");
    overrideFromEnv(s.rolePassword, "EST026_ROLE_PASSWORD");
    overrideFromEnv(s.defaultCompany, "EST026_DEFAULT_COMPANY");
    if (const char* v = std::getenv("EST026_DEFAULT_COMPANY"); v && *v) checkCompany(v, "EST026_DEFAULT_COMPANY");
    return s;
}

void writeSettings(const std::string& path, const Settings& s)
{
    const std::pair<const char*, const std::string*> entries[] = {
        {"SERVER NAME", &s.serverName},
        {"USER NAME", &s.userName},
        {"PASSWORD", &s.password},
        {"ROLE PASSWORD", &s.rolePassword},
        {"DEFAULT COMPANY", &s.defaultCompany},
    };
    std::string text = "# EST026 deployment settings\n";
    for (const auto& [key, value] : entries) {
        if (value->find_first_of("\r\n") != std::string::npos)
            throw Error(std::string("Setting ") + key + " cannot hold a line break");
        text += key;
        text += '=';
        text += *value;
        text += '\n';
    }

    // Written aside with owner-only rights from the start, then put in
    // place: no moment where the passwords are readable by others, and
    // never a half-written file.
    try {
        text::AtomicFile out(path, text::Permissions::Private);
        out.write(text);
        out.commit();
    } catch (const text::FileError& e) {
        wipeSecret(text);
        throw Error("Cannot write settings file '" + path + "': " + e.reason());
    }
    wipeSecret(text);
}

bool plainRolePassword(const std::string& password)
{
    if (password.empty()) return false;
    for (const unsigned char c : password) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '$' || c == '#';
        if (!ok) return false;
    }
    return true;
}

void wipeSecret(std::string& text)
{
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

void markProcessNotDumpable() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

ParamList connectionParams(const Settings& s)
{
    ParamList p;
    if (!s.serverName.empty()) p.setValue("SERVER NAME", s.serverName);
    if (!s.userName.empty()) p.setValue("USER NAME", s.userName);
    if (!s.password.empty()) p.setValue("PASSWORD", s.password);
    if (!s.defaultCompany.empty()) p.setValue("DEFAULT COMPANY", s.defaultCompany);
    return p;
}

} // namespace db
