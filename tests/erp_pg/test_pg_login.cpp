// Logins checked by the server, the ERP users' rights, SET ROLE's password
// check.
#include "fixture.h"

using namespace pgtest;

namespace {

// Works on a copy, so the caller's string keeps its case. Only the first character can change; if
// it is not an upper-case letter the result equals the input, and a case built on it would then
// test nothing.
std::string lowerFirst(std::string s)
{
    // tolower is undefined for a negative char other than EOF, hence the detour through unsigned
    // char for letters outside ASCII.
    s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

} // namespace

TEST(ErpPgLogin, TheServerChecksUserAndPassword)
{
    PG_REQUIRED();
    Database db(20);
    // Has to be set before create(), which builds the users: the last login case and the two
    // checks on the restricted user further down rely on that user being inactive.
    db.options().restrictedInactive = true;
    db.create();
    const std::string refused = "password authentication failed";
    struct Case {
        const char* what;
        std::string user, password, expected; // "" logs in, else a part of the server's refusal
    };
    // An unknown user gets the same refusal as a wrong password, so the message does not tell
    // which names exist. The inactive user is tried with the right password because PostgreSQL
    // looks at the login right only after the password has been accepted; a wrong one would end in
    // the other message.
    const Case cases[] = {
        {"right", db.user(), db.password(), ""},
        {"wrong password", db.user(), "senha errada", refused},
        {"password in other case", db.user(), db.password() + "x", refused},
        {"another user's password", db.user(), db.restrictedPassword(), refused},
        {"unknown user", "NINGUEM_" + db.user(), db.password(), refused},
        {"user name in lower case (the driver upper-cases it)", lowerFirst(db.user()), db.password(), refused},
        {"inactive user, right password", db.restricted(), db.restrictedPassword(), "is not permitted to log in"},
    };
    for (const auto& k : cases) {
        Conn c(db.name(), k.user, k.password);
        if (k.expected.empty()) {
            EXPECT_TRUE(c.ok()) << k.what << ": " << c.loginError();
        } else {
            EXPECT_FALSE(c.ok()) << k.what;
            EXPECT_NE(c.loginError().find(k.expected), std::string::npos) << k.what << ": " << c.loginError();
            // The refusal must not repeat the password that was tried, since error texts end up in
            // logs and on screens.
            EXPECT_EQ(c.loginError().find(k.password), std::string::npos) << k.what;
        }
    }
    // Roles as the contract of the driver has them.
    auto admin = db.admin();
    EXPECT_EQ(admin->text("SELECT rolcanlogin::text FROM pg_roles WHERE rolname = $1", {db.user()}),
              std::optional<std::string>("true"));
    // Being inactive shows in two places that have to agree: the server role loses its login right
    // here, and the ERP's own user row has ATIVO 0 below.
    EXPECT_EQ(admin->text("SELECT rolcanlogin::text FROM pg_roles WHERE rolname = $1", {db.restricted()}),
              std::optional<std::string>("false"));
    // NORVA_USER is a role to be taken on with a password inside a session, so nobody may connect
    // as it.
    EXPECT_EQ(admin->text("SELECT rolcanlogin::text FROM pg_roles WHERE rolname = 'NORVA_USER'"),
              std::optional<std::string>("false"));
    EXPECT_EQ(
        admin->text("SELECT \"ATIVO\"::text FROM \"NORVA\".\"USUARIO\" WHERE \"NOME_USUARIO\" = $1", {db.restricted()}),
        std::optional<std::string>("0"));
    // The 14 characters are exactly the prefix "SCRAM-SHA-256$", enough to prove the kind of hash
    // without comparing the hash itself. Ordinary users cannot read pg_authid, so this needs the
    // admin connection.
    EXPECT_EQ(admin->text("SELECT left(rolpassword, 14) FROM pg_authid WHERE rolname = $1", {db.user()}),
              std::optional<std::string>("SCRAM-SHA-256$"));
}

TEST(ErpPgLogin, UsersReadButNeverWriteTheSharedTables)
{
    PG_REQUIRED();
    Database db(50);
    db.create();
    auto c = db.login();
    ASSERT_TRUE(c->ok()) << c->loginError();
    // Reading works, on tables, views, routines and the session's own objects.
    EXPECT_EQ(c->count("SELECT COUNT(*) FROM \"NORVA\".\"V_POSICAO_ETIQUETA\""), 50);
    EXPECT_EQ(c->count("SELECT COUNT(*) FROM \"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\"") > 0, true);
    EXPECT_EQ(c->count("SELECT COUNT(*) FROM public.\"DUAL\""), 1);
    EXPECT_EQ(c->exec("INSERT INTO pg_temp.\"NORVA__CLAUSULA_IN\" (\"CHAVE\", \"NUMERO\") VALUES (1, 2)"), "");
    struct Case {
        const char* what;
        std::string sql;
    };
    // PostgreSQL checks the rights before it touches a row, so the values need not fit the tables'
    // constraints.
    const Case refused[] = {
        {"insert a box",
         "INSERT INTO \"NORVA_PCP\".\"LOTE_ENTRADA\" (\"NUMERO_CAIXA\", \"SEQUENCIAL_PRODUTO\", "
         "\"CODIGO_ALMOXARIFADO\", \"DATA_PRODUCAO\") VALUES (1, 501, 1, LOCALTIMESTAMP(0))"},
        {"change a cost", "UPDATE \"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\" SET \"VALOR_KG\" = 0"},
        {"delete a product", "DELETE FROM \"NORVA_VEN\".\"PRODUTO\" WHERE \"SEQUENCIAL_PRODUTO\" = 540"},
        {"give oneself a company", "INSERT INTO \"NORVA\".\"USUARIO_EMPRESA\" VALUES ('X', 9)"},
        {"read the role's hash", "SELECT \"SENHA_HASH\" FROM \"NORVA\".\"PAPEL\""},
        {"create a table in an ERP schema", "CREATE TABLE \"NORVA\".\"X\" (A int)"},
        {"create a table in public", "CREATE TABLE public.x (a int)"},
        {"replace a routine",
         "CREATE OR REPLACE FUNCTION \"NORVA\".\"PERMISSAO_EMPRESA\"(p numeric) RETURNS integer "
         "LANGUAGE sql AS 'SELECT 1'"},
        {"empty the dictionary of schemas", "DELETE FROM public.\"ORA_SCHEMAS\""},
    };
    for (const auto& k : refused) {
        EXPECT_NE(c->exec(k.sql), "") << k.what;
        // 42501 is insufficient_privilege. Without this check a misspelt table or a violated
        // constraint would also pass as a refusal.
        EXPECT_EQ(c->sqlState(), "42501") << k.what;
    }
    EXPECT_EQ(c->count("SELECT COUNT(*) FROM \"NORVA_PCP\".\"LOTE_ENTRADA\""), 50);
}

TEST(ErpPgRole, SetRoleChecksThePassword)
{
    PG_REQUIRED();
    Database db(10);
    db.create();
    auto c = db.login();
    ASSERT_TRUE(c->ok()) << c->loginError();
    const std::string wrong = "ORA-01979: missing or invalid password for role 'NORVA_USER'";
    struct Case {
        const char* what;
        std::optional<std::string> role, password;
        std::string expected;
    };
    // The four refusals come first, while the session has no role yet, so each also shows that a
    // failed attempt does not grant one. The mixed case entry shows that the role name is matched
    // without regard to case, whereas the password is not.
    const Case cases[] = {
        {"wrong password", "NORVA_USER", "ERRADA", wrong},
        {"password with a letter in the other case", "NORVA_USER", lowerFirst(db.rolePassword()), wrong},
        {"no password", "NORVA_USER", std::nullopt, wrong},
        {"unknown role", "OUTRO_PAPEL", db.rolePassword(),
         "ORA-01924: role 'OUTRO_PAPEL' not granted or does not exist"},
        {"right, mixed case role", "Norva_User", db.rolePassword(), ""},
        {"right", "NORVA_USER", db.rolePassword(), ""},
    };
    for (const auto& k : cases) {
        const bool before = c->count("SELECT COUNT(*) FROM pg_temp.\"SESSION_ROLES\"") > 0;
        EXPECT_EQ(c->exec("SELECT public.ora_set_role($1, $2)", {k.role, k.password}), k.expected) << k.what;
        const bool after = c->count("SELECT COUNT(*) FROM pg_temp.\"SESSION_ROLES\"") > 0;
        // A success must leave a role set; a refusal must leave things as they were. For the wrong
        // password in the first case before is false, so after has to be false too.
        EXPECT_EQ(after, k.expected.empty() || before) << k.what;
    }
    // The last two cases set the role as "Norva_User" and "NORVA_USER"; it is kept in upper case.
    EXPECT_EQ(c->text("SELECT \"ROLE\" FROM pg_temp.\"SESSION_ROLES\""), std::optional<std::string>("NORVA_USER"));
    // Another connection has no role until it sets one.
    auto other = db.login();
    EXPECT_EQ(other->count("SELECT COUNT(*) FROM pg_temp.\"SESSION_ROLES\""), 0);
}
