// A run stopped with Cancelar at each of its steps (the base-date stock,
// the statement, the pages counted, the pages printed to a file) ends
// silently, with no preview and no file, and leaves the window ready: the
// next run gives what an uninterrupted one gives.  A second click while a
// run works is turned away.
#include "fixture.h"

#include "data/helpers.h"
#include "db/db.h"
#include "kit/DateEdit.h"
#include "report/report.h"
#include "run_rows.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/progress.h"

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Errors = rwtest::Recorder;

// The rows of the last run, every field as text but the run's moment.
std::string rowsOf(TF_REstoqueFisicoValorizadoQuelmar& w)
{
    db::Query& q = *w.Q_Linha;
    if (!q.active()) return "(closed)";
    return testsupport::rowsWithoutMoment(q);
}

// Cancelar pressed as soon as a step whose text begins with `prefix`
// starts.  For the statement, while it works on its thread: the statement
// waits (in its before-open step) until Cancelar was pressed from the event
// loop the run keeps going, then runs into the interrupt.  Other steps are
// cancelled at once.
struct CancelAt {
    std::string prefix;
    TF_REstoqueFisicoValorizadoQuelmar& w;
    bool done = false;
    std::atomic<bool> armed{false}, pressed{false};
    std::function<void(db::Query&)> beforeOpen;
    CancelAt(std::string p, TF_REstoqueFisicoValorizadoQuelmar& window) : prefix(std::move(p)), w(window)
    {
        beforeOpen = w.Q_Linha->beforeOpen;
        w.Q_Linha->beforeOpen = [this](db::Query& q) {
            beforeOpen(q);
            while (armed && !pressed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        ui::setProgressObserver([this](const std::string& step) {
            if (done || step.rfind(prefix, 0) != 0) return;
            done = true;
            ui::Progress* progress = w.ProgressoDaExecucao();
            ASSERT_NE(progress, nullptr);
            if (step != "Consultando o estoque…") return progress->cancel();
            armed = true;
            QTimer::singleShot(0, [this, progress] {
                progress->cancel();
                pressed = true;
            });
        });
    }
    ~CancelAt()
    {
        ui::setProgressObserver(nullptr);
        w.Q_Linha->beforeOpen = beforeOpen;
    }
};

void registraSaidas()
{
    rwtest::exec("update norva_pcp.lote_entrada set data_movimentacao_saida = data_producao + 1 "
                 "where nvl(expedido,0)+nvl(cancelado,0) > 0 and data_movimentacao_saida is null");
}

} // namespace

TEST(Cancel, AtEachStepTheRunEndsSilentlyAndTheNextOneIsWhole)
{
    registraSaidas();
    struct Case {
        const char* step;
        bool preview;
        bool baseDate;
    };
    const Case cases[] = {
        {"Gerando estoque na data base…", true, true}, {"Consultando o estoque…", true, false},
        {"Consultando o estoque…", false, true},       {"Montando página 1…", true, false},
        {"Montando página 1…", false, false},          {"Imprimindo página 1 de ", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.preview ? " (preview)" : " (print to a file)"));
        ui::MessageScript messages;
        Errors errors;
        auto w = rwtest::shownWindow();
        int previews = 0;
        int previewPages = 0;
        w->MostraPrevia = [&](report::Report& r) {
            ++previews;
            previewPages = r.pageCount();
        };
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("estoque.pdf"));
        w->ArquivoImpressao = pdf.toStdString();
        w->chkListarSomenteCaixasDisponivel->setChecked(false);
        if (c.baseDate) {
            w->ckbDataBase->setChecked(true);
            w->edtDataBase->SetDate(std::floor(DataHoraServidor()));
        }
        TPrintToolButton* button = c.preview ? w->B_Visualiza : w->B_Imprime;

        // What a run gives when nobody stops it.
        button->click();
        ASSERT_TRUE(messages.shown().empty()) << messages.shown().front().text;
        ASSERT_TRUE(errors.seen.empty()) << errors.seen.front();
        const std::string rows = rowsOf(*w);
        const int pages = w->ppReport_Linha()->pageCount();
        ASSERT_GT(pages, 0);
        if (c.preview) {
            ASSERT_EQ(previews, 1);
            EXPECT_EQ(previewPages, pages);
        } else {
            ASSERT_TRUE(QFile::exists(pdf));
            ASSERT_TRUE(QFile::remove(pdf));
        }

        {
            CancelAt cancel(c.step, *w);
            button->click();
            EXPECT_TRUE(cancel.done);
        }
        EXPECT_TRUE(messages.shown().empty()); // the silent abort: no message
        EXPECT_TRUE(errors.seen.empty()) << errors.seen.front();
        EXPECT_EQ(previews, c.preview ? 1 : 0); // no preview
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()); // no file, none aside
        EXPECT_FALSE(w->isRunning()); // ready
        EXPECT_EQ(w->ProgressoDaExecucao(), nullptr);

        button->click();
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_TRUE(errors.seen.empty());
        EXPECT_EQ(rowsOf(*w), rows);
        EXPECT_EQ(w->ppReport_Linha()->pageCount(), pages);
        if (c.preview) {
            EXPECT_EQ(previews, 2);
            EXPECT_EQ(previewPages, pages);
        } else {
            EXPECT_TRUE(QFile::exists(pdf));
        }
    }
}

TEST(Cancel, NoSecondRunWhileOneWorks)
{
    ui::MessageScript messages;
    Errors errors;
    auto w = rwtest::shownWindow();
    rwtest::Sent sent;
    rwtest::recordOpens(*w, sent);
    int previews = 0;
    w->MostraPrevia = [&](report::Report&) { ++previews; };
    bool secondCall = false;
    std::atomic<bool> armed{true}, secondClick{false};
    // The statement waits on its thread until the second click was made.
    auto beforeOpen = w->Q_Linha->beforeOpen;
    w->Q_Linha->beforeOpen = [&](db::Query& q) {
        beforeOpen(q);
        while (armed && !secondClick) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    ui::setProgressObserver([&](const std::string& step) {
        if (step != "Consultando o estoque…" || !armed) return;
        // While the statement runs, the event loop goes on: a click there
        // is turned away, and so is a call of the run itself.
        QTimer::singleShot(0, [&] {
            w->B_Visualiza->click();
            secondCall = !ui::guarded([&] { w->Imprime_Visualiza(w->B_Visualiza); });
            secondClick = true;
        });
    });
    w->B_Visualiza->click();
    armed = false;
    ui::setProgressObserver(nullptr);
    EXPECT_TRUE(secondClick);
    EXPECT_TRUE(secondCall); // refused silently
    EXPECT_EQ(sent.opens, 1);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_TRUE(errors.seen.empty());
    // After it, a click works again.
    w->B_Visualiza->click();
    EXPECT_EQ(sent.opens, 2);
    EXPECT_EQ(previews, 2);
}
