// The ERP's routines and session objects on the server, called as the
// connected ERP user: company, keyed list, conversions, error wordings,
// company permission, value of a box, base-date position, accounting
// inconsistencies.
#include "fixture.h"
#include "tests/erp/routine_cases.h"

#include "text/numbers.h"
#include <set>

using namespace pgtest;

namespace {

// Collects the first column of a query as a set, so row order and duplicates play no part in a
// comparison. That column must hold whole numbers and no NULL: each value is dereferenced
// unchecked, and stoll throws on text that does not start with a number.
std::set<int64_t> ids(Conn& c, const std::string& sql)
{
    std::set<int64_t> out;
    for (const auto& r : c.rows(sql)) out.insert(std::stoll(*r[0]));
    return out;
}

// One demo database for the cases of a test program that only read the plant.
Database*& sharedSlot()
{
    // Starts as null and is filled by the first call of shared(), so a run in which every test is
    // skipped creates no database.
    static Database* db = nullptr;
    return db;
}
Database& shared()
{
    if (!sharedSlot()) {
        // The unique_ptr owns the database until create() has returned. If that throws, the object
        // is freed and the slot stays null, so a half-made database is never handed to a later
        // test.
        auto d = std::make_unique<Database>(600);
        d->create();
        sharedSlot() = d.release();
    }
    return *sharedSlot();
}

// Tests of this fixture share one database and must leave its permanent tables unchanged. What
// they write goes to session state or pg_temp, which is private to a connection. Tests that change
// costs, boxes or users are plain TESTs with a Database of their own.
class ErpPgRoutines : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, and the bodies call shared() straight
    // away, which needs the server.
    void SetUp() override
    {
        if (!adminUri())
            GTEST_SKIP() << "EST026_PG_ADMIN_URI is not set: start an instance with scripts/pg-instance.sh";
    }
    // Runs once after the last test of the suite. If all were skipped the slot is still null, and
    // deleting null does nothing.
    static void TearDownTestSuite()
    {
        // The shared database goes with the program.
        delete sharedSlot();
        // Without the reset, a repeated run in the same process (--gtest_repeat) would get the
        // deleted database from shared().
        sharedSlot() = nullptr;
    }
};

// Reads the session's current company; NULL when none has been set.
const char* const kGet = "SELECT \"NORVA\".\"PKG_NORVA__GET_EMPRESA\"()";

} // namespace

TEST_F(ErpPgRoutines, CurrentCompanyIsPerConnection)
{
    // Both connections log in as the same user, so a company that leaked from one to the other
    // could not be explained by different defaults.
    auto a = shared().login(), b = shared().login();
    ASSERT_TRUE(a->ok() && b->ok());
    EXPECT_EQ(a->num(kGet), 1); // the user's default company
    EXPECT_EQ(a->exec("SELECT \"NORVA\".\"PKG_NORVA__SET_EMPRESA\"(2)"), "");
    EXPECT_EQ(a->num(kGet), 2);
    EXPECT_EQ(b->num(kGet), 1);
    EXPECT_EQ(b->exec("SELECT \"NORVA\".\"PKG_NORVA__SET_EMPRESA\"(7.0)"), ""); // any number is taken
    // Read as text to show that 7.0 is kept as the whole number 7, without its decimal place.
    EXPECT_EQ(b->text(kGet), std::optional<std::string>("7"));
    EXPECT_EQ(a->num(kGet), 2);
    EXPECT_EQ(a->exec("SELECT \"NORVA\".\"PKG_NORVA__SET_EMPRESA\"('3')"), "");
    EXPECT_EQ(a->num(kGet), 3);
    EXPECT_EQ(a->exec("SELECT \"NORVA\".\"PKG_NORVA__SET_EMPRESA\"('três')"),
              "ORA-06502: PL/SQL: numeric or value error: character to number conversion error");
    // The refused call must not have cleared or altered the company set just before.
    EXPECT_EQ(a->num(kGet), 3);
    // A bound parameter takes another way than the literals above: it arrives as text and the
    // server has to settle its type.
    EXPECT_EQ(a->exec("SELECT \"NORVA\".\"PKG_NORVA__SET_EMPRESA\"($1)", {std::string("4")}), "");
    EXPECT_EQ(a->num(kGet), 4);
    EXPECT_EQ(a->exec("SELECT \"NORVA\".\"SET_NLS_PARAMETERS\"()"), "");
    // Without the session start (a plain connection) there is no company.
    Conn plain(shared().name(), shared().user(), shared().password(), false);
    EXPECT_FALSE(plain.text(kGet).has_value());
}

// The temporary tables have the same names in each session, so the test writes different keys, 2
// in one and 3 in the other, and checks that neither session sees the other's row.
TEST_F(ErpPgRoutines, SessionObjectsArePrivate)
{
    auto a = shared().login(), b = shared().login();
    ASSERT_EQ(a->exec("INSERT INTO pg_temp.\"NORVA__CLAUSULA_IN\" (\"CHAVE\", \"NUMERO\") VALUES (2, 226)"), "");
    ASSERT_EQ(
        a->exec(
            "INSERT INTO pg_temp.\"NORVA__NORVA_SESSION\" (\"NAME\", \"C_VALUE\", \"N_VALUE\") VALUES ('*BDE*LANGUAGE', '2', 1)"),
        "");
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM pg_temp.\"NORVA__CLAUSULA_IN\""), 1);
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM pg_temp.\"NORVA__NORVA_SESSION\""), 1);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM pg_temp.\"NORVA__CLAUSULA_IN\""), 0);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM pg_temp.\"NORVA__NORVA_SESSION\""), 0);
    ASSERT_EQ(b->exec("INSERT INTO pg_temp.\"NORVA__CLAUSULA_IN\" (\"CHAVE\", \"CARACTER\") VALUES (3, 'PRD')"), "");
    // Repeated after the insert of the other session: a list shared by both would now read "2,3".
    EXPECT_EQ(a->text("SELECT string_agg(\"CHAVE\"::text, ',') FROM pg_temp.\"NORVA__CLAUSULA_IN\""),
              std::optional<std::string>("2"));
    EXPECT_EQ(b->text("SELECT string_agg(\"CHAVE\"::text, ',') FROM pg_temp.\"NORVA__CLAUSULA_IN\""),
              std::optional<std::string>("3"));
    // Starting the session again keeps what it holds.
    ASSERT_EQ(a->exec("SELECT public.ora_session_start()"), "");
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM pg_temp.\"NORVA__CLAUSULA_IN\""), 1);
    // The keyed list is usable as the report uses it.
    EXPECT_GT(a->count("SELECT COUNT(*) FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" WHERE \"CODIGO_SIF\" IN "
                       "(SELECT \"NUMERO\" FROM pg_temp.\"NORVA__CLAUSULA_IN\" WHERE \"CHAVE\" = 2)"),
              0);
}

// The columns are numeric and date, yet callers send text. Each case inserts one value as a text
// parameter and compares what is stored, or expects the insert to fail.
TEST_F(ErpPgRoutines, KeyedListTakesNumbersAndDatesAsText)
{
    auto c = shared().login();
    struct Case {
        const char* column;
        const char* text;
        const char* stored; // nullptr: refused
    };
    // Dates are read day first: "10/06/2025" is 10 June, and "10/13/2025" is refused for its month
    // 13 instead of being taken as 13 October. A missing time means midnight, missing seconds mean
    // zero. Numbers take a point only, so "1,5" is refused, and so are NaN and Infinity, which
    // PostgreSQL's own numeric input may accept.
    const Case cases[] = {
        {"NUMERO", "1.5", "1.5"},
        {"NUMERO", " 42 ", "42"},
        {"NUMERO", "-3e2", "-300"},
        {"NUMERO", "+.5", "0.5"},
        {"NUMERO", "1,5", nullptr},
        {"NUMERO", "abc", nullptr},
        {"NUMERO", "NaN", nullptr},
        {"NUMERO", "Infinity", nullptr},
        {"DATA", "10/06/2025", "2025-06-10 00:00:00"},
        {"DATA", "10/06/2025 14:30", "2025-06-10 14:30:00"},
        {"DATA", "01/12/2024 07:05:09", "2024-12-01 07:05:09"},
        {"DATA", "31/02/2025", nullptr},
        {"DATA", "10/13/2025", nullptr},
        {"DATA", "10/06/2025 25:00", nullptr},
        {"DATA", "abc", nullptr},
    };
    for (const auto& k : cases) {
        // Empties the list so that the single value read back, or the count of 0 after a refusal,
        // belongs to this case alone.
        ASSERT_EQ(c->exec("DELETE FROM pg_temp.\"NORVA__CLAUSULA_IN\""), "");
        const std::string e = c->exec(std::string("INSERT INTO pg_temp.\"NORVA__CLAUSULA_IN\" (\"CHAVE\", \"") +
                                          k.column + "\") VALUES (1, $1)",
                                      {std::string(k.text)});
        if (k.stored) {
            EXPECT_EQ(e, "") << k.text;
            EXPECT_EQ(c->text(std::string("SELECT \"") + k.column + "\"::text FROM pg_temp.\"NORVA__CLAUSULA_IN\""),
                      std::optional<std::string>(k.stored))
                << k.text;
        } else {
            // Taken before the count below, which runs another statement on the same connection
            // and may replace the state. For dates, 22007 is an invalid format and 22008 a field
            // out of range; either counts as a refusal.
            const std::string state = c->sqlState();
            EXPECT_NE(e, "") << k.text;
            // A refused row is not inserted.
            EXPECT_EQ(c->count("SELECT COUNT(*) FROM pg_temp.\"NORVA__CLAUSULA_IN\""), 0) << k.text;
            // Invalid numbers are ORA-01722 (the server's 22P02 is mapped by the driver).
            if (std::string(k.column) == "NUMERO")
                EXPECT_TRUE(state == "22P02" || e == "ORA-01722: invalid number") << k.text << ": " << e;
            else
                EXPECT_TRUE(state == "22007" || state == "22008") << k.text << ": " << state << " " << e;
        }
    }
}

TEST_F(ErpPgRoutines, SessionFormatConversionsRaiseTheOracleErrors)
{
    auto c = shared().login();
    struct Case {
        const char* text;
        const char* expected; // the stored moment, or the error
    };
    // Each wrong part has its own error, so the wording tells the user which one to correct. Day
    // and month may have one digit and blanks around the text are ignored: " 5/3/2023 8:07 "
    // becomes 2023-03-05 08:07:00. 29 February passes for 2024 but not for 2023, which is no leap
    // year. An hour without minutes is refused.
    const Case dates[] = {
        {"15/03/2023", "2023-03-15 00:00:00"},
        {" 5/3/2023 8:07 ", "2023-03-05 08:07:00"},
        {"29/02/2024 23:59:59", "2024-02-29 23:59:59"},
        {"29/02/2023", "ORA-01847: day of month must be between 1 and last day of month"},
        {"00/01/2023", "ORA-01847: day of month must be between 1 and last day of month"},
        {"15/13/2023", "ORA-01843: not a valid month"},
        {"15/03/0", "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"15/03/2023 24:00", "ORA-01850: hour must be between 0 and 23"},
        {"15/03/2023 10:60", "ORA-01851: minutes must be between 0 and 59"},
        {"15/03/2023 10:10:60", "ORA-01852: seconds must be between 0 and 59"},
        {"abc", "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"15-03-2023", "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"15/03/20231", "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"15/03", "ORA-01861: literal does not match format string"},
        {"15/03/2023 10", "ORA-01861: literal does not match format string"},
    };
    for (const auto& k : dates) {
        const std::string e = c->exec("SELECT \"NORVA\".\"NLS_TO_DATE\"($1)::text", {std::string(k.text)});
        // Choosing the branch by the outcome hides nothing: expected holds either a moment or an
        // error text, so a conversion that wrongly succeeds is compared with the error text and
        // fails, as does an unexpected error compared with a moment. The statement runs twice
        // because exec gives back only the error.
        if (e.empty())
            EXPECT_EQ(c->text("SELECT \"NORVA\".\"NLS_TO_DATE\"($1)::text", {std::string(k.text)}),
                      std::optional<std::string>(k.expected))
                << k.text;
        else
            EXPECT_EQ(e, k.expected) << k.text;
    }
    const Case numbers[] = {{"1.5", "1.5"},
                            {" -42 ", "-42"},
                            {"1e3", "1000"},
                            {".5", "0.5"},
                            {"1,5", "ORA-01722: invalid number"},
                            {"12a", "ORA-01722: invalid number"},
                            {"NaN", "ORA-01722: invalid number"},
                            {"-", "ORA-01722: invalid number"}};
    for (const auto& k : numbers) {
        const std::string e = c->exec("SELECT \"NORVA\".\"NLS_TO_NUMBER\"($1)", {std::string(k.text)});
        // Values are compared as decimals, so the number of trailing zeros the server writes does
        // not matter; "1e3" has to equal 1000 however it is printed.
        if (e.empty())
            EXPECT_EQ(
                text::readDecimal(*c->text("SELECT \"NORVA\".\"NLS_TO_NUMBER\"($1)", {std::string(k.text)})).value(),
                text::readDecimal(k.expected).value())
                << k.text;
        else
            EXPECT_EQ(e, k.expected) << k.text;
    }
    // Blank text and NULL are no errors: both conversions give NULL for a missing value.
    EXPECT_FALSE(c->text("SELECT \"NORVA\".\"NLS_TO_DATE\"('  ')").has_value());
    EXPECT_FALSE(c->text("SELECT \"NORVA\".\"NLS_TO_NUMBER\"(NULL)").has_value());
}

TEST_F(ErpPgRoutines, ErrorWordings)
{
    auto c = shared().login();
    // Fetches the wording from the ERP's message table at run time. The code has to exist there,
    // since the result is dereferenced unchecked.
    auto wording = [&](const char* code) {
        return *c->text("SELECT \"MENSAGEM\" FROM \"NORVA\".\"MENSAGEM_ERRO\" WHERE \"CODIGO_ERRO\" = $1",
                        {std::string(code)});
    };
    // A case with wordingOf expects whatever the table holds for that code, so editing a message
    // in the table does not break the test; the others expect their literal text.
    for (const auto& k : erp_cases::errorWordingCases())
        EXPECT_EQ(c->text("SELECT \"NORVA\".\"PKG_ERRO__MENSAGEM_ERRO\"($1)", {k.text}),
                  std::optional<std::string>(k.wordingOf ? wording(k.wordingOf) : k.literal))
            << k.text;
    EXPECT_FALSE(c->text("SELECT \"NORVA\".\"PKG_ERRO__MENSAGEM_ERRO\"(NULL)").has_value());
}

TEST_F(ErpPgRoutines, CompanyRightsFollowTheConnectedUser)
{
    auto full = shared().login(), restricted = shared().loginRestricted();
    ASSERT_TRUE(full->ok() && restricted->ok()) << restricted->loginError();
    struct Case {
        const char* arg;
        int fullUser;
        int restrictedUser;
    };
    // Companies 1 and 3 are open to both users, 2 only to the full user, 4 to neither. Zero and
    // NULL must give 0 and not NULL, because callers compare the result with 1. '2' as text and
    // 2.0 have to behave like 2.
    const Case cases[] = {{"1", 1, 1}, {"2", 1, 0},    {"3", 1, 1},   {"4", 0, 0},
                          {"0", 0, 0}, {"NULL", 0, 0}, {"'2'", 1, 0}, {"2.0", 1, 0}};
    for (const auto& k : cases) {
        const std::string sql = std::string("SELECT \"NORVA\".\"PERMISSAO_EMPRESA\"(") + k.arg + ")";
        EXPECT_EQ(full->num(sql), k.fullUser) << k.arg;
        EXPECT_EQ(restricted->num(sql), k.restrictedUser) << k.arg;
    }
    // The function used as a row filter, the way queries use it: of the companies in the table
    // only 1 and 3 remain for the restricted user.
    EXPECT_EQ(
        restricted->count(
            "SELECT COUNT(*) FROM \"NORVA_FIS\".\"EMPRESA\" E WHERE \"NORVA\".\"PERMISSAO_EMPRESA\"(E.\"CODIGO_EMPRESA\") = 1"),
        2);
    EXPECT_EQ(restricted->num(kGet), 1); // its default company
}

TEST_F(ErpPgRoutines, ValueOfABoxIsItsProductCostOfTheMonth)
{
    auto c = shared().login();
    const std::string f = "\"NORVA_CST\".\"PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX\"";
    // An independent statement of the rule: the latest cost whose reference month is not after the
    // production date, or 0 if there is none. With costs of 1 April, 1 May and 1 June, a box made
    // on 20 May takes that of 1 May.
    const std::string expected =
        "COALESCE((SELECT C.\"VALOR_KG\" FROM \"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\" C WHERE C.\"SEQUENCIAL_PRODUTO\" = L.\"SEQUENCIAL_PRODUTO\" "
        "AND C.\"MES_REFERENCIA\" <= L.\"DATA_PRODUCAO\" ORDER BY C.\"MES_REFERENCIA\" DESC LIMIT 1), 0)";
    // IS DISTINCT FROM also counts a box for which the function gives NULL; with <> the comparison
    // would be NULL and the row would drop out unnoticed.
    EXPECT_EQ(c->count("SELECT COUNT(*) FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" L WHERE " + f +
                       "(L.\"NUMERO_CAIXA\") IS DISTINCT FROM " + expected),
              0);
    // Guards the check above, which would also hold if every cost were missing and both sides gave
    // 0. The shared database is created with 600.
    EXPECT_GT(c->count("SELECT COUNT(*) FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" L WHERE " + f + "(L.\"NUMERO_CAIXA\") > 0"),
              500);
    // Numbers that are no box, NULL, text.
    for (const char* arg : {"1", "NULL", "1000005.5", "1e30", "-1000005"})
        EXPECT_FALSE(c->text("SELECT " + f + "(" + arg + ")").has_value()) << arg;
    EXPECT_EQ(c->text("SELECT " + f + "('1000005')"), c->text("SELECT " + f + "(1000005)"));
    // Two NULLs would satisfy the comparison just before, so this makes sure that box 1000005
    // really has a value.
    EXPECT_GT(c->num("SELECT " + f + "(1000005)"), 0);
}

// Adds a box and changes costs, so it needs a database of its own.
TEST(ErpPgValue, ProductWithoutCostAndChangedCosts)
{
    PG_REQUIRED();
    Database db(100);
    db.create();
    auto admin = db.admin();
    auto c = db.login();
    const std::string f = "SELECT \"NORVA_CST\".\"PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX\"";
    ASSERT_EQ(
        admin->exec(
            "INSERT INTO \"NORVA_PCP\".\"LOTE_ENTRADA\" (\"NUMERO_CAIXA\", \"SEQUENCIAL_PRODUTO\", \"PESO\", \"CODIGO_ALMOXARIFADO\", \"DATA_PRODUCAO\") "
            "SELECT 9000001, \"SEQUENCIAL_PRODUTO\", 10, 1, TIMESTAMP '2025-05-20 10:00:00' FROM \"NORVA_VEN\".\"PRODUTO\" WHERE \"CODIGO_PRODUTO\" = '5004'"),
        "");
    // The box exists but its product has no cost: that gives 0, whereas a number that is no box
    // gives NULL.
    EXPECT_EQ(c->num(f + "(9000001)"), 0);
    const double before = c->num(f + "(1000005)");
    ASSERT_EQ(
        admin->exec(
            "UPDATE \"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\" SET \"VALOR_KG\" = \"VALOR_KG\" + 100 WHERE \"SEQUENCIAL_PRODUTO\" = "
            "(SELECT \"SEQUENCIAL_PRODUTO\" FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" WHERE \"NUMERO_CAIXA\" = 1000005)"),
        "");
    // The update raises the product's cost in every month, so the result rises by 100 whichever
    // month applies. It was made on another connection after this session had already asked for
    // the value, so an answer remembered from the first call would fail here.
    EXPECT_NEAR(c->num(f + "(1000005)"), before + 100, 1e-9);
}

namespace {

// Builds the expected stock in plain SQL on the box table, apart from the routine under test. A
// box counts if it was made before the end of the base day and had not left by then. For
// 2024-12-12 the end is 2024-12-13 00:00, exclusive: a shipped box that left on the 13th at 08:00
// is still in stock, one that left on the 12th at 23:00 is not. A shipped or cancelled box without
// an exit date is left out. Warehouse 0 means all of them.
std::string expectedBaseDate(const std::string& day, int warehouse)
{
    const std::string end = "(TIMESTAMP '" + day + "' + INTERVAL '1 day')";
    return "SELECT \"NUMERO_CAIXA\" FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" WHERE \"DATA_PRODUCAO\" < " + end +
        (warehouse ? " AND \"CODIGO_ALMOXARIFADO\" = " + std::to_string(warehouse) : std::string()) +
        " AND NOT ((\"EXPEDIDO\" = 1 OR \"CANCELADO\" = 1) AND (\"DATA_MOVIMENTACAO_SAIDA\" IS NULL OR \"DATA_MOVIMENTACAO_SAIDA\" < " +
        end + "))";
}

// Ends before the argument list; callers append "(warehouse, base date)". The routine leaves its
// result in pg_temp, so kPosition has to be read on the same connection.
const char* const kGerar = "SELECT \"NORVA_PCP\".\"PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE\"";
const char* const kPosition = "SELECT \"NUMERO_CAIXA\" FROM pg_temp.\"NORVA__V_POSICAO_ETIQUETA_DBASE\"";

} // namespace

TEST_F(ErpPgRoutines, BaseDatePositionMatchesThePlainSqlExpectation)
{
    auto c = shared().login();
    struct Case {
        const char* day;
        int warehouse;
        // Whether boxes are expected at all. Without it a day on which both queries wrongly came
        // back empty would pass.
        bool some;
    };
    // 2025-06-30 is the anchor.
    const Case cases[] = {{"2025-06-30", 0, true},
                          {"2024-12-12", 0, true},
                          {"2025-05-31", 1, true},
                          {"2023-07-31", 10, true},
                          {"2011-08-01", 0, false}};
    for (const auto& k : cases) {
        ASSERT_EQ(c->exec(std::string(kGerar) + "(" + std::to_string(k.warehouse) + ", TIMESTAMP '" + k.day + "')"),
                  "");
        const auto got = ids(*c, kPosition);
        EXPECT_EQ(got, ids(*c, expectedBaseDate(k.day, k.warehouse))) << k.day << " " << k.warehouse;
        EXPECT_EQ(!got.empty(), k.some) << k.day;
        // The position shows the boxes as they stood on the base day, so the flags read 0 even for
        // those shipped or cancelled since.
        EXPECT_EQ(
            c->count(
                "SELECT COUNT(*) FROM pg_temp.\"NORVA__V_POSICAO_ETIQUETA_DBASE\" WHERE \"EXPEDIDO\" <> 0 OR \"CANCELADO\" <> 0"),
            0);
    }
    // Generated anew because the loop ended with 2011-08-01, which left the position empty.
    ASSERT_EQ(c->exec(std::string(kGerar) + "(0, TIMESTAMP '2024-12-12')"), "");
    // Joins back to the box table to prove that boxes shipped by now do appear in the earlier
    // position; otherwise the check on the flags could pass without meeting such a box.
    EXPECT_GT(
        c->count(
            "SELECT COUNT(*) FROM pg_temp.\"NORVA__V_POSICAO_ETIQUETA_DBASE\" V JOIN \"NORVA_PCP\".\"LOTE_ENTRADA\" L USING (\"NUMERO_CAIXA\") WHERE L.\"EXPEDIDO\" = 1"),
        0);
    // Private to the session.
    auto other = shared().login();
    EXPECT_EQ(other->count("SELECT COUNT(*) FROM pg_temp.\"NORVA__V_POSICAO_ETIQUETA_DBASE\""), 0);
    // The other session's login and query have not disturbed the position held here.
    EXPECT_GT(c->count("SELECT COUNT(*) FROM pg_temp.\"NORVA__V_POSICAO_ETIQUETA_DBASE\""), 0);
}

TEST(ErpPgBaseDate, BoundariesOfTheBaseDay)
{
    PG_REQUIRED();
    // Starts with no boxes, so the position can contain only those inserted below and the sets can
    // be compared whole.
    Database db(0);
    db.create();
    auto admin = db.admin();
    auto c = db.login();
    // the base day is 2023-03-15; the boxes' moments are days from it
    const auto& boxes = erp_cases::baseDateBoxes();
    // The moments are fractions of a day counted from midnight of 2023-03-15: 0.5 is noon of that
    // day, -1 is midnight of the 14th, 1.5 is noon of the 16th. A box without an exit passes NULL,
    // and the sum in the SQL is then NULL as well.
    for (const auto& b : boxes) {
        ASSERT_EQ(
            admin->exec(
                "INSERT INTO \"NORVA_PCP\".\"LOTE_ENTRADA\" (\"NUMERO_CAIXA\", \"SEQUENCIAL_PRODUTO\", \"PESO\", \"CODIGO_ALMOXARIFADO\", "
                "\"DATA_PRODUCAO\", \"DATA_MOVIMENTACAO_SAIDA\", \"EXPEDIDO\", \"CANCELADO\") VALUES ($1, 501, 10, $2, "
                "TIMESTAMP '2023-03-15' + CAST($3 AS float8) * INTERVAL '1 day', "
                "TIMESTAMP '2023-03-15' + CAST($4 AS float8) * INTERVAL '1 day', $5, $6)",
                {std::to_string(b.n), std::to_string(b.warehouse), text::decimalText(b.made),
                 b.exit ? std::optional<std::string>(text::decimalText(*b.exit)) : std::nullopt,
                 std::to_string(b.shipped), std::to_string(b.cancelled)}),
            "")
            << b.n;
    }
    // Generates the position and reads it on the same connection. It uses EXPECT because the
    // ASSERT macros return without a value and so cannot stand in a lambda that returns one.
    auto run = [&](int wh, const std::string& base) {
        EXPECT_EQ(c->exec(std::string(kGerar) + "(" + std::to_string(wh) + ", " + base + ")"), "") << base;
        return ids(*c, kPosition);
    };
    // Expected sets taken from the flags of each case: a base date at midnight, a base date at
    // noon, and the midnight one limited to warehouse 1.
    std::set<int64_t> wantDay, wantNoon, wantDay1;
    for (const auto& b : boxes) {
        if (b.inDay) wantDay.insert(b.n);
        if (b.inNoon) wantNoon.insert(b.n);
        if (b.inDay && b.warehouse == 1) wantDay1.insert(b.n);
    }
    EXPECT_EQ(run(0, "TIMESTAMP '2023-03-15'"), wantDay);
    // The time in the base date matters: with noon the routine has to return the set marked for
    // noon, not that of the whole day.
    EXPECT_EQ(run(0, "TIMESTAMP '2023-03-15 12:00:00'"), wantNoon);
    EXPECT_EQ(run(1, "TIMESTAMP '2023-03-15'"), wantDay1);
    EXPECT_EQ(run(0, "DATE '2023-03-15'"), wantDay);
    // Text in the session's date format is taken as well; a second call replaces the first.
    EXPECT_EQ(run(0, "'15/03/2023 12:00:00'"), wantNoon);
    // Box 9 is the only one expected for warehouse 2, so the larger set of the call before must be
    // gone.
    EXPECT_EQ(run(2, "'15/03/2023'"), std::set<int64_t>{9});
    // Without a base date nothing is generated; a date that is no date is refused.
    EXPECT_EQ(c->exec(std::string(kGerar) + "(0, NULL)"), "ORA-20001: Data base não informada.");
    // NULL is tried as a bare literal, as a typed timestamp and as a bound parameter, because
    // PostgreSQL resolves the function's argument types differently for each; all have to end in
    // the same message.
    EXPECT_EQ(c->exec(std::string(kGerar) + "(0, NULL::timestamp)"), "ORA-20001: Data base não informada.");
    EXPECT_EQ(c->exec(std::string(kGerar) + "(0, $1)", {std::nullopt}), "ORA-20001: Data base não informada.");
    EXPECT_EQ(c->exec(std::string(kGerar) + "(0, '31/02/2023')"),
              "ORA-01847: day of month must be between 1 and last day of month");
    // A NULL warehouse works like 0, all warehouses. The last successful call was for warehouse 2
    // alone, so the full set read next can only come from this one.
    EXPECT_EQ(c->exec(std::string(kGerar) + "(NULL, '15/03/2023')"), "");
    EXPECT_EQ(ids(*c, kPosition), wantDay);
}

// Follows the two steps of the routines: registering keeps an entry as pending in the session, and
// only grava copies the pending entries to the table that is read.
TEST_F(ErpPgRoutines, InconsistenciesAreRecordedAndCleared)
{
    auto a = shared().login(), b = shared().login();
    const std::string reg = "SELECT \"NORVA_FIS\".\"PKG_INCONSISTENCIA_CONTABIL__REGISTRA_INCONSISTENCIA\"";
    const std::string grava = "SELECT \"NORVA_FIS\".\"PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA\"()";
    const std::string zera = "SELECT \"NORVA_FIS\".\"PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA\"()";
    const char* recorded = "SELECT COUNT(*) FROM pg_temp.\"NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO\"";
    ASSERT_EQ(a->exec(reg + "(1, '10/06/2025', 123, 'NF-e', '000456', 'Conta contábil não cadastrada')"), "");
    // Two limits in one entry: the company is NULL and has to become the session's current one, 1,
    // and the text of 5000 characters has to be cut to 4000 instead of failing.
    ASSERT_EQ(a->exec(reg + "(NULL, TIMESTAMP '2025-05-25', 124, 'Duplicata', 'D-77', $1)", {std::string(5000, 'x')}),
              "");
    // The refused entry must not stay pending either; the count after recording is 2, not 3.
    EXPECT_EQ(a->exec(reg + "(1, '10/13/2025', 125, 'NF-e', '1', 'x')"), "ORA-01843: not a valid month");
    // Still empty, since nothing has been recorded yet.
    EXPECT_EQ(a->count(recorded), 0);

    ASSERT_EQ(a->exec(grava), "");
    EXPECT_EQ(a->count(recorded), 2);
    EXPECT_EQ(
        a->text(
            "SELECT \"DESCRICAO_ERRO\" FROM pg_temp.\"NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO\" WHERE \"CHAVE\" = 123"),
        std::optional<std::string>("Conta contábil não cadastrada"));
    EXPECT_EQ(
        a->text(
            "SELECT \"DATA\"::text FROM pg_temp.\"NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO\" WHERE \"CHAVE\" = 123"),
        std::optional<std::string>("2025-06-10 00:00:00"));
    EXPECT_EQ(
        a->count(
            "SELECT LENGTH(\"DESCRICAO_ERRO\") FROM pg_temp.\"NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO\" WHERE \"CHAVE\" = 124"),
        4000);
    EXPECT_EQ(
        a->num(
            "SELECT \"CODIGO_EMPRESA\" FROM pg_temp.\"NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO\" WHERE \"CHAVE\" = 124"),
        1);
    EXPECT_EQ(b->count(recorded), 0);

    // Recording twice does not duplicate; clearing drops the pending state only.
    ASSERT_EQ(a->exec(grava), "");
    // The pending entries survive recording, so a second call meets them again and must replace
    // what it wrote; adding them again would give 4.
    EXPECT_EQ(a->count(recorded), 2);
    ASSERT_EQ(a->exec(zera), "");
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM pg_temp.\"NORVA_FIS__INCONSISTENCIA_PENDENTE\""), 0);
    EXPECT_EQ(a->count(recorded), 2);
    // With the recorded rows deleted by hand, another recording shows what was still pending. Had
    // the clearing failed, the two entries would come back and the count would be 2 instead of 0.
    ASSERT_EQ(a->exec("DELETE FROM pg_temp.\"NORVA_FIS__INCONSISTENCIA_CONTABILIZACAO\""), "");
    ASSERT_EQ(a->exec(grava), "");
    EXPECT_EQ(a->count(recorded), 0);
}

// Changes a user's default company, hence the separate database.
TEST(ErpPgSession, SessionStartsInTheUsersDefaultCompany)
{
    PG_REQUIRED();
    Database db(10);
    db.create();
    auto admin = db.admin();
    struct Case {
        std::optional<std::string> defaultCompany;
        std::optional<std::string> current;
    };
    // The order matters: NULL stands between two companies, so a value left over from the case
    // before would show. No default means no current company, and not some fallback such as 1.
    const Case cases[] = {
        {std::string("3"), std::string("3")}, {std::nullopt, std::nullopt}, {std::string("2"), std::string("2")}};
    for (const auto& k : cases) {
        // Comes before the login, because the company is taken from the user's row when the
        // session starts.
        ASSERT_EQ(
            admin->exec("UPDATE \"NORVA\".\"USUARIO\" SET \"CODIGO_EMPRESA_PADRAO\" = $1 WHERE \"NOME_USUARIO\" = $2",
                        {k.defaultCompany, db.restricted()}),
            "");
        // A new connection for each case, as an open session would keep the company it started
        // with.
        auto c = db.loginRestricted();
        ASSERT_TRUE(c->ok()) << c->loginError();
        EXPECT_EQ(c->text(kGet), k.current) << k.defaultCompany.value_or("NULL");
        // The other user keeps its own default.
        EXPECT_EQ(db.login()->text(kGet), std::optional<std::string>("1"));
    }
}
