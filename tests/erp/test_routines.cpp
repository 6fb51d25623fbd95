// ERP server routines on raw connections set up by the server itself:
// login, role, company, session-private tables, keyed-list conversion, error
// wordings, company permission, value function, base-date stock,
// accounting inconsistencies.
#include "fixture.h"
#include "routine_cases.h"

#include "text/numbers.h"
#include <cmath>
#include <set>
#include <vector>

using namespace erptest;

namespace {

// Collects the first column of every row into a set, so comparisons between two queries ignore row
// order and repeated values. A prepare or step error throws, so a broken query fails the test
// instead of passing as an empty result.
std::set<int64_t> ids(Conn& c, const std::string& sql)
{
    std::set<int64_t> out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(c.db(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(c.db()));
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.insert(sqlite3_column_int64(s, 0));
    // The loop also stops on an error code, and only SQLITE_DONE means that all rows were read.
    // The message is copied before sqlite3_finalize because its text belongs to the connection and
    // later calls may overwrite it. The throw waits until the statement has been released.
    std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(c.db());
    sqlite3_finalize(s);
    if (!err.empty()) throw std::runtime_error(err);
    return out;
}

// Tries a login and turns its outcome into text: "" when the connection opens, otherwise the
// wording of the LogonError. The connection lives only inside the try block. Exceptions of other
// types are not caught here and fail the calling test.
std::string logonError(const std::string& path, const std::string& user, const std::string& pw)
{
    try {
        Conn c(path, user, pw);
    } catch (const erp::server::LogonError& e) {
        return e.what();
    }
    return "";
}

} // namespace

// Runs each user and password pair through logonError. User names match in any letter case, while
// passwords must match exactly. An unknown user, an empty user and a wrong password all give the
// same text, so the answer doesn't tell which part was wrong.
TEST(ErpLogin, ChecksUserAndPassword)
{
    const std::string path = demoFile("main");
    const std::string refused = "ORA-01017: invalid username/password; logon denied";
    struct Case {
        const char* what;
        std::string user, pw, expected;
    };
    const Case cases[] = {
        {"right", kUser, kPassword, ""},
        {"user name in other case", "NORVA_Teste", kPassword, ""},
        {"restricted user", "norva_consulta", kRestrictedPassword, ""},
        {"wrong password", kUser, "senha errada", refused},
        {"password in other case", kUser, "senha-de-teste-7x!", refused},
        {"another user's password", "norva_consulta", kPassword, refused},
        {"unknown user", "ninguem", kPassword, refused},
        {"empty user", "", kPassword, refused},
        {"empty password", kUser, "", refused},
    };
    for (const auto& k : cases) {
        const std::string got = logonError(path, k.user, k.pw);
        EXPECT_EQ(got, k.expected) << k.what;
        // The error text must not repeat the password that was tried. Searching for an empty
        // string would succeed at position 0, so the empty-password case looks for "\x01" instead,
        // a character that the expected message doesn't contain.
        EXPECT_EQ(got.find(k.pw.empty() ? "\x01" : k.pw), std::string::npos) << k.what;
    }
}

// Works on its own database file, because the account change would otherwise reach the tests that
// log in to the "main" demo file.
TEST(ErpLogin, LockedAccountIsRefused)
{
    fs::path p = tempDir() / "locked.db";
    erp::createDemoDatabase(p.string(), demoOptions(20));
    {
        // Opened through plain SQLite, without an ERP login, just to switch the account's ATIVO
        // flag to 0. The handle is closed again before the logins below.
        sqlite3* db = nullptr;
        sqlite3_open(p.string().c_str(), &db);
        sqlite3_exec(db, "UPDATE NORVA__USUARIO SET ATIVO = 0 WHERE NOME_USUARIO = 'NORVA_CONSULTA'", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    EXPECT_EQ(logonError(p.string(), "norva_consulta", kRestrictedPassword), "ORA-28000: the account is locked");
    // The lock applies to one account: the other user of the same file still gets in.
    EXPECT_EQ(logonError(p.string(), kUser, kPassword), "");
}

// Calls the server's setup directly on an ordinary SQLite file. It must recognise that the file
// isn't its own, raise no error and add nothing. One routine and one session table are probed, and
// both statements have to fail.
TEST(ErpLogin, FileThatIsNotAnErpDatabaseIsLeftAlone)
{
    fs::path p = tempDir() / "plain.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.string().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE T (A INTEGER)", nullptr, nullptr, nullptr);
    EXPECT_FALSE(erp::server::isErpDatabase(db));
    // An empty user name is refused on an ERP database, as ChecksUserAndPassword shows, so the
    // absence of an exception here also means that no login check is applied to a foreign file.
    EXPECT_NO_THROW(erp::server::initConnection(db, "", ""));
    // No routines, no session tables.
    EXPECT_NE(sqlite3_exec(db, "SELECT NORVA__PKG_NORVA__GET_EMPRESA()", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db, "SELECT * FROM NORVA__CLAUSULA_IN", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing follows the same order as for an ERP connection: the server's part is ended first,
    // while the handle is still open, and then SQLite closes it.
    erp::server::finalizeConnection(db);
    sqlite3_close(db);
}

// SESSION_ROLES shows the effect of each attempt. A wrong password leaves it empty, and an unknown
// role gets a different error even with the right password. The role name is accepted in lower
// case but listed in upper case.
TEST(ErpRole, PasswordIsChecked)
{
    Conn c(demoFile("main"));
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM SESSION_ROLES"), 0);
    EXPECT_EQ(c.exec("SELECT ORA_SET_ROLE('NORVA_USER', 'ERRADA')"),
              "ORA-01979: missing or invalid password for role 'NORVA_USER'");
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM SESSION_ROLES"), 0);
    EXPECT_EQ(c.exec("SELECT ORA_SET_ROLE('OUTRO_PAPEL', " + lit(kRolePassword) + ")"),
              "ORA-01924: role 'OUTRO_PAPEL' not granted or does not exist");
    EXPECT_EQ(c.exec("SELECT ORA_SET_ROLE('norva_user', " + lit(kRolePassword) + ")"), "");
    EXPECT_EQ(*c.text("SELECT ROLE FROM SESSION_ROLES"), "NORVA_USER");
    // A second connection has no role until it sets one.
    Conn other(demoFile("main"));
    EXPECT_EQ(other.count("SELECT COUNT(*) FROM SESSION_ROLES"), 0);
}

// Two connections stay open on the same file while their companies are changed in turn. After b
// moves to 7, a must still answer 2, which shows that the value is held per connection and not in
// the database file.
TEST(ErpCompany, CurrentCompanyIsPerConnection)
{
    Conn a(demoFile("main")), b(demoFile("main"));
    EXPECT_EQ(a.num("SELECT NORVA__PKG_NORVA__GET_EMPRESA()"), 1); // the user's default company
    EXPECT_EQ(a.exec("SELECT NORVA__PKG_NORVA__SET_EMPRESA(2)"), "");
    EXPECT_EQ(a.num("SELECT NORVA__PKG_NORVA__GET_EMPRESA()"), 2);
    EXPECT_EQ(b.num("SELECT NORVA__PKG_NORVA__GET_EMPRESA()"), 1);
    EXPECT_EQ(b.exec("SELECT NORVA__PKG_NORVA__SET_EMPRESA(7.0)"), ""); // any number is taken
    EXPECT_EQ(b.num("SELECT NORVA__PKG_NORVA__GET_EMPRESA()"), 7);
    EXPECT_EQ(a.num("SELECT NORVA__PKG_NORVA__GET_EMPRESA()"), 2);
    // Text that reads as a number is converted, so '3' sets company 3.
    EXPECT_EQ(a.exec("SELECT NORVA__PKG_NORVA__SET_EMPRESA('3')"), "");
    EXPECT_EQ(a.num("SELECT NORVA__PKG_NORVA__GET_EMPRESA()"), 3);
    // Text that is no number gives an error, and the failed call must leave the earlier value 3 in
    // place.
    EXPECT_NE(a.exec("SELECT NORVA__PKG_NORVA__SET_EMPRESA('três')"), "");
    EXPECT_EQ(a.num("SELECT NORVA__PKG_NORVA__GET_EMPRESA()"), 3);
    // Checked only for running without an error; the test looks at no result of this routine.
    EXPECT_EQ(a.exec("SELECT NORVA__SET_NLS_PARAMETERS()"), "");
}

// Both connections are open before the first insert, and each one must see just its own rows in
// the two session tables. The check runs both ways: a's rows stay hidden from b, and b's row with
// key 3 stays hidden from a.
TEST(ErpSession, PrivateTablesAreNotShared)
{
    Conn a(demoFile("main")), b(demoFile("main"));
    ASSERT_EQ(a.exec("INSERT INTO NORVA__CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 226)"), "");
    ASSERT_EQ(a.exec("INSERT INTO NORVA__NORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '2', 1)"), "");
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM NORVA__CLAUSULA_IN"), 1);
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM NORVA__NORVA_SESSION"), 1);
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM NORVA__CLAUSULA_IN"), 0);
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM NORVA__NORVA_SESSION"), 0);
    ASSERT_EQ(b.exec("INSERT INTO NORVA__CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, 'PRD')"), "");
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM NORVA__CLAUSULA_IN WHERE CHAVE = 3"), 0);
    // A new connection starts empty.
    Conn c(demoFile("main"));
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM NORVA__CLAUSULA_IN"), 0);
}

// Inserts one text value at a time into a typed column of the keyed list and checks what was
// stored, or which error refused it. Numbers use a point as decimal sign, so "10,5" is refused.
// Dates are day/month/year with an optional time.
TEST(ErpSession, KeyedListConvertsTextWithTheSessionFormats)
{
    Conn c(demoFile("main"));
    struct Case {
        const char* column;
        const char* text;
        const char* expected;
    }; // expected value, or the error
    // Dates are stored as day numbers with the time as a fraction. 15/03/2024 is 45366, and
    // 13:45:10 adds 49510 / 86400 = 0.5730324. "1/3/2024" gives 45352, fourteen days earlier,
    // which proves that the day comes first: it is 1 March, not 3 January.
    const Case cases[] = {
        {"NUMERO", "10", "10"},
        {"NUMERO", "10.5", "10.5"},
        {"NUMERO", " 7 ", "7"},
        {"NUMERO", "-3.25", "-3.25"},
        {"NUMERO", ".5", "0.5"},
        {"NUMERO", "10,5", "ORA-01722: invalid number"},
        {"NUMERO", "1.234,5", "ORA-01722: invalid number"},
        {"NUMERO", "abc", "ORA-01722: invalid number"},
        {"NUMERO", "12a", "ORA-01722: invalid number"},
        {"DATA", "15/03/2024", "45366.0"},
        {"DATA", "1/3/2024", "45352.0"},
        {"DATA", "15/03/2024 13:45:10", "45366.5730324074"},
        {"DATA", "15/03/2024 06:00", "45366.25"},
        {"DATA", "31/02/2024", "ORA-01847: day of month must be between 1 and last day of month"},
        {"DATA", "29/02/2023", "ORA-01847: day of month must be between 1 and last day of month"},
        {"DATA", "15/13/2024", "ORA-01843: not a valid month"},
        {"DATA", "15/03/2024 24:00:00", "ORA-01850: hour must be between 0 and 23"},
        {"DATA", "2024-03-15", "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"DATA", "hoje", "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"DATA", "15/03", "ORA-01861: literal does not match format string"},
    };
    for (const auto& k : cases) {
        // Empties the list before each case, so that the count of 0 after a refusal and the
        // single-row reads after a success concern this case alone.
        c.exec("DELETE FROM NORVA__CLAUSULA_IN");
        const std::string err = c.exec(std::string("INSERT INTO NORVA__CLAUSULA_IN (CHAVE, ") + k.column +
                                       ") VALUES (9, " + lit(k.text) + ")");
        const std::string expected = k.expected;
        // An expected value that starts with "ORA-" is an error text; anything else is the number
        // that must have been stored.
        if (expected.rfind("ORA-", 0) == 0) {
            EXPECT_EQ(err, expected) << k.column << " " << k.text;
            EXPECT_EQ(c.count("SELECT COUNT(*) FROM NORVA__CLAUSULA_IN"), 0) << "refused row stays out: " << k.text;
        } else {
            ASSERT_EQ(err, "") << k.column << " " << k.text;
            // The conversion has to happen on insert. A column that still held the text could pass
            // the numeric comparison below, because SQLite converts text when a number is asked
            // for, so the storage type is checked separately.
            const std::string type = *c.text(std::string("SELECT typeof(") + k.column + ") FROM NORVA__CLAUSULA_IN");
            EXPECT_NE(type, "text") << k.text;
            // The tolerance of 1e-8 day is just under a millisecond. It absorbs the rounding of
            // the ten decimals in the table but would still catch an error of one second, which is
            // about 1.16e-5 day.
            EXPECT_NEAR(c.num(std::string("SELECT ") + k.column + " FROM NORVA__CLAUSULA_IN"),
                        text::readDecimal(expected).value(), 1e-8)
                << k.text;
        }
    }
    // Text in CARACTER stays as written, blanks included.
    c.exec("DELETE FROM NORVA__CLAUSULA_IN");
    // Contrast with " 7 " in NUMERO, where the blanks around the number are dropped.
    ASSERT_EQ(c.exec("INSERT INTO NORVA__CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, ' PRD ')"), "");
    EXPECT_EQ(*c.text("SELECT CARACTER FROM NORVA__CLAUSULA_IN"), " PRD ");
    // Numbers given as numbers are kept.
    ASSERT_EQ(c.exec("INSERT INTO NORVA__CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 1811)"), "");
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM NORVA__CLAUSULA_IN WHERE CHAVE = 2 AND NUMERO = 1811"), 1);
}

// Passes raw error texts to the message routine and compares the answers with the shared list in
// routine_cases.h. Cases marked serverText are left out of this test.
TEST(ErpErrors, MessagesGetTheErpWording)
{
    Conn c(demoFile("main"));
    // Reads the expected wording from the message table itself, so the test follows the demo data.
    // The code must exist there, because the result is dereferenced without a check.
    auto wording = [&](const char* code) {
        return *c.text(std::string("SELECT MENSAGEM FROM NORVA__MENSAGEM_ERRO WHERE CODIGO_ERRO = '") + code + "'");
    };
    for (const auto& k : erp_cases::errorWordingCases()) {
        if (k.serverText) continue;
        // A case names either a code whose table wording is expected, or the literal answer when
        // wordingOf is null.
        const std::string expected = k.wordingOf ? wording(k.wordingOf) : k.literal;
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(c.db(), "SELECT NORVA__PKG_ERRO__MENSAGEM_ERRO(?1)", -1, &s, nullptr), SQLITE_OK);
        // Binding the text as a parameter spares any quoting of apostrophes in the error text.
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_text(s, 1, k.text.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        const unsigned char* t = sqlite3_column_text(s, 0);
        // A NULL answer has no characters to build a string from, so it is shown as "<null>" and
        // fails as a normal mismatch. The comparison comes before sqlite3_finalize because the
        // column text is valid only as long as the statement is.
        EXPECT_EQ(t ? std::string(reinterpret_cast<const char*>(t)) : std::string("<null>"), expected) << k.text;
        sqlite3_finalize(s);
    }
    // NULL in gives NULL out, not an empty text.
    EXPECT_FALSE(c.text("SELECT NORVA__PKG_ERRO__MENSAGEM_ERRO(NULL)").has_value());
}

// Asks the same question on two connections that differ only in the logged-in user. Company 2 is
// open to the full user and closed to the restricted one. Companies 0 and 4 are refused to both,
// NULL answers 0 instead of NULL, and the text '2' counts as the number 2.
TEST(ErpPermission, CompanyRightsFollowTheConnectedUser)
{
    Conn full(demoFile("main")), restricted(demoFile("main"), "norva_consulta", kRestrictedPassword);
    struct Case {
        const char* arg;
        int fullUser;
        int restrictedUser;
    };
    const Case cases[] = {{"1", 1, 1}, {"2", 1, 0},    {"3", 1, 1},  {"4", 0, 0},
                          {"0", 0, 0}, {"NULL", 0, 0}, {"'2'", 1, 0}};
    for (const auto& k : cases) {
        const std::string sql = std::string("SELECT NORVA__PERMISSAO_EMPRESA(") + k.arg + ")";
        EXPECT_EQ(full.num(sql), k.fullUser) << k.arg;
        EXPECT_EQ(restricted.num(sql), k.restrictedUser) << k.arg;
    }
    // Uses the routine as a row filter, the way a statement over companies would. The restricted
    // user keeps companies 1 and 3 of the table above, hence 2.
    EXPECT_EQ(restricted.count(
                  "SELECT COUNT(*) FROM NORVA_FIS__EMPRESA E WHERE NORVA__PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1"),
              2);
}

// Compares the routine with a plain query for the boxes in stock. The query takes the latest cost
// whose reference month is not after the production date: with costs at 45000 and 45100, a box
// made at 45050 gets the one from 45000. Without such a cost the value is 0.
TEST(ErpValue, ValueOfABoxIsItsProductCostOfTheMonth)
{
    Conn c(demoFile("main"));
    // Plain-SQL expectation over every box.
    const char* expected =
        "IFNULL((SELECT C.VALOR_KG FROM NORVA_CST__CUSTO_PRODUTO_ACABADO C WHERE C.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO "
        "AND C.MES_REFERENCIA <= L.DATA_PRODUCAO ORDER BY C.MES_REFERENCIA DESC LIMIT 1), 0)";
    // Counts the boxes whose two values differ by more than 1e-9, a margin that only allows for
    // floating-point rounding. The count must be 0.
    EXPECT_EQ(
        c.count(
            std::string(
                "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA L WHERE ABS(NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX(L.NUMERO_CAIXA) - ") +
            expected + ") > 1e-9"),
        0);
    // Agreement alone could also come from zeros on both sides, so more than 500 boxes must have a
    // real, positive value.
    EXPECT_GT(
        c.count(
            "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA L WHERE NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX(L.NUMERO_CAIXA) > 0"),
        500);
    // Unknown box, NULL argument.
    EXPECT_FALSE(c.text("SELECT NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX(1)").has_value());
    // An unknown box and a NULL argument both answer NULL, which keeps them apart from an existing
    // box without cost, whose value is 0.
    EXPECT_FALSE(c.text("SELECT NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX(NULL)").has_value());
    // A product without cost is worth 0.
    ASSERT_EQ(
        c.exec(
            "INSERT INTO NORVA_PCP__LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO, DATA_PRODUCAO) "
            "SELECT 9000001, SEQUENCIAL_PRODUTO, 10, 1, 45800 FROM NORVA_VEN__PRODUTO WHERE CODIGO_PRODUTO = '5004'"),
        "");
    EXPECT_EQ(c.num("SELECT NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX(9000001)"), 0);
    // Takes the extra box out again, because other tests open the demo file of the same name.
    c.exec("DELETE FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 9000001");
}

// Uses a separate file because costs are changed for good. The first read gives the routine a
// chance to cache the value; after that, an update by the same connection and one by a second
// connection must both show up in the next read.
TEST(ErpValue, CostChangesAreSeenByTheCachedFunction)
{
    fs::path p = tempDir() / "costs.db";
    erp::createDemoDatabase(p.string(), demoOptions(100));
    Conn a(p.string()), b(p.string());
    const std::string f = "SELECT NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX(1000005)";
    const double before = a.num(f);
    // Change on the same connection.
    ASSERT_EQ(
        a.exec(
            "UPDATE NORVA_CST__CUSTO_PRODUTO_ACABADO SET VALOR_KG = VALOR_KG + 100 "
            "WHERE SEQUENCIAL_PRODUTO = (SELECT SEQUENCIAL_PRODUTO FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1000005)"),
        "");
    // The update adds the same amount to every month of the product, so the difference is exactly
    // 100 whichever month applies to the box.
    EXPECT_NEAR(a.num(f), before + 100, 1e-9);
    // Change by another connection.
    ASSERT_EQ(
        b.exec(
            "UPDATE NORVA_CST__CUSTO_PRODUTO_ACABADO SET VALOR_KG = VALOR_KG + 1 "
            "WHERE SEQUENCIAL_PRODUTO = (SELECT SEQUENCIAL_PRODUTO FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1000005)"),
        "");
    // Both changes add up, 100 from a and 1 from b, so a value kept from before either update
    // would be off.
    EXPECT_NEAR(a.num(f), before + 101, 1e-9);
}

namespace {

// What the base-date position must hold, written independently: boxes of
// the warehouse made by the end of the base day that had not left by then.
std::string expectedBaseDate(double baseDay, int warehouse)
{
    // The day after the base day is an exclusive limit: for 45000 it is 45001, so a box made at
    // 45000.9 counts and one made at 45001 doesn't.
    const std::string end = text::decimalText(baseDay + 1);
    // Warehouse 0 means all warehouses and adds no condition. A box has left only if it is marked
    // shipped or cancelled and its exit date lies before the limit. A marked box without an exit
    // date is treated as already gone, which is why NULL is tested explicitly.
    return "SELECT NUMERO_CAIXA FROM NORVA_PCP__LOTE_ENTRADA WHERE DATA_PRODUCAO < " + end +
        (warehouse ? " AND CODIGO_ALMOXARIFADO = " + std::to_string(warehouse) : std::string()) +
        " AND NOT ((EXPEDIDO = 1 OR CANCELADO = 1) AND (DATA_MOVIMENTACAO_SAIDA IS NULL OR DATA_MOVIMENTACAO_SAIDA < " +
        end + "))";
}

} // namespace

// Generates the position for several days and warehouses on one connection and compares the box
// numbers with expectedBaseDate. Each call has to replace the result of the one before, otherwise
// boxes from an earlier case would remain in the view.
TEST(ErpBaseDate, PositionMatchesThePlainSqlExpectation)
{
    Conn c(demoFile("main"));
    struct Case {
        double day;
        int warehouse;
    };
    const Case cases[] = {
        {anchor(), 0}, {anchor() - 200, 0}, {anchor() - 30, 1}, {anchor() - 700, 10}, {anchor() - 5000, 0}};
    for (const auto& k : cases) {
        ASSERT_EQ(c.exec("SELECT NORVA_PCP__PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE(" +
                         std::to_string(k.warehouse) + ", " + std::to_string(k.day) + ")"),
                  "");
        const auto got = ids(c, "SELECT NUMERO_CAIXA FROM NORVA__V_POSICAO_ETIQUETA_DBASE");
        const auto want = ids(c, expectedBaseDate(k.day, k.warehouse));
        EXPECT_EQ(got, want) << "day " << k.day << " warehouse " << k.warehouse;
        // Two empty sets would also be equal, so the recent days must yield boxes. The case 5000
        // days back is exempt and may be empty.
        if (k.day > anchor() - 1000) { EXPECT_FALSE(got.empty()); }
        // At the base date nothing in the position had gone out.
        EXPECT_EQ(c.count("SELECT COUNT(*) FROM NORVA__V_POSICAO_ETIQUETA_DBASE WHERE EXPEDIDO <> 0 OR CANCELADO <> 0"),
                  0);
    }
    // Boxes shipped later than the base date are in the position.
    ASSERT_EQ(c.exec("SELECT NORVA_PCP__PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE(0, " +
                     std::to_string(anchor() - 200) + ")"),
              "");
    // The join puts both states side by side: the stock table says the box is shipped today, while
    // the loop above found no shipped flag in the generated view.
    EXPECT_GT(
        c.count(
            "SELECT COUNT(*) FROM NORVA__V_POSICAO_ETIQUETA_DBASE V JOIN NORVA_PCP__LOTE_ENTRADA L USING (NUMERO_CAIXA) WHERE L.EXPEDIDO = 1"),
        0);
}

// Starts from a demo database created with 0 boxes and inserts the shared boundary cases, so the
// expected sets can be exact. The production and exit times in the cases are offsets in days from
// kBaseDay, and a missing exit offset is stored as NULL.
TEST(ErpBaseDate, BoundariesOfTheBaseDay)
{
    fs::path p = tempDir() / "basedate.db";
    erp::createDemoDatabase(p.string(), demoOptions(0));
    Conn c(p.string());
    const double d = erp_cases::kBaseDay;
    const auto& boxes = erp_cases::baseDateBoxes();
    for (const auto& b : boxes) {
        std::string sql =
            "INSERT INTO NORVA_PCP__LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO, DATA_PRODUCAO, "
            "DATA_MOVIMENTACAO_SAIDA, EXPEDIDO, CANCELADO) VALUES (" +
            std::to_string(b.n) + ", 501, 10, " + std::to_string(b.warehouse) + ", " + text::decimalText(d + b.made) +
            ", " + (b.exit ? text::decimalText(d + *b.exit) : std::string("NULL")) + ", " + std::to_string(b.shipped) +
            ", " + std::to_string(b.cancelled) + ")";
        ASSERT_EQ(c.exec(sql), "") << b.n;
    }
    // Generates the position and returns its box numbers. It uses EXPECT because the ASSERT macros
    // contain a plain return, which doesn't compile in a function that returns a value.
    auto run = [&](int wh, const std::string& base) {
        EXPECT_EQ(c.exec("SELECT NORVA_PCP__PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE(" + std::to_string(wh) +
                         ", " + base + ")"),
                  "");
        return ids(c, "SELECT NUMERO_CAIXA FROM NORVA__V_POSICAO_ETIQUETA_DBASE");
    };
    // The expected sets come from flags in the case list: inDay for a base date at the start of
    // the day, inNoon for half a day later. wantDay1 narrows the first set to warehouse 1.
    std::set<int64_t> wantDay, wantNoon, wantDay1;
    for (const auto& b : boxes) {
        if (b.inDay) wantDay.insert(b.n);
        if (b.inNoon) wantNoon.insert(b.n);
        if (b.inDay && b.warehouse == 1) wantDay1.insert(b.n);
    }
    EXPECT_EQ(run(0, text::decimalText(d)), wantDay);
    // 0.5 is noon, so this call differs from the one above only in the time of day, and the case
    // list holds a separate answer for it.
    EXPECT_EQ(run(0, text::decimalText(d + 0.5)), wantNoon);
    EXPECT_EQ(run(1, text::decimalText(d)), wantDay1);
    // Text in the session's date format is taken as well; a second call replaces the first.
    EXPECT_EQ(run(0, "'15/03/2023 12:00:00'"), wantNoon); // 45000 is 2023-03-15
    // Only box 9 may remain for warehouse 2. Any box left over from the noon call just before
    // would show up here.
    EXPECT_EQ(run(2, text::decimalText(d)), std::set<int64_t>{9});
    // Without a base date nothing is generated.
    EXPECT_EQ(c.exec("SELECT NORVA_PCP__PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE(0, NULL)"),
              "ORA-20001: Data base não informada.");
}

// Connection b is open before a generates its position and must still find the view empty. The
// count on a comes first, to show that there is something b could have seen.
TEST(ErpBaseDate, PositionIsPrivateToTheSession)
{
    Conn a(demoFile("main")), b(demoFile("main"));
    ASSERT_EQ(a.exec("SELECT NORVA_PCP__PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE(0, " +
                     std::to_string(anchor()) + ")"),
              "");
    EXPECT_GT(a.count("SELECT COUNT(*) FROM NORVA__V_POSICAO_ETIQUETA_DBASE"), 0);
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM NORVA__V_POSICAO_ETIQUETA_DBASE"), 0);
}

// Follows the entries through two stages. REGISTRA puts them in a pending table, GRAVA copies the
// pending ones to the recorded table, and ZERA empties the pending table. The two entries also
// cover a date given as text, a missing company and a description that is too long.
TEST(ErpAccounting, InconsistenciesAreRecordedAndCleared)
{
    Conn a(demoFile("main")), b(demoFile("main"));
    const std::string longText(5000, 'x');
    ASSERT_EQ(
        a.exec(
            "SELECT NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__REGISTRA_INCONSISTENCIA(1, '10/06/2025', 123, 'NF-e', '000456', 'Conta contábil não cadastrada')"),
        "");
    ASSERT_EQ(
        a.exec(
            "SELECT NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__REGISTRA_INCONSISTENCIA(NULL, 45800, 124, 'Duplicata', 'D-77', " +
            lit(longText) + ")"),
        "");
    // Registering alone writes nothing to the recorded table; that takes the GRAVA call below.
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO"), 0);

    ASSERT_EQ(a.exec("SELECT NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA()"), "");
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO"), 2);
    EXPECT_EQ(*a.text("SELECT DESCRICAO_ERRO FROM NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO WHERE CHAVE = 123"),
              "Conta contábil não cadastrada");
    // The text '10/06/2025' was read as day/month/year: 10 June 2025 is 818 days after 15 March
    // 2023, which is 45000.
    EXPECT_EQ(a.num("SELECT DATA FROM NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO WHERE CHAVE = 123"), 45818);
    // count() simply returns the number that the query yields, here a length. The description of
    // 5000 characters is cut to 4000 instead of being refused.
    EXPECT_EQ(a.count("SELECT LENGTH(DESCRICAO_ERRO) FROM NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO WHERE CHAVE = 124"),
              4000);
    EXPECT_EQ(a.num("SELECT CODIGO_EMPRESA FROM NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO WHERE CHAVE = 124"),
              1); // current company
    // The recorded entries, too, are visible only to the connection that wrote them.
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO"), 0);

    // Recording twice does not duplicate; clearing drops the pending state only.
    ASSERT_EQ(a.exec("SELECT NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA()"), "");
    // The entries are still pending after the first GRAVA, so the second call meets them again and
    // must not add them twice.
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO"), 2);
    ASSERT_EQ(a.exec("SELECT NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()"), "");
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM NORVA_FIS__INCONSISTENCIA_PENDENTE"), 0);
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO"), 2);
    ASSERT_EQ(a.exec("DELETE FROM NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO"), "");
    ASSERT_EQ(a.exec("SELECT NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA()"), "");
    // With the recorded table emptied by hand, any entry still pending would be written again by
    // GRAVA. The count of 0 confirms that ZERA really dropped them.
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO"), 0);
}

// Repeats the check of the cached values with 6000 boxes read in one statement. After each change
// to costs or stock, the same query is run again on connection a and must find no difference.
TEST(ErpValue, WholeStockStatementsUseCurrentValues)
{
    // Enough boxes for the function to switch to its whole-table values.
    fs::path p = tempDir() / "costs-big.db";
    erp::createDemoDatabase(p.string(), demoOptions(6000, 11));
    Conn a(p.string()), b(p.string());
    // The expected side is worked out from the tables each time, so it follows every change made
    // below. A NULL from the routine is turned into -1, because a comparison with NULL is never
    // true and the box would otherwise drop out of the count unnoticed.
    const std::string mismatches =
        "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA L WHERE "
        "ABS(IFNULL(NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX(L.NUMERO_CAIXA), -1) - "
        "IFNULL((SELECT C.VALOR_KG FROM NORVA_CST__CUSTO_PRODUTO_ACABADO C WHERE C.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO "
        "AND C.MES_REFERENCIA <= L.DATA_PRODUCAO ORDER BY C.MES_REFERENCIA DESC LIMIT 1), 0)) > 1e-9";
    const std::string product = "(SELECT SEQUENCIAL_PRODUTO FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1005000)";
    EXPECT_EQ(a.count(mismatches), 0);
    EXPECT_EQ(a.count(mismatches), 0); // second statement entirely from the cached values
    // Changes by this connection and by another one are both seen.
    ASSERT_EQ(a.exec("UPDATE NORVA_CST__CUSTO_PRODUTO_ACABADO SET VALOR_KG = VALOR_KG * 2 WHERE SEQUENCIAL_PRODUTO = " +
                     product),
              "");
    EXPECT_EQ(a.count(mismatches), 0);
    ASSERT_EQ(b.exec("UPDATE NORVA_CST__CUSTO_PRODUTO_ACABADO SET VALOR_KG = VALOR_KG + 3 WHERE SEQUENCIAL_PRODUTO = " +
                     product),
              "");
    EXPECT_EQ(a.count(mismatches), 0);
    // Here the costs stay as they are and 101 boxes move to another product, so values remembered
    // per box must also follow changes in the stock table.
    ASSERT_EQ(
        b.exec(
            "UPDATE NORVA_PCP__LOTE_ENTRADA SET SEQUENCIAL_PRODUTO = 501 WHERE NUMERO_CAIXA BETWEEN 1004000 AND 1004100"),
        "");
    EXPECT_EQ(a.count(mismatches), 0);
    // Numbers that are no box, inside a statement that reads the stock.
    ASSERT_EQ(b.exec("DELETE FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA = 1003000"), "");
    EXPECT_EQ(a.count(mismatches), 0);
    // None of these numbers is a box, so each must give NULL. Adding 0.5 would hit a real box if
    // the routine cut off the fraction, adding 100000 leads past the existing numbers, and 1003000
    // was deleted just before by the other connection, so a remembered value would give it away.
    EXPECT_EQ(
        a.count("SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA L WHERE "
                "NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX(L.NUMERO_CAIXA + 0.5) IS NOT NULL "
                "OR NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX(L.NUMERO_CAIXA + 100000) IS NOT NULL "
                "OR NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX(1003000) IS NOT NULL"),
        0);
}

// The routines run inside SQLite's C code: whatever goes wrong in them (here
// the tables they work on are gone) must come back as the statement's error,
// and the connection must go on working.
TEST(ErpRoutines, MissingTablesGiveAnErrorAndTheConnectionLivesOn)
{
    // A demo file of its own, since the tables dropped from main are gone for every connection to
    // that file.
    Conn a(demoFile("routines-without-tables"));
    // The names under temp belong to this connection alone, those under main to the database file.
    // Each drop must succeed, or the calls below would not meet the missing table.
    for (const char* drop :
         {"DROP VIEW temp.NORVA__V_POSICAO_ETIQUETA_DBASE", "DROP TABLE temp.NORVA_PCP__ESTOQUE_DATA_BASE",
          "DROP TABLE temp.NORVA_FIS__INCONSISTENCIA_PENDENTE",
          "DROP TABLE temp.NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO",
          "DROP TABLE main.NORVA_CST__CUSTO_PRODUTO_ACABADO", "DROP TABLE main.NORVA__USUARIO_EMPRESA"})
        ASSERT_EQ(a.exec(drop), "") << drop;
    // Pairs each call with a piece of text that its error must contain, which ties the failure to
    // the table that is gone. GRAVA works with two dropped tables, so its fragment is the part
    // common to both names.
    const struct {
        const char* call;
        const char* mentions;
    } cases[] = {
        {"NORVA_PCP__PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE(0, 45838)", "NORVA_PCP__ESTOQUE_DATA_BASE"},
        {"NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__REGISTRA_INCONSISTENCIA(1, 45838, 1, 'NF-e', '1', 'x')",
         "INCONSISTENCIA_PENDENTE"},
        {"NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA()", "INCONSISTENCIA"},
        {"NORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()", "INCONSISTENCIA_PENDENTE"},
        {"NORVA_CST__PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX(1000001)", "CUSTO_PRODUTO_ACABADO"},
        {"NORVA__PERMISSAO_EMPRESA(1)", "USUARIO_EMPRESA"},
    };
    for (const auto& c : cases) {
        const std::string err = a.exec(std::string("SELECT ") + c.call);
        // A call that wrongly succeeds returns an empty error, which contains no table name and
        // therefore fails here as well.
        EXPECT_NE(err.find(c.mentions), std::string::npos) << c.call << " -> " << err;
    }
    // After six failed calls an ordinary query still reads all 600 boxes, and the next line shows
    // that the session's company has kept its value.
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA"), 600);
    EXPECT_EQ(a.num("SELECT NORVA__PKG_NORVA__GET_EMPRESA()"), 1);
}
