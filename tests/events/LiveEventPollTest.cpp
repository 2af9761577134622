// The live event window's reads on a real site database: the newest id at opening, polls of at
// most 100 rows above the last one read, the operator's sector filter, the grid's texts.
#include "workstation/events/LiveEventPoll.h"

#include "tests/sitedb/TempSiteDatabase.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

class LiveEventPollTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString(); }

    // One stored event of the code with its sectors, controller 2, counter `counter`.
    void AddEvent(int code, qint64 sectors = 4294967295LL, int user = 0, int counter = 1) {
        ASSERT_TRUE(site_.Exec(
            "INSERT INTO T_EVENEMENTS_EVEN (EVEN_TIME_RECPT, EVEN_TIME_EVEN, EVEN_JXR, "
            "EVEN_COD_SITE, EVEN_NUMERO, EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, "
            "EVEN_NUM_UTIL, EVEN_NOM_UTIL, EVEN_LIB_MODUL, EVEN_SOCIETES, EVEN_CPT_CENT) "
            "VALUES (?, ?, 2, '7777', ?, 'Accès refusé', ?, 'Motif', ?, 'DUPONT Jean', "
            "'Porte 5', ?, ?)",
            {QDateTime(QDate(2026, 12, 14), QTime(10, 21, 0)),
             QDateTime(QDate(2026, 12, 14), QTime(10, 20, 30)), code / 100, code % 100, user,
             sectors, counter}))
            << site_.LastError().toStdString();
    }

    TempSiteDatabase site_;
    // Over the connection the creation left open.
    LiveEventPoll Poll() { return LiveEventPoll(site_.Connection()); }
    const SiteOperator administrator_{SiteOperator::Administrator, 0};
};

TEST_F(LiveEventPollTest, TheFirstEventAfterAnEmptyTableIsRead) {
    quint64 last = 99;
    QString error;
    ASSERT_TRUE(Poll().LastEventId(last, error)) << error.toStdString();
    EXPECT_EQ(last, 0u);
    AddEvent(105, 4294967295LL, 12, 65535);
    std::vector<LiveEventPoll::Row> rows;
    ASSERT_TRUE(Poll().ReadRows(last, administrator_, rows, error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, 105);
    EXPECT_EQ(rows[0].user, 12);
    EXPECT_TRUE(rows[0].HasUserToOpen());
    ASSERT_EQ(rows[0].cells.size(), LiveEventPoll::GridColumns);
    EXPECT_EQ(rows[0].cells[2], "Accès refusé Motif");
    EXPECT_EQ(rows[0].cells[3], "DUPONT Jean");
    EXPECT_EQ(rows[0].cells[4], "Porte 5");
    EXPECT_EQ(rows[0].cells[8], "2.65535");
    EXPECT_EQ(rows[0].cells[1],
              LiveEventPoll::GridTime(QDateTime(QDate(2026, 12, 14), QTime(10, 20, 30))));
    EXPECT_TRUE(rows[0].cells[9].isEmpty());
}

TEST_F(LiveEventPollTest, PollsReadAtMostOneHundredRowsOldestFirst) {
    for (int i = 0; i < 250; ++i)
        AddEvent(110, 4294967295LL, 0, i + 1);
    quint64 last = 0;
    QString error;
    std::vector<size_t> sizes;
    std::vector<LiveEventPoll::Row> rows;
    int counter = 0;
    for (int poll = 0; poll < 4; ++poll) {
        ASSERT_TRUE(Poll().ReadRows(last, administrator_, rows, error)) << error.toStdString();
        sizes.push_back(rows.size());
        for (const auto& row : rows) {
            EXPECT_GT(row.id, last);
            last = row.id;
            EXPECT_EQ(row.cells[8], QStringLiteral("2.%1").arg(++counter));
        }
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{100, 100, 50, 0}));
    quint64 newest = 0;
    ASSERT_TRUE(Poll().LastEventId(newest, error));
    EXPECT_EQ(newest, last);
}

// Operators other than 1 see the rows whose sectors meet theirs, and those of every sector.
TEST_F(LiveEventPollTest, OtherOperatorsSeeTheirSectorsOnly) {
    AddEvent(110, 1);            // sector 1
    AddEvent(111, 2);            // sector 2
    AddEvent(112, 4294967295LL); // every sector (no object found)
    AddEvent(113, 0x80000000LL); // sector 32
    AddEvent(105, 2, 12);        // a user event of sector 2
    const auto codes = [&](const SiteOperator& op) {
        std::vector<LiveEventPoll::Row> rows;
        QString error;
        EXPECT_TRUE(Poll().ReadRows(0, op, rows, error)) << error.toStdString();
        std::vector<int> read;
        for (const auto& row : rows)
            read.push_back(row.code);
        return read;
    };
    EXPECT_EQ(codes(administrator_), (std::vector<int>{110, 111, 112, 113, 105}));
    EXPECT_EQ(codes({2, 0b10}), (std::vector<int>{111, 112, 105}));
    EXPECT_EQ(codes({2, qint32(0x80000000u)}), (std::vector<int>{112, 113}));
    EXPECT_EQ(codes({2, -1}), (std::vector<int>{110, 111, 112, 113, 105}));
    // Operator 1 sees everything whatever his mask.
    EXPECT_EQ(codes({1, 0}).size(), 5u);
}

TEST_F(LiveEventPollTest, UsersOfClassesFiveAndSixAreNotOpened) {
    AddEvent(501, 4294967295LL, 12);
    AddEvent(601, 4294967295LL, 12);
    AddEvent(102, 4294967295LL, 0);
    std::vector<LiveEventPoll::Row> rows;
    QString error;
    ASSERT_TRUE(Poll().ReadRows(0, administrator_, rows, error));
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows)
        EXPECT_FALSE(row.HasUserToOpen()) << row.code;
}

} // namespace
} // namespace tess::test
