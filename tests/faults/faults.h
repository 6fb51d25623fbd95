// What the fault tests share: the plant on a server of their own, the tool
// run as a process, and the texts a fault must end with.
#pragma once

#include "server.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace faults {

// The program's server (made at the first call, stopped at the end); null
// when the machine cannot run one (`why` then says why).
Server* server(std::string& why);

struct ToolRun {
    int code = -1;
    QString out, err;
    double seconds = 0; // from the start, or from the fault's start
};

// est026-report with the plant's settings in its environment (the
// database `database`), its arguments `args`.  `during`, when given, runs
// while the tool works; it calls its argument as the fault begins, from
// when the time is counted.
ToolRun runTool(const std::string& database, const std::string& user, const std::string& password,
                const std::string& rolePassword, const QStringList& args,
                const std::function<void(const std::function<void()>& faultNow)>& during = {});

// A fresh empty folder for a run's files.
QString freshFolder(const char* name);
// The files in a folder (a failed run leaves none).
QStringList filesIn(const QString& folder);

// Seconds as the tests print them: two decimals, '.' whatever the locale.
std::string seconds(double s);

} // namespace faults
