#include "data/U_Datamodule_Library.h"

#include "db/db.h"
#include "db/settings.h"
#include "text/numbers.h"
#include "text/strings.h"
#include "ui/language.h"
#include "ui/localizer.h"

#include <algorithm>
#include <stdexcept>

TDataModule_Library* DataModule_Library = nullptr;

namespace {

const char* const kSessionQuery = "select * from norva.norva_session where name like '*BDE*%' order by n_value";
const char* const kSessionDelete = "delete norva.norva_session where name like '*BDE*%'";
const char* const kPrefix = "*BDE*";
const char* const kSetEmpresa = "BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;";

std::string removeAll(std::string text, const std::string& what)
{
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(what, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        pos = hit + what.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

// A number as the platform's text-to-float conversion reads it: optional
// blanks, decimal text with '.' as separator (text::readDecimal); anything
// else (hexadecimal, "inf", "nan", a decimal comma) fails.
bool parseNumber(const std::string& text, double& out)
{
    const auto v = text::readDecimal(text::trimmedView(text));
    if (!v) return false;
    out = *v;
    return true;
}

// Replaces every occurrence of `secret` in `text` (nothing when empty).
std::string withoutSecret(const std::string& text, const std::string& secret)
{
    if (secret.empty()) return text;
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(secret, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out += "********";
        pos = hit + secret.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

} // namespace

std::string TDataModule_Library::DesignTimeParams(const std::string& serverName, const std::string& userName,
                                                  const std::string& password, const std::string& defaultCompany)
{
    const db::Lines lines = {
        "SERVER NAME=" + serverName,
        "NET PROTOCOL=TNS",
        "OPEN MODE=READ/WRITE",
        "SCHEMA CACHE SIZE=8",
        "LANGDRIVER=BLLT1PT0",
        "SQLQRYMODE=SERVER",
        "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
        "SCHEMA CACHE TIME=-1",
        "MAX ROWS=-1",
        "BATCH COUNT=200",
        "ENABLE SCHEMA CACHE=FALSE",
        "SCHEMA CACHE DIR=",
        "ENABLE BCD=FALSE",
        "ENABLE INTEGERS=FALSE",
        "LIST SYNONYMS=NONE",
        "ROWSET SIZE=20",
        "BLOBS TO CACHE=6144",
        "BLOB SIZE=8192",
        "USER NAME=" + userName,
        "PASSWORD=" + password,
        "DEFAULT COMPANY=" + (defaultCompany.empty() ? std::string("1") : defaultCompany),
    };
    return db::joinLines(lines);
}

TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1_ = std::make_unique<db::Database>("Data_Base");

    const db::Settings s = db::loadSettings();
    db::ParamList params;
    params.setText(DesignTimeParams(s.serverName, s.userName, s.password, s.defaultCompany));
    Database1_->setParams(params);
    rolePassword_ = s.rolePassword;

    Database1_->afterConnect = [this](db::Database&) { Database1AfterConnect(this); };
    DataModuleCreate(this);
}

TDataModule_Library::~TDataModule_Library()
{
    // Freeing the database detaches it; a host's connection stays open.
    Database1_->afterConnect = nullptr;
    Database1_.reset();
    // Overwrite the secret before its memory goes back.
    std::fill(rolePassword_.begin(), rolePassword_.end(), '\0');
    if (DataModule_Library == this) DataModule_Library = nullptr;
}

ui::LanguageDispatcher& TDataModule_Library::siLangDispatcher_Main() { return ui::LanguageDispatcher::main(); }

ui::Localizer& TDataModule_Library::cxLocalizer() { return ui::Localizer::main(); }

void TDataModule_Library::DataModuleCreate(QObject* /*sender*/)
{
    // The dispatcher starts in Portuguese; the localizer stays inactive
    // unless the translation file is present beside the host executable.
    ui::Localizer& localizer = cxLocalizer();
    localizer.deactivate();
    ui::loadLocalizerFrom(localizer, ui::localizerFilePath());
}

std::string TDataModule_Library::LeParametrosSessao()
{
    db::Query q("Data_Base");
    q.setSqlText(kSessionQuery);
    q.open();
    db::Lines lines;
    for (q.first(); !q.eof(); q.next()) {
        const std::string name = removeAll(q.fieldByName("name").asString(), kPrefix);
        const std::string value = q.fieldByName("c_value").asString();
        lines.push_back(name + "=" + value);
    }
    std::string result;
    for (const auto& line : lines) result += line + "\r\n";
    q.setSqlText(kSessionDelete);
    q.execSql();
    return result;
}

double TDataModule_Library::EmpresaPadrao() const
{
    const db::ParamList& p = Database1_->params();
    double empresa = 1;
    if (!p.has("DEFAULT COMPANY") || !parseNumber(p.value("DEFAULT COMPANY"), empresa)) return 1;
    return empresa;
}

void TDataModule_Library::Database1AfterConnect(QObject* /*sender*/)
{
    db::Query q("Data_Base");
    // 1. The role.  Whatever goes wrong here, no text that leaves this block
    // carries the password.  The password goes into the statement text itself
    // (a role cannot take a bound value): only characters that cannot end or
    // extend the statement are accepted.
    if (!db::plainRolePassword(rolePassword_))
        throw db::Error("Senha do papel NORVA_USER ausente ou inválida nas configurações.");
    try {
        std::string text = "SET ROLE NORVA_USER IDENTIFIED BY " + rolePassword_;
        q.setSqlText(text);
        db::wipeSecret(text);
        q.execSql();
        q.clearSql();
    } catch (const std::exception& e) {
        q.clearSql();
        throw db::Error(withoutSecret(e.what(), rolePassword_));
    }
    // 2. The session's language settings.
    q.setSqlText("BEGIN NORVA.SET_NLS_PARAMETERS; END;");
    q.execSql();
    // 3. The company.
    q.setSqlText(kSetEmpresa);
    q.paramByName("empresa").setAsFloat(EmpresaPadrao());
    q.execSql();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::Query q("Data_Base");
    q.setSqlText(kSetEmpresa);
    q.paramByName("empresa").setAsFloat(codigo_empresa);
    q.execSql();
}
