// The small text helpers.
#include "text/strings.h"

#include <gtest/gtest.h>

namespace {

TEST(TextStrings, CaseOfAsciiLettersOnly)
{
    EXPECT_EQ(text::toUpperAscii("Data_Base ação"), "DATA_BASE AçãO");
    EXPECT_EQ(text::toLowerAscii("NORVA_FIS.EMPRESA Ç"), "norva_fis.empresa Ç");
    EXPECT_TRUE(text::equalsIgnoreCase("codigo_Empresa", "CODIGO_EMPRESA"));
    EXPECT_FALSE(text::equalsIgnoreCase("codigo", "codigos"));
    EXPECT_FALSE(text::equalsIgnoreCase("ação", "AÇÃO")); // accented letters keep their case
    EXPECT_TRUE(text::equalsIgnoreCase("", ""));
    EXPECT_TRUE(text::startsWithIgnoreCase("Select 1", "SELECT"));
    EXPECT_FALSE(text::startsWithIgnoreCase("Sel", "SELECT"));
}

TEST(TextStrings, TrimmingBlanks)
{
    EXPECT_EQ(text::trimmed(" \t valor \r\n"), "valor");
    EXPECT_EQ(text::trimmed("   "), "");
    EXPECT_EQ(text::trimmed("a b"), "a b");
    EXPECT_EQ(text::trimmedView("\v\fx\f"), "x");
}

TEST(TextStrings, AccentedUpperAndLowerCase)
{
    EXPECT_EQ(text::upperUtf8("ação çé ÿ ł ω я"), "AÇÃO ÇÉ Ÿ Ł Ω Я");
    EXPECT_EQ(text::lowerUtf8("AÇÃO ÇÉ Ÿ Ł Ω Я"), "ação çé ÿ ł ω я");
    EXPECT_EQ(text::upperUtf8("straße"), "STRAßE"); // no one-letter capital: kept
    EXPECT_EQ(text::upperCodePoint(U'é'), U'É');
    EXPECT_EQ(text::lowerCodePoint(U'Ç'), U'ç');
    // A byte that starts no UTF-8 sequence is read as Latin-1.
    EXPECT_EQ(text::upperUtf8(std::string("\xe9", 1)), "É");
    const std::u32string cps = text::toUtf32("aé€😀");
    EXPECT_EQ(cps, (std::u32string{U'a', U'é', U'€', U'😀'}));
    EXPECT_EQ(text::toUtf8(cps), "aé€😀");
}

TEST(TextStrings, CharactersOfUtf8Text)
{
    struct Case {
        std::string text;
        std::size_t length;
    };
    const Case cases[] = {
        {"", 0},
        {"Estoque", 7},
        {"Físico Valorizado", 17},
        {"ação", 4},
        {"€ 1.234,50", 10}, // three-byte sequence
        {"😀😀", 2}, // four-byte sequences
        {std::string("caf\xe9", 4), 4}, // a Latin-1 letter: one character
        {std::string("a\x80\xbf", 3), 1}, // stray continuation bytes: none
        {std::string("\xc3", 1), 1}, // a sequence cut short: its lead byte
        {std::string(31, 'x') + "é", 32},
    };
    for (const Case& c : cases) EXPECT_EQ(text::utf8Length(c.text), c.length) << c.text;
}

} // namespace
