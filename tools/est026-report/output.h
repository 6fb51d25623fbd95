// The files one run of est026-report writes: the PDF, the workbook of the
// report's rows (--xlsx), the report's workbook laid out like the page
// (--workbook) and the workbook of every box behind the report
// (--box-list).
//
// All are written aside in their targets' folders (text/atomic_file.h) and
// put in place together when all are complete, or none: a failed or
// stopped run, or a signal, leaves every earlier file as it was and no
// temporary file behind.  Without a PDF asked for, the run still prints, to
// a file in a private folder that is thrown away.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace text {
class AtomicFile;
}

namespace est026report {

// Why the files cannot be written, with the tool's exit code: 2 for a name
// that cannot be a file there (a folder, a device, a FIFO, a missing
// folder, a name too long, the same file twice), 4 for a failed write.
class OutputError : public std::runtime_error {
public:
    OutputError(int exitCode, const std::string& message) : std::runtime_error(message), exitCode_(exitCode) { }
    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};

class Output {
public:
    // Checks the names (any may be empty, not all) and makes the files
    // aside; OutputError when they cannot be written.
    Output(const std::string& pdf, const std::string& xlsx, const std::string& workbook = {},
           const std::string& boxList = {});
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Where the report window prints (a thrown-away file without --pdf).
    text::AtomicFile& pdf();
    // The rows' workbook; nullptr without --xlsx.
    text::AtomicFile* xlsx();
    // The report's workbook; nullptr without --workbook.
    text::AtomicFile* workbook();
    // The box list's workbook; nullptr without --box-list.
    text::AtomicFile* boxList();

    // True when the PDF was printed whole.
    bool printed() const;
    // Puts the files in place, all or none; OutputError (exit 4).
    void commit();

    // The targets as absolute names (bytes as given); "-" when not asked for.
    std::string pdfName() const;
    std::string xlsxName() const;
    std::string workbookName() const;
    std::string boxListName() const;

private:
    std::string name(int which) const;

    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace est026report
