// The word search's statements on both engines: the hostile words and the
// pattern characters (%, _ and the backslash, which Oracle reads as a plain
// character) find the same rows on the embedded file and on the server, the
// rows a LIKE written out here finds.
#include "engine.h"
#include "hostis.h"

#include "search/PesquisaComum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const dbtest::Script kPalavras{
    "CREATE TABLE PALAVRA (ID INTEGER PRIMARY KEY, TEXTO VARCHAR2(4000));",
    "CREATE TABLE \"PALAVRA\" (\"ID\" integer PRIMARY KEY, \"TEXTO\" varchar(4000));",
};

// Words that mean something to a pattern on one engine or another.
std::vector<std::string> padroes() { return {"\\", "a\\", "\\%", "\\_", "%", "_", "'", "\\\\"}; }

std::vector<std::string> palavras()
{
    std::vector<std::string> p = searchtest::hostis();
    for (const std::string& x : padroes()) p.push_back(x);
    return p;
}

// What the rows hold: every word between < and >, and rows that only the
// pattern characters could find.
std::vector<std::string> textos()
{
    std::vector<std::string> t;
    for (const std::string& p : palavras()) t.push_back("<" + p + ">");
    for (const char* x : {"<nada>", "<outra coisa>", "<a\\%b>", "<100%>", "<a_b>", "<axb>", "<a\\\\b>"}) t.push_back(x);
    return t;
}

std::u32string pontos(const std::string& s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t v = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < s.size(); ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += v;
        i += n;
    }
    return out;
}

// Oracle's LIKE, character by character: % any run, _ one character, the
// ESCAPE character (none when 0) makes the next one plain.
bool like(const std::u32string& t, size_t i, const std::u32string& p, size_t j, char32_t escape)
{
    if (j == p.size()) return i == t.size();
    if (p[j] == U'%') {
        for (size_t k = i; k <= t.size(); ++k)
            if (like(t, k, p, j + 1, escape)) return true;
        return false;
    }
    if (i == t.size()) return false;
    if (escape && p[j] == escape && j + 1 < p.size()) return t[i] == p[j + 1] && like(t, i + 1, p, j + 2, escape);
    return (p[j] == U'_' || p[j] == t[i]) && like(t, i + 1, p, j + 1, escape);
}

bool like(const std::string& texto, const std::string& padrao, char32_t escape = 0)
{
    return like(pontos(texto), 0, pontos(padrao), 0, escape);
}

class PalavraMotores : public dbtest::EngineTest, public ::testing::WithParamInterface<dbtest::Engine> {
protected:
    PalavraMotores() : EngineTest(GetParam(), kPalavras, "Data_Base_Palavra") { }

    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        db::Query q("Data_Base_Palavra");
        q.setSqlText("insert into palavra (id, texto) values (:id, :texto)");
        int id = 0;
        for (const std::string& t : textos()) {
            q.paramByName("id").setAsInteger(++id);
            q.paramByName("texto").setAsString(t);
            q.execSql();
        }
    }

    // Ids (from 1) of the rows a statement finds, in order.
    static std::vector<int> ids(db::Query& q)
    {
        std::vector<int> out;
        q.open();
        for (q.first(); !q.eof(); q.next()) out.push_back(q.field(0).asInteger());
        q.close();
        return out;
    }

    // Ids of the rows whose text satisfies `cond`.
    template <class F> static std::vector<int> onde(F cond)
    {
        std::vector<int> out;
        int id = 0;
        for (const std::string& t : textos()) {
            ++id;
            if (cond(t)) out.push_back(id);
        }
        return out;
    }
};
EST026_BOTH_ENGINES(PalavraMotores);

TEST_P(PalavraMotores, EveryOperatorFindsTheRowsItsPatternMeans)
{
    db::Query q("Data_Base_Palavra");
    for (const std::string& p : palavras()) {
        if (p.find('\n') != std::string::npos)
            continue; // a line break travels as the statement's CR LF: the dialogs' own test
        struct Caso {
            const char* operador;
            std::string valor;
        };
        const Caso casos[] = {
            {"Contendo", p},      {"Iniciado", "<" + p}, {"Finalizado", p + ">"},
            {"=", "<" + p + ">"}, {"<>", "<" + p + ">"},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.operador) + " [" + c.valor.substr(0, 60) + "]");
            q.setSql({"SELECT T.*  FROM (", "select id \"Id\", texto \"Texto\" from palavra", ") T ",
                      pesquisa::kMarcadorWhere, pesquisa::kMarcadorOrderBy, "ORDER BY \"Id\""});
            pesquisa::InsereCondicao(q, pesquisa::Condicao(pesquisa::Caixa::Identico, "Texto", c.operador, c.valor));
            const std::string v = pesquisa::Apara(c.valor);
            const std::string op = c.operador;
            std::vector<int> esperado = onde([&](const std::string& t) {
                if (op == "Contendo") return like(t, "%" + v + "%");
                if (op == "Iniciado") return like(t, v + "%");
                if (op == "Finalizado") return like(t, "%" + v);
                // An empty text is NULL to the ERP's database: no comparison holds.
                return !v.empty() && (op == "=" ? t == v : t != v);
            });
            std::vector<int> achado;
            ASSERT_NO_THROW(achado = ids(q));
            EXPECT_EQ(achado, esperado);
        }
    }
}

// LIKE and NOT LIKE as written in any statement: the backslash is a plain
// character unless an ESCAPE names it.
TEST_P(PalavraMotores, BackslashEscapesOnlyWhereAnEscapeIsWritten)
{
    struct Caso {
        std::string condicao;
        bool negado;
        std::string padrao;
        char32_t escape;
    };
    const Caso casos[] = {
        {"texto LIKE '%\\>'", false, "%\\>", 0},
        {"texto LIKE '<\\%'", false, "<\\%", 0},
        {"texto LIKE '%\\_%'", false, "%\\_%", 0},
        {"texto LIKE '%\\\\%'", false, "%\\\\%", 0},
        {"texto NOT LIKE '%\\%'", true, "%\\%", 0},
        {"texto NOT LIKE '%\\'", true, "%\\", 0},
        {"texto LIKE '%!%%' ESCAPE '!'", false, "%!%%", U'!'},
        {"texto NOT LIKE '%!_%' ESCAPE '!'", true, "%!_%", U'!'},
        {"texto LIKE '%\\%%' ESCAPE '\\'", false, "%\\%%", U'\\'},
        {"texto LIKE '%\\\\%' ESCAPE '\\'", false, "%\\\\%", U'\\'},
        {"texto NOT LIKE '<\\_>' ESCAPE '\\'", true, "<\\_>", U'\\'},
    };
    db::Query q("Data_Base_Palavra");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.condicao);
        q.setSqlText("select id from palavra where " + c.condicao + " order by id");
        std::vector<int> achado;
        ASSERT_NO_THROW(achado = ids(q));
        EXPECT_EQ(achado, onde([&](const std::string& t) { return like(t, c.padrao, c.escape) != c.negado; }));
    }
}

} // namespace
