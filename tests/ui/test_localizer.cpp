/*
 * Tests a table of control texts read from an ini file with one section per language. Loading
 * reads the language names and their sections, selecting picks one by a zero-based index, and a
 * lookup answers from that section only while the localizer is active; otherwise the caller's
 * default comes back. The tests write small files into a temporary directory and check the
 * start-up path, the clamping of the index and the leniency of the parser.
 */
#include "ui/localizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& content)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is flushed and closed when `f` leaves scope, so the caller can load it at once.
    // WriteOnly truncates, which lets a loop write the same name again.
    f.write(content);
    return path.toStdString();
}

// Packs the parser's special cases into one file: a UTF-8 byte order mark, both comment signs,
// CRLF line ends, a section whose case differs from the language name, a backslash followed by n
// inside a value, and a key given twice.
const QByteArray kThreeLanguages = "\xEF\xBB\xBF; standard control texts\r\n"
                                   "[Languages]\r\n"
                                   "0=Portuguese\r\n"
                                   "1=Spanish\r\n"
                                   "2=English\r\n"
                                   "\r\n"
                                   "[Portuguese]\r\n"
                                   "sdxGridFilterClear=Limpar filtro\r\n"
                                   "[spanish]\r\n"
                                   "sdxGridFilterClear=Borrar filtro\r\n"
                                   "sdxMultiLine=Línea uno\\nLínea dos\r\n"
                                   "sdxGridFilterClear=ignored second\r\n"
                                   "# comment\r\n"
                                   "[English]\r\n"
                                   "sdxGridFilterClear=Clear filter\r\n";

TEST(Localizer, MissingFileIsNotAnErrorAndLoadsNothing)
{
    QTemporaryDir dir;
    ui::Localizer l;
    const std::string path = dir.filePath("traducaodevexpress.ini").toStdString();
    EXPECT_FALSE(ui::loadLocalizerFrom(l, path));
    EXPECT_FALSE(l.active());
    EXPECT_EQ(l.languageCount(), 0);
    EXPECT_EQ(l.text("sdxGridFilterClear", "Clear filter"), "Clear filter");
}

TEST(Localizer, StartUpSelectsTheLanguageAtIndexOne)
{
    QTemporaryDir dir;
    const std::string path = writeFile(dir, "t.ini", kThreeLanguages);
    ui::Localizer l;
    EXPECT_TRUE(ui::loadLocalizerFrom(l, path));
    EXPECT_EQ(l.languageNames(), (std::vector<std::string>{"Portuguese", "Spanish", "English"}));
    EXPECT_EQ(l.selectedLanguage(), 1);
    EXPECT_TRUE(l.active());
    // Index 1 is the second name, Spanish, found although its section is written "[spanish]". Of
    // the two entries for this key the first one wins.
    EXPECT_EQ(l.text("sdxGridFilterClear", "x"), "Borrar filtro");
    EXPECT_EQ(l.text("sdxMultiLine", "x"), "Línea uno\nLínea dos");
    EXPECT_EQ(l.text("unknownKey", "default"), "default");
    // Switching off only bypasses the texts: after activate() a language can be selected again
    // without loading the file anew.
    l.deactivate();
    EXPECT_EQ(l.text("sdxGridFilterClear", "x"), "x");
    l.activate();
    l.selectLanguage(2);
    EXPECT_EQ(l.text("sdxGridFilterClear", "x"), "Clear filter");
}

struct SelectCase {
    const char* languages;
    int index;
    // The index that selectLanguage returns after clamping, or -1 when the file names no language.
    int expected;
};

TEST(Localizer, IndexIsClampedToTheLanguagesOfTheFile)
{
    QTemporaryDir dir;
    const SelectCase cases[] = {
        {"", 1, -1}, // none: no language
        {"0=Portuguese\n", 1, 0}, // fewer: the last one
        {"0=Portuguese\n1=Spanish\n", 1, 1},
        {"0=Portuguese\n1=Spanish\n", 5, 1},
        {"0=Portuguese\n1=Spanish\n", -3, 0},
    };
    for (const auto& c : cases) {
        // The Portuguese section is written even when no language is listed, so "dflt" in that
        // case shows that a section alone does not count.
        const QByteArray content = QByteArray("[Languages]\n") + c.languages + "[Portuguese]\nk=pt\n";
        const std::string path = writeFile(dir, "sel.ini", content);
        ui::Localizer l;
        ASSERT_TRUE(l.load(path));
        EXPECT_EQ(l.selectLanguage(c.index), c.expected) << c.languages;
        // Activated in each case, so a default answer comes from the missing selection and not
        // from an inactive localizer.
        l.activate();
        // Nothing is looked up for index 1, since the file has no Spanish section.
        if (c.expected < 0) {
            EXPECT_EQ(l.text("k", "dflt"), "dflt");
        } else if (c.expected == 0) {
            EXPECT_EQ(l.text("k", "dflt"), "pt");
        }
    }
}

TEST(Localizer, OneLanguageAtStartUpTakesIt)
{
    QTemporaryDir dir;
    // The entry's key is "Name" and no number, yet its value counts as a language. The blanks
    // around "k" and "valor" have to be trimmed.
    const std::string path = writeFile(dir, "one.ini", "[Languages]\nName=Portuguese\n[PORTUGUESE]\nk = valor \n");
    ui::Localizer l;
    ASSERT_TRUE(ui::loadLocalizerFrom(l, path));
    // Start-up asks for index 1; with a single language that is clamped to 0.
    EXPECT_EQ(l.selectedLanguage(), 0);
    EXPECT_EQ(l.text("k", "x"), "valor");
}

TEST(Localizer, FileSitsBesideTheExecutable)
{
    const std::string p = ui::localizerFilePath();
    EXPECT_EQ(p, QDir(QCoreApplication::applicationDirPath()).filePath("traducaodevexpress.ini").toStdString());
}

} // namespace
