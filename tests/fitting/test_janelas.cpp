// Every window of the module in Portuguese, Spanish and English: each label,
// button, check box, option and combo item shows its whole text in its
// control (the font's width against the style's content rectangle), no grown
// control overlaps a neighbour, and no parent cuts a control.  Each window is
// built in each language and then switched through the other two while shown.
#include "report_window/fixture.h"
#include "search/fixture.h"

#include "kit/U_Erro.h"
#include "kit/U_ProcessarContabilizacaoInconsistencia.h"
#include "print/U_Preview.h"
#include "print/U_RelatorioExportar.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "search/C_PesquisaGlobal.h"
#include "search/C_PesquisaGlobal2.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/C_PesquisaGlobal5Report.h"
#include "search/C_PesquisaMultiplaSelecao5.h"
#include "ui/fit.h"
#include "ui/language.h"
#include "ui/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Controls without an object name are reported by class name, so a fault line still points at
// something.
std::string nome(const QWidget* w)
{
    return (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString());
}

// Width the text has inside the control, by the style's own rectangles.
// -1: the control has no text to check.
int espacoDoTexto(const QWidget* w, int& largura)
{
    const QFontMetrics fm = w->fontMetrics();
    QStyle* s = w->style();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        // A wrapping label can spread its text over several lines, and one marked kKeepSize is
        // exempt, so a one-line width says nothing about either.
        if (l->text().isEmpty() || l->wordWrap() || l->property(ui::kKeepSize).toBool()) return -1;
        largura = fm.horizontalAdvance(l->text());
        int indent = l->indent();
        // QLabel's own rule for an unset indent: half the width of an "x" when it has a frame,
        // nothing otherwise. Leaving it out would overstate the room of framed labels.
        if (indent < 0 && l->frameWidth() > 0) indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
        return l->contentsRect().width() - 2 * l->margin() - std::max(indent, 0);
    }
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        if (c->count() == 0) return -1;
        largura = 0;
        // The widest item counts, not the current one, since the user may select any of them.
        for (int i = 0; i < c->count(); ++i) largura = std::max(largura, fm.horizontalAdvance(c->itemText(i)));
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        return s->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
    }
    auto* b = qobject_cast<const QAbstractButton*>(w);
    if (!b || b->text().isEmpty()) return -1;
    // TextShowMnemonic leaves the shortcut's "&" out of the width; counted as a character, it
    // would make a text that fits look too wide.
    largura = fm.size(Qt::TextShowMnemonic, b->text()).width();
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    if (qobject_cast<const QCheckBox*>(b)) return s->subElementRect(QStyle::SE_CheckBoxContents, &opt, b).width();
    if (qobject_cast<const QRadioButton*>(b)) return s->subElementRect(QStyle::SE_RadioButtonContents, &opt, b).width();
    if (auto* t = qobject_cast<const QToolButton*>(b)) {
        if (t->toolButtonStyle() == Qt::ToolButtonIconOnly) return -1;
        // The room of a tool button is worked out by hand: its width less the frame on both sides,
        // less the icon and a 4 px gap when the text stands beside one. A 100 px button with a 2
        // px frame and a 16 px icon leaves 100 - 4 - 20 = 76 px.
        const int fw = s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, t);
        int espaco = t->width() - 2 * fw;
        if (t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !t->icon().isNull())
            espaco -= t->iconSize().width() + 4;
        return espaco;
    }
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    int espaco = s->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
    // The contents rectangle of a push button covers icon and text together, so the icon and its
    // gap come off here.
    if (!b->icon().isNull()) espaco -= b->iconSize().width() + 4;
    return espaco;
}

// Tells falhas() which siblings matter in an overlap. A label without text counts as a picture and
// may lie under other controls.
bool campoOuTexto(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) return !l->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
        qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// Every fault of the window, one line each.
std::vector<std::string> falhas(QWidget* janela)
{
    std::vector<std::string> out;
    const QRect area = janela->rect();
    for (QWidget* w : janela->findChildren<QWidget*>()) {
        // isVisibleTo() looks at the controls' own hidden state up to the window, so deliberately
        // hidden ones are skipped. Child windows have their own geometry and do not belong to this
        // one.
        if (w->isWindow() || !w->isVisibleTo(janela)) continue;
        int largura = 0;
        const int espaco = espacoDoTexto(w, largura);
        // An exact fit passes: 80 px of text in 80 px is whole, 81 px is a fault.
        if (espaco >= 0 && largura > espaco)
            out.push_back(nome(w) + ": text " + std::to_string(largura) + " px in " + std::to_string(espaco) + " px");
        if (espaco >= 0) {
            // The whole control inside the window, and inside each parent.
            const QRect r(w->mapTo(janela, QPoint(0, 0)), w->size());
            if (!area.contains(r)) out.push_back(nome(w) + ": outside the window");
            // The window was compared in both directions above; the parents between are compared
            // sideways only. QRect::right() is the last column inside, so in a 100 px parent an 80
            // px control at x = 20 ends at 99 and passes, while at x = 21 it ends at 100 and is
            // reported.
            for (QWidget* p = w->parentWidget(); p && p != janela; p = p->parentWidget()) {
                const QRect emP(w->mapTo(p, QPoint(0, 0)), w->size());
                if (emP.left() < 0 || emP.right() >= p->width()) out.push_back(nome(w) + ": cut by " + nome(p));
            }
        }
        // Overlaps are looked for only around controls carrying a positive kGrownBy, so those
        // already in the design between ungrown controls are not reported. Siblings share one
        // parent, which makes their geometries directly comparable. Two grown controls that
        // overlap give two lines, one from each side.
        if (w->property(ui::kGrownBy).toInt() <= 0 || !w->parentWidget()) continue;
        for (QObject* o : w->parentWidget()->children()) {
            auto* s = qobject_cast<QWidget*>(o);
            if (!s || s == w || s->isWindow() || !s->isVisibleTo(janela)) continue;
            if (qobject_cast<QLabel*>(s) && !campoOuTexto(s)) continue; // a picture behind the controls
            if (w->geometry().intersects(s->geometry())) out.push_back(nome(w) + " (grown) overlaps " + nome(s));
        }
    }
    return out;
}

// One window to check. abre owns the window and must keep it alive until verifica returns, because
// verifica gets a bare pointer.
struct Janela {
    const char* nome;
    // Builds the window and runs `verifica` while it is shown.
    std::function<void(const std::function<void(QWidget*)>& verifica)> abre;
};

// For windows that need no modal loop. Pending events are handled after show(), so the measuring
// sees the shown layout; the window is destroyed on return.
template <class T> void simples(const std::function<void(QWidget*)>& verifica)
{
    auto w = std::make_unique<T>();
    w->show();
    QApplication::processEvents();
    verifica(w.get());
}

// A search dialog through its own Open, checked inside its modal loop.
template <class T, class Abre> void pesquisa(Abre&& abre, const std::function<void(QWidget*)>& verifica)
{
    // The check is registered before abre runs, since Open() keeps control in the dialog's loop
    // and a later registration would come too late.
    auto f = std::make_unique<T>();
    searchtest::quandoAberto(f.get(), [&] { verifica(f.get()); });
    abre(*f);
}

const std::string kAlmox =
    "SELECT a.codigo_almoxarifado \"Código\", a.nome \"Descrição\" FROM norva_mat.almoxarifado a "
    "ORDER BY a.codigo_almoxarifado";

// The language test walks this table, so a new window is covered by adding an entry. The lambdas
// run only when the test calls them, not while the table is built.
const Janela kJanelas[] = {
    {"report window",
     [](const auto& verifica) {
         auto w = rwtest::shownWindow();
         verifica(w.get());
     }},
    {"single-choice search",
     [](const auto& verifica) {
         pesquisa<TF_PesquisaGlobal5>([](auto& f) { f.Open(kAlmox, 1, 2, 1, pgWordSearch, ""); }, verifica);
     }},
    {"multi-choice search",
     [](const auto& verifica) {
         pesquisa<TF_PesquisaGlobal5Report>(
             [](auto& f) {
                 f.parametrosPesquisa.Sql = kAlmox;
                 f.Open();
             },
             verifica);
     }},
    {"row-selection search",
     [](const auto& verifica) {
         pesquisa<TF_PesquisaMultiplaSelecao5>(
             [](auto& f) { f.Open(kAlmox, 1, 2, 3, pgWordSearchMultiplaSelecao, ""); }, verifica);
     }},
    {"first-generation search",
     [](const auto& verifica) {
         pesquisa<TF_PesquisaGlobal>(
             [](auto& f) {
                 // This dialog takes its statement through its own Query, with the :WordSearch
                 // parameter written in the text, so both settings must be in place before Open().
                 f.Query.setSqlText("select codigo_almoxarifado \"Código\", nome \"Nome\" from "
                                    "norva_mat.almoxarifado where upper(nome) like :WordSearch");
                 f.WordSearch = true;
                 f.Open();
             },
             verifica);
     }},
    {"second-generation search",
     [](const auto& verifica) {
         pesquisa<TF_PesquisaGlobal2>([](auto& f) { f.Open(kAlmox, 1, 2, 1, pgWordSearch); }, verifica);
     }},
    {"preview", [](const auto& verifica) { simples<TF_Preview>(verifica); }},
    {"export window", [](const auto& verifica) { simples<TF_RelatorioExportar>(verifica); }},
    {"error window", [](const auto& verifica) { simples<TF_Erro>(verifica); }},
    {"inconsistency list", [](const auto& verifica) { simples<TF_ProcessarContabilizacaoInconsistencia>(verifica); }},
};

class Idioma : public ::testing::Test {
protected:
    void SetUp() override { rwtest::demo(); }
    // The active language outlives a test. Putting Portuguese back matters to the tests that never
    // set it, such as the one expecting "Largura da Página".
    void TearDown() override { ui::setActiveLanguage(ui::LangPortuguese); }
};

TEST_F(Idioma, EveryWindowShowsItsWholeTextsInTheThreeLanguages)
{
    for (const Janela& j : kJanelas) {
        for (int criada : {ui::LangPortuguese, ui::LangSpanish, ui::LangEnglish}) {
            ui::setActiveLanguage(criada);
            // Without this flag a dialog that never opened would run no checks and pass unnoticed.
            bool visto = false;
            j.abre([&](QWidget* w) {
                visto = true;
                // Starts with the language the window was built in, then visits the other two: 1,
                // 2, 3 or 2, 3, 1 or 3, 1, 2. Each window is thus measured in nine combinations,
                // both freshly built and after switches.
                for (int idioma : {criada, criada % 3 + 1, (criada + 1) % 3 + 1}) {
                    ui::setActiveLanguage(idioma);
                    // Lets layout work queued by the language switch finish before anything is
                    // measured.
                    QApplication::processEvents();
                    for (const std::string& f : falhas(w))
                        ADD_FAILURE() << j.nome << ", built in language " << criada << ", shown in " << idioma << ": "
                                      << f;
                }
            });
            EXPECT_TRUE(visto) << j.nome;
        }
    }
}

TEST_F(Idioma, TheDesignSizesStayTheLeast)
{
    // Controls never shrink below their design, whatever the language.
    auto w = rwtest::shownWindow();
    EXPECT_GE(w->width(), 597);
    EXPECT_GE(w->B_Visualiza->width(), 65);
    // Switched while the window is shown, so the sizes below are those after a live change. The
    // company field must also keep its exact x, not just a least width.
    ui::setActiveLanguage(ui::LangEnglish);
    EXPECT_GE(w->B_Sair->width(), 65);
    EXPECT_GE(w->edt_empresa->width(), 71);
    EXPECT_EQ(w->edt_empresa->x(), 123);
}

TEST_F(Idioma, SelecionarTudoAndTheZoomBoxAreWhole)
{
    // The two texts users saw cut.
    auto f = std::make_unique<TF_PesquisaMultiplaSelecao5>();
    // Chosen so that a failure shows: if the dialog never opens, or the button has no text, espaco
    // stays -1 against a largura of 0 and the first check fails.
    int largura = 0, espaco = -1;
    searchtest::quandoAberto(f.get(), [&] { espaco = espacoDoTexto(f->B_SelecionarTudo, largura); });
    f->Open(kAlmox, 1, 2, 3, pgWordSearchMultiplaSelecao, "");
    EXPECT_GE(espaco, largura);
    EXPECT_GT(largura, 0);

    TF_Preview p;
    p.show();
    QApplication::processEvents();
    // Pins the text being measured; in another language the width check below could pass without
    // testing the long Portuguese item.
    ASSERT_EQ(p.ComboBox1->itemText(0), QStringLiteral("Largura da Página"));
    EXPECT_GE(espacoDoTexto(p.ComboBox1, largura), largura);
    EXPECT_GE(p.ComboBox1->width(), 124);
    // The zoom group holds its grown box, and the search group still stands
    // beside it.
    EXPECT_LE(p.ComboBox1->geometry().right(), p.Panel3->width());
    // Strictly greater, as right() is the last column of the zoom group: a group ending at 199
    // allows its neighbour to start at 200.
    EXPECT_GT(p.Panel5->x(), p.Panel3->geometry().right());
}

} // namespace
