// The shared search dialogs of the module start: created in order, owned by
// the application object, published in their global instances and freed by
// the module's end.
#include "module/module.h"
#include "search/C_PesquisaGlobal.h"
#include "search/C_PesquisaGlobal2.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/C_PesquisaGlobal5Report.h"
#include "ui/application.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

TEST(InstanciasPesquisa, CreatedAtStartFreedAtTheEnd)
{
    est026::StartModule();
    ASSERT_TRUE(est026::ModuleStarted());
    const auto objetos = est026::SharedObjects();
    ASSERT_EQ(objetos.size(), 6u);
    EXPECT_EQ(objetos[0].object, static_cast<QObject*>(::F_PesquisaGlobal));
    EXPECT_EQ(objetos[1].object, static_cast<QObject*>(::F_PesquisaGlobal2));
    EXPECT_EQ(objetos[2].object, static_cast<QObject*>(::F_PesquisaGlobal5));
    EXPECT_EQ(objetos[3].object, static_cast<QObject*>(::F_PesquisaGlobal5Report));
    EXPECT_NE(::F_PesquisaGlobal, nullptr);
    EXPECT_NE(::F_PesquisaGlobal5Report, nullptr);
    // Created in order: each later object is a later child of the owner.
    const QObjectList filhos = ui::Application::instance().owner()->children();
    std::vector<qsizetype> posicoes;
    for (int i = 0; i < 4; ++i) posicoes.push_back(filhos.indexOf(objetos[i].object));
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(posicoes[i], 0) << objetos[i].name << " belongs to the application object";
        if (i > 0) { EXPECT_GT(posicoes[i], posicoes[i - 1]) << objetos[i].name; }
    }
    // Plain windows: none shown.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(static_cast<QWidget*>(objetos[i].object)->isVisible()) << objetos[i].name;

    QPointer<QObject> vivos[4];
    for (int i = 0; i < 4; ++i) vivos[i] = objetos[i].object;
    est026::FinishModule();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(vivos[i].isNull()) << objetos[i].name << " freed";
    EXPECT_EQ(::F_PesquisaGlobal, nullptr);
    EXPECT_EQ(::F_PesquisaGlobal2, nullptr);
    EXPECT_EQ(::F_PesquisaGlobal5, nullptr);
    EXPECT_EQ(::F_PesquisaGlobal5Report, nullptr);
}
