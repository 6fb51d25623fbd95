// Hostile search texts: every statement the dialogs send keeps one condition
// with one literal in its place, runs, and finds the rows that hold the text
// where the operator says so.
#include "fixture.h"
#include "hostis.h"

#include "search/C_PesquisaGlobal2.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/C_PesquisaGlobal5Report.h"
#include "search/C_PesquisaMultiplaSelecao5.h"
#include "search/PesquisaComum.h"
#include "ui/data_grid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

using searchtest::hostis;
using searchtest::quandoAberto;
using searchtest::tecla;

namespace {

const std::string W = pesquisa::kMarcadorWhere;
const std::string O = pesquisa::kMarcadorOrderBy;

// Line breaks in a value travel as the statement's own line breaks (CR LF),
// as the ERP's texts hold them.
std::string comoGravado(const std::string& t)
{
    std::string out;
    for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Rows of their own (ids from 1001) holding every hostile text between < and
// >, plus rows that must never be found.
class Hostil : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        searchtest::demo();
        searchtest::exec("delete from norva_ven.tipo_conservacao where id_tipo_conservacao > 1000");
        db::Query q("Data_Base");
        q.setSqlText("insert into norva_ven.tipo_conservacao (id_tipo_conservacao, descricao) values (:id, :texto)");
        int id = 1;
        for (const std::string& t : hostis()) {
            q.paramByName("id").setAsInteger(1000 + id++);
            q.paramByName("texto").setAsString(comoGravado("<" + t + ">"));
            q.execSql();
        }
        for (const char* t : {"<nada>", "<outra coisa>"}) {
            q.paramByName("id").setAsInteger(1000 + id++);
            q.paramByName("texto").setAsString(t);
            q.execSql();
        }
    }
    static void TearDownTestSuite()
    {
        searchtest::exec("delete from norva_ven.tipo_conservacao where id_tipo_conservacao > 1000");
    }
    static std::string sql()
    {
        return "select id_tipo_conservacao - 1000 \"Id\", descricao \"Texto\" from norva_ven.tipo_conservacao "
               "where id_tipo_conservacao > 1000";
    }
    // The statement keeps its shape: the dialog's lines, one WHERE marker,
    // then one condition with one literal, then the ORDER BY marker.
    static void formaMantida(const db::Lines& linhas, size_t cabeca, const std::string& texto)
    {
        const std::string completo = db::joinLines(linhas);
        ASSERT_EQ(pesquisa::LinhaMarcador(linhas, W), int(cabeca)) << completo;
        const int o = pesquisa::LinhaMarcador(linhas, O);
        ASSERT_GT(o, int(cabeca)) << completo;
        // Between the markers: exactly the condition (split by the line breaks it holds).
        std::string condicao;
        for (int i = int(cabeca) + 1; i < o; ++i) condicao += (i > int(cabeca) + 1 ? "\r\n" : "") + linhas[i];
        std::string valor = pesquisa::Apara(texto);
        std::string esperado = "'%";
        for (char c : valor) {
            if (c == '\n')
                esperado += "\r\n";
            else
                esperado += c == '\'' ? std::string("''") : std::string(1, c);
        }
        esperado += "%' ";
        EXPECT_EQ(condicao, "WHERE \"Texto\" LIKE " + esperado) << completo;
        // Only one literal: the quotes outside it are the doubled ones.
        size_t aspas = 0;
        for (char c : condicao) aspas += c == '\'';
        size_t dobradas = 0;
        for (char c : valor) dobradas += c == '\'';
        EXPECT_EQ(aspas, 2 + 2 * dobradas) << completo;
    }
};

TEST_F(Hostil, SingleChoiceDialogKeepsTheShapeAndFindsTheText)
{
    TF_PesquisaGlobal5 f;
    searchtest::ErrosCapturados erros;
    f.RadioIdentico->setChecked(true);
    for (const std::string& t : hostis()) {
        std::vector<std::string> achados;
        db::Lines linhas;
        quandoAberto(&f, [&] {
            // Twice, so that the second search meets the lines of the first
            // ("=" finds nothing: the rows hold the text between < and >).
            f.Word_Search->setText(QString::fromStdString(t));
            f.ComboBox2->setCurrentIndex(3);
            tecla(f.Word_Search, Qt::Key_F3);
            f.ComboBox2->setCurrentIndex(2);
            tecla(f.Word_Search, Qt::Key_F3);
            linhas = f.consulta().sql();
            auto* m = f.DBGrid1->model();
            for (int r = 0; r < m->rowCount(); ++r) achados.push_back(m->index(r, 0).data().toString().toStdString());
            tecla(f.DBGrid1, Qt::Key_Escape);
        });
        f.Open(sql(), 1, 2, 3, pgWordSearch, "");
        formaMantida(linhas, 3, t);
        std::vector<std::string> esperado;
        {
            // What the rows hold, read back plainly.
            int id = 1;
            for (const std::string& h : hostis()) {
                if (comoGravado("<" + h + ">").find(comoGravado(pesquisa::Apara(t))) != std::string::npos)
                    esperado.push_back(std::to_string(id));
                ++id;
            }
            if (pesquisa::Apara(t).empty())
                esperado.insert(esperado.end(), {std::to_string(id), std::to_string(id + 1)});
        }
        if (esperado.size() == 1) {
            // One hit closes the dialog at once; the search ran once.
            EXPECT_TRUE(achados.empty() || achados == esperado) << t;
        } else {
            EXPECT_EQ(achados, esperado) << t;
        }
        EXPECT_TRUE(erros.mensagens.empty()) << t << ": " << (erros.mensagens.empty() ? "" : erros.mensagens[0]);
        erros.mensagens.clear();
    }
    EXPECT_EQ(searchtest::scalar("select count(*) from norva_ven.tipo_conservacao where id_tipo_conservacao < 1000"),
              "4");
    f.RadioMaiuscula->setChecked(true);
}

TEST_F(Hostil, EveryDialogRunsTheHostileTextsAsOneLiteral)
{
    // The other dialogs build the same condition; each search must run and
    // give the rows whose text starts with "<" + the text (Iniciado) or
    // equals it (=).
    searchtest::ErrosCapturados erros;
    TF_PesquisaGlobal2 g2;
    TF_PesquisaGlobal5Report rep;
    TF_PesquisaMultiplaSelecao5 mult;
    g2.RadioIdentico->setChecked(true);
    rep.RadioIdentico->setChecked(true);
    mult.RadioIdentico->setChecked(true);
    for (const std::string& t : hostis()) {
        if (t.find('\n') != std::string::npos) continue; // covered above; the stored form differs
        const std::string valor = "<" + t;
        std::vector<std::string> a2, aRep, aMult;
        auto procura = [&](TF_PesquisaDialogo& d, ui::DataGrid* g, int operador, int colunaId,
                           std::vector<std::string>& out) {
            d.ComboBox2->setCurrentIndex(operador);
            d.Word_Search->setText(QString::fromStdString(valor));
            tecla(d.Word_Search, Qt::Key_F3);
            for (int r = 0; r < g->model()->rowCount(); ++r)
                out.push_back(g->model()->index(r, colunaId).data().toString().toStdString());
        };
        quandoAberto(&g2, [&] { procura(g2, g2.DBGrid1, 1, 0, a2); }); // "Iniciado" is second here
        g2.Open(sql(), 1, 2, 2, pgWordSearch);
        rep.parametrosPesquisa.Sql = sql();
        rep.parametrosPesquisa.DefaultField = db::Variant::fromInteger(2);
        // The first search at show uses the kept text: start from none, so
        // that the dialog waits for the user.
        rep.Word_Search->clear();
        quandoAberto(&rep, [&] { procura(rep, rep.cxGrid1, 0, 1, aRep); });
        rep.Open();
        quandoAberto(&mult, [&] { procura(mult, mult.DBGrid1, 0, 0, aMult); });
        mult.Open(sql(), 1, 2, 1, pgWordSearchMultiplaSelecao, "");
        std::vector<std::string> esperado;
        int id = 1;
        std::vector<std::string> todos;
        for (const std::string& h : hostis()) todos.push_back("<" + h + ">");
        todos.insert(todos.end(), {"<nada>", "<outra coisa>"});
        for (const std::string& v : todos) {
            if (v.rfind(pesquisa::Apara(valor), 0) == 0) esperado.push_back(std::to_string(id));
            ++id;
        }
        EXPECT_EQ(a2, esperado) << t;
        // A single hit closes these two, the found row still in the grid.
        EXPECT_EQ(aRep, esperado) << t;
        EXPECT_EQ(aMult, esperado) << t;
        EXPECT_TRUE(erros.mensagens.empty()) << t << ": " << (erros.mensagens.empty() ? "" : erros.mensagens[0]);
        erros.mensagens.clear();
    }
    EXPECT_EQ(searchtest::scalar("select count(*) from norva_ven.tipo_conservacao where id_tipo_conservacao < 1000"),
              "4");
}

} // namespace
