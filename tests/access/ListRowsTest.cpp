// The rules of the list windows without a screen: the statement for the operator, the filter
// box, the header, the info line of an item and the quoting of the delete question.
#include "workstation/access/ListRows.h"
#include "common/texts/MessageTable.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// The cases share these two sets: the same functions serve both lists, and the parameters alone
// decide table, columns, sort order and nouns.
const ListWindowParameters kFamilies = ListWindowParameters::Families();
const ListWindowParameters kSectors = ListWindowParameters::Sectors();

// The same value list goes through both calls: operator 1 must leave it empty whatever his mask (4
// here), and operator 2 must add one value.
TEST(ListRowsTest, OnlyOperatorsOtherThanOperator1GetTheSectorClauseWithTheirMaskBound) {
    QVariantList values;
    EXPECT_EQ(
        ListRows::Statement(kFamilies, {1, 4}, values),
        "select FAM_LIBELLE, FAM_ID, FAM_VALIDE from T_FAMILLES_FAM  ORDER BY FAM_LIBELLE ASC");
    EXPECT_TRUE(values.isEmpty());

    const QString sql = ListRows::Statement(kSectors, {2, -1}, values);
    EXPECT_TRUE(sql.startsWith("select LIBELLE, ID, VALIDE from SECTEURS  WHERE ("));
    // Sector n owns bit n-1, so sector 3 tests 2^2 = 4. The mask stays a placeholder, and its
    // value travels in the list.
    EXPECT_TRUE(
        sql.contains("BIN_AND(CAST(POWER(2,SECTEURS.ID-1) AS BIGINT), CAST(? AS INTEGER))"));
    EXPECT_TRUE(sql.endsWith("  ORDER BY ID ASC "));
    EXPECT_EQ(values, QVariantList{-1});
}

TEST(ListRowsTest, FilterKeepsTheLabelsBeginningWithTheFirstThreeTypedCharactersInAnyCase) {
    // The rows cover the edges: "Fa" is shorter than three characters, and "x%fam" holds the
    // letters but does not begin with them.
    const QList<ListRow> rows{{"Famille 12", 12, "O"}, {"FAMEUX", 3, "O"}, {"famine", 4, "O"},
                              {"Accueil", 5, "O"},     {"Fa", 6, "O"},     {"x%fam", 7, "O"}};
    const auto ids = [](const QList<ListRow>& kept) {
        QList<qint32> list;
        for (const ListRow& row : kept)
            list << row.id;
        return list;
    };
    EXPECT_EQ(ids(ListRows::Filtered(rows, "fam")), (QList<qint32>{12, 3, 4}));
    // Only "fam" of the typed text counts, so FAMEUX and famine stay although they do not match
    // "famille 12".
    EXPECT_EQ(ids(ListRows::Filtered(rows, "famille 12")), (QList<qint32>{12, 3, 4}));
    // With two characters typed the prefix is two long, and "Fa" (id 6) now matches as well.
    EXPECT_EQ(ids(ListRows::Filtered(rows, "FA")), (QList<qint32>{12, 3, 4, 6}));
    EXPECT_EQ(ids(ListRows::Filtered(rows, "")), (QList<qint32>{12, 3, 4, 5, 6, 7}));
    // Typed wildcards and quotes are plain characters.
    EXPECT_EQ(ids(ListRows::Filtered(rows, "%fa")), QList<qint32>{});
    EXPECT_EQ(ids(ListRows::Filtered(rows, "x%f")), QList<qint32>{7});
    EXPECT_EQ(ids(ListRows::Filtered(rows, "'")), QList<qint32>{});
}

// Zero takes the singular, as in French.
TEST(ListRowsTest, HeaderTakesTheSingularUpToOneAndSaysWhenFiltered) {
    EXPECT_EQ(ListRows::HeaderCaption(0, false, kFamilies), "0 famille");
    EXPECT_EQ(ListRows::HeaderCaption(1, false, kFamilies), "1 famille");
    EXPECT_EQ(ListRows::HeaderCaption(5, true, kFamilies), "5 familles (filtre)");
    EXPECT_EQ(ListRows::HeaderCaption(2, false, kSectors), "2 secteurs");
    EXPECT_EQ(ListRows::HeaderCaption(1, true, kSectors), "1 secteur (filtre)");
}

// Trailing blanks are dropped first. Then E and O have their words, another single letter gives
// nothing (lower case "e" included), and a longer value such as "ON" is shown as it is.
TEST(ListRowsTest, InfoLineFollowsTheValidityLetter) {
    struct Case {
        const char* letter;
        const char* text;
        bool red;
    } cases[] = {
        {"E", "Exclue", true},
        {"O", "Valide", false},
        {"N", "", false},
        {"X", "", false},
        {"e", "", false},
        {"", "", false},
        {"ON", "ON", false},
        // CHAR(1) as the driver returns it, padded.
        {"E   ", "Exclue", true},
        {"O   ", "Valide", false},
    };
    for (const Case& c : cases) {
        const ListItemInfo info = ListRows::ItemInfo(QString::fromUtf8(c.letter), kFamilies);
        EXPECT_EQ(info.text, QString::fromUtf8(c.text)) << c.letter;
        EXPECT_EQ(info.red, c.red) << c.letter;
    }
}

TEST(ListRowsTest, DeleteQuestionQuotesTheLabelAsAnSqlLiteral) {
    // The inner apostrophe is doubled, then the whole is put between quotes.
    EXPECT_EQ(ListRows::QuotedLabel("Quai d'Orsay"), "'Quai d''Orsay'");
    EXPECT_EQ(ListRows::QuotedLabel(""), "''");
}

} // namespace
} // namespace tess
