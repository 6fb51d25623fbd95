// Development ERP database: the server side of the embedded SQLite driver
// (login check, session-private tables, the ERP's routines) and a
// deterministic generator of demo plant data.
//
// Naming follows the embedded driver: the Oracle object SCHEMA.NAME is the
// SQLite object SCHEMA__NAME, the packaged routine SCHEMA.PACKAGE.NAME the
// SQLite function SCHEMA__PACKAGE__NAME.  See erp/README.md for the objects.
#pragma once

#include <cstdint>
#include <string>

namespace erp {

// Installs the ERP server hooks into the embedded driver
// (db::sqlite::setServerInitializer / setServerFinalizer).  Call once before
// opening connections; calling it again is harmless.
//
// On every new connection to an ERP database (one that holds the users
// table) the initializer checks "USER NAME" / "PASSWORD" against the stored
// salted hashes and refuses the connection with
// "ORA-01017: invalid username/password; logon denied" otherwise; it then
// registers the ERP routines and creates the session-private (TEMP) tables
// NORVA__CLAUSULA_IN and NORVA__NORVA_SESSION and the base-date view
// NORVA__V_POSICAO_ETIQUETA_DBASE.  A file that is not an ERP database is
// left alone (no login check, no routines).
void installServer();

// Iterations of a new password hash: current OWASP guidance for
// PBKDF2-HMAC-SHA256.  Stored hashes carry their own count, so hashes made
// with another count still verify.
constexpr uint32_t kPasswordIterations = 600000;

// Options of the demo database generator.  Same boxes, seed and anchor date
// give the same content.
struct DemoOptions {
    int64_t boxes = 5000; // labelled boxes (lote_entrada rows)
    uint64_t seed = 26;
    // Day-based date (days since 1899-12-30) that production dates lead up
    // to; 0 means today (local date).
    double anchorDate = 0;
    bool force = false; // overwrite an existing file
    // Deployment credentials (required, never built in): the database user
    // that gets every company, its password and the password of the role
    // NORVA_USER.  Stored only as salted, iterated hashes.
    std::string userName;
    std::string password;
    std::string rolePassword;
    // Optional second, restricted user (companies 1 and 3 only, default
    // company 1).  Created only when a password is given.
    std::string restrictedUserName = "NORVA_CONSULTA";
    std::string restrictedPassword;
    // The restricted user is created inactive (ATIVO 0; on a PostgreSQL
    // server a role that cannot log in).
    bool restrictedInactive = false;
    // Iterations of the stored password hashes.  Only tests, which make many
    // throw-away databases, ask for fewer than the default.
    uint32_t hashIterations = kPasswordIterations;
};

// What the generator produced (for tools and tests).
struct DemoSummary {
    int64_t boxes = 0;
    int companies = 0;
    int warehouses = 0;
    int products = 0;
    double anchorDate = 0;
};

// Creates a demo ERP database: a SQLite file, or, for a target
// "postgresql:///DBNAME?host=...&port=..." (also postgres://), a database on
// a PostgreSQL server (see erp/erp_pg.h).  Throws std::runtime_error when
// the file or database exists and force is false, when
// userName/password/rolePassword are empty, or on any database failure
// (the partial file or database is removed).
DemoSummary createDemoDatabase(const std::string& path, const DemoOptions& options);

// Writes a settings file for a demo deployment (keys SERVER NAME, USER NAME,
// PASSWORD, ROLE PASSWORD, DEFAULT COMPANY) with freshly generated random
// passwords, mode 0600.  Refuses to overwrite an existing file unless force.
// Throws std::runtime_error on failure.
void writeDemoSettings(const std::string& path, const std::string& serverName, bool force = false);

// Salted, iterated SHA-256 (PBKDF2-HMAC-SHA256) password hash in the form
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>", and its check.
std::string hashPassword(const std::string& password, uint32_t iterations = kPasswordIterations);
bool verifyPassword(const std::string& password, const std::string& stored);

} // namespace erp
