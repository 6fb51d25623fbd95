#include "support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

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
    QFile::remove(p);
    return p;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    bool ok = p.waitForFinished(60000);
    EXPECT_TRUE(ok) << program.toStdString() << " did not finish";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& file, int page)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << file << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

int pdfPages(const QString& file)
{
    QString info = run(QStringLiteral("pdfinfo"), {file});
    auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

double parseNumber(const QString& s)
{
    QString t = s.trimmed();
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double v = t.toDouble(&ok);
    EXPECT_TRUE(ok) << "not a number: " << s.toStdString();
    return v;
}

const std::vector<std::string>& GeneratedPipeline::names()
{
    static const std::vector<std::string> n{"SEQUENCIAL_LINHA", "DESCRICAO_LINHA", "CODIGO_PRODUTO",
                                            "DESCRICAO_PRODUTO", "CAIXAS", "PESO", "VALOR_UNITARIO",
                                            "VALOR_TOTAL"};
    return n;
}

int GeneratedPipeline::fieldIndex(std::string_view name) const
{
    const auto& n = names();
    for (std::size_t i = 0; i < n.size(); ++i)
        if (n[i] == name)
            return static_cast<int>(i);
    return -1;
}

report::Value GeneratedPipeline::fieldValue(int index) const
{
    if (row_ >= rows_ || index < 0 || index >= 8)
        return {};
    ++reads[static_cast<std::size_t>(index)];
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
