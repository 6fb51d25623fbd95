// The report's devices: the screen (attached viewers), the printer and PDF files.
#include "report/report.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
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
#include <string_view>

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

// Qt embeds subsets of the TrueType fonts and tags their descriptors
// ("/FontName /QSAAAA+LiberationSans"), but names the fonts themselves
// without the tag, so readers do not see them as subsets.  Gives every
// "/BaseFont" the tag of its descriptor and moves the cross-reference
// offsets by what was inserted.  The fonts are written after the pages:
// the first pass looks for the markers in large blocks, and the second
// copies everything before the first font name as it stands and rewrites
// only the rest line by line.  Memory stays flat.
void tagFontSubsets(const QString& fileName)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return;
    constexpr qint64 kBlock = qint64(1) << 20;
    QHash<QByteArray, QByteArray> tagged;   // "LiberationSans" -> "QSAAAA+LiberationSans"
    qint64 firstBaseFont = -1;              // offset of the first "/BaseFont /" line
    {
        QByteArray buf;        // whole lines only, read from offset `bufPos`
        qint64 bufPos = 0;
        bool end = false;
        while (!end) {
            const QByteArray more = in.read(kBlock);
            end = more.isEmpty();
            buf += more;
            qsizetype upto = buf.size();
            if (!end) {
                const qsizetype nl = buf.lastIndexOf('\n');
                if (nl < 0)
                    continue;
                upto = nl + 1;
            }
            const std::string_view text(buf.constData(), static_cast<std::size_t>(upto));
            auto atLineStart = [&](std::size_t i) { return i == 0 || text[i - 1] == '\n'; };
            auto lineAt = [&](std::size_t i) {
                const std::size_t e = text.find('\n', i);
                return text.substr(i, e == std::string_view::npos ? std::string_view::npos : e - i);
            };
            for (std::size_t i = text.find("/FontName /"); i != std::string_view::npos;
                 i = text.find("/FontName /", i + 1)) {
                if (!atLineStart(i))
                    continue;
                const std::string_view rest = lineAt(i).substr(11);
                const QByteArray name = QByteArray(rest.data(), static_cast<qsizetype>(rest.size())).trimmed();
                if (name.indexOf('+') == 6)
                    tagged.insert(name.mid(7), name);
            }
            if (firstBaseFont < 0)
                for (std::size_t i = text.find("/BaseFont /"); i != std::string_view::npos;
                     i = text.find("/BaseFont /", i + 1))
                    if (atLineStart(i)) {
                        firstBaseFont = bufPos + static_cast<qint64>(i);
                        break;
                    }
            buf.remove(0, upto);
            bufPos += upto;
        }
    }
    if (tagged.isEmpty() || firstBaseFont < 0)
        return;
    in.seek(0);
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return;
    std::vector<std::pair<qint64, qint64>> inserts;   // old position, bytes added there
    qint64 added = 0;
    auto shifted = [&](qint64 oldPos) {
        qint64 d = 0;
        for (const auto& [at, n] : inserts)
            if (at < oldPos)
                d += n;
        return oldPos + d;
    };
    for (qint64 left = firstBaseFont; left > 0;) {
        const QByteArray block = in.read(std::min(left, kBlock));
        if (block.isEmpty()) {
            out.cancelWriting();
            return;
        }
        out.write(block);
        left -= block.size();
    }
    enum { Body, XrefHead, XrefRows, AfterXref, StartXref } state = Body;
    qint64 rows = 0;
    while (!in.atEnd()) {
        const qint64 pos = in.pos();
        QByteArray line = in.readLine();
        switch (state) {
        case Body:
            if (line.startsWith("/BaseFont /")) {
                QByteArray name = line.mid(11).trimmed();
                auto it = tagged.constFind(name);
                if (it != tagged.constEnd()) {
                    QByteArray rest = line.mid(11 + name.size());
                    line = "/BaseFont /" + it.value() + rest;
                    inserts.emplace_back(pos, it.value().size() - name.size());
                    added += it.value().size() - name.size();
                }
            } else if (line == "xref\n" || line == "xref\r\n") {
                state = XrefHead;
            }
            break;
        case XrefHead: {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            rows = parts.size() == 2 ? parts[1].toLongLong() : 0;
            state = rows > 0 ? XrefRows : AfterXref;
            break;
        }
        case XrefRows: {
            if (line.size() >= 18 && line.at(17) == 'n') {
                const qint64 old = line.left(10).toLongLong();
                line = QByteArray::number(shifted(old)).rightJustified(10, '0') + line.mid(10);
            }
            if (--rows == 0)
                state = AfterXref;
            break;
        }
        case AfterXref:
            if (line.startsWith("startxref"))
                state = StartXref;
            break;
        case StartXref: {
            const qint64 old = line.trimmed().toLongLong();
            line = QByteArray::number(shifted(old)) + "\n";
            state = AfterXref;
            break;
        }
        }
        out.write(line);
    }
    in.close();
    if (added == 0) {
        out.cancelWriting();
        return;
    }
    out.commit();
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
            if (!(allowPrintToFile && showPrintDialog && hasDisplay()))
                throw DeviceError("Nenhuma impressora disponível");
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
    if (file || !outputFileName.empty())
        tagFontSubsets(QString::fromStdString(outputFileName));
    setStatus("Impressão concluída");
    return true;
}

} // namespace report
