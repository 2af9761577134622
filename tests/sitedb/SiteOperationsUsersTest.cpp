// The operations on families and users on real site databases: the operator's exact sector
// filter on families, the caller's mask on the other users, the user's label and validity
// dates, the user's sectors, counts and deletions.
#include "tests/sitedb/OpenSiteFixture.h"

#include <vector>

namespace tess::test {
namespace {

using FamiliesUsersTest = OpenSiteFixture;

// Every sector, as the mask may be stored: 64-bit -1 or its 32 bits unsigned.
constexpr qint64 AllSectorsSigned = -1;
// Both forms have the same low 32 bits, all set, but differ as 64-bit numbers. A filter that
// compares whole values would treat them differently.
constexpr qint64 AllSectorsUnsigned = 4294967295LL;

// Leaves the order as it came, because the order of families is part of what is tested. Lists
// without an order are sorted by the caller.
std::vector<qint32> Ids(const TextObjectList& list) {
    std::vector<qint32> ids;
    for (const auto& entry : list)
        ids.push_back(entry.second);
    return ids;
}

TEST_F(FamiliesUsersTest, ListFamiliesKeepsFamiliesWhoseSectorsLieInsideTheOperators) {
    // Family 0 (sector 1) comes with the site. Labels sort differently from numbers.
    const struct {
        qint32 id;
        const char* label;
        qint64 mask;
    } families[] = {{1, "D sect 1+2", 3},
                    {2, "C sect 2+3", 6},
                    {3, "B tous -1", AllSectorsSigned},
                    {4, "A tous u32", AllSectorsUnsigned},
                    {5, "E sect 32", qint64(0x80000000LL)}};
    for (const auto& f : families)
        Exec("INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_SOCIETE) VALUES (?, ?, ?)",
             {f.id, f.label, f.mask});

    struct Case {
        const char* name;
        qint32 operatorId;
        qint32 mask;
        // Labels run A, B, C, D, E, then "Famille 0", hence 4, 3, 2, 1, 5, 0.
        std::vector<qint32> expected; // by label
    };
    // A family is listed only if its mask has no bit outside the operator's; sharing one is not
    // enough. With mask 3, family 1 (3) and family 0 (1) fit, but family 2 (6) shares bit 2 and is
    // left out for its bit 4. Operator 1 is not filtered, even with mask 0.
    const Case cases[] = {
        {"operator 1 lists all, by label", 1, 0, {4, 3, 2, 1, 5, 0}},
        {"sectors 1 and 2: not 2+3, not every sector", 2, 3, {1, 0}},
        {"every sector, both stored forms", 2, -1, {4, 3, 2, 1, 5, 0}},
        {"sector 32 alone", 2, qint32(0x80000000u), {5}},
        {"mask 0 lists none", 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOperator(c.operatorId, c.mask);
        // An entry left from before must not survive, not even when the result is empty.
        TextObjectList list{{"stale", 99}};
        ASSERT_TRUE(Site().ListFamilies(list));
        EXPECT_EQ(Ids(list), c.expected);
    }
    SetOperator(2, 3);
    TextObjectList list;
    ASSERT_TRUE(Site().ListFamilies(list));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].first, "D sect 1+2");
    EXPECT_EQ(list[1].first, "Famille 0");
}

TEST_F(FamiliesUsersTest, FamiliesAreCountedAndDeleted) {
    Exec("INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE) VALUES (7, 'Famille 7')");
    qint32 count = -5;
    ASSERT_TRUE(Site().CountFamilies(count));
    // Family 7 and the family 0 that comes with the site.
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(Site().DeleteFamily(7));
    EXPECT_TRUE(Site().DeleteFamily(42)); // no such family: nothing to delete, no failure
    ASSERT_TRUE(Site().CountFamilies(count));
    EXPECT_EQ(count, 1);
}

TEST_F(FamiliesUsersTest, AddUserInfoRowAndDeleteUser) {
    Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (5, 'U5')");
    Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (6, 'U6')");
    // Only user 5 gets a details row, so the loop below deletes one user with it and one without.
    ASSERT_TRUE(Site().AddUserInfoRow(5));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = 5").toInt(), 1);
    qint32 count = 0;
    ASSERT_TRUE(Site().CountUsers(count));
    // Users 5 and 6, and user 1 who comes with the site.
    EXPECT_EQ(count, 3);

    // With its details row, and without one (user 6): both rows go.
    for (qint32 number : {5, 6}) {
        SCOPED_TRACE(number);
        EXPECT_TRUE(Site().DeleteUser(number));
        EXPECT_EQ(
            Scalar("SELECT COUNT(*) FROM T_UTILISATEURS_UTI WHERE NUMERO = ?", {number}).toInt(),
            0);
        // The details are checked apart from the user, since a row left here would belong to
        // nobody.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = ?", {number})
                      .toInt(),
                  0);
    }
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 1);
}

TEST_F(FamiliesUsersTest, ListOtherUsersUsesTheCallersMaskForEveryOperator) {
    // User 1 (sector 1, no surname) comes with the site.
    const struct {
        qint32 number;
        const char* label;
        qint64 mask;
        const char* surname; // nullptr: no details row
        const char* firstName;
    } users[] = {{2, "U2", 2, "Martin", "Zoé"},
                 {3, "U3", AllSectorsSigned, "", "Sans nom"},
                 {4, "U4", AllSectorsUnsigned, nullptr, nullptr},
                 {5, "U5", 4, "O'Neil", nullptr}};
    // The users cover the ways a name can be incomplete: an empty surname, no details row at all,
    // and a NULL first name. A null pointer for the surname skips the details row; one for the
    // first name is bound as NULL.
    for (const auto& u : users) {
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE) VALUES (?, ?, ?)",
             {u.number, u.label, u.mask});
        if (u.surname)
            Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) "
                 "VALUES (?, ?, ?)",
                 {u.number, u.surname, u.firstName ? QVariant(u.firstName) : QVariant()});
    }

    struct Case {
        const char* name;
        qint32 operatorId;
        qint32 excluded;
        qint32 mask;
        std::vector<qint32> expected;
    };
    // One shared bit is enough here, unlike for families. Mask 2 meets user 2 (2) and both forms
    // of every sector, users 3 and 4, but not user 1 (1) or user 5 (4). Leaving out user 0 leaves
    // out nobody.
    const Case cases[] = {
        {"every sector lists all but the one left out", 2, 3, -1, {1, 2, 4, 5}},
        {"operator 1 is filtered too", 1, 0, 2, {2, 3, 4}},
        {"sector 3", 2, 0, 4, {3, 4, 5}},
        {"mask 0", 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The operator's own mask is 0, so whatever is listed can only come from the mask passed
        // in the call.
        SetOperator(c.operatorId, 0);
        TextObjectList list{{"stale", 99}};
        ASSERT_TRUE(Site().ListOtherUsers(c.excluded, c.mask, list));
        std::vector<qint32> ids = Ids(list);
        std::sort(ids.begin(), ids.end()); // the statement has no order
        EXPECT_EQ(ids, c.expected);
    }

    TextObjectList list;
    ASSERT_TRUE(Site().ListOtherUsers(0, -1, list));
    // Keyed by number because the rows come in no fixed order. The text is surname, blank, first
    // name, or the user's label when there is no surname; user 3's first name alone is not used.
    std::map<qint32, QString> texts;
    for (const auto& [text, number] : list)
        texts[number] = text;
    EXPECT_EQ(texts[1], "Administrateur"); // details row without surname
    EXPECT_EQ(texts[2], "Martin Zoé");
    EXPECT_EQ(texts[3], "U3");      // empty surname
    EXPECT_EQ(texts[4], "U4");      // no details row
    EXPECT_EQ(texts[5], "O'Neil "); // surname, blank, no first name
}

TEST_F(FamiliesUsersTest, UpdateUserLabelAndValidityLeavesZeroDatesAlone) {
    // A date unlike the others, so a column left alone can be told from one that was written.
    const QDateTime before(QDate(2020, 1, 2), QTime(3, 4, 5));
    // The 999 milliseconds must be cut off, not rounded: 8:30:15 is stored, not 8:30:16.
    const QDateTime from(QDate(2024, 2, 29), QTime(8, 30, 15, 999));
    const QDateTime until(QDate(2030, 12, 31), QTime(23, 59, 59));
    // 30 December 1899 at midnight is the zero of OLE automation dates. It stands for "no date
    // given" and must not be written over a stored one.
    const QDateTime dayZero(QDate(1899, 12, 30), QTime(0, 0));
    struct Case {
        const char* name;
        QDateTime validFrom;
        QDateTime expiry;
        QDateTime storedFrom;
        QDateTime storedExpiry;
    };
    const Case cases[] = {
        {"both zero: only the label", dayZero, dayZero, before, before},
        {"null dates count as zero", QDateTime(), QDateTime(), before, before},
        {"start only, to the second", from, dayZero, QDateTime(from.date(), QTime(8, 30, 15)),
         before},
        {"both", from, until, QDateTime(from.date(), QTime(8, 30, 15)), until},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case changes the same user, so his label and both dates are put back first;
        // otherwise a date written by one case would pass for an untouched one in the next.
        Exec("UPDATE T_UTILISATEURS_UTI SET UTI_LIBELLE = 'avant', DATE_VALIDE = ?, "
             "DATE_EXPIRE = ? WHERE NUMERO = 1",
             {before, before});
        ASSERT_TRUE(Site().UpdateUserLabelAndValidity(1, "L'accueil", c.validFrom, c.expiry));
        EXPECT_EQ(Scalar("SELECT UTI_LIBELLE FROM T_UTILISATEURS_UTI WHERE NUMERO = 1").toString(),
                  "L'accueil");
        EXPECT_EQ(
            Scalar("SELECT DATE_VALIDE FROM T_UTILISATEURS_UTI WHERE NUMERO = 1").toDateTime(),
            c.storedFrom);
        EXPECT_EQ(
            Scalar("SELECT DATE_EXPIRE FROM T_UTILISATEURS_UTI WHERE NUMERO = 1").toDateTime(),
            c.storedExpiry);
    }

    // A label the column refuses (over 16 characters) is a failure and changes nothing.
    EXPECT_FALSE(Site().UpdateUserLabelAndValidity(1, "Dix-sept lettres!", from, until));
    EXPECT_EQ(Scalar("SELECT UTI_LIBELLE FROM T_UTILISATEURS_UTI WHERE NUMERO = 1").toString(),
              "L'accueil");
}

TEST_F(FamiliesUsersTest, IsUserInSectorsReadsTheLow32BitsOfTheUsersMask) {
    Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE) VALUES (2, 'u', ?)",
         {AllSectorsUnsigned});
    Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE) VALUES (3, 'u', ?)",
         {AllSectorsSigned});
    // Bits 31 and 2, that is sectors 32 and 3.
    Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE) VALUES (4, 'u', ?)",
         {qint64(0x80000004LL)});
    // True when the two masks share a bit. User 4 meets 4 and the top bit but not 3, which is
    // sectors 1 and 2. A mask of 0 meets nobody, and the unknown user 99 is in no sector, even for
    // -1.
    const struct {
        qint32 user;
        qint32 mask;
        bool expected;
    } cases[] = {{1, 1, true},  {1, 2, false},   {2, qint32(0x80000000u), true},
                 {3, 16, true}, {4, 4, true},    {4, qint32(0x80000000u), true},
                 {4, 3, false}, {99, -1, false}, {2, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "user " << c.user << " mask " << c.mask);
        // The answer is the return value itself, so an unknown user and a user outside the sectors
        // cannot be told apart.
        EXPECT_EQ(Site().IsUserInSectors(c.user, c.mask), c.expected);
    }
}

TEST_F(FamiliesUsersTest, OperationsFailWithoutAnOpenSite) {
    Site().CloseSite();
    qint32 count = 0;
    TextObjectList list;
    EXPECT_FALSE(Site().CountFamilies(count));
    EXPECT_FALSE(Site().ListFamilies(list));
    EXPECT_FALSE(Site().DeleteUser(1));
    EXPECT_FALSE(Site().AddUserInfoRow(2));
    EXPECT_FALSE(Site().ListOtherUsers(0, -1, list));
    EXPECT_FALSE(Site().UpdateUserLabelAndValidity(1, "x", QDateTime(), QDateTime()));
    // With the site open this would be true, as user 1 is in sector 1. A failure thus reads as
    // "not in the sectors".
    EXPECT_FALSE(Site().IsUserInSectors(1, -1));
}

} // namespace
} // namespace tess::test
