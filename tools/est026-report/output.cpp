/*
 * Keeps up to four output files in one array indexed by option, where an empty asked name means
 * the option was not given. The constructor rejects two options with the same target, then checks
 * every name, and only then opens the writers; commit() later hands them over together. The PDF
 * slot is filled even when --pdf is missing, so code here dereferences it without a test, while
 * the other slots may be empty. File errors leave this class as OutputError with an exit code.
 */
#include "output.h"

#include "text/atomic_file.h"

#include <QTemporaryDir>

#include <cerrno>
#include <optional>
#include <vector>

#include <unistd.h>

namespace est026report {

namespace {

// An absolute name for the summary, built from the bytes given (the current
// folder before a relative one; "." and ".." folded, links kept).
std::string absoluteName(const std::string& path)
{
    // With the current folder /a/b, "../c//d.xlsx" becomes /a/b/../c//d.xlsx and then /a/c/d.xlsx.
    // The work is on the text alone, so the file need not exist yet.
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        std::vector<char> cwd(4096);
        while (!::getcwd(cwd.data(), cwd.size()) && errno == ERANGE) cwd.resize(cwd.size() * 2);
        whole = std::string(cwd.data()) + "/" + path;
    }
    std::vector<std::string> parts;
    std::size_t at = 0;
    // The bound is inclusive so that a trailing slash yields one last empty part, which is
    // skipped; at then passes the size and ends the loop.
    while (at <= whole.size()) {
        std::size_t next = whole.find('/', at);
        if (next == std::string::npos) next = whole.size();
        const std::string part = whole.substr(at, next - at);
        // At the root there is nothing to drop, so "/../x" gives /x.
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = next + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

OutputError refused(const std::string& name, const text::FileError& e)
{
    if (e.kind() == text::FileError::Kind::BadName && e.code() == ENOENT)
        return OutputError(2, "the folder of " + name + " does not exist");
    return OutputError(e.kind() == text::FileError::Kind::BadName ? 2 : 4, "cannot write " + name + ": " + e.reason());
}

} // namespace

// The files asked for, by option: the PDF, then the workbooks.
enum Arquivo { kPdf, kXlsx, kWorkbook, kBoxList, kArquivos };
// Indexed by Arquivo, so the order must match the enum.
const char* const kOption[kArquivos] = {"--pdf", "--xlsx", "--workbook", "--box-list"};

struct Output::Data {
    std::string asked[kArquivos];
    // Declared before the writers: members are destroyed in reverse order, so the writers go while
    // this folder still exists.
    QTemporaryDir scratch; // only used without --pdf
    std::optional<text::AtomicFile> file[kArquivos];
};

Output::Output(const std::string& pdf, const std::string& xlsx, const std::string& workbook, const std::string& boxList)
    : d(std::make_unique<Data>())
{
    d->asked[kPdf] = pdf;
    d->asked[kXlsx] = xlsx;
    d->asked[kWorkbook] = workbook;
    d->asked[kBoxList] = boxList;
    const std::string* asked = d->asked;
    for (int i = 0; i < kArquivos; ++i)
        for (int j = i + 1; j < kArquivos; ++j)
            if (!asked[i].empty() && !asked[j].empty() && text::sameTarget(asked[i], asked[j]))
                throw OutputError(2,
                                  std::string(kOption[i]) + " and " + kOption[j] + " name the same file: " + asked[i]);
    // Every name is checked before anything is made.
    for (int i = 0; i < kArquivos; ++i) {
        if (asked[i].empty()) continue;
        try {
            text::checkTarget(asked[i]);
        } catch (const text::FileError& e) {
            throw refused(asked[i], e);
        }
    }
    for (int i = 0; i < kArquivos; ++i) {
        // Without --pdf the report still prints, into a thrown-away file.
        const std::string target =
            i == kPdf && pdf.empty() ? d->scratch.filePath(QStringLiteral("est026.pdf")).toStdString() : asked[i];
        // Only the PDF gets a substitute target; any other option not given leaves its slot empty.
        // If a later file throws, d is already built and its destructor releases the writers made
        // so far.
        if (target.empty()) continue;
        try {
            d->file[i].emplace(target);
        } catch (const text::FileError& e) {
            throw refused(target, e);
        }
    }
}

Output::~Output() = default;

text::AtomicFile& Output::pdf() { return *d->file[kPdf]; }

text::AtomicFile* Output::xlsx() { return d->file[kXlsx] ? &*d->file[kXlsx] : nullptr; }

text::AtomicFile* Output::workbook() { return d->file[kWorkbook] ? &*d->file[kWorkbook] : nullptr; }

text::AtomicFile* Output::boxList() { return d->file[kBoxList] ? &*d->file[kBoxList] : nullptr; }

bool Output::printed() const { return d->file[kPdf]->finished(); }

void Output::commit()
{
    // The PDF goes last in the list when asked for. Otherwise it is discarded here and takes no
    // part in the commit.
    std::vector<text::AtomicFile*> files;
    for (int i = kXlsx; i < kArquivos; ++i)
        if (d->file[i]) files.push_back(&*d->file[i]);
    if (!d->asked[kPdf].empty())
        files.push_back(&*d->file[kPdf]);
    else
        d->file[kPdf]->discard();
    try {
        text::commitAll(files);
    } catch (const text::FileError& e) {
        // The error carries the writer's path, so it is matched against the targets to report the
        // name as the user typed it.
        std::string name = e.path();
        for (int i = 0; i < kArquivos; ++i)
            if (!d->asked[i].empty() && d->file[i] && e.path() == d->file[i]->target()) name = d->asked[i];
        throw OutputError(4, "cannot write " + name + ": " + e.reason());
    }
}

std::string Output::pdfName() const { return name(kPdf); }

std::string Output::xlsxName() const { return name(kXlsx); }

std::string Output::workbookName() const { return name(kWorkbook); }

std::string Output::boxListName() const { return name(kBoxList); }

std::string Output::name(int which) const { return d->asked[which].empty() ? "-" : absoluteName(d->asked[which]); }

} // namespace est026report
