/*
 * Runs the report tool as a separate process against a test server and times how it ends. One
 * server is started on demand and shared by the whole program. runTool() passes the connection
 * values to the tool through its environment and returns the exit code, the output and the seconds
 * taken, while the folder helpers give a run a place for its files and list what it left there.
 */
#include "faults.h"

#include "text/format.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace faults {

Server* server(std::string& why)
{
    static std::string reason;
    // Tried once only: a failed start stays null, and its reason is copied out again at later
    // calls.
    static std::unique_ptr<Server> s = [] { return Server::start(2000, reason); }();
    why = reason;
    return s.get();
}

ToolRun runTool(const std::string& database, const std::string& user, const std::string& password,
                const std::string& rolePassword, const QStringList& args,
                const std::function<void(const std::function<void()>& faultNow)>& during)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("EST026_SETTINGS");
    env.insert("EST026_SERVER_NAME", QString::fromStdString(database));
    env.insert("EST026_USER_NAME", QString::fromStdString(user));
    env.insert("EST026_PASSWORD", QString::fromStdString(password));
    env.insert("EST026_ROLE_PASSWORD", QString::fromStdString(rolePassword));
    env.insert("EST026_DEFAULT_COMPANY", "1");
    QProcess p;
    p.setProcessEnvironment(env);
    auto since = std::chrono::steady_clock::now();
    p.start(QStringLiteral(EST026_REPORT_TOOL), args);
    ToolRun r;
    if (!p.waitForStarted(30000)) {
        ADD_FAILURE() << "est026-report did not start";
        return r;
    }
    // The callback runs in this thread once the process has started. Calling faultNow restarts the
    // clock, so 5 s of work before the fault and 2 s after it count as about 2 s.
    if (during) during([&since] { since = std::chrono::steady_clock::now(); });
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "est026-report did not finish";
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    for (const std::string& secret : {password, rolePassword}) {
        EXPECT_FALSE(r.out.contains(QString::fromStdString(secret)));
        EXPECT_FALSE(r.err.contains(QString::fromStdString(secret)));
    }
    return r;
}

QString freshFolder(const char* name)
{
    // Static, so that the returned paths stay valid until the program ends, when the whole tree is
    // removed.
    static QTemporaryDir root(QDir::temp().filePath("est026-faults-XXXXXX"));
    QDir d(root.path());
    d.mkpath(name);
    QDir sub(d.filePath(name));
    for (const QString& f : sub.entryList(QDir::Files | QDir::Hidden)) sub.remove(f);
    return sub.path();
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

std::string seconds(double s) { return text::formatFixed(s, 2, text::Separators{".", ""}); }

} // namespace faults
