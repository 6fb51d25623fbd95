/*
 * Helpers for the report tests: they pin a report's formatting, run poppler tools on finished
 * PDFs, count dark pixels and compute pipeline rows from the row number. The PDF readers all go
 * through run, which marks the test as failed on a bad exit yet still returns what was printed, so
 * they carry on with partial or empty output. The pipeline keeps just a row position and its read
 * counters, so a value depends only on row, group size and field index.
 */
#include "support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace rt {

void fixFormats(report::Report& r)
{
    r.format.decimalSeparator = ",";
    r.format.thousandSeparator = ".";
    r.setPrintTime(report::DateTime{2024, 3, 7, 14, 5, 9});
}

QString tempPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(REPORT_TEST_TMP));
    QString p = QStringLiteral(REPORT_TEST_TMP) + QLatin1Char('/') + name;
    // A file left by an earlier run would let a test pass without writing anything.
    QFile::remove(p);
    return p;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 60 seconds. The checks are EXPECT because gtest's ASSERT macros cannot be used
    // in a function that returns a value.
    bool ok = p.waitForFinished(60000);
    EXPECT_TRUE(ok) << program.toStdString() << " did not finish";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& file, int page)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // Page 3 gives "-f 3 -l 3"; zero or less adds no range.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The final "-" sends the text to standard output, where run collects it.
    args << file << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

int pdfPages(const QString& file)
{
    QString info = run(QStringLiteral("pdfinfo"), {file});
    auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int inkIn(const QImage& img, double pxPerMm, QRectF mm)
{
    // Edges round inward and both ends count: at 4 pixels per mm, 1.1 to 2.9 mm covers pixels 5 to
    // 11.
    const QRect px(QPoint(int(std::ceil(mm.left() * pxPerMm)), int(std::ceil(mm.top() * pxPerMm))),
                   QPoint(int(std::floor(mm.right() * pxPerMm)), int(std::floor(mm.bottom() * pxPerMm))));
    int n = 0;
    for (int y = std::max(0, px.top()); y <= std::min(img.height() - 1, px.bottom()); ++y)
        for (int x = std::max(0, px.left()); x <= std::min(img.width() - 1, px.right()); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

std::vector<Word> pdfWords(const QString& file, int page)
{
    const QString html =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
             QString::number(page), QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    static const QRegularExpression re(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Word> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble(), m.captured(5)});
    }
    return words;
}

double parseNumber(const QString& s)
{
    QString t = s.trimmed();
    // Dots must go first: "1.234,5" becomes "1234,5", then "1234.5". In the other order the
    // decimal point would be removed too.
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double v = t.toDouble(&ok);
    EXPECT_TRUE(ok) << "not a number: " << s.toStdString();
    return v;
}

const std::vector<std::string>& GeneratedPipeline::names()
{
    // The position here is the field index, so the order must match the switch in fieldValue and
    // the size must match reads.
    static const std::vector<std::string> n{"SEQUENCIAL_LINHA",  "DESCRICAO_LINHA", "CODIGO_PRODUTO",
                                            "DESCRICAO_PRODUTO", "CAIXAS",          "PESO",
                                            "VALOR_UNITARIO",    "VALOR_TOTAL"};
    return n;
}

int GeneratedPipeline::fieldIndex(std::string_view name) const
{
    const auto& n = names();
    for (std::size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return static_cast<int>(i);
    return -1;
}

report::Value GeneratedPipeline::fieldValue(int index) const
{
    // Past the last row or for an unknown field (fieldIndex gives -1) the value is empty and no
    // read is counted.
    if (row_ >= rows_ || index < 0 || index >= 8) return {};
    ++reads[static_cast<std::size_t>(index)];
    // Groups count from 1 and groupSize_ must not be zero. With groups of 40, row 85 is in group
    // 3, with 2 boxes, weight 25 and total 256.25.
    const long long g = static_cast<long long>(row_ / groupSize_) + 1;
    const long long boxes = static_cast<long long>(row_ % 7) + 1;
    const double weight = static_cast<double>(boxes) * 12.5;
    switch (index) {
    case 0: return report::Value(g);
    case 1: return report::Value(std::to_string(g) + " LINHA " + std::to_string(g));
    case 2: return report::Value(static_cast<long long>(row_) + 1000);
    case 3: return report::Value("PRODUTO " + std::to_string(row_));
    case 4: return report::Value(boxes);
    case 5: return report::Value(weight);
    case 6: return report::Value(10.25);
    case 7: return report::Value(weight * 10.25);
    }
    return {};
}

} // namespace rt
