/*
 * Tests the switching of the interface language at run time. One shared dispatcher holds the
 * active language as a number from 1 to 3 and tells its listeners about changes; a form translator
 * listens to it and rewrites captions and hints from a set of three texts per control. Since that
 * language outlives a test, each test restores it through a guard object.
 */
#include "ui/translator.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct LanguageGuard {
    // Declared first in each test, so it is destroyed last: the language returns to 1 when
    // translators and forms are already gone.
    ~LanguageGuard() { ui::setActiveLanguage(1); }
};

TEST(LanguageDispatcher, OutOfRangeValuesBehaveAsPortuguese)
{
    LanguageGuard restore;
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 3}, {0, 1}, {4, 1}, {-1, 1}, {100, 1}};
    for (auto [in, out] : cases) {
        // Starting from 3 shows that a value out of range sets 1 and is not merely ignored: 4
        // gives 1, where an ignored call would leave 3.
        ui::setActiveLanguage(3);
        ui::setActiveLanguage(in);
        EXPECT_EQ(ui::activeLanguage(), out) << in;
    }
    EXPECT_EQ(ui::LanguageDispatcher::languageNames(), (std::vector<std::string>{"Portuguese", "Spanish", "English"}));
}

TEST(LanguageDispatcher, ListenersHearChangesOnly)
{
    LanguageGuard restore;
    std::vector<int> heard;
    auto& d = ui::LanguageDispatcher::main();
    const int id = d.addListener([&](int l) { heard.push_back(l); });
    d.setActiveLanguage(2);
    d.setActiveLanguage(2);
    d.setActiveLanguage(9); // becomes 1
    d.removeListener(id);
    d.setActiveLanguage(3);
    // The repeated 2 is no change, 9 is heard as 1, and 3 comes after the removal. The leading 2
    // needs a start from another language, which the guards ensure.
    EXPECT_EQ(heard, (std::vector<int>{2, 1}));
}

TEST(FormTranslator, CaptionsAndHintsFollowTheDispatcher)
{
    LanguageGuard restore;
    QWidget form;
    auto* sair = new QPushButton("&Sair", &form);
    auto* label = new QLabel("x", &form);
    auto* action = new QAction("a", &form);
    // Declared after `form`, so it is destroyed before the widgets it translates.
    ui::FormTranslator tr(&form);
    // The texts stand in the order of the language numbers: first for 1, second for 2, third for
    // 3.
    tr.addCaption(&form, {"Relatorio", "Reporte", "Report"});
    tr.addCaption(sair, {"&Sair", "&Salir", "E&xit"});
    tr.addHint(sair, {"Fechar a janela", "Cierre la ventana", "Close the window"});
    tr.addCaption(label, {"Empresa", "Empresa", "Company"});
    tr.addCaption(action, {"&Sair", "&Salir", "E&xit"});

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Relatorio"));
    ui::setActiveLanguage(3);
    EXPECT_EQ(tr.appliedLanguage(), 3);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Report"));
    EXPECT_EQ(sair->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(sair->toolTip(), QStringLiteral("Close the window"));
    EXPECT_EQ(label->text(), QStringLiteral("Company"));
    EXPECT_EQ(action->text(), QStringLiteral("E&xit"));
    ui::setActiveLanguage(2);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Reporte"));
    EXPECT_EQ(sair->toolTip(), QStringLiteral("Cierre la ventana"));

    // A control that is gone is forgotten; the others still switch.
    delete label;
    ui::setActiveLanguage(1);
    EXPECT_EQ(sair->text(), QStringLiteral("&Sair"));
}

TEST(FormTranslator, ANewTranslatorAppliesTheActiveLanguageAndStopsListeningWhenGone)
{
    LanguageGuard restore;
    ui::setActiveLanguage(2);
    QWidget form;
    auto* b = new QPushButton("&Sair", &form);
    {
        ui::FormTranslator tr(&form);
        tr.addCaption(b, {"&Sair", "&Salir", "E&xit"});
        // The language did not change since the translator was made, so addCaption itself must
        // have applied the Spanish text.
        EXPECT_EQ(b->text(), QStringLiteral("&Salir"));
    }
    ui::setActiveLanguage(3); // no translator any more: nothing changes, nothing crashes
    EXPECT_EQ(b->text(), QStringLiteral("&Salir"));
}

} // namespace
