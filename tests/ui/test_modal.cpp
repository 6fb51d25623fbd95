/*
 * Tests how dialogs are run and who owns the application's windows. With a ModalScript present,
 * execModal asks its hook for the result and records the dialog without showing it; without one
 * the dialog runs in a real modal loop. The last test follows the application object from creating
 * its handle to destroying what it owns.
 */
#include "ui/application.h"
#include "ui/modal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(ModalService, ScriptDecidesTheResultAndShowsNothing)
{
    QDialog dlg;
    dlg.setObjectName("F_Teste");
    dlg.setWindowTitle("Título");
    ui::ModalScript script;
    // Starts as true, so the false expected below can only come from the hook having run.
    bool visibleDuringShow = true;
    script.onShow = [&](QDialog& d) {
        visibleDuringShow = d.isVisible();
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(ui::execModal(dlg), int(QDialog::Accepted));
    EXPECT_FALSE(visibleDuringShow);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].objectName, "F_Teste");
    EXPECT_EQ(script.shown()[0].title, "Título");
    EXPECT_EQ(script.shown()[0].className, "QDialog");
}

TEST(ModalService, WithoutScriptTheDialogRunsModally)
{
    QDialog dlg;
    bool wasModalVisible = false;
    // Queued first, since execModal blocks; the timer fires in the dialog's own loop.
    QTimer::singleShot(0, [&] {
        wasModalVisible = dlg.isVisible() && QApplication::activeModalWidget() == &dlg;
        // 7 is neither Accepted nor Rejected, so getting it back shows that the result passes
        // through unchanged.
        dlg.done(7);
    });
    EXPECT_EQ(ui::execModal(dlg), 7);
    EXPECT_TRUE(wasModalVisible);
}

TEST(ApplicationObject, OwnsWindowsAndCreatesItsHandleOnRequest)
{
    auto& app = ui::Application::instance();
    // The test expects to start without a handle; destroyOwned() at the end leaves that state
    // again.
    EXPECT_FALSE(app.hasHandle());
    EXPECT_EQ(app.handleWindow(), nullptr);
    app.createHandle();
    EXPECT_TRUE(app.hasHandle());
    QWidget* h = app.handleWindow();
    app.createHandle();
    // A second createHandle() keeps the existing window, so pointers to it stay valid.
    EXPECT_EQ(app.handleWindow(), h);

    // QPointer turns null when its object is deleted, which makes the deletion by destroyOwned()
    // visible.
    QPointer<QDialog> owned = new QDialog(app.ownerWidget());
    EXPECT_TRUE(owned->isWindow());
    EXPECT_EQ(app.owner(), app.ownerWidget());

    QPointer<QObject> later = new QObject;
    later->deleteLater();
    app.processMessages(); // deferred deletes run
    EXPECT_TRUE(later.isNull());

    app.destroyOwned();
    EXPECT_TRUE(owned.isNull());
    EXPECT_FALSE(app.hasHandle());
}

} // namespace
