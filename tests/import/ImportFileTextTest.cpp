// The import file's text, lines and fields, the path check and the mapping rules, without a
// window.
#include "workstation/import/ImportFileText.h"
#include "tests/support/QStringPrinter.h"
#include "workstation/import/ImportFileCheck.h"
#include "workstation/import/ImportMapping.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

TEST(ImportFileTextTest, BytesAreDecodedByMarkThenUtf8ThenWindows1252) {
    // The last two accented signs matter: Œ and € are bytes 0x8C and 0x80 in Windows-1252 but
    // control codes in Latin-1, so decoding as Latin-1 would not give this text.
    const QString expected = QString::fromUtf8("Prénom;Œuvre €");
    QByteArray utf16le("\xFF\xFE", 2);
    QByteArray utf16be("\xFE\xFF", 2);
    // Each character here fits one 16-bit unit, so two bytes are enough. Œ is U+0152 and is
    // written 52 01 in little endian, 01 52 in big endian.
    for (const QChar c : expected) {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // In the last case 0xE9 is followed by "n", which is not valid UTF-8, so the bytes can only be
    // taken as Windows-1252.
    const Case cases[] = {
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + expected.toUtf8()},
        {"UTF-8 without a mark", expected.toUtf8()},
        {"UTF-16 LE", utf16le},
        {"UTF-16 BE", utf16be},
        {"Windows-1252", QByteArray("Pr\xE9nom;\x8C"
                                    "uvre \x80")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportFileText::Decode(c.bytes), expected) << c.name;
}

TEST(ImportFileTextTest, LinesAndFieldsAreCutAsTheFileSays) {
    struct Case {
        const char* name;
        const char* text;
        QStringList lines;
    };
    // One LF anywhere makes LF the line end for the whole text. CRs standing right before it, or
    // closing the text, go with it, and a CR elsewhere stays in its line. Only a text without any
    // LF is cut at each CR. Empty lines in between are kept, but a final line end adds no line:
    // "a\n\nb\n" gives three lines, not four.
    const Case cases[] = {
        {"empty", "", {}},
        {"LF", "a\n\nb\n", {"a", "", "b"}},
        {"LF, last line unended", "a\nb", {"a", "b"}},
        {"CR LF", "a;b\r\nc\r\n", {"a;b", "c"}},
        // A CR LF file converted again: one end per record, no empty line between them.
        {"CR CR LF", "a;b\r\r\nc\r\r\n", {"a;b", "c"}},
        {"CR CR LF after an empty last cell", "a;\r\r\nb;Actif\r\r\n", {"a;", "b;Actif"}},
        {"CR CR CR LF, last line ended by CRs alone", "a\r\r\r\nb\r\r", {"a", "b"}},
        {"CR alone (the suite's own export)", "a;b\rc\r\rd", {"a;b", "c", "", "d"}},
        {"CR alone, one line", "\r", {""}},
        {"quoted lone CR in a cell", "\"x\ry\";b\r\nc\r\n", {"\"x\ry\";b", "c"}},
        {"lone CR among LFs", "a\rb\nc\n", {"a\rb", "c"}},
        {"LF then CR", "a\n\rb", {"a", "\rb"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportFileText::Lines(QString::fromLatin1(c.text)), c.lines) << c.name;

    const QChar semicolon(';');
    // A separator at the end adds no empty field, so this gives three fields and not four, whereas
    // one at the start does, as the next check shows.
    EXPECT_EQ(ImportFileText::Fields("a;;b;", semicolon), QStringList({"a", "", "b"}));
    EXPECT_EQ(ImportFileText::Fields(";a", semicolon), QStringList({"", "a"}));
    // An empty line has no fields at all, not one empty field.
    EXPECT_EQ(ImportFileText::Fields("", semicolon), QStringList());
    // Quotes do not protect a separator, and both quotes and spaces stay in the fields.
    EXPECT_EQ(ImportFileText::Fields(" \"a;b\" ", semicolon), QStringList({" \"a", "b\" "}));
    EXPECT_EQ(ImportFileText::Fields("a|b|c", QChar('|')), QStringList({"a", "b", "c"}));
}

TEST(ImportFileCheckTest, VerdictOfEachPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files stay empty, since the verdicts rest on path and existence alone. Where the file
    // system ignores case the first two names are one file, and the verdicts still hold.
    for (const char* name : {"x.csv", "x.CSV", "sansPoint"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A directory with the right ending counts as valid: the check does not ask for a regular
    // file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("d.csv"));
    struct Case {
        QString path;
        int fileType;
        bool valid;
        ImportFileCheck::Status status;
    };
    // File type 0 asks for the ending ".csv" in lower case; a path with that ending but nothing
    // behind it is Missing, not WrongExtension.
    const Case cases[] = {
        {dir.filePath("x.csv"), 0, true, ImportFileCheck::Valid},
        {dir.filePath("x.CSV"), 0, false, ImportFileCheck::WrongExtension},
        {dir.filePath("sansPoint"), 0, false, ImportFileCheck::WrongExtension},
        {dir.filePath("absent.csv"), 0, false, ImportFileCheck::Missing},
        {QString(), 0, false, ImportFileCheck::EmptyPath},
        {dir.filePath("d.csv"), 0, true, ImportFileCheck::Valid},
        // Without the separated-text type only the existence counts.
        {dir.filePath("x.CSV"), -1, true, ImportFileCheck::Valid},
        {dir.filePath("absent.csv"), -1, false, ImportFileCheck::Missing},
    };
    for (const Case& c : cases) {
        const ImportFileCheck check = ImportFileCheck::Of(c.path, c.fileType);
        EXPECT_EQ(check.valid, c.valid) << c.path.toStdString();
        EXPECT_EQ(check.status, c.status) << c.path.toStdString();
    }
}

TEST(ImportMappingTest, ThePresetSkipsTheColumnsTheLineLacks) {
    // Three columns give three rows; what the preset holds for later columns is left out.
    const auto rows = ImportMapping::PresetRows({"a", "Nom", "c"});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].title, "");
    EXPECT_EQ(rows[1].title, "Nom");
    EXPECT_EQ(rows[2].title, "c");

    QStringList fields;
    // Texts count from 1 and rows from 0, so row 9 goes with "f10" and row 23 with "f24".
    for (int i = 1; i <= 24; ++i)
        fields << QStringLiteral("f%1").arg(i);
    const auto full = ImportMapping::PresetRows(fields);
    ASSERT_EQ(full.size(), 24);
    // The field of this row is the preset's own text and not the column's "f8".
    EXPECT_EQ(full[7].field, "Date de Validation");
    EXPECT_EQ(full[8].title, "Date d'expiration");
    EXPECT_EQ(full[9].field, "f10");
    EXPECT_EQ(full[11].title, "Numéro Badge 1");
    EXPECT_EQ(full[12].title, "");
    EXPECT_EQ(full[23].title, "f24");
}

TEST(ImportMappingTest, ChoosingAndCheckingTitles) {
    ImportMapping mapping;
    mapping.SetTitles({"Aucun", "Matricule", "Nom", "Nom"});
    // Of equal titles the later position stays; unknown texts are no field.
    EXPECT_EQ(mapping.Position("Nom"), 3);
    // Position 0 is "Aucun", so it doubles as the answer for no field, also for a drop-down item
    // past the end of the list.
    EXPECT_EQ(mapping.Position("x"), 0);
    // The drop-down's items stand for positions; the first "Nom" stands for the later one.
    EXPECT_EQ(mapping.ItemPosition(2), 3);
    EXPECT_EQ(mapping.ItemPosition(0), 0);
    EXPECT_EQ(mapping.ItemPosition(7), 0);
    // Row 0 already holds position 3, so row 1 is refused it and gets 0.
    EXPECT_EQ(mapping.Choose({3, 0, 0}, 1, 3), 0);
    // A row's own present position does not count as taken, so it can be chosen again.
    EXPECT_EQ(mapping.Choose({3, 0, 0}, 0, 3), 3);
    EXPECT_EQ(mapping.Choose({3, 0, 0}, 1, 1), 1);
    // The positions follow the order of the rows, with zeros left out.
    EXPECT_EQ(mapping.UsedPositions(), QList<int>({3, 1}));
    EXPECT_EQ(mapping.Check(false, false), "");
}

TEST(ImportMappingTest, AnIdentifierNeedsItsThreeFieldsOrTheDefaults) {
    struct Case {
        QList<int> used;
        bool defaultType, defaultStatus;
        QString message;
    };
    const QString incomplete = ImportMapping::IncompleteIdentifierMessage;
    // Positions 11 to 13 are type, status and number of identifier 1, 14 to 16 those of identifier
    // 2, and 17 to 19 those of identifier 3. The defaults can stand in for type and status, never
    // for the number.
    const Case cases[] = {
        {{16}, false, false, incomplete}, // number of identifier 2 alone
        {{16, 14, 15}, false, false, ""}, // type, status and number
        {{11}, true, true, incomplete},   // a number is always needed
        {{13}, true, true, ""},           // number 1 with both defaults
        {{19}, true, true, ""},           // number 3 with both defaults
        {{2, 2}, false, false, ImportMapping::DuplicateMessage},
        {{2, 2, 11}, false, false, incomplete}, // the later message wins
    };
    for (const Case& c : cases) {
        ImportMapping mapping;
        QStringList titles;
        // Twenty distinct titles cover positions 0 to 19; equal ones would move a position to the
        // later title.
        for (int p = 0; p < 20; ++p)
            titles << QStringLiteral("t%1").arg(p);
        mapping.SetTitles(titles);
        // Rebuilds the used positions from every row (the changed row is one of them).
        mapping.Choose(c.used + QList<int>{0}, int(c.used.size()), 0);
        EXPECT_EQ(mapping.Check(c.defaultType, c.defaultStatus), c.message);
    }
}

} // namespace
} // namespace tess::test
