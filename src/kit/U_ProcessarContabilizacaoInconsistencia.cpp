/*
 * Shows the recorded inconsistencies in a grid and prints them as a report, both fed by the single
 * query Q_Inconsistencia. The constructor lays out the window, builds the query, the pipeline and
 * the report in that order, then opens the query and hands it to the grid. FormCreate prepares the
 * two captions, which RelatorioBeforePrint copies into the report's header at print time. The
 * print button goes either to the form's own report or to a replacement function shared by all
 * instances. The grid and the report only borrow the query and the pipeline, so the destructor
 * detaches them first.
 */
#include "kit/U_ProcessarContabilizacaoInconsistencia.h"

#include "data/QueryPipeline.h"
#include "data/helpers.h"
#include "db/db.h"
#include "kit/DBGrid.h"
#include "report/report.h"
#include "ui/bind.h"

#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// Returns each description twice: i.* carries the full descricao_erro for the report's memo, and
// the alias descricao holds the shortened text for the grid. Renaming either breaks the field
// names used below.
const char* const TF_ProcessarContabilizacaoInconsistencia::kSqlInconsistencias =
    "select i.*,\r\n"
    "       substr(i.descricao_erro, 1, 250) descricao\r\n"
    "  from norva_fis.inconsistencia_contabilizacao i\r\n"
    " order by i.data, i.especie\r\n";

namespace {

// Holds the one replacement function for the whole process. As a local static it is created on
// first use, so it can be set before any form exists; empty means that the form prints its own
// report.
TF_ProcessarContabilizacaoInconsistencia::Impressao& impressaoSlot()
{
    static TF_ProcessarContabilizacaoInconsistencia::Impressao fn;
    return fn;
}

// Cuts off the fraction before formatting, so 45000.75 and 45000.0 give the same text.
std::string dateText(db::DateTime v) { return db::formatShortDateTime(std::floor(v)); }

// Report layout, in millimetres from the band's top left corner.  The
// printable width of A4 with 6.35 mm side margins is 197.3 mm.
constexpr double kLargura = 210.0 - 2 * 6.35;

// One column of the report. The header captions and the detail fields are both generated from the
// same rows, so a change of position or width moves the two together. Positions are in
// millimetres.
struct Coluna {
    const char* titulo;
    const char* campo;
    double left, width;
    report::Align align;
};

// CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO; DESCRICAO_ERRO is the memo.
constexpr Coluna kColunas[] = {
    {"Empresa", "CODIGO_EMPRESA", 0.0, 13.0, report::Align::Right},
    {"Data", "DATA", 16.0, 17.0, report::Align::Left},
    {"Chave", "CHAVE", 34.0, 17.0, report::Align::Right},
    {"Espécie", "ESPECIE", 54.0, 30.0, report::Align::Left},
    {"Documento", "DOCUMENTO", 86.0, 32.0, report::Align::Left},
};
// The description takes what is left of the line. The last fixed column ends at 86 + 32 = 118,
// which leaves a 2 mm gap, and the width is 197.3 - 120 = 77.3 mm.
constexpr double kDescricaoLeft = 120.0;
constexpr double kDescricaoWidth = kLargura - kDescricaoLeft;

report::Font arial(double size, bool bold = false, bool italic = false)
{
    report::Font f;
    f.family = "Arial";
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    return f;
}

} // namespace

// Creates the form ready to show, with the data already read. The order matters: the pipeline
// needs the query, CriaRelatorio needs the pipeline, and the grid gets the query once it is open.
TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(885, 560);

    // Finds the action that stands for B_Sair, because a tool bar places new items before an
    // action and not before a widget. If none matched, the pointer would stay null and Qt would
    // append at the end.
    QAction* sairAction = nullptr;
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == B_Sair) sairAction = a;
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"), sairAction);
    ToolButton1 = addDivider(QStringLiteral("ToolButton1"), 8);
    // Moves the new divider in front of B_Sair, so the bar reads B_Imprime, divider, B_Sair.
    // actions() returns a list of its own, so taking an action out of the bar does not disturb the
    // loop.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == ToolButton1) {
            ToolBar1->removeAction(a);
            ToolBar1->insertAction(sairAction, a);
        }
    ui::onClicked(B_Imprime, [this] { B_ImprimeClick(); });

    cxGrid1 = new TDBGrid(ClientArea);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    ClientLayout->addWidget(cxGrid1, 1);
    cxGrid1Footer = new QLabel(ClientArea);
    cxGrid1Footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    cxGrid1Footer->setContentsMargins(4, 2, 4, 2);
    ClientLayout->addWidget(cxGrid1Footer);
    cxGrid1->setFooter(cxGrid1Footer);
    // The last column shows DESCRICAO, the shortened alias of the query, not DESCRIPTION text in
    // full.
    cxGrid1->setColumns({
        {"CODIGO_EMPRESA", "Empresa", 76, true, 0},
        {"DATA", "Data", 74, true, 0},
        {"CHAVE", "Chave", 69, true, 0},
        {"ESPECIE", "Espécie", 126, true, 0},
        {"DOCUMENTO", "Documento", 146, true, 0},
        {"DESCRICAO", "Descrição", -1, true, 0},
    });

    Q_Inconsistencia = std::make_unique<db::Query>("Data_Base");
    Q_Inconsistencia->setSqlText(kSqlInconsistencias);
    Q_Relatorio = std::make_unique<QueryPipeline>(Q_Inconsistencia.get());
    CriaRelatorio();
    Q_Inconsistencia->open();
    cxGrid1->setQuery(Q_Inconsistencia.get());

    // Called directly as the last step; it fills the captions that the report's header needs.
    FormCreate();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // The grid is a child widget and is destroyed by the QWidget base, after the unique_ptr
    // members of this class. Without detaching, it would still hold a query that no longer exists.
    if (cxGrid1) cxGrid1->setQuery(nullptr);
    if (Relatorio) Relatorio->setPipeline(nullptr);
}

// Describes the page once, in three bands; no data is read here. It needs Q_Relatorio to exist
// already, and it fills in the label pointers that RelatorioBeforePrint uses.
void TF_ProcessarContabilizacaoInconsistencia::CriaRelatorio()
{
    using report::Align;
    using report::Element;
    Relatorio = std::make_unique<report::Report>();
    report::Report& r = *Relatorio;
    r.documentTitle = "Relação Inconsistências Contabilização";
    r.page.width = 210;
    r.page.height = 297;
    r.page.marginTop = 6.35;
    r.page.marginLeft = 6.35;
    r.page.marginRight = 6.35;
    r.page.marginBottom = 19.05;
    r.setPipeline(Q_Relatorio.get());
    r.deviceType = report::DeviceType::Printer;

    // Header: title, company and period, column captions between two rules.
    report::Band& h = r.pageHeader;
    h.height = 38.1;
    h.add(Element{.name = "ppLabel1",
                  .top = 2,
                  .width = kLargura,
                  .font = arial(14, true),
                  .align = Align::Right,
                  .content = report::Label{"Relação Inconsistências Contabilização"}});
    h.add(Element{.name = "ppLine1", .top = 10.5, .content = report::Line{.fullWidth = true}});
    h.add(Element{
        .name = "ppLabel2", .top = 13, .width = 18, .font = arial(9, true), .content = report::Label{"Empresa:"}});
    // The address of the added element is kept while more elements are added to the band, so this
    // relies on add() leaving earlier elements where they are. The same goes for pplbPeriodo.
    pplbEmpresa = &h.add(Element{.name = "pplbEmpresa",
                                 .left = 19,
                                 .top = 13,
                                 .width = kLargura - 19,
                                 .font = arial(9, false, true),
                                 .content = report::Label{"-"}});
    h.add(Element{
        .name = "ppLabel3", .top = 19, .width = 18, .font = arial(9, true), .content = report::Label{"Período:"}});
    pplbPeriodo = &h.add(Element{.name = "pplbPeriodo",
                                 .left = 19,
                                 .top = 19,
                                 .width = kLargura - 19,
                                 .font = arial(9, false, true),
                                 .content = report::Label{"-"}});
    h.add(Element{.name = "ppLine2", .top = 28.5, .content = report::Line{.fullWidth = true}});
    // Numbering goes on after ppLabel1 to ppLabel3: the five table columns become ppLabel4 to
    // ppLabel8, and the description caption below takes ppLabel9.
    int n = 4;
    for (const Coluna& c : kColunas)
        h.add(Element{.name = "ppLabel" + std::to_string(n++),
                      .left = c.left,
                      .top = 30.5,
                      .width = c.width,
                      .font = arial(8, true),
                      .align = c.align,
                      .content = report::Label{c.titulo}});
    h.add(Element{.name = "ppLabel" + std::to_string(n),
                  .left = kDescricaoLeft,
                  .top = 30.5,
                  .width = kDescricaoWidth,
                  .font = arial(8, true),
                  .content = report::Label{"Descrição"}});
    h.add(Element{.name = "ppLine3", .top = 35.5, .content = report::Line{.fullWidth = true}});
    // The callback captures the form, which owns the report, so the report must not be handed to
    // anything that outlives the form.
    h.beforePrint = [this](report::Band&) { RelatorioBeforePrint(); };

    // Detail: one inconsistency; the description in full, growing the band.
    report::Band& d = r.detail;
    d.height = 4.5;
    // Element names come from the field, for example ppDBCHAVE, so field names must stay unique
    // within kColunas.
    for (const Coluna& c : kColunas)
        d.add(Element{.name = std::string("ppDB") + c.campo,
                      .left = c.left,
                      .top = 0.5,
                      .width = c.width,
                      .font = arial(8),
                      .align = c.align,
                      .content = report::DataText{.field = c.campo}});
    // Reads DESCRICAO_ERRO and not the alias DESCRICAO, which would print only the first 250
    // characters.
    d.add(Element{.name = "ppDBMemoDescricao",
                  .left = kDescricaoLeft,
                  .top = 0.5,
                  .width = kDescricaoWidth,
                  .height = 3.5,
                  .font = arial(8),
                  .content = report::Memo{.field = "DESCRICAO_ERRO"}});

    // Footer: a rule, the maker, the issue date and the page number.
    report::Band& f = r.pageFooter;
    f.height = 7;
    f.add(Element{.name = "ppLine4", .top = 1, .content = report::Line{.fullWidth = true}});
    f.add(Element{.name = "ppLabelNorva",
                  .top = 2.5,
                  .width = 90,
                  .font = arial(7, false, true),
                  .content = report::Label{"Norva - Sistemas Corporativos - RB"}});
    f.add(Element{.name = "ppLabelEmissao",
                  .left = 110,
                  .top = 2.5,
                  .width = 14,
                  .font = arial(7, true),
                  .content = report::Label{"Emissão:"}});
    f.add(Element{.name = "ppSystemVariableData",
                  .left = 124,
                  .top = 2.5,
                  .width = 22,
                  .font = arial(7),
                  .content = report::Variable{report::SystemVariable::PrintDate, "dd/mm/yyyy"}});
    // The caption and the number sit side by side at the right margin: the caption runs from 175.3
    // to 184.3 mm, and the number from there to 197.3 mm.
    f.add(Element{.name = "ppLabelPagina",
                  .left = kLargura - 22,
                  .top = 2.5,
                  .width = 9,
                  .font = arial(7, true),
                  .content = report::Label{"Pag.:"}});
    f.add(Element{.name = "ppSystemVariablePagina",
                  .left = kLargura - 13,
                  .top = 2.5,
                  .width = 13,
                  .font = arial(7),
                  .align = Align::Right,
                  .content = report::Variable{report::SystemVariable::PageNumber}});
}

// Both pointers must refer to elements whose content is a Label, as CriaRelatorio creates them.
// Setting the text here lets a caption changed after creation still reach the next printing.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    pplbEmpresa->as<report::Label>().text = sEmpresaContabil;
    pplbPeriodo->as<report::Label>().text = sPeriodoContabil;
}

// Computes the captions once, when the form is created; reopening the query does not renew them.
// Both ends of the period come from the same call without its time part, so the period normally
// names one day twice, joined by " a ".
void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    // The base's creation work ran in its constructor.
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    const std::string de = dateText(DataHoraServidor());
    const std::string ate = dateText(DataHoraServidor());
    sPeriodoContabil = de + " a " + ate;
}

// Closing first makes open() run the statement again instead of keeping the rows read by the
// constructor. The grid is refreshed last, when the new rows are there.
void TF_ProcessarContabilizacaoInconsistencia::ReabreInconsistencias()
{
    Q_Inconsistencia->close();
    Q_Inconsistencia->open();
    cxGrid1->refresh();
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    // A replacement function takes over the whole printing: it gets the form, and the report is
    // not touched here.
    if (const Impressao& fn = impressaoSlot()) {
        fn(*this);
        return;
    }
    // Set again before each printing, because Relatorio is public and its device may have been
    // changed since CriaRelatorio.
    Relatorio->deviceType = report::DeviceType::Printer;
    Relatorio->printToDevices();
}

// Applies to every instance, including forms already open, since the button looks the function up
// at each click. Passing nullptr empties the slot and brings back the form's own printing.
void TF_ProcessarContabilizacaoInconsistencia::setImpressao(Impressao fn) { impressaoSlot() = std::move(fn); }
