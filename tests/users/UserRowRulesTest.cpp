// The rules of the user row at a save without a screen: which check's text is shown and where,
// the columns they write, the moments of the validity dates and the user record of a row.
#include "workstation/users/UserRowRules.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TUserRecord.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// Passes the checks as it stands, so a case fails only through what it changes. Status 1 needs no
// accompanist, while status 3 without one is refused.
UserIdentityInput GoodIdentity() {
    UserIdentityInput identity;
    identity.label = QStringLiteral("ABC");
    identity.family = 4;
    identity.status = 1;
    return identity;
}

// One failing input and where its message must appear. `page` is 0 for a failure of the identity
// and 1 for one of the profiles; `profilePage` then tells the standard profile (0) from the crisis
// one (1), and stays -1 when the identity failed. `name` becomes part of the test's name, so it
// must be unique and hold only letters and digits.
struct CheckCase {
    const char* name;
    // Takes the identity, the standard profile and the crisis profile in that order; the last two
    // share a type, so swapping them would still compile.
    std::function<void(UserIdentityInput&, UserProfileInput&, UserProfileInput&)> change;
    int text;
    int page;
    int profilePage;
};

class UserRowRulesCases : public ::testing::TestWithParam<CheckCase> {};

// Several checks may fail at once but one text is reported, so the cases with two faults pin the
// order of the checks: moving a check inside `Apply` changes the expected text.
TEST_P(UserRowRulesCases, TheLastFailingCheckOfItsPartIsShownOnItsPage) {
    UserIdentityInput identity = GoodIdentity();
    UserProfileInput standard;
    UserProfileInput crisis;
    GetParam().change(identity, standard, crisis);
    TRecordRow row;
    const UserCheckResult result = UserRowRules::Apply(identity, standard, crisis, row);
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.text, GetParam().text);
    EXPECT_EQ(result.page, GetParam().page);
    EXPECT_EQ(result.profilePage, GetParam().profilePage);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, UserRowRulesCases,
    ::testing::Values(
        CheckCase{"EmptyLabel", [](auto& i, auto&, auto&) { i.label.clear(); }, 7, 0, -1},
        CheckCase{"NotAscii", [](auto& i, auto&, auto&) { i.label = QString::fromUtf8("Été"); }, 8,
                  0, -1},
        // The accompanist check comes after the label's: its text wins.
        CheckCase{"EmptyLabelAndNoAccompanist",
                  [](auto& i, auto&, auto&) {
                      // Alone this gives text 7; the status below adds the failure 124, which
                      // replaces it.
                      i.label.clear();
                      i.status = 3;
                  },
                  124, 0, -1},
        CheckCase{"SameStartAndEnd",
                  [](auto& i, auto&, auto&) {
                      // Both ends must be checked for the comparison to count. Start and end at
                      // 10:00 the same day are refused: the end has to be later, not equal.
                      i.startChecked = i.endChecked = true;
                      i.startDate = i.endDate = QDate(2019, 3, 12);
                      i.startTime = i.endTime = QTime(10, 0);
                  },
                  103, 0, -1},
        // A failed identity skips the profiles.
        CheckCase{"IdentityBeforeProfiles",
                  [](auto& i, auto& s, auto&) {
                      // The readers' fault alone would give text 166 on page 1. Getting 7 on page
                      // 0 shows that the profiles were never reached.
                      i.label.clear();
                      s.readers = 2;
                  },
                  7, 0, -1},
        CheckCase{"StandardReaderGroup", [](auto&, auto& s, auto&) { s.readers = 2; }, 166, 1, 0},
        CheckCase{"StandardLiftGroup", [](auto&, auto& s, auto&) { s.lifts = 2; }, 169, 1, 0},
        CheckCase{"StandardGroupThenCrisisSchedule",
                  [](auto&, auto& s, auto& c) {
                      // A failed standard profile does not stop the crisis one from being checked:
                      // 166 is found first, then 110 replaces it and moves the page to the crisis
                      // profile.
                      s.readers = 2;
                      c.restriction = 3;
                  },
                  110, 1, 1},
        // In the standard profile the readers come before the schedule.
        CheckCase{"StandardScheduleAfterReaders",
                  [](auto&, auto& s, auto&) {
                      s.readers = 2;
                      s.restriction = 3;
                  },
                  110, 1, 0},
        CheckCase{"CrisisLiftsLast",
                  [](auto&, auto&, auto& c) {
                      // The schedule gives 110 and the lifts 169; 169 remains, so the lifts are
                      // checked after the schedule.
                      c.restriction = 3;
                      c.lifts = 2;
                  },
                  169, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Applies the rules twice to the same row: first with values that fill the columns, then with
// choices that must empty some of them again.
TEST(UserRowRulesTest, PassingChecksWriteEveryColumnTheyOwn) {
    UserIdentityInput identity = GoodIdentity();
    identity.family.reset();
    identity.status = 3;
    identity.accompanist = 9;
    identity.startChecked = true;
    identity.startDate = QDate(2019, 3, 12);
    // The seconds are dropped first, which leaves 00:00, and that midnight is then moved to 00:01.
    identity.startTime = QTime(0, 0, 42);
    identity.endDate = QDate(2019, 3, 13);
    // Filled by position, so the order of the struct's members matters. The two profiles differ in
    // the first value (3 or 1), the additional reader group (6 or none) and the lifts (2 or 1), to
    // show both outcomes of each rule.
    UserProfileInput standard{3, 5, 2, 4, 6, 2, 7};
    UserProfileInput crisis{1, 5, 2, 4, std::nullopt, 1, 7};
    TRecordRow row;
    // An older value already in the row, which the accompanist 9 must replace.
    row["ACCOMPAGNE"] = 2;
    const UserCheckResult result = UserRowRules::Apply(identity, standard, crisis, row);
    ASSERT_TRUE(result.passed);
    EXPECT_EQ(row["UTI_LIBELLE"].toString(), "ABC");
    EXPECT_EQ(row["FAM_ID"].toInt(), 1); // no family
    EXPECT_EQ(row["ACCOMPAGNE"].toInt(), 9);
    // Midnight is kept as 00:01; "Fin" unchecked leaves no end whatever its pickers show.
    EXPECT_EQ(row["DATE_VALIDE"].toDateTime(), QDateTime(QDate(2019, 3, 12), QTime(0, 1)));
    EXPECT_TRUE(row["DATE_EXPIRE"].isNull());
    // The first two values, 3 and 5, are stored together as 105. The crisis profile has 1 and the
    // same 5, and stores plain 1: its 5 is ignored.
    EXPECT_EQ(row["UTI_REST_HORAIRE"].toInt(), 105);
    EXPECT_EQ(row["GRL_PRINCIPAL"].toInt(), 4);
    EXPECT_EQ(row["GRL_ADDITIONNEL"].toInt(), 6);
    EXPECT_EQ(row["GRA_ID"].toInt(), 7);
    EXPECT_EQ(row["UTI_REST_HORAIRE_CRISE"].toInt(), 1);
    // A group left unset is stored as null, not as 0.
    EXPECT_TRUE(row["GRL_ADDITIONNEL_CRISE"].isNull());
    EXPECT_EQ(row["UTI_ASCENSEURS_CRISE"].toInt(), 1);
    // The crisis input still carries group 7, but its lifts are 1 and only 2 uses a group.
    EXPECT_TRUE(row["GRA_ID_CRISE"].isNull());
    // A column written as null counts as present; only its key is looked for.
    for (const QString& column : UserRowRules::Columns())
        EXPECT_TRUE(row.contains(column)) << column.toStdString();

    // Another status empties the accompanist; readers 0 or 1 empty their groups.
    identity.status = 1;
    // The input keeps its groups 4 and 6, and the row still holds them from the first call, so the
    // nulls expected below must be written over them.
    standard.readers = 1;
    ASSERT_TRUE(UserRowRules::Apply(identity, standard, crisis, row).passed);
    EXPECT_TRUE(row["ACCOMPAGNE"].isNull());
    EXPECT_TRUE(row["GRL_PRINCIPAL"].isNull());
    EXPECT_TRUE(row["GRL_ADDITIONNEL"].isNull());
}

// The smallest span accepted. The moments are compared without their seconds: 10:00:59 counts as
// 10:00, one minute before 10:01, though only one second separates them.
TEST(UserRowRulesTest, AnEndOneMinuteAfterTheStartPasses) {
    UserIdentityInput identity = GoodIdentity();
    identity.startChecked = identity.endChecked = true;
    identity.startDate = identity.endDate = QDate(2019, 3, 12);
    identity.startTime = QTime(10, 0, 59);
    identity.endTime = QTime(10, 1);
    TRecordRow row;
    // Default profiles pass too, so only the dates are at stake.
    ASSERT_TRUE(UserRowRules::Apply(identity, {}, {}, row).passed);
    EXPECT_EQ(row["DATE_VALIDE"].toDateTime(), QDateTime(QDate(2019, 3, 12), QTime(10, 0)));
    EXPECT_EQ(row["DATE_EXPIRE"].toDateTime(), QDateTime(QDate(2019, 3, 12), QTime(10, 1)));
}

// Checks the bytes of a whole frame built from a row, then that it equals the frame built by hand
// from the same row.
TEST(UserRowRulesTest, TheRecordOfUser12) {
    TRecordRow row{
        {"NUMERO", 12},        {"AJOUT_UTIL", QDate(2018, 6, 25)},
        {"UTI_SOCIETE", 3},    {"UTI_LIBELLE", "ABC"},
        {"FAM_ID", 0},         {"CONTRAINTE", "N"},
        {"MODIFICAT", 2},      {"BADG_CODE", "N"},
        {"ANTIPASB", "O"},     {"BDG_TYPE1", 1},
        {"BDG_STATUT1", 2},    {"BDG_NUMERO1", "1234"},
        {"UTI_ASCENSEURS", 1}, {"UTI_ASCENSEURS_CRISE", 2},
        {"GRA_ID_CRISE", 7},   {"DATE_EXPIRE", QDateTime(QDate(2020, 12, 31), QTime(23, 59))}};
    const QByteArray frame = UserRowRules::RecordFrame(row);
    // 6 bytes of header and 102 of body. An assertion, because the offsets read below would run
    // past a shorter frame.
    ASSERT_EQ(frame.size(), 108);
    // 0x0b is 11, the number given to `Build` below and one less than the user's NUMERO 12; 0x66
    // is 102, the length of the body.
    EXPECT_EQ(frame.left(6).toHex(' '), "04 0c 00 0b 00 66");
    const QByteArray body = frame.mid(6);
    // The creation date 25/06/2018 as day, month and two-digit year, with the decimal digits
    // written as hex digits: 25 is the byte 0x25, not 0x19.
    EXPECT_EQ(body.left(3).toHex(' '), "25 06 18");
    EXPECT_EQ(body.mid(7, 4).toHex(' '), "41 42 43 00");
    // The rest of the label's bytes are zero, so nothing follows its terminator.
    EXPECT_EQ(body.mid(11, 13), QByteArray(13, '\0'));
    EXPECT_EQ(quint8(body[38]), 0x12);
    // The row has no DATE_VALIDE, and a missing moment is five zero bytes.
    EXPECT_EQ(body.mid(77, 5), QByteArray(5, '\0'));
    // The end date in plain binary, unlike the creation date: 0x14 is year 20, 0x0c month 12, 0x1f
    // day 31, 0x17 hour 23 and 0x3b minute 59.
    EXPECT_EQ(body.mid(82, 5).toHex(' '), "14 0c 1f 17 3b");
    EXPECT_EQ(quint8(body[100]), 0x65);
    // The last byte of the body holds GRA_ID_CRISE.
    EXPECT_EQ(quint8(body[101]), 7);
    EXPECT_EQ(frame, TRecordFrame::Build(TUserRecord::Code, 11, TUserRecord::BodyFromRow(row)));
}

} // namespace
} // namespace tess::test
