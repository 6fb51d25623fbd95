#include "ui/language.h"
#include "ui/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct LanguageGuard {
    // The active language is shared by the whole process, so it goes back to 1 for the tests that
    // rely on the default.
    ~LanguageGuard() { ui::setActiveLanguage(1); }
};

struct TitleCase {
    int language;
    ui::MsgIcon icon;
    const char* title;
};

TEST(MessageCaptions, EmptyTitleTakesTheIconCaptionOfTheLanguage)
{
    LanguageGuard restore;
    // Languages 1 and 3 expect the same English captions; only 2 differs, and even there Error
    // stays "Error". Values outside 1 to 3 fall back to language 1.
    const TitleCase cases[] = {
        {1, ui::MsgIcon::Warning, "Warning"},
        {2, ui::MsgIcon::Warning, "Advertencia"},
        {3, ui::MsgIcon::Warning, "Warning"},
        {1, ui::MsgIcon::Error, "Error"},
        {2, ui::MsgIcon::Error, "Error"},
        {2, ui::MsgIcon::Information, "Información"},
        {3, ui::MsgIcon::Information, "Information"},
        {1, ui::MsgIcon::Question, "Confirm"},
        {2, ui::MsgIcon::Question, "Confirmar"},
        {3, ui::MsgIcon::Question, "Confirm"},
        {7, ui::MsgIcon::Question, "Confirm"}, // out of range behaves as Portuguese
        {0, ui::MsgIcon::Information, "Information"},
    };
    for (const auto& c : cases) {
        ui::setActiveLanguage(c.language);
        // A new script for each case, so shown()[0] is the message of this case and not of an
        // earlier one.
        ui::MessageScript script;
        ui::messageBox("texto", "", c.icon, ui::BtnOk);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].title, c.title) << "language " << c.language;
    }
}

TEST(MessageCaptions, GivenTitleIsKept)
{
    ui::MessageScript script;
    ui::warning("Data inválida", ".:: Advertência ::.");
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].title, ".:: Advertência ::.");
    EXPECT_EQ(script.shown()[0].text, "Data inválida");
    EXPECT_EQ(script.shown()[0].icon, ui::MsgIcon::Warning);
    EXPECT_EQ(script.shown()[0].buttons, ui::BtnOk);
}

struct ButtonCase {
    ui::MsgButton button;
    const char* pt;
    const char* es;
    const char* en;
};

TEST(MessageCaptions, ButtonCaptionsByLanguage)
{
    const ButtonCase cases[] = {
        {ui::BtnYes, "&Yes", "&Sí", "&Yes"},
        {ui::BtnNo, "&No", "&No", "&No"},
        {ui::BtnOk, "OK", "OK", "OK"},
        {ui::BtnCancel, "Cancel", "Cancelar", "Cancel"},
        {ui::BtnAbort, "&Abort", "&Abortar", "&Abort"},
        {ui::BtnRetry, "&Retry", "&Reintente", "&Retry"},
        {ui::BtnIgnore, "&Ignore", "&Pasar por alto", "&Ignore"},
        {ui::BtnAll, "&All", "&Todo", "&All"},
        {ui::BtnNoToAll, "N&o to All", "N&o a todo", "N&o to All"},
        {ui::BtnYesToAll, "Yes to &All", "Sí &a todo", "Yes to &All"},
        {ui::BtnHelp, "&Help", "&Ayudar", "&Help"},
    };
    for (const auto& c : cases) {
        // The language is passed as an argument, so the active one is not touched and needs no
        // restoring. 9 must give the captions of 1.
        EXPECT_EQ(ui::buttonCaption(c.button, 1), c.pt);
        EXPECT_EQ(ui::buttonCaption(c.button, 2), c.es);
        EXPECT_EQ(ui::buttonCaption(c.button, 3), c.en);
        EXPECT_EQ(ui::buttonCaption(c.button, 9), c.pt);
    }
}

TEST(MessageScript, AnswersFromTheQueueThenTheFirstOfferedButton)
{
    ui::MessageScript script;
    // The one queued answer is used up by the first confirm; the calls after it are answered from
    // the buttons they offer.
    script.answer(ui::MsgResult::No);
    EXPECT_FALSE(ui::confirm("Confirma?"));
    EXPECT_TRUE(ui::confirm("Confirma de novo?")); // queue empty: Yes
    EXPECT_EQ(ui::messageBox("x", "", ui::MsgIcon::None, ui::BtnOk | ui::BtnCancel), ui::MsgResult::Ok);
    // Without a queued answer Cancel is not chosen here while Ok, No or Yes is offered, and in the
    // next call Yes comes before No.
    EXPECT_EQ(ui::messageBox("x", "", ui::MsgIcon::None, ui::BtnNo | ui::BtnCancel), ui::MsgResult::No);
    EXPECT_EQ(ui::messageBox("x", "", ui::MsgIcon::None, ui::BtnYes | ui::BtnNo | ui::BtnCancel), ui::MsgResult::Yes);
    // Two confirms and three boxes: answered messages are recorded whether the answer came from
    // the queue or not.
    ASSERT_EQ(script.shown().size(), 5u);
    EXPECT_EQ(script.shown()[0].text, "Confirma?");
    EXPECT_EQ(script.shown()[0].buttons, ui::BtnYes | ui::BtnNo);
    EXPECT_EQ(script.shown()[1].text, "Confirma de novo?");
}

TEST(MessageScript, HookSeesTheMessageAndUninstallsOnDestruction)
{
    std::string seen;
    {
        ui::MessageScript script;
        // `seen` is declared outside the block, so it outlives the script whose hook writes to it
        // and can be read after the script is gone.
        script.onShow = [&](const ui::ShownMessage& m) { seen = m.text; };
        ui::information("feito");
    }
    EXPECT_EQ(seen, "feito");
    // With no script a real box is shown: close it from a timer and check
    // that it was a real modal box with the expected contents.
    QString title;
    // Has to be queued before the message is shown, because that call blocks until the box closes.
    // The timer fires inside the box's event loop, when the box is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        box->buttons().front()->click();
    });
    ui::information("real");
    // The call gave no title, so the caption for language 1 is expected in the real window as
    // well.
    EXPECT_EQ(title, QStringLiteral("Information"));
}

TEST(MessageBoxReal, SpanishButtonsAndTheClickedAnswer)
{
    LanguageGuard restore;
    ui::setActiveLanguage(2);
    QStringList captions;
    QString title;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        QAbstractButton* no = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            captions << b->text();
            // The button is found by its caption, and the result checked below must then match it:
            // this ties the visible text to the returned value.
            if (b->text() == QStringLiteral("&No")) no = b;
        }
        ASSERT_NE(no, nullptr);
        no->click();
    });
    const ui::MsgResult r = ui::messageBox("¿Seguro?", "", ui::MsgIcon::Question, ui::BtnYes | ui::BtnNo);
    EXPECT_EQ(r, ui::MsgResult::No);
    EXPECT_EQ(title, QStringLiteral("Confirmar"));
    // QMessageBox orders its buttons by platform, so the captions are sorted before they are
    // compared. The exact list also rules out extra buttons.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&No"), QStringLiteral("&Sí")}));
}

} // namespace
