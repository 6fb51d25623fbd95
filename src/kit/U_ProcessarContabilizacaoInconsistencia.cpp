#include "kit/U_ProcessarContabilizacaoInconsistencia.h"

#include "data/helpers.h"
#include "db/db.h"
#include "kit/DBGrid.h"
#include "ui/bind.h"

#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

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
    Q_Inconsistencia->open();
    cxGrid1->setQuery(Q_Inconsistencia.get());

    FormCreate();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    if (cxGrid1)
        cxGrid1->setQuery(nullptr);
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
    const Impressao& fn = impressaoSlot();
    if (!fn)
        throw std::runtime_error("Impressão do relatório indisponível.");
    fn(*this);
}

void TF_ProcessarContabilizacaoInconsistencia::setImpressao(Impressao fn) { impressaoSlot() = std::move(fn); }
