#include "ui/progress.h"

#include "ui/guard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace ui {

namespace {

std::function<void(const std::string&)>& observer()
{
    static std::function<void(const std::string&)> o;
    return o;
}

void tell(const std::string& step)
{
    if (observer()) observer()(step);
}

// How often a run lets the event loop in when it works in slices, and how
// often an interrupt is repeated while cancelled work still runs.
constexpr int kSliceMs = 30;
constexpr int kInterruptMs = 50;

// The window: closing it (the close box) or Esc is Cancelar; it stays
// until the run ends.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget* parent, std::function<void()> onCancel)
        : QDialog(parent), onCancel_(std::move(onCancel)) { }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        onCancel_();
    }
    void reject() override { onCancel_(); }

private:
    std::function<void()> onCancel_;
};

} // namespace

void setProgressObserver(std::function<void(const std::string& step)> o) { observer() = std::move(o); }

Progress::Progress(QWidget* over, int delayMs)
    : over_(over), delayMs_(delayMs), delay_(std::make_unique<QTimer>()), waker_(std::make_unique<QObject>())
{
    started_.start();
    lastEvents_.start();
    delay_->setSingleShot(true);
    delay_->setTimerType(Qt::PreciseTimer);
    QObject::connect(delay_.get(), &QTimer::timeout, [this] { showWindow(); });
    delay_->start(delayMs_);
}

Progress::~Progress()
{
    delay_->stop();
    if (window_) {
        window_->hide();
        delete window_.data();
    }
    tell(std::string());
}

QDialog* Progress::window() const { return window_.data(); }

void Progress::setStep(const std::string& text)
{
    step_ = text;
    if (label_) label_->setText(QString::fromStdString(step_));
    tell(step_);
}

void Progress::cancel()
{
    if (cancelled_) return;
    cancelled_ = true;
    if (button_) button_->setEnabled(false);
    if (wakeInterrupter_) wakeInterrupter_();
}

void Progress::showWindow()
{
    if (!busy_ || window_) return; // the next run() or keepAlive() shows it
    if (started_.elapsed() < delayMs_) {
        // A timer may fire a little early: the window waits for its time.
        if (!window_) delay_->start(static_cast<int>(delayMs_ - started_.elapsed()) + 1);
        return;
    }
    auto* w = new ProgressWindow(over_, [this] { cancel(); });
    window_ = w;
    w->setObjectName(QStringLiteral("F_Progresso"));
    w->setWindowTitle(over_ ? over_->windowTitle() : QString());
    w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    w->setWindowModality(Qt::ApplicationModal);
    auto* root = new QVBoxLayout(w);
    label_ = new QLabel(QString::fromStdString(step_), w);
    label_->setObjectName(QStringLiteral("lblPasso"));
    label_->setMinimumWidth(320);
    root->addWidget(label_);
    auto* bar = new QProgressBar(w);
    bar->setRange(0, 0); // busy: how long the step takes is not known
    bar->setTextVisible(false);
    root->addWidget(bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    button_ = new QPushButton(QStringLiteral("Cancelar"), w);
    button_->setObjectName(QStringLiteral("btnCancelar"));
    button_->setEnabled(!cancelled_);
    QObject::connect(button_, &QPushButton::clicked, w, [this] { guarded([this] { cancel(); }); });
    buttons->addWidget(button_);
    buttons->addStretch(1);
    root->addLayout(buttons);
    w->adjustSize();
    if (over_) {
        const QRect g = over_->frameGeometry();
        w->move(g.center() - w->rect().center());
    }
    w->show(); // a new window shows on top
    w->activateWindow();
    button_->setFocus();
}

void Progress::processEvents(bool wait)
{
    // Until the window shows, the user's input waits for the end of the run.
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (!window_) flags |= QEventLoop::ExcludeUserInputEvents;
    if (wait) flags |= QEventLoop::WaitForMoreEvents;
    QCoreApplication::processEvents(flags);
    lastEvents_.restart();
}

bool Progress::keepAlive()
{
    busy_ = true;
    if (!window_ && started_.elapsed() >= delayMs_) showWindow();
    if (lastEvents_.elapsed() >= kSliceMs) processEvents(false);
    busy_ = false;
    return !cancelled_;
}

void Progress::run(const std::function<void()>& work, const std::function<void()>& interrupt)
{
    if (cancelled_) abortSilently();
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    QObject* waker = waker_.get();

    // The interrupt is sent from a thread of its own: a server-side cancel
    // opens a connection of its own and waits for the server's answer,
    // which the windows should not wait for.
    std::mutex mutex;
    std::condition_variable wake;
    bool over = false; // the work has ended: the interrupter goes
    bool abandoned = false; // the caller leaves with an exception: the work is interrupted
    std::atomic<bool> interrupterEnded{false};
    std::thread interrupter, worker;

    // The two threads use this function's locals: whatever way it is left
    // (an exception out of the event loop too), both have ended first.  A
    // run left that way is of no use any more: its work is interrupted
    // rather than waited for to the end.
    struct Threads {
        Progress& progress;
        std::thread &worker, &interrupter;
        std::mutex& mutex;
        std::condition_variable& wake;
        bool &over, &abandoned;
        ~Threads()
        {
            progress.wakeInterrupter_ = nullptr;
            progress.busy_ = false;
            if (worker.joinable()) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    abandoned = true;
                }
                wake.notify_all();
                worker.join();
            }
            if (interrupter.joinable()) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    over = true;
                }
                wake.notify_all();
                interrupter.join();
            }
        }
    } threads{*this, worker, interrupter, mutex, wake, over, abandoned};

    if (interrupt) {
        interrupter = std::thread([&] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                for (;;) {
                    wake.wait(lock, [&] { return over || abandoned || cancelled_.load(); });
                    if (over) break;
                    lock.unlock();
                    interrupt();
                    lock.lock();
                    // Again until the work ends: a statement may start after
                    // the interrupt reached the database.
                    wake.wait_for(lock, std::chrono::milliseconds(kInterruptMs), [&] { return over; });
                    if (over) break;
                }
            }
            interrupterEnded = true;
            QMetaObject::invokeMethod(
                waker, [] {}, Qt::QueuedConnection);
        });
        wakeInterrupter_ = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            wake.notify_all();
        };
    }

    busy_ = true;
    if (!window_ && started_.elapsed() >= delayMs_) showWindow();
    worker = std::thread([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(
            waker, [] {}, Qt::QueuedConnection); // wakes the loop below
    });
    while (!done) processEvents(true);
    worker.join();
    busy_ = false;
    if (interrupter.joinable()) {
        wakeInterrupter_ = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            over = true;
        }
        wake.notify_all();
        // An interrupt under way may still wait for its server.
        while (!interrupterEnded) processEvents(true);
        interrupter.join();
    }
    if (cancelled_) abortSilently();
    if (failure) std::rethrow_exception(failure);
}

} // namespace ui
