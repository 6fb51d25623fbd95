// The report's devices: the screen (attached viewers), the printer and PDF files.
#include "report/report.h"

#include "pdf_subsets.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace report {

namespace {

bool hasDisplay()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString p = QGuiApplication::platformName();
    return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

QPageLayout layoutOf(const PageSetup& s)
{
    QPageSize size(QSizeF(s.width, s.height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, s.width > s.height ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

std::string Report::defaultPrintFileName() const
{
    if (!printFileName.empty())
        return printFileName;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Report.pdf")).toStdString();
}

bool Report::printToDevices()
{
    return printTo(deviceType);
}

bool Report::printTo(DeviceType device)
{
    if (device == DeviceType::Screen) {
        if (!prepare())
            return false;
        for (ScreenDevice* s : std::vector<ScreenDevice*>(screens_))
            s->reportGenerated(*this);
        return true;
    }
    return writeTo(device);
}

bool Report::writeTo(DeviceType device)
{
    // The file name, and the system's reason when there is one.
    auto cannotWrite = [&](const QString& reason) {
        std::string m = QString::fromStdString(texts.cannotWrite).arg(QString::fromStdString(outputFileName)).toStdString();
        return reason.isEmpty() ? m : m + ": " + reason.toStdString();
    };
    if (!prepare())
        return false;
    const int count = pageCount();
    int from = 1, to = count;

    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<QPdfWriter> pdf;
    QPagedPaintDevice* target = nullptr;
    double pixelsPerMm = 0;

    if (device == DeviceType::PDFFile) {
        if (outputFileName.empty())
            throw DeviceError(texts.noOutputFile);
        // Written aside and moved into place at the end: a failed or
        // cancelled export leaves any earlier file as it was.
        file = std::make_unique<QSaveFile>(QString::fromStdString(outputFileName));
        if (!file->open(QIODevice::WriteOnly))
            throw DeviceError(cannotWrite(file->errorString()));
        pdf = std::make_unique<QPdfWriter>(file.get());
        pdf->setResolution(600);
        pdf->setPageLayout(layoutOf(page));
        pdf->setTitle(QString::fromStdString(documentTitle));
        pdf->setCreator(QStringLiteral("EST026"));
        target = pdf.get();
        pixelsPerMm = 600 / 25.4;
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!outputFileName.empty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(outputFileName));
        } else if (QPrinterInfo::defaultPrinter().isNull() && QPrinterInfo::availablePrinters().isEmpty()) {
            if (!(allowPrintToFile && showPrintDialog && hasDisplay()))
                throw DeviceError(texts.noPrinter);
            // Nothing to print on but a file: the dialog opens on it.
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(defaultPrintFileName()));
        }
        printer->setDocName(QString::fromStdString(documentTitle));
        printer->setFullPage(true);
        printer->setPageLayout(layoutOf(page));
        if (showPrintDialog && hasDisplay()) {
            printer->setFromTo(1, count);
            QPrintDialog dialog(printer.get());
            dialog.setOption(QAbstractPrintDialog::PrintToFile, allowPrintToFile);
            dialog.setMinMax(1, count);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            if (printer->fromPage() > 0) {
                from = std::max(1, printer->fromPage());
                to = std::min(count, printer->toPage() > 0 ? printer->toPage() : count);
            }
        }
        target = printer.get();
        pixelsPerMm = printer->resolution() / 25.4;
    }

    QPainter painter;
    if (!painter.begin(target))
        throw DeviceError(device == DeviceType::Printer ? texts.cannotStartPrinting : cannotWrite({}));
    for (int n = from; n <= to; ++n) {
        setStatus(QString::fromStdString(texts.printing).arg(n).arg(count).toStdString());
        if (cancel_) {
            if (printer)
                printer->abort();
            painter.end();
            if (file)
                file->cancelWriting();
            setStatus(texts.printCancelled);
            return false;
        }
        if (n > from)
            target->newPage();
        renderPage(n, painter, pixelsPerMm);
    }
    painter.end();
    if (file && !file->commit())
        throw DeviceError(cannotWrite(file->errorString()));
    if (file || !outputFileName.empty())
        tagFontSubsets(QString::fromStdString(outputFileName));
    setStatus(texts.printDone);
    return true;
}

} // namespace report
