// Showing a written workbook in a spreadsheet program: the desktop's default
// application for the file (xdg-open) or LibreOffice Calc (soffice --calc).
// Programs are started detached: in a session of their own, with their
// standard streams on /dev/null, never a child the caller has to wait for.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace sheet {

// A program started by startDetached().
struct Launch {
    std::string program; // full path, as found on PATH
    std::vector<std::string> arguments; // without the program
    long pid = 0; // 0 when it ended within the grace time; else also its process group
    bool started() const { return !program.empty(); }
};

// Full path of `program` on the PATH of this process (as is when it holds a
// slash); empty when there is no executable file of that name.
std::string findProgram(const std::string& program);

// Starts `program` with `arguments` detached.  It counts as started when it
// is still running after `grace`, or when it ended within that time with exit
// status 0.  A program that is missing, cannot be executed, ends with another
// status or is killed within that time raises sheet::Error.  The caller never
// waits longer than `grace` (plus the time to start the program).
Launch startDetached(const std::string& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds grace);

// Time the openers below wait for an early failure of the program they start.
std::chrono::milliseconds openerGrace();
void setOpenerGrace(std::chrono::milliseconds grace);

// "xdg-open FILE": the application the desktop chooses for the file.
Launch openWithDefaultApplication(const std::string& file);
// "soffice --calc FILE": LibreOffice Calc.
Launch openWithCalc(const std::string& file);

} // namespace sheet
