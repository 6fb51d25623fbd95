// Demo database generator: determinism, coverage of the cases the report
// and its filters need, refusals, stored credentials.
#include "fixture.h"

#include "erp/crypto.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

using namespace erptest;

namespace {

// Content digest of every table except the credential hashes, which carry
// random salts by design.
std::string contentHash(const std::string& path)
{
    // The digest covers the table names in name order and each table's rows as text, joined into
    // one string and hashed at the end. It compares what the tables hold, so two files with equal
    // rows agree even if their pages are laid out differently.
    sqlite3* db = nullptr;
    // Opened read-only without the create flag, so hashing cannot change the file and a missing
    // path is an error instead of a new empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("open");
    std::vector<std::string> tables;
    {
        sqlite3_stmt* s = nullptr;
        // Sorting by name keeps the order in which the tables were created out of the digest.
        // SQLite's own bookkeeping tables are left out.
        sqlite3_prepare_v2(
            db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name", -1,
            &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    std::string all;
    for (const auto& t : tables) {
        // The order comes from the first two columns, so the order of insertion does not count as
        // a difference as long as these two tell the rows apart.
        std::string sql = "SELECT * FROM " + t + " ORDER BY 1, 2";
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        // The table's name goes in even when it has no rows, and it separates the rows of one
        // table from those of the next.
        all += "#" + t + "\n";
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const std::string col = sqlite3_column_name(s, c);
                // The match is on the column name alone, whatever the table. Hashing this column
                // would make two files of the same seed differ, because the salts do.
                if (col == "SENHA_HASH") continue;
                // Numbers come back in their text form here. The byte count is asked for
                // afterwards, so that it measures the converted form.
                const void* b = sqlite3_column_blob(s, c);
                int n = sqlite3_column_bytes(s, c);
                all += std::to_string(sqlite3_column_type(s, c)) + ":";
                // The pointer is null for NULL and for an empty blob, and then nothing is
                // appended. Passing the length keeps zero bytes inside images, where a C string
                // would stop.
                if (b) all.append(static_cast<const char*>(b), static_cast<size_t>(n));
                all += '|';
            }
            all += '\n';
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    auto d = erp::crypto::sha256(all.data(), all.size());
    return erp::crypto::toHex(d.data(), d.size());
}

} // namespace

// The first two files share box count and seed and must agree. The third changes the seed alone
// and the fourth the box count by one, from 400 to 401, and each must differ from the first.
// Without these two inequalities, a digest that ignored the rows would pass.
TEST(ErpDemo, SameSeedSizeAndAnchorGiveSameContent)
{
    const std::string a = demoFile("det-a", 400, 7);
    // The name has to differ from the first file's: demoFile returns an existing file of the same
    // name, and the test would then compare a file with itself.
    const std::string b = demoFile("det-b", 400, 7);
    const std::string c = demoFile("det-c", 400, 8);
    const std::string d = demoFile("det-d", 401, 7);
    EXPECT_EQ(contentHash(a), contentHash(b));
    EXPECT_NE(contentHash(a), contentHash(c));
    EXPECT_NE(contentHash(a), contentHash(d));
}

// Two files that differ only in their anchor, 45838 and 45808, must have their newest production
// dates about 30 days apart. The last two checks place the newest box of the first file within the
// anchor day itself, from 45838 up to but not including 45839.
TEST(ErpDemo, AnchorMovesTheProductionDates)
{
    const std::string a = demoFile("anchor-a", 300, 7);
    fs::path p = tempDir() / "anchor-b.db";
    // The second file is made directly because demoFile offers no way to pass another anchor.
    auto o = demoOptions(300, 7);
    o.anchorDate = anchor() - 30;
    erp::createDemoDatabase(p.string(), o);
    Conn ca(a), cb(p.string());
    const double maxA = ca.num("SELECT MAX(DATA_PRODUCAO) FROM NORVA_PCP__LOTE_ENTRADA");
    const double maxB = cb.num("SELECT MAX(DATA_PRODUCAO) FROM NORVA_PCP__LOTE_ENTRADA");
    // Dates are day numbers whose fraction is the time of day, so the newest boxes may differ by
    // part of a day beyond the 30.
    EXPECT_NEAR(maxA - maxB, 30.0, 1.0);
    EXPECT_LT(maxA, anchor() + 1);
    EXPECT_GE(maxA, anchor());
}

// Each row: what the report or a filter needs, and a count query that must
// be at least the given number on a small demo file.
struct Coverage {
    // Printed when the row fails, to tell which case the demo data lacks.
    const char* what;
    // Must give one non-null number in its first column, because Conn::count throws on NULL or on
    // an empty result.
    const char* sql;
    // An inclusive lower bound, so the generator may produce more of a case without breaking the
    // test.
    int64_t atLeast;
};

// Runs the table of queries against one demo file, then checks the exact number of boxes and the
// foreign keys. A new case in the report or its filters needs a row here, or the demo data may
// stop covering it unnoticed.
TEST(ErpDemo, DataCoversTheReportCases)
{
    // The name "main" is shared by several tests of the process. The first call creates the file
    // and later calls get it as it stands, whatever size or seed they pass, so they must all use
    // the defaults.
    Conn c(demoFile("main"));
    // The 45838 in these queries is anchor() written out, and both must change together. The
    // limits that follow from it are 45738 for 100 days back and 44743 for three years back. Many
    // cases come in pairs, with and without a value, so that a filter has rows on both sides.
    const Coverage cases[] = {
        {"companies", "SELECT COUNT(*) FROM NORVA_FIS__EMPRESA", 2},
        {"company name with accents",
         "SELECT COUNT(*) FROM NORVA_FIS__EMPRESA WHERE RAZAO_SOCIAL = 'Frigorífico São João Ltda'", 1},
        {"company with logo", "SELECT COUNT(*) FROM NORVA_FIS__EMPRESA WHERE LOGOTIPO IS NOT NULL", 1},
        {"company without logo", "SELECT COUNT(*) FROM NORVA_FIS__EMPRESA WHERE LOGOTIPO IS NULL", 1},
        {"inactive warehouses", "SELECT COUNT(*) FROM NORVA_MAT__ALMOXARIFADO WHERE ATIVO = 0", 1},
        {"company with one active warehouse",
         "SELECT COUNT(*) FROM (SELECT CODIGO_EMPRESA FROM NORVA_MAT__ALMOXARIFADO WHERE ATIVO = 1 GROUP BY CODIGO_EMPRESA HAVING COUNT(*) = 1)",
         1},
        {"default warehouse per company",
         "SELECT COUNT(*) FROM NORVA_VEN__PARAMETROS WHERE ALMOXARIFADO_PADRAO IS NOT NULL", 3},
        {"default warehouse of another company",
         "SELECT COUNT(*) FROM NORVA_VEN__PARAMETROS P JOIN NORVA_MAT__ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = P.ALMOXARIFADO_PADRAO WHERE A.CODIGO_EMPRESA <> P.CODIGO_EMPRESA",
         1},
        {"chambers not for sale", "SELECT COUNT(*) FROM NORVA_MAT__CAMARA WHERE NAO_DISPONIVEL_VENDA = 1", 1},
        {"chamber code differs from id", "SELECT COUNT(*) FROM NORVA_MAT__CAMARA WHERE CODIGO_CAMARA <> ID_CAMARA", 1},
        {"product lines", "SELECT COUNT(*) FROM NORVA_VEN__LINHA", 4},
        {"class CCO", "SELECT COUNT(*) FROM NORVA_VEN__PRODUTO WHERE TIPO_CLASSIFICACAO = 'CCO'", 1},
        {"class CSO", "SELECT COUNT(*) FROM NORVA_VEN__PRODUTO WHERE TIPO_CLASSIFICACAO = 'CSO'", 1},
        {"class MIU", "SELECT COUNT(*) FROM NORVA_VEN__PRODUTO WHERE TIPO_CLASSIFICACAO = 'MIU'", 1},
        {"class SUB", "SELECT COUNT(*) FROM NORVA_VEN__PRODUTO WHERE TIPO_CLASSIFICACAO = 'SUB'", 1},
        {"product codes of different lengths", "SELECT COUNT(DISTINCT LENGTH(CODIGO_PRODUTO)) FROM NORVA_VEN__PRODUTO",
         3},
        {"conservation types", "SELECT COUNT(*) FROM NORVA_VEN__TIPO_CONSERVACAO", 2},
        {"mixes with items", "SELECT COUNT(DISTINCT ID_PRODUTO_MIX) FROM NORVA_VEN__PRODUTO_MIX_ITEM", 2},
        {"mix without items",
         "SELECT COUNT(*) FROM NORVA_VEN__PRODUTO_MIX M WHERE NOT EXISTS (SELECT 1 FROM NORVA_VEN__PRODUTO_MIX_ITEM I WHERE I.ID_PRODUTO_MIX = M.ID_PRODUTO_MIX)",
         1},
        {"SIF numbers", "SELECT COUNT(DISTINCT CODIGO_SIF) FROM NORVA_PCP__LOTE_ENTRADA", 3},
        {"movement kinds in use", "SELECT COUNT(DISTINCT ESPECIE_MOVIMENTO) FROM NORVA_PCP__LOTE_ENTRADA", 3},
        {"sales orders of two companies", "SELECT COUNT(DISTINCT CODIGO_EMPRESA) FROM NORVA_VEN__ORDEM_VENDA", 2},
        {"order description over 55 characters",
         "SELECT COUNT(*) FROM NORVA_VEN__ORDEM_VENDA WHERE LENGTH(DESCRICAO) > 55", 1},
        {"suppliers with receiving", "SELECT COUNT(DISTINCT ID_ENTIDADE) FROM NORVA_VEN__RECEPCAO_PRODUTO", 2},
        {"boxes with chamber", "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE ID_CAMARA IS NOT NULL", 1},
        {"boxes without chamber", "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE ID_CAMARA IS NULL", 1},
        {"boxes in a chamber not for sale",
         "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA L JOIN NORVA_MAT__CAMARA C ON C.ID_CAMARA = L.ID_CAMARA WHERE C.NAO_DISPONIVEL_VENDA = 1",
         1},
        {"boxes with receiving record",
         "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL", 1},
        {"in-stock boxes with receiving record",
         "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL AND EXPEDIDO = 0 AND CANCELADO = 0",
         1},
        {"product received from two suppliers",
         "SELECT COUNT(*) FROM (SELECT L.SEQUENCIAL_PRODUTO FROM NORVA_PCP__LOTE_ENTRADA L JOIN NORVA_VEN__ITEM_RECEPCAO_PRODUTO I ON I.ID_ITEM_RECEPCAO_PRODUTO = L.ID_ITEM_RECEPCAO_PRODUTO "
         "JOIN NORVA_VEN__RECEPCAO_PRODUTO R ON R.ID_RECEPCAO_PRODUTO = I.ID_RECEPCAO_PRODUTO GROUP BY L.SEQUENCIAL_PRODUTO HAVING COUNT(DISTINCT R.ID_ENTIDADE) > 1)",
         1},
        {"boxes with sales order", "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE ID_ORDEM_VENDA IS NOT NULL", 1},
        {"boxes without sales order", "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE ID_ORDEM_VENDA IS NULL", 1},
        {"shipped with exit date",
         "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE EXPEDIDO = 1 AND DATA_MOVIMENTACAO_SAIDA IS NOT NULL", 1},
        {"cancelled with exit date",
         "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE CANCELADO = 1 AND DATA_MOVIMENTACAO_SAIDA IS NOT NULL", 1},
        {"gone out without exit date, older than 100 days",
         "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE EXPEDIDO + CANCELADO > 0 AND DATA_MOVIMENTACAO_SAIDA IS NULL AND DATA_PRODUCAO < 45838 - 100",
         2},
        {"gone out without exit date, recent, only in warehouse 2",
         "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE EXPEDIDO + CANCELADO > 0 AND DATA_MOVIMENTACAO_SAIDA IS NULL AND DATA_PRODUCAO >= 45838 - 100 AND CODIGO_ALMOXARIFADO = 2",
         1},
        {"blocked boxes", "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE BLOQUEADO = 1", 1},
        {"exit labels (TIPO S)", "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE TIPO = 'S'", 1},
        {"zero weight", "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE PESO = 0", 1},
        {"no weight", "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE PESO IS NULL", 1},
        {"produced on the anchor day",
         "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE CAST(DATA_PRODUCAO AS INTEGER) = 45838", 1},
        {"produced over three years back",
         "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA WHERE DATA_PRODUCAO < 45838 - 3 * 365", 1},
        {"boxes of an inactive warehouse",
         "SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA L JOIN NORVA_MAT__ALMOXARIFADO A USING (CODIGO_ALMOXARIFADO) WHERE A.ATIVO = 0",
         1},
        {"boxes of two companies",
         "SELECT COUNT(DISTINCT A.CODIGO_EMPRESA) FROM NORVA_PCP__LOTE_ENTRADA L JOIN NORVA_MAT__ALMOXARIFADO A USING (CODIGO_ALMOXARIFADO)",
         2},
        {"products without cost",
         "SELECT COUNT(*) FROM NORVA_VEN__PRODUTO P WHERE NOT EXISTS (SELECT 1 FROM NORVA_CST__CUSTO_PRODUTO_ACABADO C WHERE C.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO)",
         1},
        {"error wordings",
         "SELECT COUNT(*) FROM NORVA__MENSAGEM_ERRO WHERE CODIGO_ERRO IN ('ORA-00001','ORA-01400','ORA-02292','ORA-01476','ORA-01722')",
         5},
        {"users", "SELECT COUNT(*) FROM NORVA__USUARIO", 2},
        {"role", "SELECT COUNT(*) FROM NORVA__PAPEL WHERE NOME_PAPEL = 'NORVA_USER'", 1},
        {"schemas",
         "SELECT COUNT(*) FROM ORA_SCHEMAS WHERE NAME IN ('NORVA','NORVA_FIS','NORVA_MAT','NORVA_VEN','NORVA_PCP','NORVA_CST')",
         6},
    };
    // EXPECT lets the loop go on after a failure, so one run lists each missing case. A query that
    // cannot be prepared throws from count and ends the test.
    for (const auto& k : cases) EXPECT_GE(c.count(k.sql), k.atLeast) << k.what;
    // Exact, unlike the rows above: 600 is the default box count of demoFile.
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA"), 600);
    // Every reference holds.
    EXPECT_FALSE(c.text("PRAGMA foreign_key_check").has_value());
}

// Compares the view with the box table by count, since a join that drops or repeats boxes changes
// the number of rows. It then selects the report's columns one at a time from both views, and
// finally looks for rows whose product columns disagree with the product table.
TEST(ErpDemo, ViewOffersOneRowPerBoxWithTheReportColumns)
{
    Conn c(demoFile("main"));
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM NORVA__V_POSICAO_ETIQUETA"),
              c.count("SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA"));
    const char* columns[] = {"ID_CAMARA",
                             "SEQUENCIAL_LINHA",
                             "SEQUENCIAL_PRODUTO",
                             "CODIGO_PRODUTO",
                             "DESCRICAO_PRODUTO",
                             "PESO",
                             "QUANTIDADE",
                             "NUMERO_CAIXA",
                             "CODIGO_ALMOXARIFADO",
                             "ID_ITEM_RECEPCAO_PRODUTO",
                             "CANCELADO",
                             "EXPEDIDO",
                             "TIPO",
                             "TIPO_CLASSIFICACAO",
                             "DATA_PRODUCAO",
                             "CODIGO_SIF",
                             "ID_ORDEM_VENDA",
                             "ESPECIE_MOVIMENTO",
                             "ID_TIPO_CONSERVACAO",
                             "BLOQUEADO"};
    // One statement per column makes the failure name the view and column at fault. Conn::exec
    // reports errors and ignores rows, so this proves that the column exists, not that the view
    // returns anything.
    for (const char* v : {"NORVA__V_POSICAO_ETIQUETA", "NORVA__V_POSICAO_ETIQUETA_DBASE"})
        for (const char* col : columns)
            EXPECT_EQ(c.exec(std::string("SELECT ") + col + " FROM " + v + " LIMIT 1"), "") << v << "." << col;
    // The view's product columns are the product's own.
    EXPECT_EQ(
        c.count("SELECT COUNT(*) FROM NORVA__V_POSICAO_ETIQUETA V JOIN NORVA_VEN__PRODUTO P USING (SEQUENCIAL_PRODUTO) "
                "WHERE V.CODIGO_PRODUTO <> P.CODIGO_PRODUTO OR V.SEQUENCIAL_LINHA <> P.SEQUENCIAL_LINHA "
                "OR V.TIPO_CLASSIFICACAO <> P.TIPO_CLASSIFICACAO"),
        0);
}

// Checks the logo of company 1 against the bitmap layout: signature, stored file size, dimensions,
// colour depth, and a pixel area that ends exactly at the last byte.
TEST(ErpDemo, LogoIsAWindowsBitmap)
{
    Conn c(demoFile("main"));
    // Read through a statement of its own because Conn::text would cut the image at its first zero
    // byte.
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(c.db(), "SELECT LOGOTIPO FROM NORVA_FIS__EMPRESA WHERE CODIGO_EMPRESA = 1", -1, &s, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(s, 0));
    const int n = sqlite3_column_bytes(s, 0);
    // The two headers take 14 + 40 = 54 bytes. This must be an ASSERT, because the reads below go
    // up to byte 28 without checking the length again.
    ASSERT_GT(n, 54);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // Puts a little-endian number together byte by byte, which works at unaligned offsets such as
    // 2 and on a host of either byte order. The bytes 36 01 00 00 in hex give 0x36 + 0x100 = 310.
    auto u32 = [&](int o) {
        return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
    };
    EXPECT_EQ(u32(2), static_cast<uint32_t>(n)); // file size
    // Both are read as unsigned, so a bitmap stored top-down, with a negative height, would turn
    // into a huge number and fail the size check below.
    const uint32_t w = u32(18), h = u32(22);
    EXPECT_GT(w, 0u);
    EXPECT_GT(h, 0u);
    EXPECT_EQ(b[28], 24); // bits per pixel
    // Pixel rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes, and (15 + 3)
    // / 4 * 4 makes that 16. Rows times height, added to the offset of the pixels, must give the
    // whole length.
    EXPECT_EQ(u32(10) + ((w * 3 + 3) / 4 * 4) * h, static_cast<uint32_t>(n));
    // Finalizing comes last because the blob pointer belongs to the statement and is invalid
    // afterwards.
    sqlite3_finalize(s);
}

// The first file has 50 boxes and the later attempts ask for 80, so the box count tells which run
// produced the file. Without force the call must throw and leave the size as it was; with force it
// must succeed.
TEST(ErpDemo, RefusesToOverwriteWithoutForceAndKeepsTheFile)
{
    fs::path p = tempDir() / "overwrite.db";
    erp::createDemoDatabase(p.string(), demoOptions(50));
    const auto before = fs::file_size(p);
    auto o = demoOptions(80);
    EXPECT_THROW(erp::createDemoDatabase(p.string(), o), std::runtime_error);
    EXPECT_EQ(fs::file_size(p), before);
    o.force = true;
    erp::createDemoDatabase(p.string(), o);
    Conn c(p.string());
    // 80 boxes, and neither 50 nor 130, shows that the forced run replaced the old content and did
    // not add to it.
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM NORVA_PCP__LOTE_ENTRADA"), 80);
    EXPECT_FALSE(fs::exists(p.string() + ".partial"));
}

// Empties one credential at a time and expects a refusal that leaves no file behind. The
// restricted user's password is not among the cases.
TEST(ErpDemo, RefusesWithoutCredentials)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*clear)(erp::DemoOptions&);
    };
    const Case cases[] = {
        {"user", [](erp::DemoOptions& o) { o.userName.clear(); }},
        {"password", [](erp::DemoOptions& o) { o.password.clear(); }},
        {"role password", [](erp::DemoOptions& o) { o.rolePassword.clear(); }},
    };
    for (const auto& k : cases) {
        // Fresh options for each case, so that exactly one credential is empty.
        auto o = demoOptions(10);
        k.clear(o);
        // The cases share one path. That works because each must leave it free: a leftover file
        // would make the next call throw for being asked to overwrite, and hide a missing check.
        fs::path p = tempDir() / "nocred.db";
        EXPECT_THROW(erp::createDemoDatabase(p.string(), o), std::runtime_error) << k.what;
        EXPECT_FALSE(fs::exists(p)) << k.what;
    }
}

// Searches the raw file for the passwords, then checks the form of the stored hash and recomputes
// it outside this code base.
TEST(ErpDemo, PasswordsAreStoredOnlyAsSaltedHashes)
{
    // made as the tools make it: the default hash count
    const std::string path = (tempDir() / "default-count.db").string();
    // The file stays in the process's temporary folder, so a repeated run of this test reuses it;
    // creating it again without force would throw.
    if (!fs::exists(path)) {
        // No boxes are needed, as the test looks only at credentials.
        erp::DemoOptions o = demoOptions(0);
        // demoOptions lowers the count to 1000 for cheap logins; a default-constructed object
        // gives back the count the tools use.
        o.hashIterations = erp::DemoOptions{}.hashIterations;
        erp::createDemoDatabase(path, o);
    }
    // The bytes of the whole file are searched, so a password copied into some other table or
    // column would be found as well.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string bytes = ss.str();
    for (const char* secret : {kPassword, kRolePassword, kRestrictedPassword})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << "a password is stored in the clear";

    // Check the stored form with Python's own PBKDF2, independent of ours.
    Conn c(path);
    const std::string stored = *c.text("SELECT SENHA_HASH FROM NORVA__USUARIO WHERE NOME_USUARIO = 'NORVA_TESTE'");
    const std::string other = *c.text("SELECT SENHA_HASH FROM NORVA__USUARIO WHERE NOME_USUARIO = 'NORVA_CONSULTA'");
    // The first 21 characters, scheme and count, are the same for both users. The difference has
    // to come from the 19 after them, where the salt begins.
    EXPECT_NE(stored.substr(0, 40), other.substr(0, 40));
    // current OWASP guidance for PBKDF2-HMAC-SHA256
    EXPECT_EQ(erp::kPasswordIterations, 600000u);
    // rfind with position 0 can match only at the start, so it works as a prefix test. The message
    // shows 30 characters and not the whole hash.
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$600000$", 0), 0u) << stored.substr(0, 30);
    const fs::path script = tempDir() / "pbkdf2_check.py";
    {
        // The inner block closes the stream, so the script is completely written before Python
        // starts.
        std::ofstream py(script);
        // The script splits the stored text at its dollar signs into scheme, count, salt and hash,
        // and derives as many bytes as the stored hash has. Python's hex() writes small letters,
        // so the stored hash must use them too. It exits with 0 only on a match with a count of at
        // least 10000.
        py << "import hashlib, sys\n"
              "scheme, it, salt, h = sys.argv[1].split('$')\n"
              "assert scheme == 'pbkdf2-sha256'\n"
              "d = hashlib.pbkdf2_hmac('sha256', sys.argv[2].encode(), bytes.fromhex(salt), int(it), len(bytes.fromhex(h)))\n"
              "sys.exit(0 if d.hex() == h and int(it) >= 10000 else 1)\n";
    }
    // The single quotes stop the shell from expanding the dollar signs of the hash. They hold
    // because freshSecret's alphabet contains no quote.
    auto run = [&](const std::string& pw) {
        std::string cmd = std::string(EST026_PYTHON) + " " + script.string() + " '" + stored + "' '" + pw + "'";
        return std::system(cmd.c_str());
    };
    EXPECT_EQ(run(kPassword), 0);
    // Shows that the script can refuse. The successful run above rules out that it fails merely
    // because Python did not start.
    EXPECT_NE(run("wrong"), 0);
}

// The file holds password hashes: its owner alone may read it, whatever the
// process's umask, from the first byte written.
TEST(ErpDemo, DatabaseFileIsOwnerOnly)
{
    // With no umask the file keeps exactly the mode it was created with, so a missing restriction
    // cannot be hidden by the settings of whoever runs the test.
    const mode_t old = ::umask(0);
    const fs::path p = tempDir() / "owner-only.db";
    // A file left from an earlier run would make the creation below refuse.
    fs::remove(p);
    erp::createDemoDatabase(p.string(), demoOptions(0));
    ::umask(old);
    struct stat st { };
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Hashes made with another count (older databases, the tests' cheap ones)
// still verify; a wrong password or a damaged hash does not.
TEST(ErpDemo, StoredHashesVerifyWithTheirOwnCount)
{
    // The range runs from 1, the smallest possible count, to 20000. The count is part of the
    // stored text, so verifyPassword is given no count of its own.
    for (uint32_t it : {1u, 1000u, 20000u}) {
        const std::string h = erp::hashPassword("Senha-Mista9", it);
        EXPECT_EQ(h.rfind("pbkdf2-sha256$" + std::to_string(it) + "$", 0), 0u) << h;
        EXPECT_TRUE(erp::verifyPassword("Senha-Mista9", h)) << it;
        // The same letters in capitals must fail: case counts in a password.
        EXPECT_FALSE(erp::verifyPassword("SENHA-MISTA9", h)) << it;
        // Drops the last character of the hash. A shortened hash must be refused, not compared
        // over the length that is left.
        EXPECT_FALSE(erp::verifyPassword("Senha-Mista9", h.substr(0, h.size() - 1))) << it;
    }
    // A count of zero must throw instead of producing a hash.
    EXPECT_THROW(erp::hashPassword("x", 0), std::invalid_argument);
}
