// The run: the statement as sent and its parameters for a table of filter
// states, every stop of the run with what stays done, the list filters, the
// base-date stock, and the output to preview and to a PDF file.
#include "fixture.h"

#include "data/helpers.h"
#include "db/db.h"
#include "kit/DateEdit.h"
#include "report/report.h"
#include "ui/guard.h"
#include "ui/language.h"
#include "ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using rwtest::Recorder;
using rwtest::scalar;

namespace {

std::string s(const QString& q) { return q.toStdString(); }

// Sections are known here by name only. One that is missing from this list goes unchecked by
// sectionsOn(), so a new optional section of the statement has to be added here as well.
const std::vector<std::string> kSections = {"P_LINHA",
                                            "P_CONTRATO",
                                            "SEM_CONTRATO",
                                            "P_CAMARA",
                                            "P_SEM_CAMARA",
                                            "P_DATA",
                                            "P_CODIGO_EMPRESA",
                                            "P_ALMOXARIFADO",
                                            "P_ESPECIE_MOVIMENTO",
                                            "P_MIX_PRODUTO",
                                            "P_DATA_BASE",
                                            "P_ID_TIPO_CONSERVACAO",
                                            "P_DISPONIVEL_VENDA",
                                            "P_BLOQUEADO",
                                            "P_EXPEDIDO",
                                            "P_CANCELADO"};

// A window with a recorded Q_Linha and a preview that only counts.
struct Janela {
    std::unique_ptr<TF_REstoqueFisicoValorizadoQuelmar> w = rwtest::shownWindow();
    rwtest::Sent sent;
    int previews = 0;
    Janela()
    {
        rwtest::recordOpens(*w, sent);
        // The lambda captures this, so a Janela has to stay where it was built. If it were moved,
        // the window would go on counting in the old object.
        w->MostraPrevia = [this](report::Report&) { ++previews; };
    }
    void preview() { w->B_Visualiza->click(); }
    // Returns the whole set rather than single answers, so comparing it with an expected set
    // catches a section that is wrongly on as well as one that is wrongly off.
    std::set<std::string> sectionsOn() const
    {
        std::set<std::string> on;
        for (const auto& n : kSections)
            if (sent.sectionOn(n)) on.insert(n);
        return on;
    }
};

// Reads back one keyed list as text, in the order of ROWID and joined by "|". Rows 10, 20 and 30
// give "10|20|30" and a key without rows gives "". The column is NUMERO for lists of numbers and
// CARACTER for lists of text.
std::string keyed(int chave, const char* column)
{
    db::Query q("Data_Base");
    q.setSqlText(std::string("SELECT ") + column + " FROM NORVA.CLAUSULA_IN WHERE CHAVE = " + std::to_string(chave) +
                 " ORDER BY ROWID");
    q.open();
    std::string out;
    for (; !q.eof(); q.next()) out += (out.empty() ? "" : "|") + q.field(0).asString();
    return out;
}

// Gives every label that went out its exit date, so that the base-date
// stock may be built.
void registraSaidas()
{
    // The nvl calls count a null flag as 0, so a label with expedido null and cancelado 1 is still
    // caught. Dates already present are kept, which makes repeated calls harmless.
    rwtest::exec("update norva_pcp.lote_entrada set data_movimentacao_saida = data_producao + 1 "
                 "where nvl(expedido,0)+nvl(cancelado,0) > 0 and data_movimentacao_saida is null");
}

} // namespace

// Drives a single window through all the states in turn. Each state sets only what differs from
// the one before, so the expectations build on each other: reordering the states or removing one
// changes what the later ones must find.
TEST(Run, StatementAndParametersFollowTheFilters)
{
    ui::MessageScript script;
    Janela r;
    auto& w = *r.w;
    const std::string linha = scalar("select min(codigo_linha) from norva_ven.linha");
    // The user types codigo_linha, but the statement is bound to sequencial_linha. The expected
    // parameter therefore has to be looked up and cannot be the typed text.
    const std::string seqLinha =
        scalar("select sequencial_linha from norva_ven.linha where codigo_linha = '" + linha + "'");
    const std::string camara = scalar("select min(codigo_camara) from norva_mat.camara");
    const std::string contrato = scalar("select min(id_ordem_venda) from norva_ven.ordem_venda");
    const std::string mix = scalar("select min(id_produto_mix) from norva_ven.produto_mix");
    const std::string padrao = s(w.Edt_Almoxarifado->text());
    // The warehouse code 0 stands for every warehouse and switches P_ALMOXARIFADO off. With such a
    // default, the section expected in the first state could not appear.
    ASSERT_NE(padrao, "0");

    struct State {
        const char* name;
        std::function<void()> set;
        std::set<std::string> on;
        // Only the parameters named here are compared. Others may be bound without failing the
        // state.
        std::map<std::string, std::string> params; // expected values (subset)
    };
    const std::vector<State> states = {
        {"defaults",
         [] {},
         {"P_CODIGO_EMPRESA", "P_ALMOXARIFADO", "P_BLOQUEADO", "P_EXPEDIDO", "P_CANCELADO"},
         {{"P_CODIGO_EMPRESA", "1"},
          {"P_ALMOXARIFADO", padrao},
          {"P_LINHA", "0"},
          {"FILTRA_SIF", "0"},
          {"LITAR_FORNECEDOR", "0"},
          {"P_TENDAL", "1"},
          {"P_DESOSSA", "1"},
          {"P_MIUDO", "1"},
          {"P_SUBPRODUTO", "1"},
          {"P_DIA_ESTOQUE_INI", "0"},
          {"P_DIA_ESTOQUE_FIM", "9999"},
          {"P_CODIGO_PRODUTO", "0"},
          {"P_DATA_INICIAL", ""},
          {"P_DATA_FINAL", ""}}},
        {"every company and warehouse",
         [&] {
             // Code 0 switches both sections off, yet P_CODIGO_EMPRESA is still bound, with the
             // value 0. These two zeros stay in force for all later states, which is why neither
             // section is expected again.
             rwtest::typeAndLeave(w.edt_empresa, "0");
             rwtest::typeAndLeave(w.Edt_Almoxarifado, "0");
         },
         {"P_BLOQUEADO", "P_EXPEDIDO", "P_CANCELADO"},
         {{"P_CODIGO_EMPRESA", "0"}}},
        {"line, chamber, contract, period, conservation, both strips, analytic",
         [&] {
             rwtest::typeAndLeave(w.edLinha, linha);
             rwtest::typeAndLeave(w.edCamara, camara);
             rwtest::typeAndLeave(w.edContrato, contrato);
             rwtest::typeAndLeave(w.edtConservacao, "2");
             w.Chk_Periodo->setChecked(true);
             w.DT_Inicial->SetDate(db::makeDate(2020, 1, 1));
             // The period includes its last day to the end: a final date of 2030-12-31 is bound as
             // 2030-12-31T23:59:59, while the initial date is bound without a time.
             w.DT_Final->SetDate(db::makeDate(2030, 12, 31));
             // With both boxes ticked, P_DISPONIVEL_VENDA comes on and P_BLOQUEADO goes off. The
             // fourth state clears them again and expects the reverse.
             w.chkListarSomenteCaixasDisponivel->setChecked(true);
             w.ckbListarCaixasProducaoBloqueada->setChecked(true);
             // Index 1 is the analytic report and shows in the statement as LITAR_FORNECEDOR = 1;
             // going back to index 0 makes it 0.
             w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
             w.chkMiudos->setChecked(false);
         },
         {"P_LINHA", "P_CAMARA", "P_CONTRATO", "P_DATA", "P_ID_TIPO_CONSERVACAO", "P_DISPONIVEL_VENDA", "P_EXPEDIDO",
          "P_CANCELADO"},
         {{"P_LINHA", seqLinha},
          {"P_CAMARA", camara},
          {"P_CONTRATO", contrato},
          {"P_ID_TIPO_CONSERVACAO", "2"},
          {"LITAR_FORNECEDOR", "1"},
          {"P_MIUDO", "0"},
          {"P_DATA_INICIAL", "2020-01-01"},
          {"P_DATA_FINAL", "2030-12-31T23:59:59"}}},
        {"without chamber and contract, lists and mix",
         [&] {
             rwtest::typeAndLeave(w.edLinha, "0");
             // -1 asks for rows without a chamber, which is different from 0, no filter.
             // P_SEM_CAMARA replaces P_CAMARA, but the parameter is still bound, as -1. The
             // contract on the next line works in the same way with SEM_CONTRATO.
             rwtest::typeAndLeave(w.edCamara, "-1");
             rwtest::typeAndLeave(w.edContrato, "-1");
             rwtest::typeAndLeave(w.edtConservacao, "0");
             w.Chk_Periodo->setChecked(false);
             w.chkListarSomenteCaixasDisponivel->setChecked(false);
             w.ckbListarCaixasProducaoBloqueada->setChecked(false);
             w.rdgOpcoesAnaliticoSintetico->SetItemIndex(0);
             // This list has no section of its own. It reaches the statement through the flag
             // FILTRA_SIF, whereas the list of movement kinds below switches a section on.
             w.MemoSIF->setPlainText("1234");
             w.edtEspecieMovimento->setPlainText("E");
             w.ckbMixProduto->setChecked(true);
             rwtest::typeAndLeave(w.edtMixProduto, mix);
         },
         {"SEM_CONTRATO", "P_SEM_CAMARA", "P_ESPECIE_MOVIMENTO", "P_MIX_PRODUTO", "P_BLOQUEADO", "P_EXPEDIDO",
          "P_CANCELADO"},
         {{"P_CAMARA", "-1"}, {"P_CONTRATO", "-1"}, {"FILTRA_SIF", "1"}, {"LITAR_FORNECEDOR", "0"}, {"P_LINHA", "0"}}},
        {"base date",
         [&] {
             w.MemoSIF->clear();
             w.edtEspecieMovimento->clear();
             w.ckbMixProduto->setChecked(false);
             w.ckbDataBase->setChecked(true);
             // The base date carries a time of day, and 18:00:00 must arrive in DATA_BASE uncut.
             w.edtDataBase->SetDate(db::makeDateTime(2024, 6, 30, 18, 0, 0));
         },
         {"P_DATA_BASE", "P_CAMARA", "P_CONTRATO"}, // placeholder, replaced below
         {{"DATA_BASE", "2024-06-30T18:00:00"}, {"FILTRA_SIF", "0"}}},
    };
    for (size_t i = 0; i < states.size(); ++i) {
        const State& st = states[i];
        SCOPED_TRACE(st.name);
        st.set();
        // The base-date run is refused while an expedited or cancelled label has no exit date, so
        // the dates are filled in just before this state. The earlier states do not need them.
        if (std::string(st.name) == "base date") registraSaidas();
        // The count of opens runs on over the whole test, so each state is measured against its
        // own starting value.
        const int before = r.sent.opens;
        r.preview();
        // A refused run opens nothing, so on failure the text of the last message tells which
        // check stopped it. The ASSERT also keeps the parameters of the previous state from being
        // compared by mistake.
        ASSERT_EQ(r.sent.opens, before + 1) << (script.shown().empty() ? "" : script.shown().back().text);
        std::set<std::string> on = st.on;
        // The base-date position drops P_BLOQUEADO, P_EXPEDIDO and P_CANCELADO. The two sections
        // without contract and chamber are still on because the -1 codes of the fourth state were
        // never changed.
        if (std::string(st.name) == "base date") on = {"P_DATA_BASE", "SEM_CONTRATO", "P_SEM_CAMARA"};
        EXPECT_EQ(r.sectionsOn(), on);
        // Exactly one FROM clause: the current or the base-date position.
        EXPECT_NE(r.sent.sectionOn("P_EXPEDIDO"), r.sent.sectionOn("P_DATA_BASE"));
        for (const auto& [name, value] : st.params) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(r.sent.params.count(name));
            std::string got = r.sent.params.at(name);
            // Numbers may be recorded with a zero fraction. "2.0" becomes "2" before the
            // comparison, while "2020-01-01" does not end in ".0" and passes unchanged.
            if (got.size() > 2 && got.compare(got.size() - 2, 2, ".0") == 0) got.resize(got.size() - 2);
            EXPECT_EQ(got, value);
        }
        // P_ALMOXARIFADO occurs, and is bound, only with its section on.
        EXPECT_EQ(r.sent.params.count("P_ALMOXARIFADO") == 1, on.count("P_ALMOXARIFADO") == 1);
    }
    EXPECT_EQ(r.previews, static_cast<int>(states.size()));
}

// Checks the result of the real statement against a direct count on the label table. Company and
// warehouse are set to 0 because the count is not limited to either, and the other filters stay at
// their defaults.
TEST(Run, RowsMatchTheBoxesInStock)
{
    ui::MessageScript script;
    Janela r;
    rwtest::typeAndLeave(r.w->edt_empresa, "0");
    rwtest::typeAndLeave(r.w->Edt_Almoxarifado, "0");
    r.preview();
    ASSERT_EQ(r.previews, 1);
    double caixas = 0;
    db::Query& q = *r.w->Q_Linha;
    // The run may have left the query on any row, so first() is needed for the sum to cover all of
    // them.
    for (q.first(); !q.eof(); q.next()) caixas += q.fieldByName("CAIXAS").asFloat();
    EXPECT_EQ(std::to_string(static_cast<long long>(caixas)),
              scalar("select count(*) from norva_pcp.lote_entrada where tipo = 'E' and expedido = 0 and "
                     "cancelado = 0 and bloqueado = 0"));
    // Without this check an empty table would pass, with 0 boxes on both sides.
    EXPECT_GT(caixas, 0);
}

// Each case breaks one rule in a fresh window and expects one message and no further effect: no
// statement opened, no preview, no error passed on, the running state released and the keyed lists
// untouched. Stops that come later in the run, after the lists are filled, have tests of their
// own.
TEST(Run, StopsOfTheRun)
{
    struct Case {
        const char* name;
        std::function<void(TF_REstoqueFisicoValorizadoQuelmar&)> set;
        const char* message;
        ui::MsgIcon icon;
        std::function<QWidget*(TF_REstoqueFisicoValorizadoQuelmar&)> focus; // null: not checked
    };
    const Case cases[] = {
        {"mix without code", [](auto& w) { w.ckbMixProduto->setChecked(true); },
         "ATENÇÃO! É necessário informar o Mix de Produto. Por favor verifique.", ui::MsgIcon::Warning, nullptr},
        {"final date before initial",
         [](auto& w) {
             w.Chk_Periodo->setChecked(true);
             w.DT_Inicial->SetDate(db::makeDate(2024, 5, 10));
             w.DT_Final->SetDate(db::makeDate(2024, 5, 9));
         },
         "Período inválido!", ui::MsgIcon::Error, [](auto& w) -> QWidget* { return w.DT_Inicial; }},
        {"final date empty",
         [](auto& w) {
             w.Chk_Periodo->setChecked(true);
             // DT_Final is left as the window opened it, without a date. An empty end is treated
             // like one before the start, with the same message and the focus on the initial date.
             w.DT_Inicial->SetDate(db::makeDate(2024, 5, 10));
         },
         "Período inválido!", ui::MsgIcon::Error, [](auto& w) -> QWidget* { return w.DT_Inicial; }},
        {"initial days empty", [](auto& w) { w.EdtDiasEstoqueIni->setText(" "); },
         "ATENÇÃO! É necessário informar a quantidade de Dias Estoque Inicial. Por favor verifique.",
         ui::MsgIcon::Warning, [](auto& w) -> QWidget* { return w.EdtDiasEstoqueIni; }},
        {"final days empty", [](auto& w) { w.EdtDiasEstoqueFim->setText(""); },
         "ATENÇÃO! É necessário informar a quantidade de Dias Estoque Final. Por favor verifique.",
         ui::MsgIcon::Warning, [](auto& w) -> QWidget* { return w.EdtDiasEstoqueFim; }},
        {"final days below initial",
         [](auto& w) {
             w.EdtDiasEstoqueIni->setText("10");
             w.EdtDiasEstoqueFim->setText("9");
         },
         "ATENÇÃO! A quantidade de Dias Estoque Final não pode ser menor que a quantidade de Dias Estoque "
         "Inicial. Por favor verifique.",
         ui::MsgIcon::Warning, [](auto& w) -> QWidget* { return w.EdtDiasEstoqueFim; }},
        {"initial date in the future",
         [](auto& w) {
             w.Chk_Periodo->setChecked(true);
             // The period overwrites the final days with today minus the initial date. Starting at
             // today + 5 gives -5, which is below the initial 0, so the run stops with the message
             // about the days and not with the one about the period.
             const double hoje = std::floor(DataHoraServidor());
             w.DT_Inicial->SetDate(hoje + 5);
             w.DT_Final->SetDate(hoje + 6);
         },
         "ATENÇÃO! A quantidade de Dias Estoque Final não pode ser menor que a quantidade de Dias Estoque "
         "Inicial. Por favor verifique.",
         ui::MsgIcon::Warning, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of declaration matters: locals are destroyed in reverse, so the window goes
        // first, while the message script and the recorder are still in place.
        ui::MessageScript script;
        Recorder rec;
        Janela r;
        // A marker row that only the run's clearing of the keyed lists removes.
        InsereClausulaIn(1, db::Variant::fromDouble(42));
        c.set(*r.w);
        r.preview();
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].text, c.message);
        EXPECT_EQ(script.shown()[0].icon, c.icon);
        EXPECT_EQ(script.shown()[0].buttons, ui::BtnOk);
        EXPECT_EQ(r.sent.opens, 0);
        EXPECT_EQ(r.previews, 0);
        EXPECT_TRUE(rec.seen.empty()); // stopped silently after its own message
        EXPECT_FALSE(r.w->isRunning());
        EXPECT_EQ(keyed(1, "NUMERO"), "42"); // stopped before the lists were touched
        if (c.focus) { EXPECT_EQ(QApplication::focusWidget(), c.focus(*r.w)); }
        // The marker has to go before the next case inserts its own, or the list would read
        // "42|42" there.
        LimpaClausulaIn(1);
    }
}

// With the period on, the run calculates the final days as today minus the initial date and writes
// them into the edit box. It does so before it checks the days, so the new value stays visible
// even when that check then stops the run.
TEST(Run, PeriodRewritesTheFinalDaysEvenWhenTheRunStops)
{
    ui::MessageScript script;
    Janela r;
    auto& w = *r.w;
    // Today comes from the server's clock, cut to the whole day, so that the differences below are
    // whole numbers of days.
    const double hoje = std::floor(DataHoraServidor());
    w.Chk_Periodo->setChecked(true);
    w.DT_Inicial->SetDate(hoje - 40);
    w.DT_Final->SetDate(hoje);
    r.preview();
    EXPECT_EQ(s(w.EdtDiasEstoqueFim->text()), "40");
    EXPECT_EQ(r.previews, 1);
    // Only the first two characters are compared, so "40" and "40.0" both pass.
    EXPECT_EQ(r.sent.params.at("P_DIA_ESTOQUE_FIM").substr(0, 2), "40");
    // The future: a negative number, then the days check refuses.
    w.DT_Inicial->SetDate(hoje + 3);
    w.DT_Final->SetDate(hoje + 4);
    r.preview();
    // Today - (today + 3) = -3, below the initial 0. The run is refused, and the preview count
    // checked next stays at 1.
    EXPECT_EQ(s(w.EdtDiasEstoqueFim->text()), "-3");
    EXPECT_EQ(r.previews, 1);
    // Not restored afterwards.
    w.Chk_Periodo->setChecked(false);
    EXPECT_EQ(s(w.EdtDiasEstoqueFim->text()), "-3");
}

TEST(Run, FinalDaysEqualToTheInitialOnesRunWithoutAMessage)
{
    // Only final days below the initial ones are refused: equal days run,
    // and the statement gets both, equal.
    struct Case {
        const char* name;
        std::function<void(TF_REstoqueFisicoValorizadoQuelmar&, double hoje)> set;
        const char* days;
    };
    const Case cases[] = {
        {"a period starting today gives 0 to 0",
         [](auto& w, double hoje) {
             w.Chk_Periodo->setChecked(true);
             // Today minus today gives 0 final days, equal to the initial days, which are 0 by
             // default and are not touched by this case.
             w.DT_Inicial->SetDate(hoje);
             w.DT_Final->SetDate(hoje);
         },
         "0"},
        {"the same days typed in both",
         [](auto& w, double) {
             w.EdtDiasEstoqueIni->setText("15");
             w.EdtDiasEstoqueFim->setText("15");
         },
         "15"},
    };
    // A bound number as text, without a zero fraction ("15.0" is "15").
    auto plain = [](std::string v) {
        if (v.size() > 2 && v.compare(v.size() - 2, 2, ".0") == 0) v.resize(v.size() - 2);
        return v;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::MessageScript script;
        Janela r;
        c.set(*r.w, std::floor(DataHoraServidor()));
        r.preview();
        // The text after << is evaluated only when the check fails, that is, when there is a
        // message. front() is therefore not called on an empty list.
        EXPECT_TRUE(script.shown().empty()) << script.shown().front().text;
        ASSERT_EQ(r.sent.opens, 1);
        EXPECT_EQ(r.previews, 1);
        EXPECT_EQ(s(r.w->EdtDiasEstoqueIni->text()), c.days);
        EXPECT_EQ(s(r.w->EdtDiasEstoqueFim->text()), c.days);
        // Both names are checked first because at() throws on a missing parameter, which would
        // hide which one was not bound.
        ASSERT_TRUE(r.sent.params.count("P_DIA_ESTOQUE_INI") && r.sent.params.count("P_DIA_ESTOQUE_FIM"));
        EXPECT_EQ(plain(r.sent.params.at("P_DIA_ESTOQUE_INI")), c.days);
        EXPECT_EQ(plain(r.sent.params.at("P_DIA_ESTOQUE_FIM")), c.days);
    }
}

TEST(Run, ListFiltersAndTheirHeaders)
{
    ui::MessageScript script;
    Janela r;
    auto& w = *r.w;
    // Six lines, of which two are blank and one is not a number. The blank ones are skipped
    // silently and "abc" gets a message, while 10, 20 and 30 are kept.
    w.MemoSIF->setPlainText("  10\n\n 20 \nabc\n   \n30");
    w.edtEspecieMovimento->setPlainText(" E1 \n\nT");
    r.preview();
    ASSERT_EQ(r.previews, 1); // the invalid line does not stop the run
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, "Campo Inválido: abc");
    EXPECT_EQ(script.shown()[0].icon, ui::MsgIcon::Warning);
    // The header keeps the blanks in front of the first number, while the keyed list checked next
    // holds the bare numbers.
    EXPECT_EQ(w.filtro.cabecalhoSIF, "  10, 20, 30");
    EXPECT_EQ(keyed(2, "NUMERO"), "10|20|30");
    EXPECT_TRUE(w.filtro.filtraSIF);
    // Kinds of movement are text and are not trimmed. " E1 " keeps both its blanks in the header
    // and in the list; only the blank line is dropped.
    EXPECT_EQ(w.filtro.cabecalhoEspecieMovimento, " E1 , T");
    EXPECT_EQ(keyed(3, "CARACTER"), " E1 |T"); // inserted as typed
    EXPECT_TRUE(w.filtro.filtraEspecieMovimento);
    EXPECT_EQ(w.filtro.cabecalhoMixProduto, "");
    EXPECT_FALSE(w.filtro.filtraMixProduto);

    // Empty lists: "<Todos>", no filter, the keyed lists emptied.
    w.MemoSIF->setPlainText("  \n");
    w.edtEspecieMovimento->clear();
    r.preview();
    EXPECT_EQ(w.filtro.cabecalhoSIF, "<Todos>");
    EXPECT_EQ(w.filtro.cabecalhoEspecieMovimento, "<Todos>");
    EXPECT_FALSE(w.filtro.filtraSIF);
    EXPECT_EQ(keyed(2, "NUMERO"), "");
    EXPECT_EQ(keyed(3, "CARACTER"), "");
    EXPECT_FALSE(r.sent.sectionOn("P_ESPECIE_MOVIMENTO"));

    // A list whose only line is not a number still filters: no rows.
    script.clear();
    w.MemoSIF->setPlainText("x");
    r.preview();
    EXPECT_TRUE(w.filtro.filtraSIF);
    EXPECT_EQ(w.filtro.cabecalhoSIF, "");
    EXPECT_EQ(r.sent.params.at("FILTRA_SIF").substr(0, 1), "1");
    EXPECT_EQ(w.Q_Linha->recordCount(), 0);
}

TEST(Run, MixItemsAndAnEmptyMix)
{
    ui::MessageScript script;
    Janela r;
    auto& w = *r.w;
    const std::string mix = scalar("select min(id_produto_mix) from norva_ven.produto_mix");
    w.ckbMixProduto->setChecked(true);
    rwtest::typeAndLeave(w.edtMixProduto, mix);
    r.preview();
    ASSERT_EQ(r.previews, 1);
    EXPECT_EQ(w.filtro.cabecalhoMixProduto, mix + " - " + s(w.txtMixProduto->text()));
    // Splits a joined list and sorts the pieces as text, so that two lists with the same items in
    // different order compare equal: "7|3" and "3|7" both give "3", "7". An empty list gives one
    // empty piece, on both sides alike.
    auto sorted = [](std::string list) {
        std::vector<std::string> v;
        for (size_t a = 0; a <= list.size();) {
            size_t b = list.find('|', a);
            if (b == std::string::npos) b = list.size();
            v.push_back(list.substr(a, b - a));
            a = b + 1;
        }
        std::sort(v.begin(), v.end());
        return v;
    };
    // Key 4 must hold exactly the products of the mix, duplicates included. The second query has
    // no ORDER BY, so both sides are sorted before they are compared.
    EXPECT_EQ(sorted(keyed(4, "NUMERO")), sorted([&] {
                  db::Query q("Data_Base");
                  q.setSqlText("SELECT SEQUENCIAL_PRODUTO FROM NORVA_VEN.PRODUTO_MIX_ITEM WHERE ID_PRODUTO_MIX = " +
                               mix);
                  q.open();
                  std::string out;
                  for (; !q.eof(); q.next()) out += (out.empty() ? "" : "|") + q.field(0).asString();
                  return out;
              }()));
    for (db::Query& q = *w.Q_Linha; !q.eof(); q.next())
        EXPECT_EQ(scalar("select count(*) from norva_ven.produto_mix_item where id_produto_mix = " + mix +
                         " and sequencial_produto = " + q.fieldByName("SEQUENCIAL_PRODUTO").asString()),
                  "1");
    // A mix without items: nothing in key 4, an empty report.
    rwtest::exec("insert into norva_ven.produto_mix (id_produto_mix, descricao) values (990, 'Mix vazio')");
    // The temporary mix has to be in the table before its code is typed and until the run is over.
    // It is deleted ahead of the checks.
    rwtest::typeAndLeave(w.edtMixProduto, "990");
    r.preview();
    rwtest::exec("delete from norva_ven.produto_mix where id_produto_mix = 990");
    EXPECT_EQ(r.previews, 2);
    EXPECT_EQ(keyed(4, "NUMERO"), "");
    EXPECT_EQ(w.Q_Linha->recordCount(), 0);
}

// An unknown code is not one of the run's own refusals with a message. It surfaces as an error
// that names the code and is caught by the recorder, and the window must still leave its running
// state.
TEST(Run, UnknownLineReachesTheErrorWindow)
{
    ui::MessageScript script;
    Recorder rec;
    Janela r;
    r.w->edLinha->setText("999"); // typed, not left: the run looks it up
    r.preview();
    ASSERT_EQ(rec.seen.size(), 1u);
    EXPECT_NE(rec.seen[0].find("999"), std::string::npos);
    EXPECT_EQ(r.previews, 0);
    EXPECT_FALSE(r.w->isRunning());
}

TEST(Run, BaseDateIsRefusedWhileLabelsLackTheirExitDate)
{
    ui::MessageScript script;
    Janela r;
    auto& w = *r.w;
    // Gives all other labels their exit date first, so that the single label changed below is the
    // only reason for the refusal.
    registraSaidas();
    // Picks a label that is still in stock and was produced within the last 90 days. It is marked
    // as expedited without an exit date for this run only.
    const std::string caixa = scalar("select min(numero_caixa) from norva_pcp.lote_entrada where expedido = 0 "
                                     "and cancelado = 0 and data_producao >= sysdate - 90");
    ASSERT_FALSE(caixa.empty());
    rwtest::exec("update norva_pcp.lote_entrada set expedido = 1, data_movimentacao_saida = null "
                 "where numero_caixa = " +
                 caixa);
    w.MemoSIF->setPlainText("55");
    w.ckbDataBase->setChecked(true);
    w.edtDataBase->SetDate(std::floor(DataHoraServidor()));
    rwtest::typeAndLeave(w.Edt_Almoxarifado, "0");
    // Set without leaving the field, so the blank is still there when the run starts and it is the
    // run itself that turns it into 0.
    w.Edt_Almoxarifado->setText(" ");
    r.preview();
    // Put back before the first ASSERT, because a failing one leaves the test at once and the
    // label would stay expedited for the tests that follow.
    rwtest::exec("update norva_pcp.lote_entrada set expedido = 0 where numero_caixa = " + caixa);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text,
              "OPERAÇÃO NÃO PERMITIDA!  Não é possivel utilizar a opção de Filtro por Data Base existem etiquetas "
              "expedidas ou canceladas sem registro no campo data movimentação saída");
    EXPECT_EQ(r.previews, 0);
    EXPECT_EQ(r.sent.opens, 0);
    EXPECT_EQ(s(w.Edt_Almoxarifado->text()), "0"); // the empty code became 0
    EXPECT_EQ(keyed(2, "NUMERO"), "55"); // the lists stay as the run filled them
}

// Printing does not reuse what the preview prepared. It runs the whole sequence again: keyed
// lists, base-date stock and statement. The test proves this by wiping the first two between the
// clicks and expecting them back.
TEST(Run, PreviewThenPrintDoEverythingTwice)
{
    registraSaidas();
    ui::MessageScript script;
    Janela r;
    auto& w = *r.w;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("estoque.pdf"));
    // With a file name set here, the print button writes a PDF to that path.
    w.ArquivoImpressao = pdf.toStdString();
    w.MemoSIF->setPlainText(QString::fromStdString(scalar("select min(codigo_sif) from norva_pcp.lote_entrada")));
    w.ckbDataBase->setChecked(true);
    w.edtDataBase->SetDate(std::floor(DataHoraServidor()));
    r.preview();
    ASSERT_EQ(r.previews, 1) << (script.shown().empty() ? "" : script.shown().back().text);
    // Taken after the preview, this is the number of stock rows that the print must produce again
    // from the same filters.
    const std::string gerados = scalar("select count(*) from norva_pcp.estoque_data_base");
    rwtest::exec("delete from norva_pcp.estoque_data_base");
    LimpaClausulaIn(2);
    w.B_Imprime->click();
    EXPECT_EQ(r.sent.opens, 2);
    EXPECT_EQ(scalar("select count(*) from norva_pcp.estoque_data_base"), gerados); // generated again
    EXPECT_NE(keyed(2, "NUMERO"), ""); // filled again
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess p;
    // The final "-" sends the extracted text to standard output, where it is read below. The
    // pdftotext program must be on the path of the machine that runs the tests.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string text = p.readAllStandardOutput().toStdString();
    EXPECT_NE(text.find("EST026"), std::string::npos);
    EXPECT_NE(text.find("Estoque Físico Valorizado Sintético"), std::string::npos);
    EXPECT_TRUE(script.shown().empty());
}

TEST(Run, PrintToFileReplacesTheFileOnlyWhenComplete)
{
    ui::MessageScript script;
    Janela r;
    auto& w = *r.w;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("estoque.pdf"));
    w.ArquivoImpressao = pdf.toStdString();
    // A stopped run writes nothing.
    w.ckbMixProduto->setChecked(true); // without a mix code
    w.B_Imprime->click();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_FALSE(QFile::exists(pdf));
    // An existing file stays as it was after a stopped run...
    {
        // The inner block closes the file before the click, so "old" is on disk when the print
        // starts.
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    w.B_Imprime->click();
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old"));
    }
    // ...and is replaced by a complete report after a good one.
    w.ckbMixProduto->setChecked(false);
    w.B_Imprime->click();
    // Two stopped runs gave one message each; the good one added none.
    EXPECT_EQ(script.shown().size(), 2u);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF file begins with these characters, so neither the old content nor an empty file
    // passes.
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Run, BaseDateModeWithoutADateIsRefused)
{
    // Without this the run could be refused for labels that lack an exit date, and the test would
    // meet the wrong message.
    registraSaidas();
    ui::MessageScript script;
    Janela r;
    r.w->ckbDataBase->setChecked(true);
    // Emptied beforehand, so that the 0 at the end shows that this run generated nothing and not
    // that an earlier test left nothing.
    rwtest::exec("delete from norva_pcp.estoque_data_base");
    r.preview();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, "ATENÇÃO! É necessário informar a Data Base. Por favor verifique.");
    EXPECT_EQ(QApplication::focusWidget(), r.w->edtDataBase);
    EXPECT_EQ(r.previews, 0);
    EXPECT_EQ(scalar("select count(*) from norva_pcp.estoque_data_base"), "0"); // nothing generated
}

// A comparison needs its second date, and one that is not the base date:
// each refusal in the module's language, the focus on the date, nothing
// generated and no report.
TEST(Run, ComparisonWithoutItsDateOrWithTheBaseDateIsRefused)
{
    registraSaidas();
    struct Case {
        int idioma;
        bool mesmaData; // the base date again; otherwise none
        const char* aviso;
    };
    const Case cases[] = {
        {ui::LangPortuguese, false, "ATENÇÃO! É necessário informar a data de comparação. Por favor verifique."},
        {ui::LangSpanish, false, "¡ATENCIÓN! Es necesario informar la fecha de comparación. Por favor verifique."},
        {ui::LangEnglish, false, "ATTENTION! The comparison date is required. Please check it."},
        {ui::LangPortuguese, true,
         "ATENÇÃO! A data de comparação deve ser diferente da Data Base. Por favor verifique."},
        {ui::LangSpanish, true,
         "¡ATENCIÓN! La fecha de comparación debe ser distinta de la Fecha Base. Por favor verifique."},
        {ui::LangEnglish, true, "ATTENTION! The comparison date must differ from the base date. Please check it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aviso);
        // The language is global to the process and is set before the window is built.
        ui::setActiveLanguage(c.idioma);
        ui::MessageScript script;
        Janela r;
        r.w->ckbDataBase->setChecked(true);
        // The base date is always given, so the run gets past the check for a missing base date
        // and on to the comparison.
        r.w->edtDataBase->SetDate(db::makeDate(2026, 11, 30));
        r.w->ckbCompararCom->setChecked(true);
        if (c.mesmaData) r.w->edtDataComparacao->SetDate(db::makeDate(2026, 11, 30));
        rwtest::exec("delete from norva_pcp.estoque_data_base");
        r.preview();
        // Portuguese is set again before the first ASSERT, so a failing case cannot leave its
        // language to the tests that follow.
        ui::setActiveLanguage(ui::LangPortuguese);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].text, c.aviso);
        EXPECT_EQ(QApplication::focusWidget(), r.w->edtDataComparacao);
        EXPECT_EQ(r.previews, 0);
        EXPECT_EQ(r.sent.opens, 0);
        EXPECT_EQ(scalar("select count(*) from norva_pcp.estoque_data_base"), "0"); // nothing generated
    }
}

// The workbook of the last run: refused before any run; afterwards the sheet
// "Estoque" with the run's title and header echoes and one row per row of the
// statement; a file that cannot be written leaves an earlier one as it was.
TEST(Run, WorkbookOfTheLastRun)
{
    ui::MessageScript script;
    Janela r;
    auto& w = *r.w;
    QTemporaryDir dir;
    const QString book = dir.filePath("estoque.xlsx");
    // Without a run there is no result to write. The call throws and must not even create the
    // file.
    EXPECT_THROW(w.GravaPlanilha(book.toStdString()), std::logic_error);
    EXPECT_FALSE(QFile::exists(book));

    w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
    r.preview();
    ASSERT_EQ(r.previews, 1);
    w.GravaPlanilha(book.toStdString());
    QProcess py;
    // The workbook is read by an independent library, openpyxl, and not by the program's own code.
    // The script prints three lines: cell A1, how many cells in column 4 hold a number, and the
    // first cell of row 2.
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, openpyxl\n"
              "ws = openpyxl.load_workbook(sys.argv[1])['Estoque']\n"
              "print(ws['A1'].value)\n"
              "print(sum(1 for r in range(1, ws.max_row + 1) if isinstance(ws.cell(r, 4).value, (int, float))))\n"
              "print([c.value for c in ws[2]][0])\n",
              book});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).split('\n');
    // If Python or openpyxl is not available, fewer lines come back. The error output is then
    // shown in place of a puzzling comparison.
    ASSERT_GE(out.size(), 3) << s(QString::fromUtf8(py.readAllStandardError()));
    EXPECT_EQ(out[0], "Estoque Físico Valorizado Analítico (por Fornecedor)");
    // The analytic sheet has the supplier column: boxes in column D, one
    // number per detail row.
    const int rows = w.Q_Linha->recordCount();
    // Guards the next check, which would also hold for an empty report with 0 on both sides.
    EXPECT_GT(rows, 0);
    EXPECT_EQ(out[1].toInt(), rows);
    EXPECT_TRUE(out[2].startsWith("Empresa: ")) << s(out[2]);

    // Into a folder that does not exist: an error naming the file, and the
    // workbook written before stays as it was.
    const QByteArray before = [&] {
        QFile f(book);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_THROW(w.GravaPlanilha(dir.filePath("nao/existe.xlsx").toStdString()), std::exception);
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The failed write must not leave a partial or hidden file beside the good workbook either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"estoque.xlsx"});
}
