// Subset tags written into the font names of a PDF file: the names gain
// their descriptor's tag and every cross-reference offset still points at
// its object.
#include "report/pdf_subsets_p.h"
#include "support.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A PDF laid out the way Qt writes one: objects one per line group, the
// fonts after the pages, a classic cross-reference table.
std::string pdfWith(const std::vector<std::string>& objects)
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        std::string n = std::to_string(o);
        pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray readAll(const QString& f)
{
    QFile in(f);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << f.toStdString();
    return in.readAll();
}

void write(const QString& f, const std::string& bytes)
{
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Every "n" row of the table and startxref point where they should.
void expectOffsetsHold(const QByteArray& pdf)
{
    const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
    ASSERT_GT(xref, 0);
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    int obj = 0;
    for (const QByteArray& l : lines) {
        if (l.size() >= 18 && l.at(17) == 'n') {
            ++obj;
            const qint64 at = l.left(10).toLongLong();
            EXPECT_TRUE(pdf.mid(at).startsWith(QByteArray::number(obj) + " 0 obj"))
                << "object " << obj << " not at " << at;
        } else if (l.size() >= 18 && l.at(17) == 'f') {
            continue;
        }
    }
    EXPECT_GT(obj, 0);
    const qsizetype sx = pdf.lastIndexOf("startxref\n");
    EXPECT_EQ(pdf.mid(sx + 10).split('\n').first().toLongLong(), xref);
}

TEST(PdfSubsetTags, FontNamesTakeTheirDescriptorsTagAndOffsetsFollow)
{
    const std::string pdf = pdfWith({
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", "<< /Length 10 >>\nstream\nBT ET q Q \nendstream",
        "<< /Type /Font /Subtype /Type0\n/BaseFont /LiberationSans\n/Encoding /Identity-H >>",
        "<< /Type /FontDescriptor\n/FontName /QSAAAA+LiberationSans\n/Flags 4 >>",
        "<< /Type /Font /Subtype /Type0\n/BaseFont /LiberationSans-Bold\n/Encoding /Identity-H >>",
        "<< /Type /FontDescriptor\n/FontName /QSAAAB+LiberationSans-Bold\n/Flags 4 >>",
        "<< /Type /Font /Subtype /Type1\n/BaseFont /Helvetica >>", // not embedded: no tag to give
    });
    const QString file = rt::tempPath("subsets.pdf");
    write(file, pdf);

    ASSERT_TRUE(report::tagFontSubsets(file));
    const QByteArray out = readAll(file);
    EXPECT_TRUE(out.contains("/BaseFont /QSAAAA+LiberationSans\n"));
    EXPECT_TRUE(out.contains("/BaseFont /QSAAAB+LiberationSans-Bold\n"));
    EXPECT_TRUE(out.contains("/BaseFont /Helvetica "));
    EXPECT_FALSE(out.contains("/BaseFont /LiberationSans"));
    EXPECT_EQ(out.size(), static_cast<qsizetype>(pdf.size()) + 14); // two tags of 7 bytes
    // the pages before the fonts are copied as they stand
    EXPECT_EQ(out.left(out.indexOf("/BaseFont")), QByteArray::fromStdString(pdf.substr(0, pdf.find("/BaseFont"))));
    expectOffsetsHold(out);

    // a second run finds nothing left to tag and leaves the file alone
    EXPECT_FALSE(report::tagFontSubsets(file));
    EXPECT_EQ(readAll(file), out);
}

TEST(PdfSubsetTags, FilesWithoutTaggedSubsetsAreLeftAlone)
{
    struct Case {
        const char* what;
        std::string pdf;
    };
    const Case cases[] = {
        {"no embedded subset", pdfWith({"<< /Type /Catalog >>", "<< /Type /Font\n/BaseFont /Helvetica >>"})},
        {"descriptor without a tag",
         pdfWith({"<< /Type /Font\n/BaseFont /LiberationSans >>",
                  "<< /Type /FontDescriptor\n/FontName /LiberationSans >>"})},
        {"not a PDF at all", "nothing here\n"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        const QString file = rt::tempPath("plain.pdf");
        write(file, c.pdf);
        EXPECT_FALSE(report::tagFontSubsets(file)) << c.what;
        EXPECT_EQ(readAll(file).toStdString(), c.pdf) << c.what;
    }
    EXPECT_FALSE(report::tagFontSubsets(rt::tempPath("missing.pdf")));
}

} // namespace
