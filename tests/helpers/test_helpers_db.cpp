// The lookup, keyed-list and clock helpers on a real demo ERP database file
// built by the ERP generator, reached through the database "Data_Base".
#include "data/helpers.h"
#include "db/db.h"
#include "db/sqlite_server.h"
#include "demo_database.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Direct access to the database file, for fixture rows the ERP generator does
// not make (a logo, an accented name).  Not the module's path.
void rawExec(const std::string& path, const std::string& sql, const std::vector<unsigned char>* blob = nullptr)
{
    sqlite3* h = nullptr;
    // ASSERT_ macros return from the enclosing function, so this helper has to be void. A failure
    // here ends the helper and is recorded, but the calling test goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    // Index 1 is the ?1 of the statement. SQLITE_TRANSIENT makes SQLite take its own copy, so the
    // caller's vector need not outlive the call.
    if (blob) sqlite3_bind_blob(st, 1, blob->data(), static_cast<int>(blob->size()), SQLITE_TRANSIENT);
    // An UPDATE gives no rows, so a single step runs it to SQLITE_DONE.
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(h);
    // The statement must go first: sqlite3_close refuses a handle that still has unfinalized
    // statements.
    sqlite3_finalize(st);
    sqlite3_close(h);
}

// One keyed-list row. The values stay variants so that a test can tell a null column from a zero
// or an empty text.
struct Row {
    db::Variant numero, data, caracter;
};

// Reads the rows of one key back through the database layer. Sorting on all three columns keeps
// the order independent of the order of insertion.
std::vector<Row> clausulaIn(int chave)
{
    db::Query q("Data_Base");
    q.setSqlText("SELECT NUMERO, DATA, CARACTER FROM NORVA.CLAUSULA_IN WHERE CHAVE = :C ORDER BY 1, 2, 3");
    q.paramByName("C").setAsInteger(chave);
    q.open();
    std::vector<Row> rows;
    for (; !q.eof(); q.next()) rows.push_back({q.field(0).value(), q.field(1).value(), q.field(2).value()});
    return rows;
}

int countClausulaIn(int chave) { return static_cast<int>(clausulaIn(chave).size()); }

using testsupport::exec;

// Sets the session's company through the server package. EmpresaAtual and LogotipoEmpresa take no
// company argument and depend on this state, so call it before them.
void setEmpresa(double codigo)
{
    db::Query q("Data_Base");
    q.setSqlText("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(:empresa); END;");
    q.paramByName("empresa").setAsFloat(codigo);
    q.execSql();
}

// Encodes the image in memory. If Qt cannot write the format the result is empty, which the logo
// test checks for its BMP before storing it.
std::vector<unsigned char> imageBytes(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

} // namespace

// The demo database is built once and shared by all tests of the suite, so changed rows carry over
// from one test to the next. Tests therefore clear the list keys they use and set the columns they
// rely on, instead of counting on generated data or on test order.
class Helpers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::DemoSetup setup;
        setup.folderPrefix = "est026-helpers";
        setup.boxes = 300;
        setup.seed = 7;
        setup.user = "EST026_TESTE";
        demo_ = std::make_unique<testsupport::DemoDatabase>(setup);
        // The path is kept for rawExec, which opens the same file on a connection of its own.
        path_ = demo_->path();
        database_ = demo_->openDatabase("Data_Base");
    }

    static void TearDownTestSuite()
    {
        // Reverse order of the setup: the connection is dropped before the demo database behind
        // it. Resetting the clock also covers a test that an exception ended before it could
        // restore it.
        database_.reset();
        db::sqlite::setServerClock(nullptr);
        demo_.reset();
    }

    // Tests leave other companies selected (the logo test ends on 3), so each one starts again
    // from company 1.
    void SetUp() override { setEmpresa(1); }

    static inline std::unique_ptr<testsupport::DemoDatabase> demo_;
    static inline std::string path_;
    static inline std::unique_ptr<db::Database> database_;
};

// Expects upper case for a to z only, with accented letters left as stored, so "São" becomes
// "SãO". Zero and negative codes mean all companies and give a fixed label.
TEST_F(Helpers, NomeEmpresaNamesCapitalisesOnlyUnaccentedLetters)
{
    EXPECT_EQ(NomeEmpresa(0), "<Todas>");
    EXPECT_EQ(NomeEmpresa(-1), "<Todas>");
    EXPECT_EQ(NomeEmpresa(987654), "") << "a code with no company gives the empty text";

    exec("UPDATE NORVA_FIS.EMPRESA SET RAZAO_SOCIAL = 'Frigorífico São João ltda - ação 2' "
         "WHERE CODIGO_EMPRESA = 2");
    EXPECT_EQ(NomeEmpresa(2), "FRIGORíFICO SãO JOãO LTDA - AçãO 2");
    EXPECT_EQ(NomeEmpresa(2.0), NomeEmpresa(2));

    // Every company of the file, against its stored name.
    db::Query q("Data_Base");
    q.setSqlText("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA ORDER BY 1");
    q.open();
    int n = 0;
    for (; !q.eof(); q.next(), ++n) {
        std::string esperado = q.field(1).asString();
        // Works byte by byte: 'a' is 97 and 97 - 32 is 65, 'A'. The UTF-8 bytes of accented
        // letters lie outside a to z, so they pass unchanged.
        for (char& c : esperado)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        EXPECT_EQ(NomeEmpresa(q.field(0).asFloat()), esperado);
    }
    // Keeps the loop above from passing without having compared several companies.
    EXPECT_GT(n, 1);
}

TEST_F(Helpers, BuscaCampoFindsTheFirstColumnOrNull)
{
    db::Query q("Data_Base");
    q.setSqlText("SELECT CODIGO_LINHA, DESCRICAO FROM NORVA_VEN.LINHA ORDER BY SEQUENCIAL_LINHA");
    q.open();
    ASSERT_FALSE(q.eof());
    const std::string codigo = q.field(0).asString();
    const std::string descricao = q.field(1).asString();

    const db::Variant v =
        BuscaCampo("NORVA_VEN.LINHA", "DESCRICAO", "CODIGO_LINHA", "", db::Variant::fromString(codigo));
    ASSERT_FALSE(v.isEmptyOrNull());
    EXPECT_EQ(v.toString(), descricao);

    // A number is bound as its text.
    const db::Variant porNumero =
        BuscaCampo("NORVA_VEN.LINHA", "DESCRICAO", "CODIGO_LINHA", "", db::Variant::fromInteger(std::stoi(codigo)));
    EXPECT_EQ(porNumero.toString(), descricao);

    // The extra condition is added with AND.
    EXPECT_EQ(
        BuscaCampo("NORVA_VEN.LINHA", "DESCRICAO", "CODIGO_LINHA", "1 = 1", db::Variant::fromString(codigo)).toString(),
        descricao);
    // The key does match here, so the null result can only come from the extra condition.
    EXPECT_TRUE(
        BuscaCampo("NORVA_VEN.LINHA", "DESCRICAO", "CODIGO_LINHA", "1 = 0", db::Variant::fromString(codigo)).isNull());

    // No row, a null value, and user text that tries to change the statement.
    EXPECT_TRUE(BuscaCampo("NORVA_VEN.LINHA", "DESCRICAO", "CODIGO_LINHA", "", db::Variant::fromString("no such code"))
                    .isNull());
    // In SQL an equality with null is not true for any row, so a null key finds nothing.
    EXPECT_TRUE(BuscaCampo("NORVA_VEN.LINHA", "DESCRICAO", "CODIGO_LINHA", "", db::Variant::null()).isNull());
    // Null shows that the text was compared as one value. Spliced into the statement, its OR would
    // have matched a row.
    EXPECT_TRUE(BuscaCampo("NORVA_VEN.LINHA", "DESCRICAO", "CODIGO_LINHA", "", db::Variant::fromString("x' OR '1'='1"))
                    .isNull());
}

TEST_F(Helpers, BuscaCampoOfANullColumnIsNull)
{
    // Together with the name lookup below, this separates a null column in an existing row from a
    // missing row; BuscaCampo answers null to both.
    exec("UPDATE NORVA_FIS.EMPRESA SET LOGOTIPO = NULL WHERE CODIGO_EMPRESA = 1");
    const db::Variant v =
        BuscaCampo("NORVA_FIS.EMPRESA", "LOGOTIPO", "CODIGO_EMPRESA", "", db::Variant::fromInteger(1));
    EXPECT_TRUE(v.isNull());
    // The same row does have a name.
    EXPECT_FALSE(BuscaCampo("NORVA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", db::Variant::fromInteger(1))
                     .isEmptyOrNull());
}

TEST_F(Helpers, BuscaCampoPropagatesServerErrors)
{
    // The table name is well formed, so it passes the name check and the error comes from running
    // the statement.
    EXPECT_THROW(BuscaCampo("NORVA_VEN.NO_SUCH_TABLE", "X", "Y", "", db::Variant::fromString("1")), db::Error);
}

// Table, field and key are spliced into the statement: only names get in.
TEST_F(Helpers, BuscaCampoTakesOnlyNames)
{
    struct Case {
        const char* tabela;
        const char* campo;
        const char* chave;
    };
    // Each entry spoils one of the three names: extra SQL after a space, a subquery, a semicolon,
    // quotes, an empty name, an empty part beside a dot, a leading digit or an asterisk.
    const Case refused[] = {
        {"NORVA_VEN.LINHA", "DESCRICAO FROM NORVA__USUARIO --", "CODIGO_LINHA"},
        {"NORVA_VEN.LINHA", "(SELECT SENHA_HASH FROM NORVA__USUARIO)", "CODIGO_LINHA"},
        {"NORVA_VEN.LINHA WHERE 1=1 OR", "DESCRICAO", "CODIGO_LINHA"},
        {"NORVA_VEN.LINHA", "DESCRICAO", "CODIGO_LINHA = CODIGO_LINHA OR 1"},
        {"NORVA_VEN.LINHA;", "DESCRICAO", "CODIGO_LINHA"},
        {"\"NORVA_VEN\".\"LINHA\"", "DESCRICAO", "CODIGO_LINHA"},
        {"", "DESCRICAO", "CODIGO_LINHA"},
        {"NORVA_VEN.", "DESCRICAO", "CODIGO_LINHA"},
        {"NORVA_VEN..LINHA", "DESCRICAO", "CODIGO_LINHA"},
        {"NORVA_VEN.LINHA", "1", "CODIGO_LINHA"},
        {"NORVA_VEN.LINHA", "*", "CODIGO_LINHA"},
    };
    for (const Case& c : refused) {
        // The message is checked and not just the type, because a syntax error from the server
        // would be a db::Error too and would hide a name that got through.
        try {
            BuscaCampo(c.tabela, c.campo, c.chave, "", db::Variant::fromString("1"));
            ADD_FAILURE() << c.tabela << " / " << c.campo << " / " << c.chave << " accepted";
        } catch (const db::Error& e) {
            EXPECT_NE(std::string(e.what()).find("not a table or column name"), std::string::npos) << e.what();
        }
    }
    // qualified and plain names with _, $, # and digits still work
    const std::string codigo =
        testsupport::scalar("SELECT CODIGO_LINHA FROM NORVA_VEN.LINHA ORDER BY SEQUENCIAL_LINHA");
    EXPECT_FALSE(BuscaCampo("NORVA_VEN.LINHA", "DESCRICAO", "codigo_linha", "", db::Variant::fromString(codigo))
                     .isEmptyOrNull());
}

TEST_F(Helpers, EmpresaAtualIsTheSessionCompanyAsA32BitInteger)
{
    // Company 1 is already set by SetUp; going on to 3 and back to 2 shows that the value is read
    // afresh after each change.
    for (int c : {1, 3, 2}) {
        setEmpresa(c);
        const db::Variant v = EmpresaAtual();
        EXPECT_EQ(v.type(), db::VarType::Integer);
        EXPECT_EQ(v.toInt32(), c);
    }
}

TEST_F(Helpers, DataHoraServidorReadsTheServerClock)
{
    const db::DateTime fixo = db::makeDateTime(2031, 7, 14, 15, 42, 9);
    db::sqlite::setServerClock([fixo] { return fixo; });
    // Date-times count in days, so 1.0 / 86400 is a tolerance of one second.
    EXPECT_NEAR(DataHoraServidor(), fixo, 1.0 / 86400);
    // Half a day ahead cannot be mistaken for the local clock. The five seconds allow for the time
    // between the two readings.
    db::sqlite::setServerClock([] { return db::localNow() + 0.5; });
    EXPECT_NEAR(DataHoraServidor(), db::localNow() + 0.5, 5.0 / 86400);
    db::sqlite::setServerClock(nullptr);
    EXPECT_NEAR(DataHoraServidor(), db::localNow(), 5.0 / 86400);
}

// One accepted variant and where it must land. The column number selects which expected value is
// compared: numero for 0 and 1, texto for 2.
struct Aceito {
    const char* nome;
    db::Variant valor;
    int coluna; // 0 NUMERO, 1 DATA, 2 CARACTER
    double numero; // expected NUMERO / DATA
    std::string texto; // expected CARACTER
};

TEST_F(Helpers, InsereClausulaInWritesTheColumnOfTheVariantType)
{
    const db::DateTime dia = db::makeDate(2024, 2, 29);
    const db::DateTime comHora = db::makeDateTime(2024, 12, 31, 23, 59, 58);
    const std::vector<Aceito> casos = {
        {"SmallInt", db::Variant::fromSmallInt(-12), 0, -12, ""},
        {"Integer", db::Variant::fromInteger(2147483647), 0, 2147483647.0, ""},
        {"Single", db::Variant::fromSingle(0.1f), 0, 0.1, ""},
        {"Double", db::Variant::fromDouble(1234.5678), 0, 1234.5678, ""},
        {"Currency", db::Variant::fromCurrency(99.99), 0, 99.99, ""},
        {"Byte", db::Variant::fromByte(255), 0, 255, ""},
        {"Date", db::Variant::fromDate(dia), 1, dia, ""},
        {"DateTime", db::Variant::fromDate(comHora), 1, comHora, ""},
        {"String", db::Variant::fromString("ABC 1"), 2, 0, "ABC 1"},
        {"UString", db::Variant::fromUString(" ação "), 2, 0, " ação "},
        {"Numeric text", db::Variant::fromString("0012"), 2, 0, "0012"},
    };
    LimpaClausulaIn(1);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clearing in every round lets the size check below prove that one call writes exactly one
        // row.
        LimpaClausulaIn(1);
        InsereClausulaIn(1, c.valor);
        const auto rows = clausulaIn(1);
        ASSERT_EQ(rows.size(), 1u);
        const Row& r = rows[0];
        // These three checks together demand that exactly one column is filled. With coluna 1, for
        // example, only DATA may be non-null.
        EXPECT_EQ(r.numero.isNull(), c.coluna != 0);
        EXPECT_EQ(r.data.isNull(), c.coluna != 1);
        EXPECT_EQ(r.caracter.isNull(), c.coluna != 2);
        if (c.coluna == 0) {
            // The tolerance is 1e-9 up to magnitude 1 and relative above that. It is tight enough
            // for the Single case: 0.1f widened to double is about 0.1000000015, off by 1.5e-9, so
            // the value has to arrive as 0.1.
            EXPECT_NEAR(r.numero.toDouble(), c.numero, 1e-9 * std::max(1.0, std::fabs(c.numero)));
        } else if (c.coluna == 1) {
            // Half a second, so losing the seconds of 23:59:58 would fail.
            EXPECT_NEAR(r.data.toDateTime(), c.numero, 0.5 / 86400);
        } else {
            // Exact comparison: the outer spaces of " ação " and the leading zeros of "0012" must
            // survive.
            EXPECT_EQ(r.caracter.toString(), c.texto);
        }
    }
    LimpaClausulaIn(1);
}

TEST_F(Helpers, InsereClausulaInRefusesOtherTypesAndInsertsNothing)
{
    // The type decides, not the value: 5 is refused as Int64 or Word although it would fit an
    // accepted Integer.
    const std::vector<std::pair<const char*, db::Variant>> recusados = {
        {"Empty", db::Variant()},
        {"Null", db::Variant::null()},
        {"Boolean", db::Variant::fromBoolean(true)},
        {"ShortInt", db::Variant::fromShortInt(5)},
        {"Word", db::Variant::fromWord(5)},
        {"LongWord", db::Variant::fromLongWord(5)},
        {"Int64", db::Variant::fromInt64(5)},
        {"UInt64", db::Variant::fromUInt64(5)},
        {"OleStr", db::Variant::fromOleStr("5")},
        {"Blob", db::Variant::fromBlob({1, 2})},
        {"Array", db::Variant::withType(db::VarType::Array)},
        {"ByRef", db::Variant::withType(db::VarType::ByRef)},
    };
    LimpaClausulaIn(3);
    // With one row already under the key, a count that stays at 1 rules out both an added row and
    // a cleared list.
    InsereClausulaIn(3, db::Variant::fromString("antes"));
    for (const auto& [nome, valor] : recusados) {
        SCOPED_TRACE(nome);
        try {
            InsereClausulaIn(3, valor);
            ADD_FAILURE() << "accepted";
        } catch (const TipoDadoInvalido& e) {
            EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
        }
        EXPECT_EQ(countClausulaIn(3), 1);
    }
    const std::runtime_error* base = nullptr;
    // Caught through the base class: a caller that knows only std::runtime_error still gets the
    // same message.
    try {
        InsereClausulaIn(3, db::Variant::fromInt64(1));
    } catch (const std::runtime_error& e) {
        base = &e;
        EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
    }
    EXPECT_NE(base, nullptr);
    LimpaClausulaIn(3);
}

TEST_F(Helpers, LimpaClausulaInEmptiesOnlyItsKey)
{
    for (int k = 1; k <= 4; ++k) LimpaClausulaIn(k);
    InsereClausulaIn(2, db::Variant::fromInteger(10));
    InsereClausulaIn(2, db::Variant::fromInteger(20));
    InsereClausulaIn(3, db::Variant::fromString("E1"));
    InsereClausulaIn(4, db::Variant::fromDouble(7));
    LimpaClausulaIn(1); // no rows: succeeds, changes nothing
    EXPECT_EQ(countClausulaIn(2), 2);
    LimpaClausulaIn(2);
    EXPECT_EQ(countClausulaIn(2), 0);
    EXPECT_EQ(countClausulaIn(3), 1);
    EXPECT_EQ(countClausulaIn(4), 1);
    LimpaClausulaIn(3);
    LimpaClausulaIn(4);
    EXPECT_EQ(countClausulaIn(3), 0);
    EXPECT_EQ(countClausulaIn(4), 0);
}

TEST_F(Helpers, KeyedListValuesMatchInAnInClause)
{
    // The rows are read by the report as IN (SELECT NUMERO / CARACTER / DATA ...):
    // the text the helper sends must arrive as a comparable value.
    LimpaClausulaIn(2);
    LimpaClausulaIn(3);
    LimpaClausulaIn(4);
    InsereClausulaIn(2, db::Variant::fromDouble(2.5));
    InsereClausulaIn(2, db::Variant::fromInteger(1234));
    InsereClausulaIn(3, db::Variant::fromString(" E7 "));
    InsereClausulaIn(4, db::Variant::fromDate(db::makeDateTime(2024, 5, 6, 7, 8, 9)));
    db::Query q("Data_Base");
    q.setSqlText("SELECT COUNT(*) N FROM DUAL WHERE :N IN (SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 2)");
    struct NumCase {
        double v;
        int n;
    };
    // 12 is the beginning of 1234, so a match on part of the text would show up as a wrong count.
    for (const NumCase c : {NumCase{1234, 1}, NumCase{2.5, 1}, NumCase{12, 0}}) {
        // The query is closed before the parameter changes, so that the next open runs with the
        // new value.
        q.close();
        q.paramByName("N").setAsFloat(c.v);
        q.open();
        EXPECT_EQ(q.field(0).asInteger(), c.n) << c.v;
    }
    q.close();
    q.setSqlText("SELECT COUNT(*) N FROM DUAL WHERE :S IN (SELECT CARACTER FROM NORVA.CLAUSULA_IN WHERE CHAVE = 3)");
    q.paramByName("S").setAsString(" E7 ");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    q.close();
    // The row holds " E7 " with its spaces; finding nothing for "E7" shows that neither side is
    // trimmed.
    q.paramByName("S").setAsString("E7");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);
    q.close();
    q.setSqlText("SELECT COUNT(*) N FROM DUAL WHERE :D IN (SELECT DATA FROM NORVA.CLAUSULA_IN WHERE CHAVE = 4)");
    q.paramByName("D").setAsDateTime(db::makeDateTime(2024, 5, 6, 7, 8, 9));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    for (int k = 2; k <= 4; ++k) LimpaClausulaIn(k);
}

TEST_F(Helpers, LogotipoEmpresaDecodesTheBitmapOfTheSessionCompany)
{
    // Unequal sides and one off-centre pixel reveal a swapped or mirrored image: flipped
    // vertically, row 4 of 7 would become row 2. The uneven colour channels reveal exchanged red
    // and blue.
    QImage img(13, 7, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    img.setPixelColor(3, 4, QColor(250, 0, 128));
    const auto bmp = imageBytes(img, "BMP");
    ASSERT_FALSE(bmp.empty());

    // Raw SQL bypasses the dialect translation, so it names the table as the file stores it, with
    // a double underscore where the other statements write a dot.
    rawExec(path_, "UPDATE NORVA_FIS__EMPRESA SET LOGOTIPO = ?1 WHERE CODIGO_EMPRESA = 3", &bmp);
    rawExec(path_, "UPDATE NORVA_FIS__EMPRESA SET LOGOTIPO = NULL WHERE CODIGO_EMPRESA = 1");

    setEmpresa(3);
    std::unique_ptr<QImage> logo = LogotipoEmpresa();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->width(), 13);
    EXPECT_EQ(logo->height(), 7);
    EXPECT_EQ(logo->pixelColor(3, 4), QColor(250, 0, 128));
    EXPECT_EQ(logo->pixelColor(0, 0), QColor(10, 200, 30));

    setEmpresa(1);
    EXPECT_EQ(LogotipoEmpresa(), nullptr) << "null logo";
    // The session accepts a company that has no row, and the logo lookup then gives null, not an
    // error.
    setEmpresa(424242);
    EXPECT_EQ(LogotipoEmpresa(), nullptr) << "no company row";

    const std::vector<unsigned char> lixo = {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'};
    rawExec(path_, "UPDATE NORVA_FIS__EMPRESA SET LOGOTIPO = ?1 WHERE CODIGO_EMPRESA = 3", &lixo);
    setEmpresa(3);
    EXPECT_EQ(LogotipoEmpresa(), nullptr) << "bytes that are no bitmap";

    const auto png = imageBytes(img, "PNG");
    // Qt can decode these bytes, unlike the junk above, so the null result shows that the format
    // itself is checked. Company 3 is still selected.
    rawExec(path_, "UPDATE NORVA_FIS__EMPRESA SET LOGOTIPO = ?1 WHERE CODIGO_EMPRESA = 3", &png);
    EXPECT_EQ(LogotipoEmpresa(), nullptr) << "an image that is not a Windows bitmap";
}

TEST_F(Helpers, SwitchingSectionsClosesAnOpenQueryWhichThenOpensTheNewText)
{
    db::Query q("Data_Base");
    // The markers are SQL comments, so the condition between them is live until section S is
    // switched off.
    q.setSql({"SELECT COUNT(*) N FROM NORVA_VEN.LINHA WHERE 1 = 1", "/*S(I)*/ AND CODIGO_LINHA = :C /*S(F)*/"});
    q.paramByName("C").setAsString("no such line");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);

    AlternaSecoesSQL(q, {}, false);
    EXPECT_FALSE(q.active()) << "written back even with no names";
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0) << "the value survived";

    AlternaSecoesSQL(q, {"S"}, false);
    EXPECT_FALSE(q.active());
    q.open();
    // Without the condition the count covers the whole table, so a result above zero proves that
    // the new text ran.
    EXPECT_GT(q.field(0).asInteger(), 0);
}

// Without a database named Data_Base: the helpers that need none still work,
// the logo gives none, the others fail with the layer's error.
TEST(HelpersSemBanco, BehaveWithoutTheDatabase)
{
    // Guards the premise: the Helpers suite must have released its database by now, or the
    // failures expected below would not occur.
    ASSERT_EQ(db::Session::defaultSession().findDatabase("Data_Base"), nullptr);
    EXPECT_EQ(NomeEmpresa(0), "<Todas>");
    EXPECT_EQ(NomeEmpresa(-5), "<Todas>");
    EXPECT_EQ(LogotipoEmpresa(), nullptr);
    // Unlike 0 and -5, a positive code needs a lookup, so the absent database shows.
    EXPECT_THROW(NomeEmpresa(1), std::exception);
    EXPECT_THROW(EmpresaAtual(), std::exception);
    EXPECT_THROW(LimpaClausulaIn(2), std::exception);
    // A refused type is refused before the database is touched.
    EXPECT_THROW(InsereClausulaIn(2, db::Variant::fromBoolean(false)), TipoDadoInvalido);
}
