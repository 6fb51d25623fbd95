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
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        std::vector<char> cwd(4096);
        while (!::getcwd(cwd.data(), cwd.size()) && errno == ERANGE) cwd.resize(cwd.size() * 2);
        whole = std::string(cwd.data()) + "/" + path;
    }
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= whole.size()) {
        std::size_t next = whole.find('/', at);
        if (next == std::string::npos) next = whole.size();
        const std::string part = whole.substr(at, next - at);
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

struct Output::Data {
    std::string pdfAsked, xlsxAsked, workbookAsked;
    QTemporaryDir scratch; // only used without --pdf
    std::optional<text::AtomicFile> pdf, xlsx, workbook;
};

Output::Output(const std::string& pdf, const std::string& xlsx, const std::string& workbook)
    : d(std::make_unique<Data>())
{
    d->pdfAsked = pdf;
    d->xlsxAsked = xlsx;
    d->workbookAsked = workbook;
    const std::pair<const char*, const std::string*> named[] = {
        {"--pdf", &pdf}, {"--xlsx", &xlsx}, {"--workbook", &workbook}};
    for (std::size_t i = 0; i < std::size(named); ++i)
        for (std::size_t j = i + 1; j < std::size(named); ++j)
            if (!named[i].second->empty() && !named[j].second->empty() &&
                text::sameTarget(*named[i].second, *named[j].second))
                throw OutputError(2,
                                  std::string(named[i].first) + " and " + named[j].first +
                                      " name the same file: " + *named[i].second);
    // Every name is checked before anything is made.
    for (const std::string* name : {&pdf, &xlsx, &workbook}) {
        if (name->empty()) continue;
        try {
            text::checkTarget(*name);
        } catch (const text::FileError& e) {
            throw refused(*name, e);
        }
    }
    const std::string pdfTarget = pdf.empty() ? d->scratch.filePath(QStringLiteral("est026.pdf")).toStdString() : pdf;
    try {
        d->pdf.emplace(pdfTarget);
    } catch (const text::FileError& e) {
        throw refused(pdf.empty() ? pdfTarget : pdf, e);
    }
    if (!xlsx.empty()) {
        try {
            d->xlsx.emplace(xlsx);
        } catch (const text::FileError& e) {
            throw refused(xlsx, e);
        }
    }
    if (!workbook.empty()) {
        try {
            d->workbook.emplace(workbook);
        } catch (const text::FileError& e) {
            throw refused(workbook, e);
        }
    }
}

Output::~Output() = default;

text::AtomicFile& Output::pdf() { return *d->pdf; }

text::AtomicFile* Output::xlsx() { return d->xlsx ? &*d->xlsx : nullptr; }

text::AtomicFile* Output::workbook() { return d->workbook ? &*d->workbook : nullptr; }

bool Output::printed() const { return d->pdf->finished(); }

void Output::commit()
{
    std::vector<text::AtomicFile*> files;
    if (d->xlsx) files.push_back(&*d->xlsx);
    if (d->workbook) files.push_back(&*d->workbook);
    if (!d->pdfAsked.empty())
        files.push_back(&*d->pdf);
    else
        d->pdf->discard();
    try {
        text::commitAll(files);
    } catch (const text::FileError& e) {
        const bool isPdf = !d->pdfAsked.empty() && e.path() == d->pdf->target();
        const bool isWorkbook = d->workbook && e.path() == d->workbook->target();
        throw OutputError(4,
                          "cannot write " +
                              (isPdf            ? d->pdfAsked
                                   : isWorkbook ? d->workbookAsked
                                                : d->xlsxAsked) +
                              ": " + e.reason());
    }
}

std::string Output::pdfName() const { return d->pdfAsked.empty() ? "-" : absoluteName(d->pdfAsked); }

std::string Output::xlsxName() const { return d->xlsxAsked.empty() ? "-" : absoluteName(d->xlsxAsked); }

std::string Output::workbookName() const { return d->workbookAsked.empty() ? "-" : absoluteName(d->workbookAsked); }

} // namespace est026report
