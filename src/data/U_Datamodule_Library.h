// Data module of the library: the one database "Data_Base" through which
// every query of the module runs, the language dispatcher and the localizer.
//
// In normal use Data_Base is attached to the host's connection (DBSync) and
// its parameters are the rows the host published in norva.norva_session.
// Only when a query opens it while it is not attached does it connect by
// itself, from the design-time parameter list below; the deployment's
// server, user and password come from the settings (db::loadSettings),
// never from the code, and the role password stays in memory only.
#pragma once

#include <QObject>

#include <memory>
#include <string>

namespace db {
class Database;
}
namespace ui {
class LanguageDispatcher;
class Localizer;
} // namespace ui

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    // Creates the database (not connected) and runs DataModuleCreate.
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    // The database "Data_Base" (Database1 of the data module).
    db::Database& Database1() { return *Database1_; }
    // The module's language dispatcher and localizer.
    ui::LanguageDispatcher& siLangDispatcher_Main();
    ui::Localizer& cxLocalizer();

    // Reads the host's published parameters (rows of norva.norva_session
    // named "*BDE*..."), in N_VALUE order, as name=value lines each ended by
    // CR LF, the prefix removed from the names; then deletes every published
    // row.  Any failure propagates and no list is returned.
    std::string LeParametrosSessao();

    // Makes `codigo_empresa` the session's current company.
    void SetEmpresa(double codigo_empresa);

    // Handlers.
    void DataModuleCreate(QObject* sender);
    // Set-up of a connection the database opened by itself: role, language
    // settings, company (DEFAULT COMPANY, 1 when missing or not a number).
    void Database1AfterConnect(QObject* sender);

    // The company DEFAULT COMPANY of the database's current parameter list
    // names (1 when missing or not a number).
    double EmpresaPadrao() const;

    // Design-time parameter list, as the data module builds it from the
    // settings (the password included: never show or log it).
    static std::string DesignTimeParams(const std::string& serverName, const std::string& userName,
                                        const std::string& password, const std::string& defaultCompany);

private:
    std::unique_ptr<db::Database> Database1_;
    std::string rolePassword_;
};

// The module-wide instance, created at load by the module's start; null
// outside the started state.
extern TDataModule_Library* DataModule_Library;
