/*
 * Feeds small tables, as bytes in memory and as an absent path, to the parser and checks what a
 * lookup by number then gives, so these tests need no resource file.
 */
#include "common/texts/TextTable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using tess::TextTable;

TEST(TextTable, ParsesEntriesEscapesAndComments) {
    const TextTable table = TextTable::Parse("# comment\n"
                                             "\n"
                                             "0\tSESSION\n"
                                             "2\tline\\n\n"
                                             "3\ttab\\there\r\n"
                                             "4\tback\\\\slash\\q\\\n"
                                             "5\t\n"
                                             "6\ttrailing blank \n"
                                             "no number\tskipped\n"
                                             "\tno number either\n"
                                             "7 without a tab\n"
                                             "9\ta\tb");
    // Zero is an ordinary number here, not a mark for a missing entry.
    EXPECT_EQ(table.Text(0), "SESSION");
    EXPECT_FALSE(table.Contains(1));
    EXPECT_EQ(table.Text(1), "");
    EXPECT_EQ(table.Text(2), "line\n");
    EXPECT_EQ(table.Text(3), "tab\there");
    // An unknown escape and a final lone backslash are kept as written.
    EXPECT_EQ(table.Text(4), "back\\slash\\q\\");
    // Entry 5 has an empty text and number 1 has no entry; both read as "", so only Contains tells
    // them apart.
    EXPECT_TRUE(table.Contains(5));
    EXPECT_EQ(table.Text(5), "");
    EXPECT_EQ(table.Text(6), "trailing blank ");
    EXPECT_FALSE(table.Contains(7));
    // Only the first TAB separates the number; the last line needs no line end.
    EXPECT_EQ(table.Text(9), "a\tb");
    // The seven entries are 0, 2, 3, 4, 5, 6 and 9; comments, blank lines and lines without a
    // number or TAB add none.
    EXPECT_EQ(table.Size(), 7);
    // Span is the highest number plus one, 9 + 1, gaps included.
    EXPECT_EQ(table.Span(), 10);
}

TEST(TextTable, KeepsUtf8Texts) {
    const TextTable table = TextTable::Parse(QStringLiteral("1\tÉquipement n°\n").toUtf8());
    EXPECT_EQ(table.Text(1), QStringLiteral("Équipement n°"));
}

TEST(TextTable, MissingFileGivesEmptyTable) {
    QTemporaryDir dir;
    const TextTable table = TextTable::Load(dir.filePath("absent.tsv"));
    EXPECT_EQ(table.Size(), 0);
    EXPECT_EQ(table.Span(), 0);
    EXPECT_EQ(table.Text(0), "");
}
