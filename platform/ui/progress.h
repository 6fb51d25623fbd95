// The progress of a long run: a modal window over the run's window, shown
// only when the run has not finished after a delay (half a second), with
// the step in words and a "Cancelar" button (Esc and the close box too).
// It shows only while the run works (in run() or keepAlive()): a message box
// of the run's own meanwhile has no progress window over it.
//
// Work handed to run() goes to a thread of its own while this thread's event
// loop goes on, so that the windows repaint; until the window shows, user
// input waits (it reaches the windows after the run), and once it shows the
// window is modal.  Work done on this thread in slices calls keepAlive()
// between slices.  Cancelling calls the interrupt given to run() (again and
// again until the work ends) and ends the run with the silent abort.
//
//     ui::Progress progress(window);
//     progress.setStep("Consultando o estoque…");
//     progress.run([&] { query.open(); }, [&] { database.cancel(); });
//     for (int page = 1; page <= n; ++page) {
//         progress.setStep(...);
//         if (!progress.keepAlive()) ui::abortSilently();
//         ...
//     }
#pragma once

#include <QElapsedTimer>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QLabel;
class QObject;
class QPushButton;
class QTimer;
class QWidget;

namespace ui {

class Progress {
public:
    // `over`: the run's window (the progress window is centred over it);
    // `delayMs`: how long a run goes before the window shows.
    explicit Progress(QWidget* over, int delayMs = 500);
    ~Progress(); // closes the window; observers hear an empty step
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The step in words, shown in the window (and to the observer).
    void setStep(const std::string& text);
    const std::string& step() const { return step_; }

    // Runs `work` on a thread of its own and returns when it has ended, the
    // event loop running meanwhile.  Once the run is cancelled `interrupt`
    // is called, on a third thread (it may wait for a server), and then
    // every 50 ms until the work ends.
    // The work's exception is raised here; a cancelled run ends with the
    // silent abort instead (whatever the work did), also when it was
    // cancelled before.  An exception out of the event loop meanwhile
    // leaves only after the work's thread has ended: the work is
    // interrupted as for a cancel (without marking the run cancelled) and
    // waited for.
    void run(const std::function<void()>& work, const std::function<void()>& interrupt = {});

    // For work in slices on this thread: lets the event loop run when it
    // has not for a while (the window shows when its time has come).  False
    // once the run is cancelled.
    bool keepAlive();

    // Cancelar: what the button, Esc and the close box do.
    void cancel();
    bool cancelled() const { return cancelled_; }

    // The window, once shown (null before).
    QDialog* window() const;
    QPushButton* cancelButton() const { return button_; }

private:
    void showWindow();
    void processEvents(bool wait);

    QPointer<QWidget> over_;
    int delayMs_;
    QElapsedTimer started_;
    QElapsedTimer lastEvents_;
    std::string step_;
    std::atomic<bool> cancelled_{false}; // read by the interrupting thread
    bool busy_ = false; // in run() or keepAlive(): the window may show
    std::function<void()> wakeInterrupter_; // set while run() has an interrupt
    QPointer<QDialog> window_;
    QLabel* label_ = nullptr;
    QPushButton* button_ = nullptr;
    std::unique_ptr<QTimer> delay_;
    std::unique_ptr<QObject> waker_; // woken by the work's thread when it ends
};

// Hears every step of every run (an empty step: the run is over), e.g. a
// command-line tool's progress line.  One observer; none removes it.
void setProgressObserver(std::function<void(const std::string& step)> observer);

} // namespace ui
