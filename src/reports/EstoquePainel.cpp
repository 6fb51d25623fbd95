// Geometry of the report window's filter panel: its controls, where they
// stand and their tab order, and the option group the panel's choice of
// report form is made with.
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"

#include "kit/DateEdit.h"
#include "ui/fit.h"
#include "ui/guard.h"
#include "ui/language.h"
#include "ui/translator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets family, size and weight but no colour, since a font carries none; description() adds the
// navy through the label's palette. The SansSerif hint lets Qt pick a similar face where the named
// one is not installed.
QFont boldNavyFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    f.setStyleHint(QFont::SansSerif);
    f.setBold(true);
    return f;
}

// Places the label by its right edge, so captions of different lengths all end at the same x. With
// right 118 and width 112 the label starts at 6 and its text is pushed against 118.
QLabel* caption(QWidget* parent, const char* text, int right, int top, int width = 112)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setGeometry(right - width, top, width, 21);
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, const char* text, int left, int top, int width = 71)
{
    auto* e = new QLineEdit(QString::fromUtf8(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(left, top, width, 21);
    return e;
}

// NoFocus matters: clicking the button leaves the keyboard focus in the field being edited and so
// does not by itself trigger that field's leave handling. It also keeps the button out of the Tab
// chain.
QToolButton* searchButton(QWidget* parent, const char* name, int left, int top)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setIconSize(QSize(15, 15));
    b->setToolTip(QStringLiteral("Pesquisar (F3)"));
    b->setGeometry(left, top, 21, 21);
    return b;
}

QLabel* description(QWidget* parent, const char* name, const char* text, int top)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setProperty(ui::kKeepSize, true); // shows a name read from the database
    l->setFont(boldNavyFont());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    l->setGeometry(220, top, 322, 21);
    // QLabel guesses the format by default, so a database name containing something like markup
    // would be rendered as rich text. Plain text shows it exactly as stored.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* text, int left, int top, int width)
{
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(left, top, width, 21);
    return c;
}

// A list field that takes one value a line. Wrapping is off so that one line on screen is one
// value, and a long entry cannot look like two.
QPlainTextEdit* memo(QWidget* parent, const char* name, int left, int top)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setGeometry(left, top, 71, 58);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Without this the Tab key would insert a tab character in the list, and keyboard movement
    // along the panel's tab order would stop here.
    m->setTabChangesFocus(true);
    return m;
}

// The fixed height keeps the vertical layout from stretching or squeezing the strip, whose
// children are placed at absolute positions.
QWidget* panel(QWidget* parent, const char* name, int height)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setFixedHeight(height);
    return w;
}

} // namespace

// ---- option group --------------------------------------------------------

TRadioGroup::TRadioGroup(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this))
{
    group_->setExclusive(true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    // idClicked comes from a user's click, not from setChecked, so selecting an item in code does
    // not run OnClick. The handler is looked up at each click, so it may be assigned or replaced
    // after construction, and an empty one is skipped.
    connect(group_, &QButtonGroup::idClicked, this, [this](int) {
        ui::guarded([this] {
            if (OnClick) OnClick();
        });
    });
}

QRadioButton* TRadioGroup::AddItem(const QString& caption)
{
    auto* r = new QRadioButton(caption, this);
    r->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key
    // Count() is read before the button joins the group, so the first item gets id 0, the second
    // id 1, and so on. ItemIndex, SetItemIndex and Item rely on ids being the order of adding.
    group_->addButton(r, Count());
    // The cast holds because the constructor installs a QVBoxLayout on this widget; a change of
    // layout type there must be followed here.
    static_cast<QVBoxLayout*>(layout())->addWidget(r);
    return r;
}

// Gives -1 while no item is checked, which is the state of a group until SetItemIndex or a click.
int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

// An index without an item, -1 included, is ignored and the present choice stays, so this cannot
// clear the selection. The group is exclusive, so checking one item unchecks the other.
void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* b = group_->button(index)) b->setChecked(true);
}

// Returns null for an index without an item, so callers need to check it before use. The downcast
// relies on AddItem putting only radio buttons in the group.
QRadioButton* TRadioGroup::Item(int index) const { return static_cast<QRadioButton*>(group_->button(index)); }

int TRadioGroup::Count() const { return static_cast<int>(group_->buttons().size()); }

// Creates the controls and stores them in the window's fields, working downwards: each block's y
// is derived from the one above, so moving one row shifts those below it. It has to run before
// anything touches those fields, and the tab order comes last because it needs every control to
// exist.
void TF_REstoqueFisicoValorizadoQuelmar::BuildPanel()
{
    auto* lay = new QVBoxLayout(ClientArea);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The height must hold the rows placed below: the last one, the movement list, starts at y 333
    // and is 58 high, ending at 391, which leaves 6 pixels. Adding a row means raising this number
    // too.
    pnlFiltros = panel(ClientArea, "pnlFiltros", 397);
    pnlDisponivel = panel(ClientArea, "pnlDisponivel", 18);
    pnlBloqueada = panel(ClientArea, "pnlBloqueada", 18);
    pnlOpcoes = new QWidget(ClientArea);
    pnlOpcoes->setObjectName(QStringLiteral("pnlOpcoes"));
    lay->addWidget(pnlFiltros);
    lay->addWidget(pnlDisponivel);
    lay->addWidget(pnlBloqueada);
    // The only entry with a stretch factor, so it takes all the height left over when the window
    // grows, while the three strips above keep theirs.
    lay->addWidget(pnlOpcoes, 1);

    QWidget* p = pnlFiltros;
    const int right = 118; // captions end 5 pixels before the fields
    // Fields are 21 high on a pitch of 22, leaving one pixel between rows. Row 0 is at y 6, row 7
    // at 160 and row 8 at 182.
    auto row = [](int i) { return 6 + 22 * i; };

    // The code fields' rows: caption, edit, search button, name.
    using TF = TF_REstoqueFisicoValorizadoQuelmar;
    // Pointers to members let one loop both create a row's controls and store them in the right
    // fields of the window. The button's x is kept per row because it is not the same in all of
    // them.
    struct Linha {
        const char* legenda;
        QLineEdit* TF::*campo;
        const char* nomeCampo;
        QToolButton* TF::*botao;
        const char* nomeBotao;
        int xBotao;
        QLabel* TF::*nome;
        const char* nomeNome;
        const char* texto;
    };
    // An entry's position is its row number: "Câmara" is fourth, so i is 3 and y is 72. The
    // entries fill rows 0 to 6 and the mix row is placed at row 7 by hand, so an eighth entry
    // would land on top of it.
    const Linha linhas[] = {
        {"Empresa", &TF::edt_empresa, "edt_empresa", &TF::btn_empresa, "btn_empresa", 196, &TF::Label4, "Label4",
         "<Todas>"},
        {"Almoxarifado", &TF::Edt_Almoxarifado, "Edt_Almoxarifado", &TF::b_almoxarifado, "b_almoxarifado", 196,
         &TF::lbl_AlmoxarifadoDescricao, "lbl_AlmoxarifadoDescricao", ""},
        {"Linha de Produto", &TF::edLinha, "edLinha", &TF::b_Linha, "b_Linha", 196, &TF::lblLinha, "lblLinha",
         "<Todas>"},
        {"Câmara", &TF::edCamara, "edCamara", &TF::b_Camara, "b_Camara", 196, &TF::lblCamara, "lblCamara", "<Todas>"},
        {"Contrato", &TF::edContrato, "edContrato", &TF::b_Contrato, "b_Contrato", 193, &TF::lblContrato, "lblContrato",
         "<Todos>"},
        {"Tipo Conservação", &TF::edtConservacao, "edtConservacao", &TF::btnConservacao, "btnConservacao", 196,
         &TF::txtConservacao, "txtConservacao", "<Todos>"},
        {"Código Produto", &TF::EdtProduto, "EdtProduto", &TF::SpeedButton1, "SpeedButton1", 196, &TF::Label8, "Label8",
         "<Todos>"},
    };
    for (int i = 0; i < static_cast<int>(std::size(linhas)); ++i) {
        const Linha& l = linhas[i];
        caption(p, l.legenda, right, row(i));
        this->*l.campo = edit(p, l.nomeCampo, "0", 123, row(i));
        this->*l.botao = searchButton(p, l.nomeBotao, l.xBotao, row(i));
        this->*l.nome = description(p, l.nomeNome, l.texto, row(i));
    }
    // The same limit LeCodigoLinha states for a product line's code given as an option, so the two
    // should change together.
    edLinha->setMaxLength(10);

    ckbMixProduto = checkBox(p, "ckbMixProduto", "Mix de Produto", 6, row(7), 114);
    ckbMixProduto->setLayoutDirection(Qt::RightToLeft); // caption left of the box, ending at the field
    edtMixProduto = edit(p, "edtMixProduto", "", 123, row(7));
    // Read-only still allows focus and copying, unlike a disabled field, and the field keeps its
    // place in the tab order. The button-coloured background set next shows that it cannot be
    // typed in.
    edtMixProduto->setReadOnly(true);
    {
        QPalette pal = edtMixProduto->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        edtMixProduto->setPalette(pal);
    }
    btnMixProduto = searchButton(p, "btnMixProduto", 196, row(7));
    btnMixProduto->setEnabled(false);
    txtMixProduto = description(p, "txtMixProduto", "", row(7));
    txtMixProduto->setVisible(false);

    caption(p, "SIF", right, row(8));
    MemoSIF = memo(p, "MemoSIF", 123, row(8));

    // The SIF list is 58 high and starts at 182, so 62 more leaves a gap of 4 and puts the class
    // boxes at y 244.
    const int classes = row(8) + 62;
    caption(p, "Tipo Produto", right, classes);
    chkTendal = checkBox(p, "chkTendal", "Tendal", 123, classes, 64);
    chkDesossa = checkBox(p, "chkDesossa", "Desossa", 190, classes, 70);
    chkMiudos = checkBox(p, "chkMiudos", "Miúdos", 263, classes, 66);
    chkSubProduto = checkBox(p, "chkSubProduto", "Sub-Produto", 332, classes, 90);
    // All product classes start ticked, so a fresh panel leaves none out.
    for (QCheckBox* c : {chkTendal, chkDesossa, chkMiudos, chkSubProduto}) c->setChecked(true);

    const int base = classes + 22;
    ckbDataBase = checkBox(p, "ckbDataBase", "       Data Base", 10, base, 110);
    ckbDataBase->setLayoutDirection(Qt::RightToLeft);
    edtDataBase = new TDateEdit(p);
    edtDataBase->setObjectName(QStringLiteral("edtDataBase"));
    edtDataBase->setGeometry(123, base, 160, 21);
    edtDataBase->setEnabled(false);
    // The second date of a comparison, beside the base date and like it.
    ckbCompararCom = checkBox(p, "ckbCompararCom", "Comparar com", 290, base, 100);
    ckbCompararCom->setLayoutDirection(Qt::RightToLeft);
    // The box itself starts disabled, not just its date, because a comparison needs the base date
    // and that box starts unticked.
    ckbCompararCom->setEnabled(false);
    siLang_F_Print_Form5().addCaption(ckbCompararCom, {"Comparar com", "Comparar con", "Compare with"});
    edtDataComparacao = new TDateEdit(p);
    edtDataComparacao->setObjectName(QStringLiteral("edtDataComparacao"));
    edtDataComparacao->setGeometry(395, base, 160, 21);
    edtDataComparacao->setEnabled(false);

    const int periodo = base + 22;
    Chk_Periodo = checkBox(p, "Chk_Periodo", "Data Produção", 10, periodo, 110);
    Chk_Periodo->setLayoutDirection(Qt::RightToLeft);
    DT_Inicial = new TDateEdit(p);
    DT_Inicial->setObjectName(QStringLiteral("DT_Inicial"));
    DT_Inicial->setGeometry(123, periodo, 108, 21);
    DT_Inicial->setEnabled(false);
    auto* a = new QLabel(QStringLiteral("a"), p);
    a->setGeometry(235, periodo, 10, 21);
    DT_Final = new TDateEdit(p);
    DT_Final->setObjectName(QStringLiteral("DT_Final"));
    DT_Final->setGeometry(248, periodo, 108, 21);
    DT_Final->setEnabled(false);

    const int dias = periodo + 22;
    caption(p, "Dias Estoque", right, dias);
    EdtDiasEstoqueIni = edit(p, "EdtDiasEstoqueIni", "0", 123, dias, 50);
    auto* ate = new QLabel(QStringLiteral("à"), p);
    ate->setGeometry(178, dias, 10, 21);
    EdtDiasEstoqueFim = edit(p, "EdtDiasEstoqueFim", "9999", 190, dias, 50);

    // A date field left with a text that is no date keeps the focus (and
    // warns, see TDateEdit): nothing that left it goes on.
    for (TDateEdit* d : {edtDataBase, edtDataComparacao, DT_Inicial, DT_Final})
        bindExit(d, [d] {
            // The pointer is captured by value, so each of the four handlers tests its own field
            // long after the loop variable is gone.
            if (d->TextoInvalido()) ui::abortSilently();
        });

    const int especie = dias + 23;
    caption(p, "Espécie Movimento", right, especie);
    edtEspecieMovimento = memo(p, "edtEspecieMovimento", 123, especie);
    btnEspecieMovimento = searchButton(p, "btnEspecieMovimento", 196, especie);

    chkListarSomenteCaixasDisponivel = checkBox(pnlDisponivel, "chkListarSomenteCaixasDisponivel",
                                                "Listar Somente Caixas em Câmaras Disponíveis para Venda", 123, 0, 400);
    // checkBox() makes the box 21 high, but this strip is only 18; without the smaller height the
    // lower edge would be cut off. The strip below does the same.
    chkListarSomenteCaixasDisponivel->setFixedHeight(18);
    ckbListarCaixasProducaoBloqueada = checkBox(pnlBloqueada, "ckbListarCaixasProducaoBloqueada",
                                                "Listar Caixas com Produção \"Bloqueada\"", 123, 0, 400);
    ckbListarCaixasProducaoBloqueada->setFixedHeight(18);

    // The same right edge works in another parent because the strips fill the client area from x 0
    // with no margins, so the captions line up across them.
    lblOpcoes = caption(pnlOpcoes, "Opções", right, 8);
    lblOpcoes->setObjectName(QStringLiteral("lblOpcoes"));
    rdgOpcoesAnaliticoSintetico = new TRadioGroup(pnlOpcoes);
    rdgOpcoesAnaliticoSintetico->setObjectName(QStringLiteral("rdgOpcoesAnaliticoSintetico"));
    rdgOpcoesAnaliticoSintetico->AddItem(QStringLiteral("Sintético (por Produto)"));
    rdgOpcoesAnaliticoSintetico->AddItem(QStringLiteral("Analítico (por Produto e Fornecedor"));
    // Must follow the AddItem calls, since selecting an index that does not exist yet does
    // nothing. It does not fire OnClick.
    rdgOpcoesAnaliticoSintetico->SetItemIndex(0);
    rdgOpcoesAnaliticoSintetico->setGeometry(123, 8, 300, 44);
    ckbFaixasIdade = checkBox(pnlOpcoes, "ckbFaixasIdade", "Faixas de idade do estoque", 123, 56, 300);
    ckbFaixasIdade->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key, like the option group
    siLang_F_Print_Form5().addCaption(
        ckbFaixasIdade, {"Faixas de idade do estoque", "Rangos de antigüedad del stock", "Stock age bands"});
    ckbTotaisAlmoxarifado =
        checkBox(pnlOpcoes, "ckbTotaisAlmoxarifado", "Totais por almoxarifado e câmara", 123, 78, 300);
    ckbTotaisAlmoxarifado->setFocusPolicy(Qt::ClickFocus);
    siLang_F_Print_Form5().addCaption(
        ckbTotaisAlmoxarifado,
        {"Totais por almoxarifado e câmara", "Totales por almacén y cámara", "Totals by warehouse and chamber"});

    // Tab order: the panel's rows top to bottom, then the two strips.
    QWidget* order[] = {edt_empresa,
                        Edt_Almoxarifado,
                        edLinha,
                        edCamara,
                        edContrato,
                        edtConservacao,
                        EdtProduto,
                        ckbMixProduto,
                        edtMixProduto,
                        MemoSIF,
                        chkTendal,
                        chkDesossa,
                        chkMiudos,
                        chkSubProduto,
                        ckbDataBase,
                        edtDataBase,
                        ckbCompararCom,
                        edtDataComparacao,
                        Chk_Periodo,
                        DT_Inicial,
                        DT_Final,
                        EdtDiasEstoqueIni,
                        EdtDiasEstoqueFim,
                        edtEspecieMovimento,
                        chkListarSomenteCaixasDisponivel,
                        ckbListarCaixasProducaoBloqueada};
    // setTabOrder links one pair at a time, so the chain is built from neighbours: 26 controls
    // give 25 links. Starting at 1 keeps i - 1 from wrapping around. A new field has to be entered
    // in the array at its place on the panel.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}
