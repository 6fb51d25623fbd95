#include "host/host_session.h"

#include "db/driver.h"
#include "db/pg_dialect.h"
#include "db/settings.h"
#include "erp/erp_server.h"
#include "text/numbers.h"
#include "text/secrets.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace host {

namespace {

const char* const kHostDatabase = "EST026_HOST";

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string masked(std::string text, const std::string& secret)
{
    if (secret.empty()) return text;
    for (size_t p = text.find(secret); p != std::string::npos; p = text.find(secret, p + 8))
        text.replace(p, secret.size(), "********");
    return text;
}

// The company a connection is set to: DEFAULT COMPANY of the settings, a
// plain decimal integer ("nan" or "0x2" would reach the server as a number
// that is no company); 1 when the setting is empty.
double companyCode(const std::string& setting)
{
    if (setting.empty()) return 1;
    const auto code = text::readInteger(setting);
    if (!code) throw std::runtime_error("DEFAULT COMPANY in the settings is not a company code: \"" + setting + "\"");
    return static_cast<double>(*code);
}

// A database of the host's own, attached to its connection for one job.
struct HostBase {
    explicit HostBase(db::ConnectionHandle h) : base(kHostDatabase) { base.setHandle(h); }
    db::Database base;
};

// Random text from the system's entropy source; the first character is a
// letter (an unquoted Oracle password must start with one).
std::string randomText(size_t length, const std::string& alphabet)
{
    std::random_device rd;
    std::string out;
    while (out.size() < length) {
        const char c = alphabet[rd() % alphabet.size()];
        if (out.empty() && !std::isalpha(static_cast<unsigned char>(c))) continue;
        out += c;
    }
    return out;
}

// Settings of a demo deployment with fresh random passwords (mode 0600).
void writeDemoSettings(const std::string& path, const std::string& serverName)
{
    const std::string upperDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    db::Settings s;
    s.serverName = serverName;
    s.userName = "NORVA_APP";
    s.password = randomText(24, upperDigits + "abcdefghijklmnopqrstuvwxyz");
    s.rolePassword = randomText(29, upperDigits);
    s.defaultCompany = "1";
    db::writeSettings(path, s);
}

} // namespace

Credentials readSettings()
{
    const db::Settings s = db::loadSettings();
    return {s.serverName, s.userName, s.password, s.rolePassword, s.defaultCompany};
}

Prepared prepare(const std::string& databasePath, const std::string& defaultDatabase, bool createDemo)
{
    Prepared p;
    p.credentials = readSettings();
    p.databasePath = !databasePath.empty()  ? databasePath
        : !p.credentials.serverName.empty() ? p.credentials.serverName
                                            : defaultDatabase;
    const std::string givenSettings = env("EST026_SETTINGS");
    p.settingsPath = givenSettings;
    auto noCredentials = [&p] { return p.credentials.userName.empty() || p.credentials.password.empty(); };
    if (!givenSettings.empty() && noCredentials())
        throw std::runtime_error("The settings file " + givenSettings +
                                 " names no user and password (lines USER NAME=... and PASSWORD=...)");

    if (db::pg::isServerUri(p.databasePath)) {
        // A database on a server: it and its users exist; nothing is made here.
        if (noCredentials())
            throw std::runtime_error("No settings for the server database " + text::maskedDatabaseName(p.databasePath) +
                                     ": set EST026_SETTINGS to a settings file with USER NAME and PASSWORD");
        return p;
    }
    const std::string named = p.databasePath;
    const fs::path dbPath = fs::absolute(p.databasePath);
    p.databasePath = dbPath.string();
    const bool exists = fs::exists(dbPath);
    if (!exists && !createDemo) throw std::runtime_error("database not found: " + named);

    if (noCredentials()) {
        // No deployment settings: the demo deployment's file beside the database.
        const fs::path settings = dbPath.parent_path() / "est026.ini";
        if (!fs::exists(settings)) {
            if (exists)
                throw std::runtime_error("No settings for the existing database " + dbPath.string() +
                                         ": set EST026_SETTINGS");
            fs::create_directories(dbPath.parent_path());
            writeDemoSettings(settings.string(), dbPath.string());
            p.createdSettings = true;
        }
        p.settingsPath = settings.string();
        ::setenv("EST026_SETTINGS", p.settingsPath.c_str(), 1);
        p.credentials = readSettings();
        if (noCredentials())
            throw std::runtime_error("The settings file " + p.settingsPath + " names no user and password");
    }
    if (!exists) {
        fs::create_directories(dbPath.parent_path());
        erp::DemoOptions o;
        o.userName = p.credentials.userName;
        o.password = p.credentials.password;
        o.rolePassword = p.credentials.rolePassword;
        erp::createDemoDatabase(dbPath.string(), o);
        p.createdDatabase = true;
    }
    return p;
}

db::ConnectionHandle connect(const Credentials& c, const std::string& databasePath)
{
    db::ParamList params;
    params.setValue("SERVER NAME", databasePath);
    params.setValue("USER NAME", c.userName);
    params.setValue("PASSWORD", c.password);
    // Written into the statement itself: the module's own check first.
    if (!c.rolePassword.empty() && !db::plainRolePassword(c.rolePassword))
        throw std::runtime_error("The role password in the settings is not valid: use only letters, "
                                 "digits, _, $ and #");
    const double company = companyCode(c.defaultCompany);
    // The set-up of the ERP's connection, run again on every connection the
    // session opens in place of a lost one: role, language settings, company.
    // It keeps its own copy of the role password, overwritten when the
    // connection closes.
    struct SetUp {
        std::shared_ptr<std::string> rolePassword;
        double company;
        void operator()(db::Connection& conn) const
        {
            if (!rolePassword->empty()) {
                std::string text = "SET ROLE NORVA_USER IDENTIFIED BY " + *rolePassword;
                try {
                    conn.execute(text, {});
                } catch (const std::exception& e) {
                    db::wipeSecret(text);
                    throw db::Error(masked(e.what(), *rolePassword));
                }
                db::wipeSecret(text);
            }
            conn.execute("BEGIN NORVA.SET_NLS_PARAMETERS; END;", {});
            conn.execute("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;",
                         {db::BoundParam{"empresa", db::ParamType::Float, db::Variant::fromDouble(company)}});
        }
    };
    auto secret = std::shared_ptr<std::string>(new std::string(c.rolePassword), [](std::string* s) {
        db::wipeSecret(*s);
        delete s;
    });
    try {
        const db::ConnectionHandle h = db::Session::defaultSession().openConnection(params, SetUp{secret, company});
        params.wipe();
        return h;
    } catch (const std::exception& e) {
        params.wipe();
        throw std::runtime_error(
            text::withoutSecretsOf(masked(masked(e.what(), c.password), c.rolePassword), databasePath));
    }
}

std::string failureLine(const std::string& error, int language)
{
    const std::string words = db::faultText(db::faultOf(error), language);
    return words.empty() ? error : words + " (" + error + ")";
}

std::vector<std::pair<std::string, std::string>>
sessionRows(const Credentials& c, const std::string& databasePath, int language,
            const std::vector<std::pair<std::string, std::string>>& extra)
{
    std::vector<std::pair<std::string, std::string>> rows = {
        {"SERVER NAME", databasePath},
        {"USER NAME", c.userName},
        {"DEFAULT COMPANY", c.defaultCompany.empty() ? std::string("1") : c.defaultCompany},
        {"LANGUAGE", std::to_string(language)},
    };
    rows.insert(rows.end(), extra.begin(), extra.end());
    return rows;
}

void publish(db::ConnectionHandle handle, const std::vector<std::pair<std::string, std::string>>& rows)
{
    HostBase hb(handle);
    db::Query q(kHostDatabase);
    q.setSqlText("insert into norva.norva_session (name, c_value, n_value) values (:name, :c_value, :n_value)");
    int order = 0;
    for (const auto& [name, value] : rows) {
        q.paramByName("name").setAsString("*BDE*" + name);
        q.paramByName("c_value").setAsString(value);
        q.paramByName("n_value").setAsInteger(++order);
        q.execSql();
    }
}

std::string defaultDatabasePath()
{
    // The host's folder, whichever program asks (the command-line report
    // uses the same database as the host).
    const QString app = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("est026-host"));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QCoreApplication::setApplicationName(app);
    if (dir.isEmpty()) dir = QDir::current().absoluteFilePath(QStringLiteral("out"));
    return QDir(dir).absoluteFilePath(QStringLiteral("demo-erp.db")).toStdString();
}

} // namespace host
