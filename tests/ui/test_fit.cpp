// Controls that grow to show their whole text, Qt's own texts in the
// module's language, fields that keep only their characters, the user's
// documents folder.
#include "support/user_text.h"
#include "ui/application.h"
#include "ui/fit.h"
#include "ui/keys.h"
#include "ui/language.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

struct LanguageGuard {
    ~LanguageGuard() { ui::setActiveLanguage(1); }
};

const QString kLong = QStringLiteral("Listar Somente Caixas em Câmaras Disponíveis");

// A fixed-size window with positioned controls on one row and a second row
// below, as the module's panels are built.
struct Painel {
    QWidget janela;
    QLabel* legenda;
    QLineEdit* campo;
    QToolButton* botao;
    QLabel* abaixo;
    Painel()
    {
        janela.setFixedSize(300, 100);
        legenda = new QLabel(QStringLiteral("Curta"), &janela);
        legenda->setGeometry(10, 10, 60, 21);
        campo = new QLineEdit(&janela);
        campo->setGeometry(75, 10, 71, 21);
        botao = new QToolButton(&janela);
        botao->setGeometry(150, 10, 21, 21);
        abaixo = new QLabel(QStringLiteral("Abaixo"), &janela);
        abaixo->setGeometry(75, 40, 60, 21);
    }
};

TEST(FitTexts, TextsThatFitChangeNothing)
{
    Painel p;
    EXPECT_EQ(ui::fitTexts(&p.janela), 0);
    EXPECT_EQ(p.legenda->geometry(), QRect(10, 10, 60, 21));
    EXPECT_EQ(p.janela.width(), 300);
}

TEST(FitTexts, ALongCaptionGrowsAndPushesItsRowOnlyAndTheWindowHoldsIt)
{
    Painel p;
    p.legenda->setText(kLong);
    const int need = ui::textWidthNeeded(p.legenda);
    ASSERT_GT(need, 60);
    EXPECT_EQ(ui::fitTexts(&p.janela), 1);
    EXPECT_EQ(p.legenda->x(), 10);
    EXPECT_EQ(p.legenda->width(), need);
    EXPECT_EQ(p.legenda->property(ui::kGrownBy).toInt(), need - 60);
    // The field and the button move right, keeping their 5 and 4 px gaps.
    EXPECT_EQ(p.campo->x(), 10 + need + 4);
    EXPECT_EQ(p.botao->x(), p.campo->x() + 71 + 4);
    EXPECT_EQ(p.campo->width(), 71);
    // The row below stays where it was.
    EXPECT_EQ(p.abaixo->pos(), QPoint(75, 40));
    // The fixed window grows to hold the button, and stays fixed.
    EXPECT_GE(p.janela.width(), p.botao->x() + 21);
    EXPECT_EQ(p.janela.minimumWidth(), p.janela.maximumWidth());
    // A second pass finds nothing to do.
    EXPECT_EQ(ui::fitTexts(&p.janela), 0);
}

TEST(FitTexts, ARightAlignedCaptionGrowsLeftAsFarAsThereIsRoom)
{
    struct Caso {
        int x; // where the caption starts
        int left; // where it starts after growing
    };
    for (const Caso c : {Caso{400, -1}, Caso{12, 0}}) {
        QWidget janela;
        janela.setFixedSize(800, 50);
        auto* l = new QLabel(kLong, &janela);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(c.x, 10, 60, 21);
        auto* campo = new QLineEdit(&janela);
        campo->setGeometry(c.x + 65, 10, 71, 21);
        const int need = ui::textWidthNeeded(l);
        ui::fitTexts(&janela);
        EXPECT_EQ(l->width(), need);
        if (c.left < 0) {
            // Room enough: the right edge stays, the field does not move.
            EXPECT_EQ(l->x() + l->width(), c.x + 60);
            EXPECT_EQ(campo->x(), c.x + 65);
        } else {
            EXPECT_EQ(l->x(), c.left);
            EXPECT_GE(campo->x(), l->x() + l->width());
        }
    }
}

TEST(FitTexts, AFarNeighbourMovesOnlyWhenReached)
{
    QWidget janela;
    janela.setFixedSize(600, 50);
    auto* c = new QCheckBox(QStringLiteral("Mix"), &janela);
    c->setGeometry(10, 10, 40, 21);
    auto* longe = new QLineEdit(&janela);
    longe->setGeometry(500, 10, 50, 21);
    c->setText(kLong);
    ui::fitTexts(&janela);
    EXPECT_GE(c->width(), ui::textWidthNeeded(c));
    EXPECT_EQ(longe->x(), 500);
}

TEST(FitTexts, NestedGroupsGrowAndTheirNeighboursMove)
{
    // A combo in a fixed group, the group beside another in a fixed panel,
    // the panel in a laid-out bar: the preview's zoom box.
    QWidget janela;
    auto* lay = new QHBoxLayout(&janela);
    auto* painel = new QWidget(&janela);
    painel->setFixedSize(300, 50);
    lay->addWidget(painel);
    lay->addStretch(1);
    auto* grupo = new QWidget(painel);
    grupo->setGeometry(0, 0, 100, 49);
    auto* vizinho = new QWidget(painel);
    vizinho->setGeometry(105, 0, 150, 49);
    auto* combo = new QComboBox(grupo);
    combo->addItems({QStringLiteral("10%"), kLong});
    combo->setFixedWidth(90);
    combo->move(5, 20);
    janela.show();
    ui::fitTexts(&janela);
    EXPECT_GE(combo->width(), combo->sizeHint().width());
    EXPECT_LE(combo->x() + combo->width(), grupo->width());
    EXPECT_GE(vizinho->x(), grupo->x() + grupo->width());
    EXPECT_GE(painel->width(), vizinho->x() + vizinho->width());
    EXPECT_EQ(painel->minimumWidth(), painel->maximumWidth());
}

TEST(FitTexts, ToolBarButtonsGrowAndKeptSizesStay)
{
    QWidget janela;
    janela.resize(600, 40);
    auto* lay = new QHBoxLayout(&janela);
    auto* bar = new QToolBar(&janela);
    lay->addWidget(bar);
    auto* b = new QToolButton(bar);
    b->setText(QStringLiteral("Selecionar &Tudo e Mais Alguma Coisa"));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(95, 26);
    bar->addWidget(b);
    auto* dados = new QLabel(kLong, &janela);
    dados->setProperty(ui::kKeepSize, true);
    dados->setGeometry(0, 0, 20, 10);
    janela.show();
    ui::fitTexts(&janela);
    EXPECT_GE(b->width(), ui::textWidthNeeded(b));
    EXPECT_GT(b->width(), 95);
    EXPECT_EQ(b->minimumWidth(), b->maximumWidth());
    EXPECT_EQ(dados->width(), 20);
    EXPECT_EQ(ui::textWidthNeeded(dados), 0);
}

TEST(FitTexts, AWindowKeptFittingRefitsWhenShownAndAfterALanguageSwitch)
{
    LanguageGuard restore;
    auto janela = std::make_unique<QWidget>();
    janela->setFixedSize(200, 50);
    auto* l = new QLabel(QStringLiteral("Sair"), janela.get());
    l->setGeometry(0, 0, 40, 20);
    ui::keepTextsFitting(janela.get());
    // A listener that switches the text like a form's translation component,
    // registered after the window: the fit still sees the new text.
    const int id = ui::LanguageDispatcher::main().addListener(
        [l](int lang) { l->setText(lang == ui::LangEnglish ? kLong : QStringLiteral("Sair")); });
    janela->show();
    EXPECT_EQ(l->width(), 40);
    ui::setActiveLanguage(ui::LangEnglish);
    EXPECT_EQ(l->width(), ui::textWidthNeeded(l));
    ui::LanguageDispatcher::main().removeListener(id);
    janela.reset(); // the fit stops with the window
    ui::setActiveLanguage(ui::LangSpanish);
}

TEST(QtTranslations, QtsOwnTextsFollowTheModulesLanguage)
{
    LanguageGuard restore;
    struct Caso {
        int language;
        const char* paste; // the text fields' context menu
        const char* saveAs; // the file dialog
    };
    const Caso casos[] = {
        {ui::LangSpanish, "&Pegar", "Guardar como"},
        {ui::LangEnglish, "&Paste", "Save As"},
        {ui::LangPortuguese, "C&olar", "Salvar como"},
    };
    for (const Caso& c : casos) {
        ui::setActiveLanguage(c.language);
        EXPECT_EQ(ui::qtTranslationsLanguage(), c.language);
        EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Paste"), QString::fromUtf8(c.paste)) << c.language;
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QString::fromUtf8(c.saveAs)) << c.language;
    }
    // Also when the language does not change (the first session language).
    ui::loadQtTranslations(ui::LangEnglish);
    ui::setActiveLanguage(ui::LangPortuguese);
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Paste"), QStringLiteral("C&olar"));
}

TEST(KeepOnlyCharacters, PastedDroppedAndTypedTextLoseRefusedCharacters)
{
    QLineEdit campo;
    ui::keepOnlyCharacters(&campo, [](QChar c) { return c.isDigit() || c == QLatin1Char('-'); });
    campo.show();
    // Typed.
    QTest::keyClicks(&campo, QStringLiteral("1a2-"));
    EXPECT_EQ(campo.text(), QStringLiteral("12-"));
    // Pasted in the middle: the caret stays after what was kept.
    campo.setText(QStringLiteral("19"));
    campo.setCursorPosition(1);
    testsupport::pasteText(&campo, QStringLiteral("x3 4y"));
    EXPECT_EQ(campo.text(), QStringLiteral("1349"));
    EXPECT_EQ(campo.cursorPosition(), 3);
    // Dropped.
    campo.clear();
    ASSERT_TRUE(testsupport::dropText(&campo, QStringLiteral("abc-5")));
    EXPECT_EQ(campo.text(), QStringLiteral("-5"));
    // Set by the program: left as it is.
    campo.setText(QStringLiteral("ABC"));
    EXPECT_EQ(campo.text(), QStringLiteral("ABC"));
}

TEST(DocumentsFolder, CreatedWhenMissingElseTheHomeFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldDocs = qgetenv("XDG_DOCUMENTS_DIR");
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    QStandardPaths::setTestModeEnabled(false);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::string folder = ui::documentsFolder();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
    if (!docs.isEmpty()) { EXPECT_EQ(QString::fromStdString(folder), QDir(docs).absolutePath()); }
    // A documents folder that cannot be made: the home folder.
    if (!docs.isEmpty() && docs != home.path()) {
        QDir(docs).removeRecursively();
        QFile blocker(docs);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder would be
        blocker.close();
        EXPECT_EQ(QString::fromStdString(ui::documentsFolder()), QDir::homePath());
    }
    qputenv("HOME", oldHome);
    if (!oldDocs.isNull()) qputenv("XDG_DOCUMENTS_DIR", oldDocs);
}

} // namespace
