// The report's devices: the screen (attached viewers), the printer and PDF files.
#include "report/report.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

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
            throw DeviceError("Nome do arquivo de saída não informado");
        // Written aside and moved into place at the end: a failed or
        // cancelled export leaves any earlier file as it was.
        file = std::make_unique<QSaveFile>(QString::fromStdString(outputFileName));
        if (!file->open(QIODevice::WriteOnly))
            throw DeviceError("Não foi possível gravar o arquivo \"" + outputFileName
                              + "\": " + file->errorString().toStdString());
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
            throw DeviceError("Nenhuma impressora disponível");
        }
        printer->setDocName(QString::fromStdString(documentTitle));
        printer->setFullPage(true);
        printer->setPageLayout(layoutOf(page));
        if (showPrintDialog && hasDisplay()) {
            printer->setFromTo(1, count);
            QPrintDialog dialog(printer.get());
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
        throw DeviceError(device == DeviceType::Printer ? "Não foi possível iniciar a impressão"
                                                        : "Não foi possível gravar o arquivo \"" + outputFileName + "\"");
    for (int n = from; n <= to; ++n) {
        setStatus("Imprimindo página " + std::to_string(n) + " de " + std::to_string(count));
        if (cancel_) {
            if (printer)
                printer->abort();
            painter.end();
            if (file)
                file->cancelWriting();
            setStatus("Impressão cancelada");
            return false;
        }
        if (n > from)
            target->newPage();
        renderPage(n, painter, pixelsPerMm);
    }
    painter.end();
    if (file && !file->commit())
        throw DeviceError("Não foi possível gravar o arquivo \"" + outputFileName
                          + "\": " + file->errorString().toStdString());
    setStatus("Impressão concluída");
    return true;
}

} // namespace report
