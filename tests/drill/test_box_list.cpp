// The boxes behind the report's rows, on both engines: the report window
// runs a filter set, its preview's places (a product's line, a supplier's
// line, a line total) open "Caixas em Estoque"; the boxes listed are those a
// plain statement on the base tables finds for the same filters and row,
// and their totals are what the page prints on that row.  The window's
// sorting, search, foot, print and workbook; est026-report --box-list.
#include "plant.h"

#include "data/QueryRows.h"
#include "kit/DBGrid.h"
#include "kit/DateEdit.h"
#include "out_folder.h"
#include "print/ColunaRelatorio.h"
#include "print/U_CaixasEstoque.h"
#include "print/U_Preview.h"
#include "report/page.h"
#include "report/report.h"
#include "report/viewer.h"
#include "reports/CaixasEstoque.h"
#include "reports/EstoqueLayout.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "text/numbers.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

using namespace drill;

namespace {

QString outPath(const QString& name) { return testsupport::freshOutPath(DRILL_TMP, name); }

// A filter set of the report, typed into the panel and asked of the base
// tables.
struct Case {
    // Shown in the trace of a failing check. For company and warehouse 0 means no filter, as
    // plainBoxes adds a condition only above 0; of the chamber values it turns only -1 into one,
    // so a case there takes 0 or -1.
    const char* what;
    int empresa = 1, almoxarifado = 1;
    bool analitico = false;
    int camara = 0; // -1: boxes without a chamber
    std::vector<int> sif;
    std::vector<std::string> especies;
    int mix = 0; // a product mix (0: none)
    bool tendal = true, desossa = true, miudos = true, subProduto = true;
    int diasInicial = 0, diasFinal = 9999;
    bool somenteDisponivel = false, bloqueadas = false;
    bool dataBase = false; // the stock at the end of today
};

// checkCase asks of each case that its report has at least one product place and one line total,
// and in an analytic case a row without a supplier too, so the filters must be wide enough for the
// demo data. Tests are numbered by position here: a case added at the end leaves the existing
// names alone.
const Case kCases[] = {
    {.what = "the window's defaults"},
    {.what = "analytic, every company and warehouse", .empresa = 0, .almoxarifado = 0, .analitico = true},
    {.what = "boxes without chamber, deboned cuts and offal, 10 to 900 days",
     .almoxarifado = 0,
     .camara = -1,
     .tendal = false,
     .subProduto = false,
     .diasInicial = 10,
     .diasFinal = 900},
    {.what = "two SIF numbers and two movement kinds, blocked production too, analytic",
     .almoxarifado = 0,
     .analitico = true,
     .sif = {226, 1811},
     .especies = {"PRD", "DEV"},
     .bloqueadas = true},
    {.what = "a product mix, available for sale only", .almoxarifado = 0, .mix = 1, .somenteDisponivel = true},
    {.what = "the stock at a base date", .almoxarifado = 0, .dataBase = true},
};

void typeInto(TF_REstoqueFisicoValorizadoQuelmar& w, QLineEdit* field, const std::string& text)
{
    // setText moves no focus, so no focus-out event would tell the window that the field is done;
    // SaiDoCampo is called for that, once the text is in place.
    field->setText(QString::fromStdString(text));
    w.SaiDoCampo(field);
}

void typeCase(TF_REstoqueFisicoValorizadoQuelmar& w, const Case& c)
{
    typeInto(w, w.edt_empresa, std::to_string(c.empresa));
    typeInto(w, w.Edt_Almoxarifado, std::to_string(c.almoxarifado));
    typeInto(w, w.edCamara, std::to_string(c.camara));
    if (c.mix) {
        w.ckbMixProduto->setChecked(true);
        typeInto(w, w.edtMixProduto, std::to_string(c.mix));
    }
    std::string sif;
    // One number a line, the separator going before each number but the first: {226, 1811} gives
    // 226 and 1811 on two lines, and an empty list gives an empty memo.
    for (int s : c.sif) sif += (sif.empty() ? "" : "\n") + std::to_string(s);
    w.MemoSIF->setPlainText(QString::fromStdString(sif));
    std::string especies;
    for (const std::string& e : c.especies) especies += (especies.empty() ? "" : "\n") + e;
    w.edtEspecieMovimento->setPlainText(QString::fromStdString(especies));
    w.chkTendal->setChecked(c.tendal);
    w.chkDesossa->setChecked(c.desossa);
    w.chkMiudos->setChecked(c.miudos);
    w.chkSubProduto->setChecked(c.subProduto);
    typeInto(w, w.EdtDiasEstoqueIni, std::to_string(c.diasInicial));
    typeInto(w, w.EdtDiasEstoqueFim, std::to_string(c.diasFinal));
    if (c.dataBase) {
        w.ckbDataBase->setChecked(true);
        // floor takes off the time of day and 23/24 of a day puts 23 hours back, which makes it
        // today at 23:00.
        w.edtDataBase->SetDate(std::floor(db::localNow()) + 23.0 / 24);
    }
    w.chkListarSomenteCaixasDisponivel->setChecked(c.somenteDisponivel);
    // A base-date case ticks this too, whatever its own field says. plainBoxes looks at
    // c.bloqueadas alone, but checkCase doesn't compare base-date cases with it.
    w.ckbListarCaixasProducaoBloqueada->setChecked(c.bloqueadas || c.dataBase);
    w.rdgOpcoesAnaliticoSintetico->SetItemIndex(c.analitico ? 1 : 0);
}

// The row of the report behind a place: its line, product and supplier.
struct Row {
    double linha = 0;
    std::optional<double> produto;
    // Tells two meanings of an empty fornecedor apart. False: the supplier plays no part and
    // plainBoxes adds no condition. True with a code: that supplier's boxes. True without one: the
    // boxes that have no supplier.
    bool porFornecedor = false;
    std::optional<double> fornecedor;
};

// The boxes (number, weight) of a case and a row (none: every box of the
// report), straight from the base tables.
std::map<long long, double> plainBoxes(const Plant& p, const Case& c, const std::optional<Row>& r)
{
    auto t = [&](const char* schema, const char* name) { return table(p, schema, name); };
    // The ticked classes as an SQL list: with tendal and subProduto off it reads 'CSO','MIU'. A
    // case has to tick at least one class, because PostgreSQL rejects an empty IN ().
    std::string classes;
    for (auto [on, code] :
         {std::pair{c.tendal, "'CCO'"}, {c.desossa, "'CSO'"}, {c.miudos, "'MIU'"}, {c.subProduto, "'SUB'"}})
        if (on) classes += (classes.empty() ? "" : ",") + std::string(code);
    // Product and warehouse are inner joins, while the chamber and the chain from receiving item
    // over receiving record to entity are left joins. A box without any of these keeps its row,
    // with nulls that the chamber and supplier conditions below rely on; inner joins there would
    // drop it. BETWEEN takes in both ends, so 10 to 900 keeps a box of exactly 10 days and one of
    // exactly 900.
    std::string sql = "SELECT L.\"NUMERO_CAIXA\", COALESCE(L.\"PESO\", 0) FROM " + t("NORVA_PCP", "LOTE_ENTRADA") +
        " L JOIN " + t("NORVA_VEN", "PRODUTO") + " P ON P.\"SEQUENCIAL_PRODUTO\" = L.\"SEQUENCIAL_PRODUTO\" JOIN " +
        t("NORVA_MAT", "ALMOXARIFADO") + " A ON A.\"CODIGO_ALMOXARIFADO\" = L.\"CODIGO_ALMOXARIFADO\" LEFT JOIN " +
        t("NORVA_MAT", "CAMARA") + " CA ON CA.\"ID_CAMARA\" = L.\"ID_CAMARA\" LEFT JOIN " +
        t("NORVA_VEN", "ITEM_RECEPCAO_PRODUTO") +
        " IRP ON IRP.\"ID_ITEM_RECEPCAO_PRODUTO\" = L.\"ID_ITEM_RECEPCAO_PRODUTO\" LEFT JOIN " +
        t("NORVA_VEN", "RECEPCAO_PRODUTO") +
        " RP ON RP.\"ID_RECEPCAO_PRODUTO\" = IRP.\"ID_RECEPCAO_PRODUTO\" LEFT JOIN " + t("NORVA_VEN", "ENTIDADE") +
        " E ON E.\"ID_ENTIDADE\" = RP.\"ID_ENTIDADE\"" +
        " WHERE L.\"TIPO\" = 'E' AND L.\"CANCELADO\" = 0 AND L.\"EXPEDIDO\" = 0 AND P.\"TIPO_CLASSIFICACAO\" IN (" +
        classes + ") AND " + daysToToday(p, "L.\"DATA_PRODUCAO\"") + " BETWEEN " + std::to_string(c.diasInicial) +
        " AND " + std::to_string(c.diasFinal);
    if (!c.bloqueadas) sql += " AND L.\"BLOQUEADO\" = 0";
    if (c.empresa > 0) sql += " AND A.\"CODIGO_EMPRESA\" = " + std::to_string(c.empresa);
    if (c.almoxarifado > 0) sql += " AND L.\"CODIGO_ALMOXARIFADO\" = " + std::to_string(c.almoxarifado);
    if (c.camara == -1) sql += " AND L.\"ID_CAMARA\" IS NULL";
    // A box without a chamber has null here from the left join; COALESCE turns that into 0 and
    // keeps the box among those for sale.
    if (c.somenteDisponivel) sql += " AND COALESCE(CA.\"NAO_DISPONIVEL_VENDA\", 0) = 0";
    if (!c.sif.empty()) {
        std::string in;
        for (int s : c.sif) in += (in.empty() ? "" : ",") + std::to_string(s);
        sql += " AND L.\"CODIGO_SIF\" IN (" + in + ")";
    }
    if (!c.especies.empty()) {
        std::string in;
        for (const std::string& e : c.especies) in += (in.empty() ? "'" : ",'") + e + "'";
        sql += " AND L.\"ESPECIE_MOVIMENTO\" IN (" + in + ")";
    }
    // A subquery instead of a join, so a product entered twice in a mix would not repeat its
    // boxes.
    if (c.mix)
        sql += " AND L.\"SEQUENCIAL_PRODUTO\" IN (SELECT \"SEQUENCIAL_PRODUTO\" FROM " +
            t("NORVA_VEN", "PRODUTO_MIX_ITEM") + " WHERE \"ID_PRODUTO_MIX\" = " + std::to_string(c.mix) + ")";
    if (r) {
        sql += " AND P.\"SEQUENCIAL_LINHA\" = " + std::to_string(static_cast<long long>(r->linha));
        if (r->produto) sql += " AND L.\"SEQUENCIAL_PRODUTO\" = " + std::to_string(static_cast<long long>(*r->produto));
        // Comparing with = never matches a null in SQL, hence IS NULL for the row without a
        // supplier. Through the left joins it takes in boxes with no receiving record and those
        // whose record leads to no entity.
        if (r->porFornecedor)
            sql += r->fornecedor
                ? " AND E.\"CODIGO_ENTIDADE\" = " + std::to_string(static_cast<long long>(*r->fornecedor))
                : std::string(" AND E.\"CODIGO_ENTIDADE\" IS NULL");
    }
    // Keyed by box number, so a box returned twice would take one entry. The weight can't be NULL
    // because of the COALESCE in the select, which lets *row[1] be read directly. On SQLite a
    // statement that can't be prepared gives an empty map, with the failure recorded by plainRows.
    std::map<long long, double> out;
    for (const auto& row : plainRows(p, sql))
        out[static_cast<long long>(text::readDecimal(*row[0]).value())] = text::readDecimal(*row[1]).value();
    return out;
}

// What a "Caixas em Estoque" window showed.
struct Shown {
    std::map<long long, double> boxes; // number, weight
    TF_CaixasEstoque::Totais all;
    bool agrees = false;
    std::string ecos;
};

Shown readWindow(TF_CaixasEstoque& j)
{
    // The values are copied while the window is up: rows refers to data inside the grid, and
    // openBoxes hands the result on after the dialog has been dismissed.
    Shown s;
    const data::QueryRows& rows = j.grdCaixas->rows();
    const int box = rows.columnIndex("NUMERO_CAIXA"), peso = rows.columnIndex("PESO");
    for (int r = 0; r < rows.rowCount(); ++r) s.boxes[rows.value(r, box).asInteger()] = rows.value(r, peso).asNumber();
    s.all = j.TotaisDeTodas();
    s.agrees = j.ConfereComImpresso();
    s.ecos = j.lblEcos->text().toStdString();
    return s;
}

// Opens the boxes behind `area` as the preview does and reads the window.
std::optional<Shown> openBoxes(TF_REstoqueFisicoValorizadoQuelmar& w, const report::PageArea& area)
{
    // Stays empty when no box window comes up, and checkCase then stops at its ASSERT_TRUE(s). The
    // script has to be in place before AbreCaixas, which opens the dialog inside the call.
    std::optional<Shown> shown;
    ui::ModalScript modals;
    modals.onShow = [&](QDialog& d) {
        if (auto* j = qobject_cast<TF_CaixasEstoque*>(&d)) shown = readWindow(*j);
        return int(QDialog::Rejected);
    };
    EXPECT_TRUE(ui::guarded([&] { w.AbreCaixas(area); }));
    return shown;
}

// The texts the page prints inside a place.
std::vector<std::string> textsIn(report::Report& r, int page, const QRectF& box)
{
    std::vector<std::string> out;
    // The centre of the text decides, not its outline, so a text reaching a little over the edge
    // still belongs to the place, and a neighbour that merely touches the border doesn't.
    for (const report::DrawOp& op : report::pageOps(r, page))
        if (op.kind == report::DrawOp::Text && box.contains(op.box.center())) out.push_back(op.text.toStdString());
    return out;
}

// Compares whole texts: looking for 12 doesn't find 120.
bool contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Runs a case in the window and checks the rows it opens.
void checkCase(const Plant& p, const Case& c)
{
    SCOPED_TRACE(c.what);
    // Declared before the window and so destroyed after it: the window's queries go while the
    // connection is still open.
    Session session(p);
    ui::MessageScript messages;
    TF_REstoqueFisicoValorizadoQuelmar w;
    w.FormShow();
    typeCase(w, c);
    // These outlive the callback below, which raises them. If it is never called they stay at 0
    // and the expectations at the end fail, so the test can't pass without having looked at a row.
    int checked = 0, totals = 0, nullSuppliers = 0;
    // A failed ASSERT in here returns from this lambda only; the failure is recorded and the code
    // after Imprime_Visualiza still runs.
    w.MostraPrevia = [&](report::Report& r) {
        const data::QueryRows linhas(w.Q_Linha.get());
        ASSERT_GT(linhas.rowCount(), 0) << "a case with rows";
        int produtos = 0;
        for (int page = 1; page <= r.pageCount(); ++page)
            for (const report::PageArea& a : report::pageAreas(r, page)) {
                const bool total = a.name == estoque::area::TotalDaLinha;
                ASSERT_TRUE(total || a.name == estoque::area::Produto) << a.name;
                // A place can stand for several query rows, firstRow to lastRow. Line, product and
                // supplier are read from the first of them; the totals come from the opened
                // window.
                const int first = static_cast<int>(a.firstRow);
                auto value = [&](const char* f) { return linhas.value(first, linhas.columnIndex(f)); };
                Row row{value("SEQUENCIAL_LINHA").asNumber()};
                if (!total) {
                    row.produto = value("SEQUENCIAL_PRODUTO").asNumber();
                    // In an analytic report a product place belongs to one supplier, so a null
                    // code has to be looked for as such. In a synthetic one this stays false and
                    // plainBoxes ignores the code read on the next line.
                    row.porFornecedor = c.analitico;
                    if (!value("CODIGO_FORNECEDOR").isNull()) row.fornecedor = value("CODIGO_FORNECEDOR").asNumber();
                }
                // Keeps the run short while reaching the rare rows. With seven product places of
                // which the first and sixth lack a supplier, places 1 to 4 are checked, 5 is
                // skipped, 6 is checked although four are done, and 7 is skipped. Line totals stop
                // after two.
                const bool nullSupplier = row.porFornecedor && !row.fornecedor;
                // A few places of each kind, and every supplier-less row.
                if (total ? totals >= 2 : produtos >= 4 && !nullSupplier) continue;
                (total ? totals : produtos)++;
                if (nullSupplier) ++nullSuppliers;
                SCOPED_TRACE(std::string(total ? "line total" : "product") + " on page " + std::to_string(page) +
                             ", rows " + std::to_string(a.firstRow) + " to " + std::to_string(a.lastRow));
                const std::optional<Shown> s = openBoxes(w, a);
                ASSERT_TRUE(s);
                // What the page prints on the row: the product's code, and the
                // list's totals in its columns.
                const std::vector<std::string> printed = textsIn(r, page, a.box);
                if (!total) {
                    EXPECT_TRUE(contains(printed, linhas.displayText(first, linhas.columnIndex("CODIGO_PRODUTO"))));
                }
                EXPECT_TRUE(
                    contains(printed,
                             report::formatNumber(s->all.caixas, relatorio::padraoPagina(relatorio::Formato::Caixas),
                                                  r.format)));
                if (s->all.peso != 0) {
                    EXPECT_TRUE(
                        contains(printed,
                                 report::formatNumber(s->all.peso, relatorio::padraoPagina(relatorio::Formato::Decimal),
                                                      r.format)));
                }
                EXPECT_TRUE(
                    contains(printed,
                             report::formatNumber(s->all.valor, relatorio::padraoPagina(relatorio::Formato::Decimal),
                                                  r.format)));
                EXPECT_TRUE(s->agrees) << "the foot says the boxes add up to the row";
                // plainBoxes picks boxes by their present state, EXPEDIDO = 0, and has no
                // condition on a base date, so a base-date case is held only against the printed
                // totals and the window's own check.
                if (!c.dataBase) {
                    // The same boxes as the base tables give, with their weights.
                    const std::map<long long, double> plain = plainBoxes(p, c, row);
                    // Equal sizes, and each plain box found among those shown, make the two sets
                    // the same; one loop in one direction is then enough.
                    ASSERT_EQ(s->boxes.size(), plain.size());
                    for (const auto& [box, peso] : plain) {
                        ASSERT_TRUE(s->boxes.count(box)) << "box " << box;
                        EXPECT_NEAR(s->boxes.at(box), peso, 1e-6) << "box " << box;
                    }
                }
                ++checked;
            }
        EXPECT_GT(produtos, 0);
    };
    ASSERT_TRUE(ui::guarded([&] { w.Imprime_Visualiza(w.B_Visualiza); }));
    // The text after << is evaluated only when the expectation fails, so front() is reached only
    // with a message in the list.
    EXPECT_TRUE(messages.shown().empty()) << messages.shown().front().text;
    EXPECT_GT(checked, 0);
    EXPECT_GT(totals, 0);
    if (c.analitico) { EXPECT_GT(nullSuppliers, 0) << "the demo has boxes without a receiving record"; }
}

} // namespace

class BoxList : public OnEngine { };

// One filter set of the table on one engine a test.
class BoxListRows : public ::testing::TestWithParam<std::tuple<Engine, int>> {
protected:
    // A skip in SetUp keeps the test body from running, which is why plant() can dereference
    // plantOf without looking for null.
    void SetUp() override
    {
        if (!plantOf(std::get<0>(GetParam())))
            GTEST_SKIP() << "no PostgreSQL instance: start one with eval \"$(bash scripts/pg-instance.sh start)\"";
    }
    const Plant& plant() const { return *plantOf(std::get<0>(GetParam())); }
};

// Runs the update for every case, not just the base-date one, so cases can run alone or in any
// order. It fills only exit dates that are null, so repeating it overwrites nothing, and it
// touches only boxes with EXPEDIDO or CANCELADO set, which plainBoxes leaves out; the expected
// boxes don't change.
TEST_P(BoxListRows, EveryRowOpensTheBoxesThatMakeItsPrintedTotals)
{
    // The base-date stock is built only while every label that went out
    // has its exit date.
    plainExec(plant(),
              "UPDATE " + table(plant(), "NORVA_PCP", "LOTE_ENTRADA") +
                  " SET \"DATA_MOVIMENTACAO_SAIDA\" = \"DATA_PRODUCAO\" WHERE \"EXPEDIDO\" + \"CANCELADO\" > 0"
                  " AND \"DATA_MOVIMENTACAO_SAIDA\" IS NULL");
    checkCase(plant(), kCases[std::get<1>(GetParam())]);
}

// The range follows the size of kCases: six cases on two engines make twelve tests, SQLiteFilters1
// to PostgreSQLFilters6.
INSTANTIATE_TEST_SUITE_P(EnginesAndFilters, BoxListRows,
                         ::testing::Combine(::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                                            ::testing::Range(0, static_cast<int>(std::size(kCases)))),
                         [](const ::testing::TestParamInfo<std::tuple<Engine, int>>& info) {
                             return std::string(std::get<0>(info.param) == Engine::SQLite ? "SQLite" : "PostgreSQL") +
                                 "Filters" + std::to_string(std::get<1>(info.param) + 1);
                         });

// In the preview itself, shown: the pointer is a hand over a product's
// line and the status line says what a double click does; the page text
// search goes on working (Enter in its field searches, and opens nothing,
// with a row selected); a double click on the row, and Enter on the
// selected row, open its boxes, whose foot is what the row prints.
TEST_P(BoxList, ThePreviewOpensARowsBoxesAndStillSearchesItsPages)
{
    Session session(plant());
    ui::MessageScript messages;
    TF_REstoqueFisicoValorizadoQuelmar w;
    w.FormShow();
    typeInto(w, w.Edt_Almoxarifado, "0");
    std::vector<std::string> feet; // the foot of each box window opened
    bool ran = false;
    // Imprime_Visualiza returns only after the modal preview has closed, so the checks have to run
    // from inside it. The timer is served by the preview's event loop; each tick, 50 ms apart,
    // does nothing until the active modal window is a TF_Preview whose IsExecuted() holds.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* p = qobject_cast<TF_Preview*>(QApplication::activeModalWidget());
        if (ran || !p || !p->IsExecuted()) return;
        // Set before the checks, because the box windows opened below can run event loops of their
        // own, in which a further tick could start the checks again.
        ran = true;
        poll.stop();
        // A failed ASSERT leaves the lambda early. The destructor rejects the preview on each way
        // out; without it the preview would stay open and Imprime_Visualiza would not return.
        struct Closer {
            TF_Preview& p;
            ~Closer() { p.reject(); }
        } closer{*p};
        report::Viewer& v = *p->ppViewer1;
        ASSERT_TRUE(v.picking());
        const std::vector<report::PageArea>& areas = v.areasOn(1);
        const auto produto = std::find_if(areas.begin(), areas.end(),
                                          [](const report::PageArea& a) { return a.name == estoque::area::Produto; });
        ASSERT_NE(produto, areas.end());
        const int index = static_cast<int>(produto - areas.begin());
        // A copy, since areas refers to the viewer's own list and the row is still needed after
        // the search and the double click.
        const report::PageArea row = *produto;
        const data::QueryRows linhas(w.Q_Linha.get());
        // The figure the page should show, summed from the query and not read off the page. Both
        // ends count: a place of rows 3 to 5 with 10, 4 and 6 boxes gives 20.
        auto printed = [&](const char* campo, relatorio::Formato f) {
            double sum = 0;
            for (std::size_t r = row.firstRow; r <= row.lastRow; ++r)
                sum += linhas.value(static_cast<int>(r), linhas.columnIndex(campo)).asNumber();
            return report::formatNumber(sum, relatorio::padraoPagina(f), v.report()->format);
        };
        const std::string caixas = printed("CAIXAS", relatorio::Formato::Caixas);

        ASSERT_TRUE(v.selectArea(1, index));
        const QPoint at = v.viewportPoint(row.box.center().x(), row.box.center().y());
        QTest::mouseMove(v.viewport(), at);
        EXPECT_EQ(v.viewport()->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(p->L_Status->text().contains("Duplo clique")) << p->L_Status->text().toStdString();

        // The search, a row selected: Enter in its field finds the text.
        const std::string code =
            linhas.displayText(static_cast<int>(row.firstRow), linhas.columnIndex("DESCRICAO_PRODUTO"));
        p->EdtLocalizar->setFocus();
        p->EdtLocalizar->setText(QString::fromStdString(code));
        QTest::keyClick(p->EdtLocalizar, Qt::Key_Return);
        EXPECT_TRUE(v.hasFound());
        EXPECT_EQ(v.foundPage(), 1);
        EXPECT_TRUE(feet.empty()) << "the search's Enter opens no row";

        ui::ModalScript modals;
        modals.onShow = [&](QDialog& d) {
            if (auto* j = qobject_cast<TF_CaixasEstoque*>(&d)) {
                feet.push_back(j->TextoTotais());
                EXPECT_TRUE(j->ConfereComImpresso()) << j->TextoConferencia();
            }
            return int(QDialog::Rejected);
        };
        v.clearFound();
        ASSERT_TRUE(v.selectArea(1, index));
        // Worked out anew, as finding the text may have scrolled the page away from the first
        // point.
        const QPoint again = v.viewportPoint(row.box.center().x(), row.box.center().y());
        QTest::mouseDClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, again);
        // Holds right after the click because the events are sent synchronously: the box window is
        // opened, read and rejected by the script before mouseDClick returns.
        ASSERT_EQ(feet.size(), 1u);
        v.setFocus();
        QTest::keyClick(&v, Qt::Key_Return);
        ASSERT_EQ(feet.size(), 2u);
        EXPECT_EQ(feet[0], feet[1]);
        // rfind with position 0 tests only the start of the text: for 20 boxes the foot has to
        // begin with "Total: 20 caixas". Weight and value may stand anywhere in it.
        EXPECT_EQ(feet[0].rfind("Total: " + caixas + " caixas", 0), 0u) << feet[0];
        EXPECT_NE(feet[0].find(printed("PESO", relatorio::Formato::Decimal)), std::string::npos) << feet[0];
        EXPECT_NE(feet[0].find(printed("VALOR_TOTAL", relatorio::Formato::Decimal)), std::string::npos) << feet[0];
    });
    poll.start();
    ASSERT_TRUE(ui::guarded([&] { w.Imprime_Visualiza(w.B_Visualiza); }));
    EXPECT_TRUE(ran) << "the preview was shown";
    EXPECT_TRUE(messages.shown().empty()) << messages.shown().front().text;
}

INSTANTIATE_TEST_SUITE_P(Engines, BoxList, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

namespace {

// The texts of every page of a report.
std::vector<std::string> allTexts(report::Report& r)
{
    std::vector<std::string> out;
    if (!r.prepared()) r.prepare();
    for (int page = 1; page <= r.pageCount(); ++page)
        for (const report::DrawOp& op : report::pageOps(r, page))
            if (op.kind == report::DrawOp::Text) out.push_back(op.text.toStdString());
    return out;
}

// What check_box_list.py reads in a box list's workbook.
QJsonObject readWorkbook(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral(DRILL_PYTHON), {QStringLiteral(DRILL_BOX_LIST_CHECKER), path});
    // Waits up to two minutes. A failure here is recorded but doesn't stop the caller: output that
    // isn't JSON gives an empty object, and the expectations on its values then fail too.
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

int columnOf(const char* campo)
{
    // Looks up the field, not the translated title. The test uses the position in a grid of
    // language 2, so it counts on the columns having the same order in both languages.
    const relatorio::Colunas c = estoque::ColunasCaixas(1);
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i].campo == campo) return static_cast<int>(i);
    return -1;
}

} // namespace

// In the window: a title click sorts by the column's values (again: the
// other way round), the search keeps the boxes that contain its text and the
// foot sums them; the print and the workbook hold the boxes shown, their
// totals and the search; texts in the user's language (Spanish here).
TEST_P(BoxList, TheListSortsSearchesPrintsAndGoesToAWorkbook)
{
    Session session(plant(), 2);
    ui::MessageScript messages;
    TF_REstoqueFisicoValorizadoQuelmar w;
    w.FormShow();
    typeInto(w, w.Edt_Almoxarifado, "0");
    const QString xlsx = outPath(QStringLiteral("cajas-%1.xlsx").arg(GetParam() == Engine::SQLite ? 1 : 2));
    std::vector<long long> shownBoxes;
    double shownPeso = 0, shownValor = 0;
    int all = 0, printedChecks = 0;
    w.MostraPrevia = [&](report::Report& r) {
        // The product row with the most boxes.
        const data::QueryRows linhas(w.Q_Linha.get());
        std::optional<report::PageArea> most;
        double boxes = 0;
        for (int page = 1; page <= r.pageCount(); ++page)
            for (const report::PageArea& a : report::pageAreas(r, page)) {
                const double n = linhas.value(static_cast<int>(a.firstRow), linhas.columnIndex("CAIXAS")).asNumber();
                if (a.name == estoque::area::Produto && n > boxes) {
                    boxes = n;
                    most = a;
                }
            }
        ASSERT_TRUE(most);
        ASSERT_GE(boxes, 4);
        all = static_cast<int>(boxes);
        ui::ModalScript modals;
        // One script answers three kinds of window. The box window's branch calls b_imprimeClick
        // and B_PlanilhaClick, which bring up the preview and the file dialog while that branch is
        // still running, so this handler is entered again from within itself.
        modals.onShow = [&](QDialog& d) {
            if (auto* f = qobject_cast<QFileDialog*>(&d)) {
                f->selectFile(xlsx);
                return int(QDialog::Accepted);
            }
            if (auto* preview = qobject_cast<TF_Preview*>(&d)) {
                // The print of the boxes shown.
                report::Report* list = preview->ppViewer1->report();
                // An ASSERT can't stand here, as it returns nothing from a lambda that has to
                // return int; the null test on the next line does its work.
                EXPECT_NE(list, nullptr);
                if (!list) return int(QDialog::Rejected);
                const std::vector<std::string> texts = allTexts(*list);
                EXPECT_TRUE(contains(texts, "Cajas en Stock"));
                for (long long b : shownBoxes) EXPECT_TRUE(contains(texts, std::to_string(b))) << b;
                EXPECT_TRUE(
                    contains(texts,
                             report::formatNumber(static_cast<double>(shownBoxes.size()),
                                                  relatorio::padraoPagina(relatorio::Formato::Caixas), list->format)));
                EXPECT_TRUE(
                    contains(texts,
                             report::formatNumber(shownPeso, relatorio::padraoPagina(relatorio::Formato::Decimal),
                                                  list->format)));
                EXPECT_TRUE(
                    contains(texts,
                             report::formatNumber(shownValor, relatorio::padraoPagina(relatorio::Formato::Decimal),
                                                  list->format)));
                EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                        [](const std::string& t) { return t.rfind("Buscar: ", 0) == 0; }));
                ++printedChecks;
                return int(QDialog::Rejected);
            }
            auto* j = qobject_cast<TF_CaixasEstoque*>(&d);
            if (!j) return int(QDialog::Rejected);
            EXPECT_EQ(j->windowTitle(), QStringLiteral("Cajas en Stock"));
            TDBGrid& g = *j->grdCaixas;
            const data::QueryRows& rows = g.rows();
            EXPECT_EQ(g.rowCount(), all);
            EXPECT_EQ(j->TextoTotais().rfind("Total: " + std::to_string(all) + " cajas", 0), 0u) << j->TextoTotais();
            EXPECT_EQ(j->TextoConferencia(), "Las cajas suman lo que imprimió el informe.");
            // A grid row is a place in the list as now sorted and searched; queryRow leads from it
            // to the row in the query. Passing gridRow to rows.value directly would read the boxes
            // in the query's order.
            auto value = [&](int gridRow, const char* campo) {
                return rows.value(g.queryRow(gridRow), rows.columnIndex(campo));
            };
            // Weights down: the heaviest box first.
            g.clickTitle(columnOf("PESO"));
            g.clickTitle(columnOf("PESO"));
            EXPECT_EQ(g.sortOrder(), Qt::DescendingOrder);
            for (int r = 1; r < g.rowCount(); ++r)
                EXPECT_GE(value(r - 1, "PESO").asNumber(), value(r, "PESO").asNumber());
            // The boxes of one SIF number: every one shown holds it, the foot
            // sums them and says how many of all.
            const std::string sif = g.cellText(0, columnOf("CODIGO_SIF"));
            j->EdtLocalizar->setText(QString::fromStdString(sif));
            EXPECT_GT(g.rowCount(), 0);
            EXPECT_LE(g.rowCount(), all);
            shownBoxes.clear();
            shownPeso = shownValor = 0;
            for (int r = 0; r < g.rowCount(); ++r) {
                // A hit in any column counts: a search for 226 may also keep a box whose number
                // contains 226, and that row is right.
                bool has = false;
                for (int c = 0; c < static_cast<int>(estoque::ColunasCaixas(1).size()); ++c)
                    has = has || g.cellText(r, c).find(sif) != std::string::npos;
                EXPECT_TRUE(has) << "row " << r;
                shownBoxes.push_back(value(r, "NUMERO_CAIXA").asInteger());
                shownPeso += value(r, "PESO").asNumber();
                shownValor += value(r, "VALOR").asNumber();
            }
            const TF_CaixasEstoque::Totais t = j->TotaisMostrados();
            EXPECT_EQ(t.caixas, static_cast<double>(shownBoxes.size()));
            EXPECT_NEAR(t.peso, shownPeso, 1e-6);
            EXPECT_NEAR(t.valor, shownValor, 1e-6);
            if (g.rowCount() < all) {
                EXPECT_NE(j->TextoTotais().find(std::to_string(g.rowCount()) + " de " + std::to_string(all)),
                          std::string::npos)
                    << j->TextoTotais();
            }
            EXPECT_TRUE(j->ConfereComImpresso()) << "the row's check is of every box, whatever is shown";
            // Comes after the loop above because the print's branch compares with shownBoxes,
            // shownPeso and shownValor, which must be filled by then.
            j->b_imprimeClick();
            messages.answer(ui::MsgResult::No); // not shown in a spreadsheet program
            j->B_PlanilhaClick();
            return int(QDialog::Rejected);
        };
        w.AbreCaixas(*most);
    };
    ASSERT_TRUE(ui::guarded([&] { w.Imprime_Visualiza(w.B_Visualiza); }));
    EXPECT_EQ(printedChecks, 1);
    ASSERT_TRUE(QFileInfo::exists(xlsx));
    const QJsonObject book = readWorkbook(xlsx);
    EXPECT_EQ(book.value("title").toString(), QStringLiteral("Cajas en Stock"));
    EXPECT_EQ(book.value("titles").toArray().size(), static_cast<int>(estoque::ColunasCaixas(1).size()));
    const QJsonArray boxes = book.value("boxes").toArray();
    ASSERT_EQ(boxes.size(), static_cast<int>(shownBoxes.size()));
    // shownBoxes was filled from the grid after sorting and search, so equality position by
    // position shows that the workbook keeps both.
    for (int i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i].toArray()[0].toInteger(), shownBoxes[static_cast<std::size_t>(i)]) << "in the grid's order";
    const QJsonObject total = book.value("total").toObject();
    // In a spreadsheet SUBTOTAL with 9 is a sum that leaves out rows hidden by a filter and other
    // SUBTOTAL cells in its range, so the total follows a filter the user sets.
    EXPECT_TRUE(total.value("weight_formula").toString().startsWith("=SUBTOTAL(9,"));
    EXPECT_TRUE(total.value("value_formula").toString().startsWith("=SUBTOTAL(9,"));
    EXPECT_NEAR(total.value("weight").toDouble(), shownPeso, 1e-6);
    EXPECT_NEAR(total.value("value").toDouble(), shownValor, 1e-6);
}

namespace {

struct ToolRun {
    // Stays at -1 when the tool doesn't finish in time, a value the test below can't take for one
    // of its expected codes 0, 2 and 3.
    int code = -1;
    QString out, err;
};

ToolRun runTool(const Plant& p, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("EST026_SETTINGS");
    env.insert("EST026_SERVER_NAME", QString::fromStdString(p.database));
    env.insert("EST026_USER_NAME", QString::fromStdString(p.user));
    env.insert("EST026_PASSWORD", QString::fromStdString(p.password));
    env.insert("EST026_ROLE_PASSWORD", QString::fromStdString(p.rolePassword));
    env.insert("EST026_DEFAULT_COMPANY", "1");
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.start(QStringLiteral(EST026_REPORT_TOOL), args);
    ToolRun r;
    if (!proc.waitForFinished(240000)) {
        ADD_FAILURE() << "est026-report did not finish";
        return r;
    }
    r.code = proc.exitCode();
    r.out = QString::fromUtf8(proc.readAllStandardOutput());
    r.err = QString::fromUtf8(proc.readAllStandardError());
    for (const std::string& s : p.secrets()) EXPECT_FALSE(r.err.contains(QString::fromStdString(s)));
    return r;
}

} // namespace

// est026-report --box-list: every box behind the report in one sheet,
// grouped by product line with SUBTOTAL totals, the same boxes as the base
// tables give; written with the other files, all in place or none.
TEST_P(BoxList, ToolWritesEveryBoxOfTheReportWithTheOtherFiles)
{
    const Plant& p = plant();
    const QString tag = GetParam() == Engine::SQLite ? "sqlite" : "pg";
    const QString pdf = outPath(tag + "-estoque.pdf"), list = outPath(tag + "-caixas.xlsx");
    // Has to say the same as the arguments below: --warehouse 0 and --analytic match these two
    // fields, company 1 comes from EST026_DEFAULT_COMPANY in runTool, and the other filters count
    // on the tool's defaults being those of Case. Change one side alone and plainBoxes gives other
    // boxes than the sheet.
    const Case c{.what = "every warehouse, analytic", .almoxarifado = 0, .analitico = true};
    const ToolRun r =
        runTool(p, {"--pdf", pdf, "--box-list", list, "--warehouse", "0", "--analytic", "--summary", "json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(summary.value("box_list").toString(), QFileInfo(list).absoluteFilePath());
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QJsonObject book = readWorkbook(list);
    EXPECT_EQ(book.value("sheets").toArray().first().toString(), QStringLiteral("Caixas"));
    EXPECT_EQ(book.value("title").toString(), QStringLiteral("Caixas em Estoque"));
    EXPECT_EQ(book.value("freeze").toString().isEmpty(), false);
    const QJsonArray boxes = book.value("boxes").toArray();
    EXPECT_EQ(boxes.size(), summary.value("boxes").toInt());
    double peso = 0, valor = 0;
    std::set<long long> numbers;
    for (const QJsonValue& b : boxes) {
        numbers.insert(b.toArray()[0].toInteger());
        peso += b.toArray()[1].toDouble();
        valor += b.toArray()[2].toDouble();
    }
    // 0.0005 is half a unit of the third decimal, so a summary figure rounded to three places
    // still passes.
    EXPECT_NEAR(peso, summary.value("weight").toDouble(), 0.0005);
    EXPECT_NEAR(valor, summary.value("value").toDouble(), 0.0005);
    // The grand total sums the boxes, the group totals left out.
    const QJsonObject total = book.value("total").toObject();
    EXPECT_TRUE(total.value("weight_formula").toString().startsWith("=SUBTOTAL(9,"));
    EXPECT_NEAR(total.value("weight").toDouble(), peso, 1e-6);
    EXPECT_NEAR(total.value("value").toDouble(), valor, 1e-6);
    EXPECT_GT(book.value("groups").toArray().size(), 1);
    // The same boxes as the base tables give for the report's filters.
    const std::map<long long, double> plain = plainBoxes(p, c, std::nullopt);
    ASSERT_EQ(numbers.size(), plain.size());
    for (const auto& [box, w] : plain) EXPECT_TRUE(numbers.count(box)) << box;

    // All in place or none: a name that cannot be a file refuses the run
    // before it starts; a run that stops writes nothing; the earlier box
    // list stays as it was.
    const QByteArray before = [&] {
        QFile f(list);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    struct Refused {
        QStringList args;
        int code;
    };
    const QString fresh = outPath(tag + "-fresh.pdf");
    // The first two pair the PDF with a list name that is refused, a path below outPath("missing")
    // and the PDF's own name, and end with 2. The third gives company 99999 and ends with 3; as it
    // names the earlier list, it shows that such a run doesn't overwrite it.
    const Refused refused[] = {
        {{"--pdf", fresh, "--box-list", outPath("missing") + "/caixas.xlsx"}, 2},
        {{"--pdf", fresh, "--box-list", fresh}, 2},
        {{"--pdf", fresh, "--box-list", list, "--company", "99999"}, 3},
    };
    for (const Refused& x : refused) {
        SCOPED_TRACE(x.args.join(' ').toStdString());
        const ToolRun bad = runTool(p, x.args);
        EXPECT_EQ(bad.code, x.code) << bad.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(fresh));
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}
