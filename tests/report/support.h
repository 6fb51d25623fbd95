// Fixtures shared by the report tests: data sets, a counting pipeline and
// readers of real PDF files (poppler's pdftotext, pdffonts, pdfinfo).
#pragma once

#include "report/report.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace rt {

// Fixed separators and print time, so texts are known.
void fixFormats(report::Report& r);

QString tempPath(const QString& name); // fresh file name in the test folder

// Output of a poppler tool; fails the test when it does not run.
QString run(const QString& program, const QStringList& args);
QString pdfText(const QString& file, int page = 0); // page 0: all, -layout
int pdfPages(const QString& file);

// Dark pixels of `img` inside a rectangle given in millimetres.
int inkIn(const QImage& img, double pxPerMm, QRectF mm);

// Word boxes of a PDF page in points (poppler's pdftotext -bbox).
struct Word {
    double xMin, yMin, xMax, yMax;
    QString text;
};
std::vector<Word> pdfWords(const QString& file, int page = 1);

// Parses "1.234,567" (thousands '.', decimals ',') into a number.
double parseNumber(const QString& s);

// Rows generated from their number: no memory per row, any count.  Counts
// the reads of each field so tests can see what was read.
class GeneratedPipeline : public report::DataPipeline {
public:
    explicit GeneratedPipeline(std::size_t rows, std::size_t groupSize = 25) : rows_(rows), groupSize_(groupSize) { }
    void first() override { row_ = 0; }
    void next() override
    {
        if (row_ < rows_) ++row_;
    }
    bool eof() const override { return row_ >= rows_; }
    int fieldIndex(std::string_view name) const override;
    report::Value fieldValue(int index) const override;
    std::size_t position() const override { return row_; }
    void seek(std::size_t row) override { row_ = row < rows_ ? row : rows_; }
    mutable std::vector<std::size_t> reads = std::vector<std::size_t>(8, 0);
    static const std::vector<std::string>& names();

private:
    std::size_t rows_, groupSize_, row_ = 0;
};

} // namespace rt
