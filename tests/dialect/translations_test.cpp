// The translator's output for both targets, compared with the texts it is
// known to give (data/translations.txt): every statement the module sends,
// the report statement with its sections switched on and off, and the
// expressions and statements of the shared case tables.  Set
// EST026_RECORD_TRANSLATIONS to a file name to write the texts afresh.
#include "cases.h"
#include "db/oracle/functions_p.h"
#include "db/oracle/translate_p.h"
#include "module_texts.h"
#include "report_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

using namespace dialect_test;

namespace {

struct Sample {
    std::string what;
    std::string sql;
    std::map<std::string, Value> params;
};

std::vector<Sample> samples()
{
    std::vector<Sample> out;
    for (const Text& t : texts())
        out.push_back(
            {std::string("module: ") + t.what, t.sql, {{"EMPRESA", 1LL}, {"1", std::string("x")}, {"CHAVE", 2LL}}});
    const std::map<std::string, Value> report = reportParams();
    out.push_back({"report: every section", kReport, report});
    for (const char* name : kSections) {
        out.push_back({std::string("report: without ") + name, switchOff(kReport, name), report});
        out.push_back({std::string("report: without P_DATA_BASE and ") + name,
                       switchOff(switchOff(kReport, "P_DATA_BASE"), name), report});
    }
    std::string none = kReport;
    for (const char* name : kSections) none = switchOff(none, name);
    out.push_back({"report: no section", none, report});
    auto select = [](const std::string& e) { return "SELECT " + e + " FROM DUAL"; };
    for (const BoundCase& c : decodeCases()) out.push_back({"decode", select(c.expr), c.params});
    for (const ExprCase& c : kToCharCases) out.push_back({"to_char", select(c.expr), {}});
    for (const ExprCase& c : kTextCases) out.push_back({"text", select(c.expr), {}});
    for (const StatementCase& c : chainCases())
        if (c.sql.size() < 4000) out.push_back({"chain", c.sql, {}});
    for (const HostileCase& c : builtInArgumentCases())
        if (c.expr.size() < 4000) out.push_back({"argument", select(c.expr), {}});
    for (const RownumCase& c : rownumCases()) out.push_back({"rownum", c.sql, c.params});
    for (const NestingCase& c : nestingCases())
        out.push_back(
            {std::string("nesting: ") + c.what, select(nestText(c.inner, 3, c.wrap)), {{"P", std::string("v")}}});
    return out;
}

// The faster forms of the box value the ERP database lists on each engine:
// the view's own value column on the server; on the file, the product's
// value at the production date, a routine of the engine's own.
std::vector<db::oracle::RoutineForm> routineForms(db::oracle::Target target)
{
    const char* const routine = "NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG_CX";
    const char* const byProduct =
        "NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG(ROW.SEQUENCIAL_PRODUTO, ROW.DATA_PRODUCAO)";
    std::vector<db::oracle::RoutineForm> forms;
    for (const char* object :
         {"NORVA.V_POSICAO_ETIQUETA", "NORVA.V_POSICAO_ETIQUETA_DBASE", "NORVA_PCP.LOTE_ENTRADA"}) {
        const bool view = std::string(object) != "NORVA_PCP.LOTE_ENTRADA";
        forms.push_back({routine, object, "NUMERO_CAIXA",
                         target == db::oracle::Target::Postgres && view ? "ROW.VALOR_KG" : byProduct});
    }
    return forms;
}

db::oracle::ValueKind kindOf(const Value& v)
{
    if (std::holds_alternative<long long>(v) || std::holds_alternative<double>(v)) return db::oracle::ValueKind::Number;
    if (std::holds_alternative<std::string>(v)) return db::oracle::ValueKind::Text;
    return db::oracle::ValueKind::Unknown;
}

// One sample's texts on one target, as lines: each statement's text and its
// parameter names, or the error it is refused with.
std::string translated(const Sample& s, db::oracle::Target target)
{
    db::oracle::Options o{{"NORVA", "NORVA_FIS", "NORVA_MAT", "NORVA_VEN", "NORVA_PCP", "NORVA_CST"}};
    o.target = target;
    o.routineForms = routineForms(target);
    if (target == db::oracle::Target::Postgres) {
        o.sessionObjects = {"NORVA.NORVA_SESSION"};
        for (const auto& [name, value] : s.params) o.paramKinds[name] = kindOf(value);
    }
    std::ostringstream out;
    try {
        const db::oracle::Translation t = db::oracle::translate(s.sql, o);
        out << "rows " << t.returnsRows << "\n";
        for (const auto& st : t.statements) {
            out << "sql " << st.sql << "\n";
            out << "params";
            for (const auto& p : st.paramNames) out << " " << p;
            out << "\n";
            out << "columns";
            for (const auto& c : st.columnNames) out << " [" << c << "]";
            out << "\n";
        }
    } catch (const db::Error& e) {
        out << "error " << e.what() << "\n";
    }
    return out.str();
}

std::string allTexts()
{
    std::ostringstream out;
    for (const Sample& s : samples()) {
        out << "== " << s.what << "\n";
        out << "-- sqlite\n" << translated(s, db::oracle::Target::Sqlite);
        out << "-- postgres\n" << translated(s, db::oracle::Target::Postgres);
    }
    return out.str();
}

} // namespace

TEST(Translations, TextsOfBothTargetsAreTheKnownOnes)
{
    const std::string now = allTexts();
    if (const char* record = std::getenv("EST026_RECORD_TRANSLATIONS")) {
        std::ofstream(record, std::ios::binary) << now;
        GTEST_SKIP() << "written to " << record;
    }
    std::ifstream in(EST026_TRANSLATIONS_FILE, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << EST026_TRANSLATIONS_FILE;
    std::stringstream known;
    known << in.rdbuf();
    const std::string before = known.str();
    if (now == before) return;
    // name the first sample that differs
    std::istringstream a(before), b(now);
    std::string la, lb, sample;
    size_t line = 0;
    while (true) {
        const bool ga = static_cast<bool>(std::getline(a, la));
        const bool gb = static_cast<bool>(std::getline(b, lb));
        ++line;
        if (!ga && !gb) break;
        if (gb && lb.rfind("== ", 0) == 0) sample = lb;
        if (ga != gb || la != lb) {
            ADD_FAILURE() << "line " << line << " (" << sample << ")\nknown: " << la << "\nnow:   " << lb;
            break;
        }
    }
}

// Every dialect function the translated texts call is a row of the function
// table, present on the target the text was written for.
TEST(Translations, EveryFunctionCalledIsInTheTable)
{
    std::ifstream in(EST026_TRANSLATIONS_FILE, std::ios::binary);
    ASSERT_TRUE(in);
    std::string line;
    bool postgres = false;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
        if (line == "-- sqlite") postgres = false;
        if (line == "-- postgres") postgres = true;
        if (line.rfind("sql ", 0) != 0) continue;
        for (size_t i = line.find("ORA_"); i != std::string::npos; i = line.find("ORA_", i + 1)) {
            if (i > 0 && (std::isalnum((unsigned char)line[i - 1]) || line[i - 1] == '_' || line[i - 1] == '"'))
                continue;
            size_t j = i;
            while (j < line.size() && (std::isalnum((unsigned char)line[j]) || line[j] == '_')) ++j;
            if (j >= line.size() || line[j] != '(') continue;
            const std::string name = line.substr(i, j - i);
            if (name == "ORA_SET_ROLE") continue; // the database's own routine (SET ROLE), not the dialect's
            const db::oracle::Function* row = nullptr;
            for (const auto& f : db::oracle::functions())
                if (name == f.name) row = &f;
            SCOPED_TRACE(name + (postgres ? " on PostgreSQL" : " on SQLite"));
            ASSERT_NE(row, nullptr);
            EXPECT_TRUE(postgres ? db::oracle::postgresName(*row) != nullptr : row->sqlite != nullptr);
            seen.insert(name);
        }
    }
    EXPECT_GT(seen.size(), 20u);
}

// A routine for which the database declares a faster form over the rows of
// a table or view is written as that form only where it is called with that
// row's key column; every other call stays a call of the routine.
TEST(Translations, RoutineFormsReplaceACallOnlyOverItsRowsKey)
{
    struct Case {
        const char* sql;
        bool form; // the form is written; otherwise the routine is called
    };
    const Case cases[] = {
        {"SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA) FROM "
         "NORVA.V_POSICAO_ETIQUETA V",
         true},
        {"SELECT NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG_CX(L.NUMERO_CAIXA) X FROM "
         "NORVA_PCP.LOTE_ENTRADA L WHERE L.PESO > 0",
         true},
        {"SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(NORVA_PCP.LOTE_ENTRADA.NUMERO_CAIXA) FROM "
         "NORVA_PCP.LOTE_ENTRADA",
         true},
        {"SELECT (SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA) FROM DUAL) FROM "
         "NORVA.V_POSICAO_ETIQUETA V",
         true},
        // another column, a constant, an expression, a parameter
        {"SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.ID_CAMARA) FROM "
         "NORVA.V_POSICAO_ETIQUETA V",
         false},
        {"SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(1000001) FROM DUAL", false},
        {"SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA + 1) FROM "
         "NORVA.V_POSICAO_ETIQUETA V",
         false},
        {"SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(:N) FROM DUAL", false},
        // a source the database declares no form for: another table, a subquery
        {"SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(C.NUMERO_CAIXA) FROM "
         "NORVA_PCP.ESTOQUE_DATA_BASE C",
         false},
        {"SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(S.NUMERO_CAIXA) FROM (SELECT NUMERO_CAIXA "
         "FROM NORVA.V_POSICAO_ETIQUETA) S",
         false},
        // another routine over the same row
        {"SELECT NORVA.PKG_ERRO.MENSAGEM_ERRO(V.NUMERO_CAIXA) FROM NORVA.V_POSICAO_ETIQUETA V", false},
    };
    for (const auto target : {db::oracle::Target::Sqlite, db::oracle::Target::Postgres}) {
        db::oracle::Options o{{"NORVA", "NORVA_FIS", "NORVA_MAT", "NORVA_VEN", "NORVA_PCP", "NORVA_CST"}};
        o.target = target;
        o.routineForms = routineForms(target);
        for (const Case& c : cases) {
            const std::string sql = db::oracle::translate(c.sql, o).statements.at(0).sql;
            // the call's flattened name (a result column's name keeps the dots)
            const bool call = sql.find("__VALOR_PRODUTO_ACABADO_KG_CX") != std::string::npos ||
                sql.find("__MENSAGEM_ERRO") != std::string::npos;
            // the form: the view's column, or the routine of product and date over the same row
            const bool form = sql.find("\"VALOR_KG\"") != std::string::npos ||
                sql.find("__VALOR_PRODUTO_ACABADO_KG\"(") != std::string::npos ||
                sql.find("__VALOR_PRODUTO_ACABADO_KG(") != std::string::npos;
            EXPECT_EQ(c.form, form) << c.sql << "\n" << sql;
            EXPECT_EQ(!c.form, call) << c.sql << "\n" << sql;
            if (c.form && sql.find("\"DATA_PRODUCAO\"") != std::string::npos) {
                EXPECT_NE(sql.find("\"SEQUENCIAL_PRODUTO\""), std::string::npos) << sql;
            }
        }
        // without the database's list every call stays a call
        o.routineForms.clear();
        const std::string sql = db::oracle::translate(cases[0].sql, o).statements.at(0).sql;
        EXPECT_NE(sql.find("__VALOR_PRODUTO_ACABADO_KG_CX"), std::string::npos) << sql;
    }
}

// A form that does not parse as one expression (or holds a subquery) is
// never written: the call stays a call of the routine.
TEST(Translations, AFormThatDoesNotParseLeavesTheCall)
{
    for (const char* bad : {"ROW.VALOR_KG +", "(SELECT 1 FROM DUAL)", "ROW.A, ROW.B", "1; DROP TABLE X"}) {
        db::oracle::Options o{{"NORVA", "NORVA_PCP", "NORVA_CST"}};
        o.routineForms = {{"NORVA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG_CX", "NORVA.V_POSICAO_ETIQUETA",
                           "NUMERO_CAIXA", bad}};
        const std::string sql =
            db::oracle::translate(
                "SELECT NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA) FROM NORVA.V_POSICAO_ETIQUETA V",
                o)
                .statements.at(0)
                .sql;
        EXPECT_NE(sql.find("__VALOR_PRODUTO_ACABADO_KG_CX"), std::string::npos) << bad << "\n" << sql;
    }
}
