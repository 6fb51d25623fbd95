// A long run of the report window, driven offscreen, with a timer probe on
// the GUI event loop.
//
//   est026-bench-responsive SETTINGS DATABASE
//
// SETTINGS names the deployment settings (user, passwords); DATABASE the
// plant (a file or a postgresql:// URI).  With every company and every
// warehouse, the analytic option, it measures:
//   - the longest stall of the event loop (the longest time between two
//     ticks of a 5 ms timer) over a preview run (until page 1 is drawn) and
//     a run printing the report to a PDF file;
//   - Cancelar pressed during the statement, at several moments of it: the
//     time from the press until the run has ended (silently, no preview),
//     and that the next run gives the rows of an uninterrupted one.
// Prints "stall_ms=N cancel_ms=M rows=R pages=P" (the worst of each).
#include "db/db.h"
#include "db/settings.h"
#include "erp/erp_server.h"
#include "report/report.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "tests/support/run_rows.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/progress.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// The longest time the event loop did not run while `fn` ran.
// The step of the run under way (empty outside the steps).
std::string currentStep;

struct Probe {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    std::string worstStep; // the step under way when the worst stall ended
    QTimer timer;
    Probe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }
    void tick()
    {
        const qint64 now = clock.elapsed();
        if (now - last > worst) {
            worst = now - last;
            worstStep = currentStep.empty() ? "(between steps)" : currentStep;
        }
        last = now;
    }
    qint64 measure(const std::function<void()>& fn)
    {
        clock.start();
        last = 0;
        worst = 0;
        timer.start();
        fn();
        tick();
        timer.stop();
        return worst;
    }
};

std::string rowsOf(db::Query& q) { return testsupport::rowsWithoutMoment(q); }

int run(int argc, char** argv, const std::string& settingsFile, const std::string& database)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::setenv("EST026_SETTINGS", settingsFile.c_str(), 1);
    for (const char* v : {"EST026_SERVER_NAME", "EST026_USER_NAME", "EST026_PASSWORD", "EST026_ROLE_PASSWORD"})
        ::unsetenv(v);
    const db::Settings s = db::loadSettings();
    erp::installServer();
    db::Database base("Data_Base");
    db::ParamList p = db::connectionParams(s);
    p.setValue("SERVER NAME", database);
    base.setParams(p);
    base.open();
    {
        db::Query q("Data_Base");
        q.setSqlText("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
        q.execSql();
    }

    int problems = 0;
    ui::MessageScript messages;
    messages.onShow = [&](const ui::ShownMessage& m) {
        std::fprintf(stderr, "%s: %s\n", m.title.c_str(), m.text.c_str());
        ++problems;
    };
    ui::setExceptionHandler([&](const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        ++problems;
    });

    TF_REstoqueFisicoValorizadoQuelmar w;
    w.show();
    w.FormShow();
    // Every company, every warehouse, every chamber's boxes, analytic.
    w.edt_empresa->setText("0");
    w.SaiDoCampo(w.edt_empresa);
    w.Edt_Almoxarifado->setText("0");
    w.SaiDoCampo(w.Edt_Almoxarifado);
    w.chkListarSomenteCaixasDisponivel->setChecked(false);
    w.ckbListarCaixasProducaoBloqueada->setChecked(false);
    w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);

    int previews = 0;
    w.MostraPrevia = [&](report::Report& r) {
        ++previews;
        QImage page(900, 1270, QImage::Format_RGB32); // page 1 drawn as the viewer draws it
        page.fill(Qt::white);
        QPainter painter(&page);
        r.renderPage(1, painter, 900 / 210.0);
    };

    Probe probe;
    qint64 stall = 0;
    std::string stallStep;
    ui::setProgressObserver([](const std::string& step) { currentStep = step; });
    // A first run warms the caches; the measured ones follow.
    w.B_Visualiza->click();
    const std::string rows = rowsOf(*w.Q_Linha);
    const int nRows = w.Q_Linha->recordCount();
    const int pages = w.ppReport_Linha()->pageCount();
    auto measure = [&](TPrintToolButton* button) {
        const qint64 s = probe.measure([&] { button->click(); });
        if (s > stall) {
            stall = s;
            stallStep = probe.worstStep;
        }
    };
    for (int i = 0; i < 2; ++i) measure(w.B_Visualiza);
    QTemporaryDir dir;
    w.ArquivoImpressao = dir.filePath(QStringLiteral("estoque.pdf")).toStdString();
    measure(w.B_Imprime);
    w.ArquivoImpressao.clear();
    ui::setProgressObserver(nullptr);
    if (previews != 3 || problems) throw std::runtime_error("the runs did not complete");
    std::printf("longest stall over the runs: %lld ms, ending in \"%s\" (%d rows, %d pages)\n",
                static_cast<long long>(stall), stallStep.c_str(), nRows, pages);
    std::fflush(stdout);

    // Cancelar during the statement, at several moments of it.
    qint64 cancel = 0;
    for (int afterMs : {300, 1000, 2000}) {
        QElapsedTimer pressed;
        bool tooLate = false;
        QTimer press; // stopped with the run: it never fires into the next one
        press.setSingleShot(true);
        press.setTimerType(Qt::PreciseTimer);
        ui::setProgressObserver([&](const std::string& step) {
            if (step != "Consultando o estoque…") return;
            press.disconnect();
            QObject::connect(&press, &QTimer::timeout, &w, [&] {
                ui::Progress* progress = w.ProgressoDaExecucao();
                if (!progress || progress->step() != "Consultando o estoque…") {
                    tooLate = true;
                    return;
                }
                pressed.start();
                if (progress->window() && progress->cancelButton())
                    progress->cancelButton()->click();
                else
                    progress->cancel();
            });
            press.start(afterMs);
        });
        const int before = previews;
        w.B_Visualiza->click();
        const qint64 took = pressed.isValid() ? pressed.elapsed() : 0;
        press.stop();
        ui::setProgressObserver(nullptr);
        if (tooLate || !pressed.isValid()) {
            std::fprintf(stderr, "the statement ended within %d ms: no cancel measured there\n", afterMs);
            continue;
        }
        if (previews != before || problems) throw std::runtime_error("a cancelled run went on");
        cancel = std::max(cancel, took);
        std::printf("cancel after %d ms: %lld ms\n", afterMs, static_cast<long long>(took));
        std::fflush(stdout);
        // The window is ready and the next run is whole.
        w.B_Visualiza->click();
        if (rowsOf(*w.Q_Linha) != rows || problems) throw std::runtime_error("the run after a cancel differs");
    }
    std::printf("stall_ms=%lld cancel_ms=%lld rows=%d pages=%d\n", static_cast<long long>(stall),
                static_cast<long long>(cancel), nRows, pages);
    ui::resetExceptionHandler();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 3) return run(argc, argv, argv[1], argv[2]);
        std::fprintf(stderr, "usage: est026-bench-responsive SETTINGS DATABASE\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "est026-bench-responsive: %s\n", e.what());
        return 1;
    }
}
