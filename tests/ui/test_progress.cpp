// The progress of a long run: when its window shows (only after the delay,
// only while the run works), what it shows, the three ways to cancel, work
// on a thread of its own with the event loop alive, work in slices, and
// the observer of the steps.
#include "support/time_limit.h"
#include "ui/guard.h"
#include "ui/progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Work that goes on until it is interrupted (or gives up after 20 s).
struct Interruptible {
    std::atomic<bool> stop{false};
    std::atomic<int> interrupts{0};
    std::atomic<bool> gaveUp{false};
    void work()
    {
        for (int i = 0; i < 2000 && !stop; ++i) sleepMs(10);
        gaveUp = !stop;
    }
    std::function<void()> interrupt()
    {
        return [this] {
            ++interrupts;
            stop = true;
        };
    }
};

// Calls `fn` with the progress window once it shows.
void whenShown(ui::Progress& p, std::function<void(QDialog&)> fn)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &p, fn] {
        if (p.window() && p.window()->isVisible()) {
            poll->stop();
            poll->deleteLater();
            fn(*p.window());
        }
    });
    poll->start(10);
}

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.setWindowTitle("EST026 - Estoque Físico Valorizado");
        owner.resize(400, 300);
        owner.show();
    }
    void TearDown() override { ui::setProgressObserver(nullptr); }
    QWidget owner;
};

} // namespace

TEST_F(ProgressTest, ShowsOnlyOnceTheRunHasGoneOnForItsDelay)
{
    {
        // A run shorter than the delay shows nothing.
        ui::Progress p(&owner, 400);
        p.setStep("Consultando o estoque…");
        p.run([] { sleepMs(50); });
        EXPECT_EQ(p.window(), nullptr);
    }
    ui::Progress p(&owner, 300);
    p.setStep("Consultando o estoque…");
    struct Sample {
        qint64 ms;
        bool shown;
    };
    std::vector<Sample> samples;
    QElapsedTimer since;
    since.start();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        samples.push_back({since.elapsed(), p.window() && p.window()->isVisible()});
    });
    probe.start(10);
    p.run([] { sleepMs(1200); });
    ASSERT_FALSE(samples.empty());
    for (const Sample& s : samples) {
        if (s.ms < 300) { EXPECT_FALSE(s.shown) << "shown at " << s.ms << " ms"; }
    }
    EXPECT_TRUE(samples.back().shown);
    // What it shows: the step, a busy bar and Cancelar, modal over the
    // run's window.
    QDialog* w = p.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), &owner);
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(w->windowTitle(), owner.windowTitle());
    auto* label = w->findChild<QLabel*>("lblPasso");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "Consultando o estoque…");
    p.setStep("Montando página 3…");
    EXPECT_EQ(label->text().toStdString(), "Montando página 3…");
    ASSERT_NE(p.cancelButton(), nullptr);
    EXPECT_EQ(p.cancelButton()->text(), "Cancelar");
    EXPECT_TRUE(p.cancelButton()->isEnabled());
}

TEST_F(ProgressTest, TheEventLoopRunsWhileTheWorkRunsAside)
{
    ui::Progress p(&owner);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    std::thread::id workThread;
    p.run([&] {
        workThread = std::this_thread::get_id();
        sleepMs(1000);
    });
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_GE(ticks, 5); // about 50 when the machine is idle; none if the loop stood still
}

TEST_F(ProgressTest, CancelarEscAndTheCloseBoxEachStopTheRunSilently)
{
    struct Way {
        const char* name;
        std::function<void(ui::Progress&, QDialog&)> act;
    };
    const Way ways[] = {
        {"Cancelar", [](ui::Progress& p, QDialog&) { QTest::mouseClick(p.cancelButton(), Qt::LeftButton); }},
        {"Esc", [](ui::Progress&, QDialog& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box",
         [](ui::Progress&, QDialog& w) {
             QCloseEvent e;
             QApplication::sendEvent(&w, &e);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Interruptible work;
        ui::Progress p(&owner, 100);
        p.setStep("Gerando estoque na data base…");
        whenShown(p, [&](QDialog& w) { way.act(p, w); });
        EXPECT_THROW(p.run([&] { work.work(); }, work.interrupt()), ui::SilentAbort);
        EXPECT_TRUE(p.cancelled());
        EXPECT_GE(work.interrupts.load(), 1);
        EXPECT_FALSE(work.gaveUp.load());
        ASSERT_NE(p.window(), nullptr);
        EXPECT_TRUE(p.window()->isVisible()); // until the run is over
        EXPECT_FALSE(p.cancelButton()->isEnabled());
        // Nothing more runs under a cancelled progress.
        bool ran = false;
        EXPECT_THROW(p.run([&] { ran = true; }), ui::SilentAbort);
        EXPECT_FALSE(ran);
        EXPECT_FALSE(p.keepAlive());
    }
}

TEST_F(ProgressTest, TheInterruptIsRepeatedUntilTheWorkEnds)
{
    testsupport::TimeLimit limit(30);
    // Work that misses the first interrupts (as a statement that had not
    // started yet when the first came) still ends; it gives up after 10 s,
    // at about 200 interrupts when they are repeated.
    std::atomic<int> interrupts{0};
    std::atomic<bool> gaveUp{false};
    ui::Progress p(&owner, 0);
    whenShown(p, [&](QDialog&) { p.cancel(); });
    EXPECT_THROW(p.run(
                     [&] {
                         QElapsedTimer t;
                         t.start();
                         while (interrupts < 4 && !(gaveUp = t.elapsed() > 10000)) sleepMs(5);
                     },
                     [&] { ++interrupts; }),
                 ui::SilentAbort);
    EXPECT_GE(interrupts.load(), 4);
    EXPECT_FALSE(gaveUp.load()) << "the work waited in vain for the interrupt to come again";
}

TEST_F(ProgressTest, AThrowOutOfTheLoopEndsTheWorkBeforeItLeaves)
{
    testsupport::TimeLimit limit(30);
    // Something of the event loop throws while the work still runs: run()
    // passes the exception on only once the work's thread has ended (the
    // work interrupted, not waited for to its end), and the interrupter's
    // thread has ended too.
    struct Case {
        const char* what;
        int delayMs; // the progress window's
        bool interruptible;
    };
    const Case cases[] = {
        {"before the window shows, an interrupt given", 5000, true},
        {"with the window shown, an interrupt given", 0, true},
        {"without an interrupt: the work is waited for", 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> stop{false}, workEnded{false};
        std::atomic<int> interrupts{0};
        std::atomic<int> interruptsRunning{0};
        ui::Progress p(&owner, c.delayMs);
        QTimer::singleShot(200, [] { throw std::runtime_error("falha no laço de eventos"); });
        QElapsedTimer t;
        t.start();
        try {
            p.run(
                [&] {
                    // 20 s unless interrupted; 1 s without an interrupt to wait for.
                    const int ms = c.interruptible ? 20000 : 1000;
                    for (int i = 0; i < ms / 10 && !stop; ++i) sleepMs(10);
                    workEnded = true;
                },
                c.interruptible ? std::function<void()>([&] {
                    ++interruptsRunning;
                    ++interrupts;
                    stop = true;
                    sleepMs(20);
                    --interruptsRunning;
                })
                                : std::function<void()>());
            ADD_FAILURE() << "the loop's exception was lost";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "falha no laço de eventos");
        }
        EXPECT_TRUE(workEnded.load()) << "run() left with the work still running";
        EXPECT_EQ(interruptsRunning.load(), 0) << "run() left with an interrupt still running";
        if (c.interruptible) {
            EXPECT_GE(interrupts.load(), 1);
            EXPECT_LT(t.elapsed(), 15000) << "the work was waited for instead of interrupted";
            // Nothing calls the interrupt any more.
            const int sent = interrupts;
            sleepMs(200);
            EXPECT_EQ(interrupts.load(), sent);
        }
        EXPECT_FALSE(p.cancelled()) << "a failed run is not a cancelled one";
        // The progress goes on for the next step.
        int done = 0;
        p.run([&] { done = 1; });
        EXPECT_EQ(done, 1);
    }
}

TEST_F(ProgressTest, ASlowInterruptIsSentAsideAndTheLoopGoesOn)
{
    // A server-side cancel waits for the server's answer: the windows do
    // not wait with it.
    ui::Progress p(&owner, 0);
    std::atomic<bool> stop{false};
    std::thread::id interruptThread;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    whenShown(p, [&](QDialog&) {
        p.cancel();
        tick.start(20);
    });
    EXPECT_THROW(p.run(
                     [&] {
                         for (int i = 0; i < 2000 && !stop; ++i) sleepMs(10);
                     },
                     [&] {
                         if (stop.exchange(true)) return;
                         interruptThread = std::this_thread::get_id();
                         sleepMs(800);
                     }),
                 ui::SilentAbort);
    EXPECT_NE(interruptThread, std::thread::id());
    EXPECT_NE(interruptThread, std::this_thread::get_id());
    EXPECT_GE(ticks, 5); // about 40 when the machine is idle; none if the loop waited for the interrupt
}

TEST_F(ProgressTest, TheWorksFailureReachesTheCaller)
{
    ui::Progress p(&owner);
    try {
        p.run([] { throw std::runtime_error("ORA-00942: table or view does not exist"); });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ORA-00942: table or view does not exist");
    }
    EXPECT_FALSE(p.cancelled());
    // The progress goes on for the next step.
    int done = 0;
    p.run([&] { done = 1; });
    EXPECT_EQ(done, 1);
}

TEST_F(ProgressTest, WorkInSlicesKeepsTheLoopAliveAndStopsWhenCancelled)
{
    ui::Progress p(&owner, 200);
    bool queuedRan = false;
    QMetaObject::invokeMethod(
        &owner, [&] { queuedRan = true; }, Qt::QueuedConnection);
    QElapsedTimer t;
    t.start();
    int slices = 0;
    while (t.elapsed() < 600) {
        ASSERT_TRUE(p.keepAlive());
        sleepMs(5);
        ++slices;
    }
    EXPECT_TRUE(queuedRan);
    ASSERT_NE(p.window(), nullptr);
    EXPECT_TRUE(p.window()->isVisible());
    QTest::keyClick(p.window(), Qt::Key_Escape);
    EXPECT_TRUE(p.cancelled());
    EXPECT_FALSE(p.keepAlive());
}

TEST_F(ProgressTest, NoWindowWhileTheRunIsNotWorking)
{
    // A message box of the run's own (its event loop) gets no progress
    // window over it: the window waits for the run to work again.
    ui::Progress p(&owner, 50);
    QTest::qWait(300);
    EXPECT_EQ(p.window(), nullptr);
    p.keepAlive();
    ASSERT_NE(p.window(), nullptr);
    EXPECT_TRUE(p.window()->isVisible());
}

TEST_F(ProgressTest, TheObserverHearsEveryStepAndTheEnd)
{
    std::vector<std::string> heard;
    ui::setProgressObserver([&](const std::string& s) { heard.push_back(s); });
    {
        ui::Progress p(&owner);
        p.setStep("Consultando o estoque…");
        p.setStep("Montando página 1…");
        p.setStep("Imprimindo página 1 de 2…");
    }
    const std::vector<std::string> expected = {"Consultando o estoque…", "Montando página 1…",
                                               "Imprimindo página 1 de 2…", ""};
    EXPECT_EQ(heard, expected);
}
