// est026-host: a small host application that loads the module library the
// way the ERP does: opens its database connection, publishes its session
// rows, loads the library, calls DBSync, opens the report from its menu and
// calls LibExit before unloading.
//
//   est026-host [--database PATH] [--create-demo] [--module PATH] [--language N]
//               [--publish NAME=VALUE]... [--modeless] [--trace] [--smoke]
//
// A database file that does not exist is an error unless --create-demo asks
// for the demo database (and demo settings beside it when none are given).
#include "host/host_session.h"
#include "module/exports.h"

#include "db/settings.h"
#include "erp/erp_server.h"
#include "text/secrets.h"

#include "est026_version.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

// Compared with the window captions in full, accents included, so it must match the caption the
// module sets; otherwise a smoke run reports that the window was not shown.
const char* const kReportTitle = "EST026 - Estoque Físico Valorizado";

// These defaults hold for options not given. An empty database leaves the choice to host::prepare,
// and an empty module selects defaultModulePath().
struct Options {
    std::string database;
    std::string module;
    int language = 1;
    std::vector<std::pair<std::string, std::string>> publish;
    bool modeless = false;
    bool trace = false;
    bool smoke = false;
    bool createDemo = false;
};

// Copied from the options once parse has succeeded, so that the free functions below need no
// Options argument. Until then trace() prints nothing.
bool traceOn = false;
int hostLanguage = 1;

// What the host shows for a failed call: a fault of the database (the
// server down, the connection lost...) in words first, then the details.
QString failureText(const std::string& what, const std::string& error)
{
    return QString::fromStdString(what + ": " + host::failureLine(error, hostLanguage));
}

// Prints the line as it is given; callers mask a database name before they pass it in.
void trace(const std::string& line)
{
    if (traceOn) std::fprintf(stderr, "est026-host: %s\n", line.c_str());
}

const char* const kUsage = "usage: est026-host [--database PATH] [--create-demo] [--module PATH] [--language N]\n"
                           "                   [--publish NAME=VALUE]... [--modeless] [--trace] [--smoke]\n"
                           "       est026-host --help | --version\n";

void usage() { std::fputs(kUsage, stderr); }

// Stops at the first argument it can't accept and returns false, leaving o partly filled; main
// then prints the usage and exits with 2. A repeated option overwrites the earlier value, except
// --publish, which adds a row each time.
bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the loop's own index, so the value is consumed and not read again as an option.
        // A value may itself begin with dashes: "--module --trace" takes "--trace" as the path.
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--database") {
            if (!next(o.database) || o.database.empty()) return false;
        } else if (a == "--create-demo") {
            o.createDemo = true;
        } else if (a == "--module") {
            if (!next(o.module)) return false;
        } else if (a == "--language") {
            if (!next(v)) return false;
            try {
                // stoi stops at the first character that is no digit: "2x" gives 2 with used = 1,
                // which differs from the length 2 and is refused. Text without digits or out of
                // int's range throws and is refused below.
                size_t used = 0;
                o.language = std::stoi(v, &used);
                if (used != v.size()) return false;
            } catch (const std::exception&) {
                return false;
            }
        } else if (a == "--publish") {
            if (!next(v)) return false;
            // Splits at the first equals sign: "A=b=c" gives name "A" and value "b=c". "A=" is
            // accepted with an empty value, "=x" is refused because the name is empty.
            const auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return false;
            o.publish.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--modeless") {
            o.modeless = true;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--smoke") {
            o.smoke = true;
        } else {
            return false;
        }
    }
    return true;
}

// The loaded module and its exports.
struct Module {
    void* lib = nullptr;
    Est026DBSyncFn dbSync = nullptr;
    Est026ReportFn report = nullptr;
    Est026LibExitFn libExit = nullptr;
};

// Runs one export call: the host catches what the module lets out, reports
// it, and nothing crosses the event loop.
bool call(const std::string& what, const std::function<void()>& fn, QWidget* parent, bool quiet)
{
    trace(what + " ...");
    try {
        fn();
        trace(what + ": ok");
        return true;
    } catch (const std::exception& e) {
        trace(what + ": failed: " + e.what());
        // The smoke run and unload() pass quiet, since a message box would wait for a click; they
        // rely on the trace and the returned false instead.
        if (!quiet) QMessageBox::critical(parent, QStringLiteral("est026-host"), failureText(what, e.what()));
    } catch (...) {
        trace(what + ": failed: unknown exception");
        if (!quiet)
            QMessageBox::critical(parent, QStringLiteral("est026-host"),
                                  QString::fromStdString(what + ": unknown failure"));
    }
    return false;
}

// The module beside the host's libraries: installed, in the package's
// folder of the library directory; in the build tree, in its lib folder.
std::string defaultModulePath()
{
    // Needs the application object to exist already. EST026_MODULE_DIR_FROM_BIN is joined to this
    // folder as a relative path.
    const QString bin = QCoreApplication::applicationDirPath();
    const QString installed =
        QDir(bin + QStringLiteral("/" EST026_MODULE_DIR_FROM_BIN)).absoluteFilePath(QStringLiteral("libest026.so"));
    if (QFileInfo::exists(installed)) return installed.toStdString();
    // Returned without checking that the file exists; load() reports it if it can't be opened.
    return QDir(bin + QStringLiteral("/../lib")).absoluteFilePath(QStringLiteral("libest026.so")).toStdString();
}

// Returns true only with the library open and all three exports found. After a failure m.lib is
// null and the module must not be called.
bool load(const std::string& path, Module& m)
{
    trace("dlopen " + path + " ...");
    // RTLD_NOW makes an unresolved function fail here instead of in the middle of a later call;
    // RTLD_LOCAL keeps the module's symbols from resolving references in libraries loaded
    // afterwards.
    m.lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.lib) {
        // dlerror() clears its message when read, so the pointer is kept and used for both
        // outputs.
        const char* err = dlerror();
        trace(std::string("dlopen: failed: ") + (err ? err : "?"));
        std::fprintf(stderr, "est026-host: cannot load %s: %s\n", path.c_str(), err ? err : "?");
        return false;
    }
    trace("dlopen: ok");
    m.dbSync = reinterpret_cast<Est026DBSyncFn>(dlsym(m.lib, EST026_DBSYNC_NAME));
    m.report = reinterpret_cast<Est026ReportFn>(dlsym(m.lib, EST026_REPORT_NAME));
    m.libExit = reinterpret_cast<Est026LibExitFn>(dlsym(m.lib, EST026_LIBEXIT_NAME));
    if (!m.dbSync || !m.report || !m.libExit) {
        std::fprintf(stderr, "est026-host: %s lacks one of the exports %s, %s, %s\n", path.c_str(), EST026_DBSYNC_NAME,
                     EST026_REPORT_NAME, EST026_LIBEXIT_NAME);
        dlclose(m.lib);
        m.lib = nullptr;
        return false;
    }
    trace("dlsym DBSync, Ex_F_REstoqueFisicoValorizadoQuelmar, LibExit: ok");
    return true;
}

// LibExit has to run while the code is still mapped, so it comes before dlclose. A failing LibExit
// doesn't stop the unloading, but the result is then false.
bool unload(Module& m)
{
    bool ok = call(
        "LibExit()", [&] { m.libExit(); }, nullptr, true);
    trace("dlclose ...");
    if (dlclose(m.lib) != 0) {
        const char* err = dlerror();
        trace(std::string("dlclose: failed: ") + (err ? err : "?"));
        ok = false;
    } else {
        trace("dlclose: ok");
    }
    // The old pointers lead into a library that may be gone, so none are kept.
    m = Module{};
    return ok;
}

// The report windows currently open (found by their caption).
QList<QWidget*> reportWindows()
{
    // Collected into a list first, so that the caller can close windows while walking through it.
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromUtf8(kReportTitle)) out.append(w);
    return out;
}

std::string reportCall(bool modal)
{
    return std::string("Ex_F_REstoqueFisicoValorizadoQuelmar(0, ") + (modal ? "1" : "0") + ")";
}

// --smoke: synchronise, open the report window, close it, unload.
int smoke(Module& m, db::ConnectionHandle handle, bool modeless)
{
    // Later steps run only if the earlier ones succeeded, but the module is unloaded in either
    // case. The result is the process's exit code.
    bool ok = call(
        "DBSync(0, " + std::to_string(handle) + ", 0)", [&] { m.dbSync(0, handle, 0); }, nullptr, true);
    bool seen = false;
    if (ok && !modeless) {
        // The modal showing runs its own loop: close it from a timer.
        QTimer closer;
        // report(0, 1) doesn't return until its window closes, so the timer has to fire inside
        // that nested loop. It ticks every 50 ms until a modal window is active.
        closer.setInterval(50);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) return;
            const std::string title = w->windowTitle().toStdString();
            trace("modal window shown: \"" + title + "\"; closing it");
            // Once true it stays true. A modal window with another title, such as a message box,
            // is closed too but doesn't count as the report.
            seen = seen || title == kReportTitle;
            w->close();
        });
        closer.start();
        ok = call(
            reportCall(true), [&] { m.report(0, 1); }, nullptr, true);
        closer.stop();
    } else if (ok) {
        ok = call(
            reportCall(false), [&] { m.report(0, 0); }, nullptr, true);
        // Lets the new window handle its pending events before it is looked for and closed.
        QCoreApplication::processEvents();
        for (QWidget* w : reportWindows()) {
            trace("window shown: \"" + w->windowTitle().toStdString() + "\"; closing it");
            seen = true;
            w->close();
        }
    }
    // A call that returns without an exception is not enough: the report must also have appeared.
    if (ok && !seen) {
        trace("the report window was not shown");
        ok = false;
    }
    // Kept out of the return expression, where && would skip the unloading after an earlier
    // failure.
    const bool unloaded = unload(m);
    return ok && unloaded ? 0 : 1;
}

// The main window: closing it ends the host, report windows left open or not.
class HostWindow : public QMainWindow {
protected:
    // The quit is explicit because main turns off Qt's own ending on the last closed window.
    void closeEvent(QCloseEvent* e) override
    {
        QMainWindow::closeEvent(e);
        QCoreApplication::quit();
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Comes first, before any settings with passwords are read.
    db::markProcessNotDumpable(); // it holds passwords
    // Answered before the application starts: no display is needed.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        est026PrintVersion("est026-host");
        return 0;
    }
    // QApplication removes the arguments Qt itself understands from argc and argv, so it must be
    // built before parse(), which refuses unknown ones.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("est026-host"));

    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    traceOn = o.trace;
    hostLanguage = o.language;

    host::Prepared prepared;
    db::ConnectionHandle handle = db::kNoHandle;
    try {
        // prepare may set EST026_SETTINGS for the process, so it has to run before the module,
        // which reads the same settings, is loaded.
        prepared = host::prepare(o.database, host::defaultDatabasePath(), o.createDemo);
        if (prepared.createdSettings) trace("created demo settings " + prepared.settingsPath);
        if (prepared.createdDatabase) trace("created demo database " + text::maskedDatabaseName(prepared.databasePath));
        // Must precede connect, so that the server's hooks are in place when the connection opens.
        erp::installServer();
        handle = host::connect(prepared.credentials, prepared.databasePath);
        trace("connected to " + text::maskedDatabaseName(prepared.databasePath));
        const auto rows = host::sessionRows(prepared.credentials, prepared.databasePath, o.language, o.publish);
        // The rows are in place before the first DBSync. Four fixed rows come first, so the first
        // --publish row gets N_VALUE 5.
        host::publish(handle, rows);
        // Traces the names only, not the values.
        for (const auto& r : rows) trace("published *BDE*" + r.first);
    } catch (const std::exception& e) {
        // When prepare itself threw, prepared is still empty, so the name from the command line is
        // used for the masking.
        const std::string error = text::withoutSecretsOf(e.what(), o.database);
        std::fprintf(stderr, "est026-host: %s\n", host::failureLine(error, o.language).c_str());
        return 1;
    }

    Module m;
    if (!load(o.module.empty() ? defaultModulePath() : o.module, m)) return 1;

    int rc = 0;
    if (o.smoke) {
        rc = smoke(m, handle, o.modeless);
    } else {
        // With this off, closing a report window can't end the host; HostWindow does that.
        QApplication::setQuitOnLastWindowClosed(false);
        HostWindow win;
        win.setWindowTitle(QStringLiteral("ERP - est026-host"));
        auto* label =
            new QLabel(QString::fromStdString("Banco de dados: " + text::maskedDatabaseName(prepared.databasePath)));
        label->setMargin(12);
        win.setCentralWidget(label);
        QMenu* arq = win.menuBar()->addMenu(QStringLiteral("&Arquivo"));
        QMenu* rel = win.menuBar()->addMenu(QStringLiteral("&Relatórios"));
        QAction* modal = rel->addAction(QStringLiteral("Estoque Físico Valorizado"));
        QAction* modeless = rel->addAction(QStringLiteral("Estoque Físico Valorizado (janela livre)"));
        QAction* sync = arq->addAction(QStringLiteral("&Sincronizar sessão"));
        arq->addSeparator();
        QAction* quit = arq->addAction(QStringLiteral("Sai&r"));
        // The lambdas here capture main's locals by reference, which holds because app.exec()
        // returns before this block ends.
        auto open = [&](bool isModal) {
            call(
                reportCall(isModal), [&] { m.report(0, isModal ? 1 : 0); }, &win, false);
        };
        // With --modeless this entry opens the report modeless too; the second entry does so
        // regardless.
        QObject::connect(modal, &QAction::triggered, [&] { open(!o.modeless); });
        QObject::connect(modeless, &QAction::triggered, [&] { open(false); });
        QObject::connect(sync, &QAction::triggered, [&] {
            try {
                // Publishes the rows again before the module synchronises; if that fails, DBSync
                // is not called.
                host::publish(handle,
                              host::sessionRows(prepared.credentials, prepared.databasePath, o.language, o.publish));
            } catch (const std::exception& e) {
                QMessageBox::critical(&win, QStringLiteral("est026-host"), QString::fromUtf8(e.what()));
                return;
            }
            call(
                "DBSync(0, " + std::to_string(handle) + ", 0)", [&] { m.dbSync(0, handle, 0); }, &win, false);
        });
        // Goes through the window's close, so the menu and the title bar end the host by the same
        // path.
        QObject::connect(quit, &QAction::triggered, &win, &QWidget::close);

        // A failure is shown but doesn't end the host; the user can synchronise again from the
        // menu.
        call(
            "DBSync(0, " + std::to_string(handle) + ", 0)", [&] { m.dbSync(0, handle, 0); }, &win, false);
        win.resize(640, 200);
        win.show();
        app.exec();
        // Runs while the application and the connection still exist, since the module was given
        // that handle.
        rc = unload(m) ? 0 : 1;
    }
    try {
        // Closed after the module is unloaded, on both paths. A failure here is printed but leaves
        // the exit code as it was.
        db::Session::defaultSession().closeConnection(handle);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "est026-host: %s\n", e.what());
    }
    return rc;
}
