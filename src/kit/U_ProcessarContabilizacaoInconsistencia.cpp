#include "kit/U_ProcessarContabilizacaoInconsistencia.h"

#include "data/helpers.h"
#include "db/db.h"
#include "kit/DBGrid.h"
#include "print/QueryPipeline.h"
#include "report/report.h"
#include "ui/bind.h"

#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

const char* const TF_ProcessarContabilizacaoInconsistencia::kSqlInconsistencias =
    "select i.*,\r\n"
    "       substr(i.descricao_erro, 1, 250) descricao\r\n"
    "  from norva_fis.inconsistencia_contabilizacao i\r\n"
    " order by i.data, i.especie\r\n";

namespace {

TF_ProcessarContabilizacaoInconsistencia::Impressao& impressaoSlot()
{
    static TF_ProcessarContabilizacaoInconsistencia::Impressao fn;
    return fn;
}

std::string dateText(db::DateTime v)
{
    return db::formatShortDateTime(std::floor(v));
}

// Report layout, in millimetres from the band's top left corner.  The
// printable width of A4 with 6.35 mm side margins is 197.3 mm.
constexpr double kLargura = 210.0 - 2 * 6.35;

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

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(885, 560);

    QAction* sairAction = nullptr;
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == B_Sair)
            sairAction = a;
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"), sairAction);
    ToolButton1 = addDivider(QStringLiteral("ToolButton1"), 8);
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

    FormCreate();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    if (cxGrid1)
        cxGrid1->setQuery(nullptr);
    if (Relatorio)
        Relatorio->setPipeline(nullptr);
}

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
    h.add(Element::label("ppLabel1", "Relação Inconsistências Contabilização", 0, 2, kLargura,
                         arial(14, true), Align::Right));
    h.add(Element::line("ppLine1", 10.5));
    h.add(Element::label("ppLabel2", "Empresa:", 0, 13, 18, arial(9, true)));
    pplbEmpresa = &h.add(Element::label("pplbEmpresa", "-", 19, 13, kLargura - 19, arial(9, false, true)));
    h.add(Element::label("ppLabel3", "Período:", 0, 19, 18, arial(9, true)));
    pplbPeriodo = &h.add(Element::label("pplbPeriodo", "-", 19, 19, kLargura - 19, arial(9, false, true)));
    h.add(Element::line("ppLine2", 28.5));
    int n = 4;
    for (const Coluna& c : kColunas)
        h.add(Element::label("ppLabel" + std::to_string(n++), c.titulo, c.left, 30.5, c.width, arial(8, true),
                             c.align));
    h.add(Element::label("ppLabel" + std::to_string(n), "Descrição", kDescricaoLeft, 30.5, kDescricaoWidth,
                         arial(8, true)));
    h.add(Element::line("ppLine3", 35.5));
    h.beforePrint = [this](report::Band&) { RelatorioBeforePrint(); };

    // Detail: one inconsistency; the description in full, growing the band.
    report::Band& d = r.detail;
    d.height = 4.5;
    for (const Coluna& c : kColunas)
        d.add(Element::dataText(std::string("ppDB") + c.campo, c.campo, c.left, 0.5, c.width, arial(8), c.align));
    d.add(Element::memo("ppDBMemoDescricao", {}, "DESCRICAO_ERRO", kDescricaoLeft, 0.5, kDescricaoWidth, 3.5,
                        arial(8), true));

    // Footer: a rule, the maker, the issue date and the page number.
    report::Band& f = r.pageFooter;
    f.height = 7;
    f.add(Element::line("ppLine4", 1));
    f.add(Element::label("ppLabelNorva", "Norva - Sistemas Corporativos - RB", 0, 2.5, 90, arial(7, false, true)));
    f.add(Element::label("ppLabelEmissao", "Emissão:", 110, 2.5, 14, arial(7, true)));
    f.add(Element::variableText("ppSystemVariableData", report::SystemVariable::PrintDate, 124, 2.5, 22, arial(7),
                                Align::Left, "dd/mm/yyyy"));
    f.add(Element::label("ppLabelPagina", "Pag.:", kLargura - 22, 2.5, 9, arial(7, true)));
    f.add(Element::variableText("ppSystemVariablePagina", report::SystemVariable::PageNumber, kLargura - 13, 2.5,
                                13, arial(7), Align::Right));
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    pplbEmpresa->text = sEmpresaContabil;
    pplbPeriodo->text = sPeriodoContabil;
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    // The base's creation work ran in its constructor.
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    const std::string de = dateText(DataHoraServidor());
    const std::string ate = dateText(DataHoraServidor());
    sPeriodoContabil = de + " a " + ate;
}

void TF_ProcessarContabilizacaoInconsistencia::ReabreInconsistencias()
{
    Q_Inconsistencia->close();
    Q_Inconsistencia->open();
    cxGrid1->refresh();
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    if (const Impressao& fn = impressaoSlot()) {
        fn(*this);
        return;
    }
    Relatorio->deviceType = report::DeviceType::Printer;
    Relatorio->printToDevices();
}

void TF_ProcessarContabilizacaoInconsistencia::setImpressao(Impressao fn) { impressaoSlot() = std::move(fn); }
