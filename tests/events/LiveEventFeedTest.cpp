// What a poll does with its rows: the operator's chosen codes shown newest first in their
// colours, 999 rows at most, the alarm asked by a sound "O", the last user event, and the last
// event id passing every row read.
#include "workstation/events/LiveEventFeed.h"

#include <gtest/gtest.h>

#include <map>

namespace tess::test {
namespace {

// Runs LiveEventFeed::Take on rows built in memory, so the feed's rules are checked without a
// database. MakeRow supplies the rows a poll would have read and SettingsOf the lookup that tells
// Take which codes are chosen. Each test then compares what Take reports for that poll with what
// the feed keeps between polls: its rows and its last event id.
LiveEventPoll::Row MakeRow(quint64 id, int code, qint32 user = 0, const QString& name = {}) {
    LiveEventPoll::Row row;
    row.id = id;
    row.code = code;
    row.eventClass = code / 100;
    row.user = user;
    row.userName = name;
    return row;
}

struct Setting {
    qint32 colour;
    QString sound;
};

// The returned function holds its own copy of the map, so it stays valid after the argument is
// gone. For a code that is not in the map it returns false and leaves colour and sound untouched.
LiveEventFeed::Settings SettingsOf(std::map<qint32, Setting> chosen) {
    return [chosen](qint32 code, qint32& colour, QString& sound) {
        const auto found = chosen.find(code);
        if (found == chosen.end())
            return false;
        colour = found->second.colour;
        sound = found->second.sound;
        return true;
    };
}

TEST(LiveEventFeedTest, ChosenCodesAreShownNewestFirstAndTheLastIdPassesTheOthers) {
    LiveEventFeed feed(10);
    const auto settings = SettingsOf({{110, {0x0000FF, ""}}, {105, {0x00FF00, "N"}}});
    // Codes 320 and 999 have no setting, so two of the four rows are added, yet the last id
    // becomes 14, that of an unchosen row.
    const auto result = feed.Take(
        {MakeRow(11, 110), MakeRow(12, 320), MakeRow(13, 105, 12, "DUPONT Jean"), MakeRow(14, 999)},
        settings);
    EXPECT_EQ(result.added, 2);
    EXPECT_FALSE(result.alarm);
    ASSERT_TRUE(result.lastUser);
    EXPECT_EQ(result.lastUser->user, 12);
    EXPECT_EQ(result.lastUser->name, "DUPONT Jean");
    EXPECT_EQ(feed.LastEventId(), 14u);
    ASSERT_EQ(feed.Rows().size(), 2u);
    EXPECT_EQ(feed.Rows()[0].row.id, 13u);
    EXPECT_EQ(feed.Rows()[0].colour, 0x00FF00);
    EXPECT_EQ(feed.Rows()[1].row.id, 11u);
}

TEST(LiveEventFeedTest, TheAlarmAndTheUserFollowTheRulesOfTheirCodes) {
    LiveEventFeed feed;
    const auto settings =
        SettingsOf({{305, {0, "O"}}, {306, {0, "O"}}, {501, {0, ""}}, {102, {0, "o"}}});
    // Two alarm events in one poll ask once; classes 5 and 6 name no user to open.
    auto result = feed.Take({MakeRow(1, 305), MakeRow(2, 306), MakeRow(3, 501, 7, "X")}, settings);
    EXPECT_TRUE(result.alarm);
    EXPECT_FALSE(result.lastUser);
    // Only "O" exactly sounds.
    result = feed.Take({MakeRow(4, 102, 9, "Y")}, settings);
    EXPECT_FALSE(result.alarm);
    EXPECT_EQ(result.lastUser->user, 9);
}

TEST(LiveEventFeedTest, WithoutSettingsNothingIsShownAndTheIdStillMoves) {
    LiveEventFeed feed;
    // The empty braces pass a Settings without any lookup, which differs from a lookup that
    // refuses the codes; Take has to accept it.
    const auto result = feed.Take({MakeRow(1, 305), MakeRow(2, 110)}, {});
    EXPECT_EQ(result.added, 0);
    EXPECT_FALSE(result.alarm);
    EXPECT_TRUE(feed.Rows().empty());
    EXPECT_EQ(feed.LastEventId(), 2u);
}

TEST(LiveEventFeedTest, AtMost999RowsTheOldestGo) {
    LiveEventFeed feed;
    const auto settings = SettingsOf({{110, {0, ""}}});
    // Eleven polls of 100 rows give the ids 1 to 1100. Keeping 999 of them leaves 1100 down to
    // 1100 - 999 + 1 = 102.
    for (int poll = 0; poll < 11; ++poll) {
        std::vector<LiveEventPoll::Row> rows;
        for (int i = 1; i <= 100; ++i)
            rows.push_back(MakeRow(poll * 100 + i, 110));
        feed.Take(rows, settings);
    }
    ASSERT_EQ(feed.Rows().size(), 999u);
    EXPECT_EQ(feed.Rows().front().row.id, 1100u);
    EXPECT_EQ(feed.Rows().back().row.id, 102u);
}

TEST(LiveEventFeedTest, ColoursAreStoredBlueGreenRedOrSystemColours) {
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor(1, 2, 3));
    // The lowest byte is red: 0x00332211 gives red 0x11, green 0x22, blue 0x33. With 0xFF in the
    // top byte the low byte is a system colour number instead, here 8, which takes the palette's
    // WindowText.
    EXPECT_EQ(LiveEventFeed::Colour(0x00332211, palette), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(LiveEventFeed::Colour(0x000000FF, palette), QColor(Qt::red));
    EXPECT_EQ(LiveEventFeed::Colour(qint32(0xFF000008u), palette), QColor(1, 2, 3));
}

} // namespace
} // namespace tess::test
