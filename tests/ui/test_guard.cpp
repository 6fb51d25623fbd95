/*
 * Checks what becomes of an exception thrown inside a UI callback. The fixture installs a handler
 * that collects each message in `handled`, while a MessageScript records the boxes that would have
 * been shown, so a test can tell which of the two a failure reached. The first tests call
 * `ui::guarded` directly and cover ordinary exceptions, silent aborts, handlers that fail
 * themselves and the case with no handler. The last two send real signals and key events through
 * bound callbacks and expect the same treatment.
 */
#include "ui/bind.h"
#include "ui/connect.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler holds `this`, so TearDown has to remove it before the fixture is destroyed.
        // A test that installs its own handler replaces this one, and `handled` then stays empty.
        ui::setExceptionHandler([this](const std::exception& e) { handled.push_back(e.what()); });
    }
    void TearDown() override { ui::resetExceptionHandler(); }
    std::vector<std::string> handled;
};

TEST_F(GuardTest, ExceptionOfAHandlerReachesTheInstalledHandler)
{
    ui::MessageScript script;
    EXPECT_FALSE(ui::guarded([] { throw std::runtime_error("ORA-00942: table or view does not exist"); }));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], "ORA-00942: table or view does not exist");
    EXPECT_TRUE(script.shown().empty());
    // Work that ends normally gives true and reports nothing, so the count stays at 1.
    EXPECT_TRUE(ui::guarded([] {}));
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(GuardTest, SilentAbortReachesNobody)
{
    ui::MessageScript script;
    EXPECT_FALSE(ui::guarded([] { ui::abortSilently(); }));
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(script.shown().empty());
    // Also when handed over directly.
    ui::handleException(ui::SilentAbort());
    EXPECT_TRUE(handled.empty());
    // Without a handler an ordinary exception would open the default box. The script staying empty
    // shows that a silent abort is dropped on that path too.
    ui::resetExceptionHandler();
    EXPECT_FALSE(ui::guarded([] { ui::abortSilently(); }));
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(GuardTest, AThrowingHandlerDoesNotEscapeAndItsFailureIsShown)
{
    ui::MessageScript script;
    ui::setExceptionHandler([](const std::exception&) { throw std::runtime_error("falha no tratador"); });
    // Two exceptions are in play: "original" goes to the handler, and the handler's own replaces
    // it. One message with the second text is expected.
    EXPECT_NO_THROW(ui::guarded([] { throw std::runtime_error("original"); }));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, "falha no tratador");
    EXPECT_EQ(script.shown()[0].icon, ui::MsgIcon::Error);
    EXPECT_EQ(script.shown()[0].title, "Error");

    // A handler that aborts silently shows nothing.
    script.clear();
    ui::setExceptionHandler([](const std::exception&) { ui::abortSilently(); });
    ui::guarded([] { throw std::runtime_error("x"); });
    EXPECT_TRUE(script.shown().empty());

    // A handler that throws something that is no std::exception.
    ui::setExceptionHandler([](const std::exception&) { throw 42; });
    ui::guarded([] { throw std::runtime_error("x"); });
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, "Unknown error");
}

TEST_F(GuardTest, WithoutHandlerTheDefaultBoxGoesThroughTheMessageService)
{
    ui::resetExceptionHandler();
    EXPECT_FALSE(ui::hasExceptionHandler());
    ui::MessageScript script;
    ui::guarded([] { throw std::logic_error("sem tratador"); });
    // A thrown double has no what(), so the box falls back to a fixed text, while the logic_error
    // before it shows its own.
    ui::guarded([] { throw 3.5; });
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].text, "sem tratador");
    EXPECT_EQ(script.shown()[0].icon, ui::MsgIcon::Error);
    EXPECT_EQ(script.shown()[1].text, "Unknown error");
}

TEST_F(GuardTest, BoundHandlersRunInsideTheGuard)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* button = new QPushButton("B", &form);
    auto* edit1 = new QLineEdit(&form);
    auto* edit2 = new QLineEdit(&form);
    layout->addWidget(button);
    layout->addWidget(edit1);
    layout->addWidget(edit2);
    auto* action = new QAction("A", &form);
    int clicks = 0;
    // The count goes up before the throw, so it tells that the handler ran once even though it
    // failed.
    ui::onClicked(button, [&] {
        ++clicks;
        throw std::runtime_error("clique");
    });
    ui::onTriggered(action, [] { throw std::runtime_error("menu"); });
    ui::onFocusOut(edit1, [] { throw std::runtime_error("saida"); });
    // The signal's argument is part of the thrown text, so "texto z" also proves that arguments
    // pass through the guarded connection.
    ui::connectGuarded(edit2, &QLineEdit::textChanged, &form,
                       [](const QString& s) { throw std::runtime_error("texto " + s.toStdString()); });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Qt delivers focus changes only within an active window; without this the exit handler of
    // edit1 might not run.
    QApplication::setActiveWindow(&form);

    QTest::mouseClick(button, Qt::LeftButton); // a real click through the event loop
    action->trigger();
    edit1->setFocus();
    edit2->setFocus(); // edit1 loses the focus: its exit handler fails
    edit2->setText("z");
    EXPECT_EQ(clicks, 1);
    // The texts stand in the order of the actions above, one for each, so a lost, doubled or late
    // report would break the comparison.
    EXPECT_EQ(handled, (std::vector<std::string>{"clique", "menu", "saida", "texto z"}));
}

TEST_F(GuardTest, EventFilterThatFailsDoesNotConsumeTheEvent)
{
    QLineEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QApplication::setActiveWindow(&edit);
    edit.setFocus();
    // A filter that throws never returns its bool. The failure has to count as "not consumed", so
    // the edit still receives the key and shows "a".
    ui::onKeyPress(&edit, [](QKeyEvent*) -> bool { throw std::runtime_error("tecla"); });
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(edit.text(), QStringLiteral("a"));
    EXPECT_EQ(handled, std::vector<std::string>{"tecla"});
    // A filter that consumes keys keeps them from the control.
    ui::onKeyPress(&edit, [](QKeyEvent* k) { return k->key() == Qt::Key_B; });
    QTest::keyClick(&edit, Qt::Key_B);
    // Still "a" and not "ab": the true returned for Key_B stopped the key before the edit could
    // insert it.
    EXPECT_EQ(edit.text(), QStringLiteral("a"));
}

} // namespace
