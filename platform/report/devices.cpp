// The report's devices: the screen (attached viewers), the printer and PDF files.
#include "report/report.h"

#include "report/pdf_subsets_p.h"
#include "text/atomic_file.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace report {

namespace {

// The print dialog is a widget and needs a QApplication, not just a core or GUI application. The
// offscreen and minimal platforms have no screen on which anyone could answer it.
bool hasDisplay()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString p = QGuiApplication::platformName();
    return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

QPageLayout layoutOf(const PageSetup& s)
{
    // The paper as it is fed (portrait); the orientation turns it.
    QPageSize size(QSizeF(std::min(s.width, s.height), std::max(s.width, s.height)), QPageSize::Millimeter, QString(),
                   QPageSize::ExactMatch);
    // A setup of 297 x 210 mm becomes a 210 x 297 sheet in landscape. The margins are zero because
    // pages are drawn over the whole sheet.
    return QPageLayout(size, s.width > s.height ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// The engine's "cannot write" text with the file's name as given (bytes
// kept) and the system's reason when there is one.
std::string cannotWriteFile(const ReportTexts& texts, const std::string& file, const std::string& reason)
{
    // Works on the raw std::string, so a file name that is not valid UTF-8 comes through
    // unchanged.
    std::string m = texts.cannotWrite;
    const auto at = m.find("%1");
    if (at != std::string::npos) m.replace(at, 2, file);
    return reason.empty() ? m : m + ": " + reason;
}

// A Qt device over a file written aside: every write is checked, and the
// first failure is kept for the end of the run (the PDF writer itself does
// not look at what its writes return).
class AsideDevice : public QIODevice {
public:
    // Unbuffered, so data goes straight to writeData and a failure shows at once.
    explicit AsideDevice(text::AtomicFile& file) : file_(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    bool failed() const { return !reason_.empty(); }
    const std::string& reason() const { return reason_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // After the first failure further writes are refused, which keeps the first reason and
        // adds nothing after the gap.
        if (failed()) return -1;
        try {
            file_.write(data, static_cast<std::size_t>(size));
            return size;
        } catch (const text::FileError& e) {
            // failed() looks only at whether `reason_` is empty, so an error without a reason
            // needs a text of its own. The exception stops here rather than passing through Qt's
            // code.
            reason_ = e.reason().empty() ? "erro de gravação" : e.reason();
            return -1;
        }
    }

private:
    text::AtomicFile& file_;
    std::string reason_;
};

} // namespace

const char* deviceTypeName(DeviceType t)
{
    switch (t) {
    case DeviceType::Screen: return "Screen";
    case DeviceType::Printer: return "Printer";
    case DeviceType::PDFFile: return "PDFFile";
    }
    return "Screen";
}

// Compares whole names without regard to ASCII case, so "pdffile" is found but "PDF" is not; an
// unknown name gives nullopt rather than a default device.
std::optional<DeviceType> deviceTypeFromName(std::string_view n)
{
    auto eq = [&](std::string_view w) {
        if (w.size() != n.size()) return false;
        for (std::size_t i = 0; i < w.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(w[i])) != std::tolower(static_cast<unsigned char>(n[i])))
                return false;
        return true;
    };
    if (eq("Screen")) return DeviceType::Screen;
    if (eq("Printer")) return DeviceType::Printer;
    if (eq("PDFFile")) return DeviceType::PDFFile;
    return std::nullopt;
}

ScreenDevice::~ScreenDevice() = default;

std::string Report::defaultPrintFileName() const
{
    // A name set by the host wins; otherwise it is Report.pdf in the documents folder, or in the
    // home folder when there is none.
    if (!printFileName.empty()) return printFileName;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Report.pdf")).toStdString();
}

bool Report::printToDevices() { return printTo(deviceType); }

bool Report::printTo(DeviceType device)
{
    if (device == DeviceType::Screen) {
        if (!prepare()) return false;
        // Loops over a copy of the list, so a viewer that attaches or detaches during the call
        // does not upset the iteration.
        for (ScreenDevice* s : std::vector<ScreenDevice*>(screens_)) s->reportGenerated(*this);
        return true;
    }
    return writeTo(device);
}

bool Report::printToFile(text::AtomicFile& out)
{
    // Screen counts as PDF here; only Printer changes the resolution.
    return writeFile(deviceType == DeviceType::Printer ? DeviceType::Printer : DeviceType::PDFFile, out);
}

// Fills `out` but leaves the commit to the caller. False means that prepare() returned false or
// the run was cancelled; write failures are thrown as DeviceError.
bool Report::writeFile(DeviceType device, text::AtomicFile& out)
{
    auto failed = [&](const std::string& reason) { return DeviceError(cannotWriteFile(texts, out.target(), reason)); };
    if (!prepare()) return false;
    const int count = pageCount();
    // The printer's PDF has its resolution; the pages are the same.
    const int dpi = device == DeviceType::Printer ? 1200 : 600;
    {
        // Declared in this order so that the painter goes first, then the writer, then the device
        // it writes to. The block ends before the file is read back below.
        AsideDevice file(out);
        QPdfWriter pdf(&file);
        pdf.setResolution(dpi);
        pdf.setPageLayout(layoutOf(page));
        pdf.setTitle(QString::fromStdString(documentTitle));
        pdf.setCreator(QStringLiteral("EST026"));
        QPainter painter;
        if (!painter.begin(&pdf)) throw failed(file.reason());
        for (int n = 1; n <= count; ++n) {
            setStatus(QString::fromStdString(texts.printing).arg(n).arg(count).toStdString());
            if (onPage) onPage({PageStep::Stage::Printing, n, count});
            // Tested after onPage, so a callback that cancels stops the page it was told about.
            if (cancel_) {
                painter.end();
                setStatus(texts.printCancelled);
                return false;
            }
            if (n > 1) pdf.newPage();
            // The scale is in dots per millimetre, with 25.4 mm to the inch: about 23.6 at 600 dpi
            // and 47.2 at 1200.
            renderPage(n, painter, dpi / 25.4);
            if (file.failed()) break;
        }
        painter.end();
        // Tested again after end(), because finishing the PDF writes more data that can fail too.
        if (file.failed()) throw failed(file.reason());
    }
    try {
        // The file is opened again by its path below, so everything written so far must have
        // reached it.
        out.flush();
        // The font names get their subset tags in a second file aside,
        // which then takes the first one's place.
        text::AtomicFile tagged(out.target(), out.permissions());
        const int fd = ::open(out.tempPath().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw failed(std::strerror(errno));
        QFile written;
        // With AutoCloseHandle the QFile closes the descriptor once it is open; if opening fails,
        // it has to be closed by hand.
        if (!written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw failed(written.errorString().toStdString());
        }
        // The caller's `out` becomes the tagged file only when tagFontSubsets returns true;
        // otherwise the first file stays as written.
        if (tagFontSubsets(written, tagged)) out = std::move(tagged);
    } catch (const text::FileError& e) {
        throw failed(e.reason());
    }
    return true;
}

bool Report::writeTo(DeviceType device)
{
    // A file asked for is written aside and put in place when complete; it
    // never goes to a printer.
    if (device == DeviceType::PDFFile || !outputFileName.empty()) {
        if (outputFileName.empty()) throw DeviceError(texts.noOutputFile);
        // An optional lets the opening error be caught here while the file itself lives on past
        // the try block.
        std::optional<text::AtomicFile> out;
        try {
            out.emplace(outputFileName);
        } catch (const text::FileError& e) {
            throw DeviceError(cannotWriteFile(texts, outputFileName, e.reason()));
        }
        // Returns before the commit, so a cancelled run does not put a file in place.
        if (!writeFile(device, *out)) return false;
        try {
            out->commit();
        } catch (const text::FileError& e) {
            throw DeviceError(cannotWriteFile(texts, outputFileName, e.reason()));
        }
        setStatus(texts.printDone);
        return true;
    }

    if (!prepare()) return false;
    const int count = pageCount();
    int from = 1, to = count;

    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (QPrinterInfo::defaultPrinter().isNull() && QPrinterInfo::availablePrinters().isEmpty()) {
        // Without any printer the run goes on only if a dialog can be shown and may print to a
        // file.
        if (!(allowPrintToFile && showPrintDialog && hasDisplay())) throw DeviceError(texts.noPrinter);
        // Nothing to print on but a file: the dialog opens on it.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(defaultPrintFileName()));
    }
    printer->setDocName(QString::fromStdString(documentTitle));
    // Puts the origin at the corner of the paper instead of the printable area, to match the zero
    // margins of layoutOf.
    printer->setFullPage(true);
    printer->setPageLayout(layoutOf(page));
    if (showPrintDialog && hasDisplay()) {
        printer->setFromTo(1, count);
        QPrintDialog dialog(printer.get());
        dialog.setOption(QAbstractPrintDialog::PrintToFile, allowPrintToFile);
        dialog.setMinMax(1, count);
        if (dialog.exec() != QDialog::Accepted) return false;
        // A first page of 0 means that no range was chosen. With 10 pages, a choice of 8 to 20
        // prints 8 to 10.
        if (printer->fromPage() > 0) {
            from = std::max(1, printer->fromPage());
            to = std::min(count, printer->toPage() > 0 ? printer->toPage() : count);
        }
    }
    // Read after the dialog, since the user may have picked a printer with another resolution.
    const double pixelsPerMm = printer->resolution() / 25.4;

    QPainter painter;
    if (!painter.begin(printer.get())) throw DeviceError(texts.cannotStartPrinting);
    for (int n = from; n <= to; ++n) {
        // The numbers refer to the whole report, not the chosen range: printing 3 to 5 of 10
        // starts with "3 de 10".
        setStatus(QString::fromStdString(texts.printing).arg(n).arg(count).toStdString());
        if (onPage) onPage({PageStep::Stage::Printing, n, count});
        if (cancel_) {
            printer->abort();
            painter.end();
            setStatus(texts.printCancelled);
            return false;
        }
        // The printer already starts on a page, so a new one is asked for only between pages;
        // otherwise the job would begin with a blank sheet.
        if (n > from) printer->newPage();
        renderPage(n, painter, pixelsPerMm);
    }
    painter.end();
    setStatus(texts.printDone);
    return true;
}

} // namespace report
