// The operations on identifiers on real site databases: insertion with the stored mask, search,
// ownership, the free identifiers an operator may hand to a user, release, assignment, and the
// copy of a user's identifier numbers into his row.
#include "tests/sitedb/OpenSiteFixture.h"

#include <vector>

namespace tess::test {
namespace {

// Codes of the BDG_TYPE column. ListIdentifiers gives the same codes back as the objects of its
// list, so the order of the three values matters to the sorted comparison in ListsReadAndStatus.
constexpr qint32 Badge = 0;
constexpr qint32 Pin = 1;
constexpr qint32 PersonalCode = 3;

// Rows are put in and read back with plain SQL, so a wrong mask or status written by an operation
// of Site() cannot be hidden by another operation that reads it the same wrong way.
class IdentifiersTest : public OpenSiteFixture {
protected:
    // An identifier with every column given; returns its key.
    qint32 Add(const QString& number, qint32 type, qint32 status, qint64 mask,
               const QVariant& user = QVariant()) {
        // A user left out is bound as NULL, which is what makes an identifier free. The mask goes
        // in as 64 bits, so -1 stays -1 here, while the insertions of Site() store it as
        // 4294967295.
        Exec("INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE, BDG_STATUT, BDG_SOCIETES, UTI_ID) "
             "VALUES (?, ?, ?, ?, ?)",
             {number, type, status, mask, user});
        // The insertion hands no key back. The highest key is the new row's as long as keys grow
        // and nothing else inserts in between.
        return Scalar("SELECT MAX(BDG_ID) FROM T_BADGES_BDG").toInt();
    }
    void AddUser(qint32 number, qint64 mask) {
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE) VALUES (?, ?, ?)",
             {number, QString("U%1").arg(number), mask});
    }
    // A column name cannot be a bound parameter, so it goes into the text; pass literals only. A
    // NULL column gives a null value, and a missing row gives an invalid one.
    QVariant Column(qint32 id, const char* column) {
        return Scalar(QString("SELECT %1 FROM T_BADGES_BDG WHERE BDG_ID = ?").arg(column), {id});
    }
};

// Keeps the keys and drops the texts. Expected keys must be written in ascending order, which for
// rows made by Add is the order of insertion.
std::vector<qint32> Ids(const TextObjectList& list) {
    std::vector<qint32> ids;
    for (const auto& entry : list)
        ids.push_back(entry.second);
    std::sort(ids.begin(), ids.end()); // the statements have no order
    return ids;
}

TEST_F(IdentifiersTest, InsertionsStoreTheMaskUnsigned) {
    qint32 first = 0;
    ASSERT_TRUE(Site().InsertIdentifierReturningId("0001A", Badge, first));
    EXPECT_EQ(first, 1); // the first key of a new site
    // This insertion takes no mask, and the row gets 1, sector 1 alone.
    EXPECT_EQ(Column(first, "BDG_SOCIETES").toLongLong(), 1);
    EXPECT_TRUE(Column(first, "UTI_ID").isNull());

    // The 32 bits of -1 are widened without their sign: 2^32 - 1 = 4294967295.
    ASSERT_TRUE(Site().InsertIdentifier("0002", Pin, -1));
    // Bits 31 and 0 give 2147483648 + 1 = 2147483649; widened with the sign it would be
    // -2147483647. Status 2 and user 1 differ, so exchanged arguments would show below.
    ASSERT_TRUE(Site().InsertUserIdentifier("0003", Badge, 2, qint32(0x80000001u), 1));
    EXPECT_EQ(
        Scalar("SELECT BDG_SOCIETES FROM T_BADGES_BDG WHERE BDG_NUMERO = '0002'").toLongLong(),
        4294967295LL);
    EXPECT_EQ(
        Scalar("SELECT BDG_SOCIETES FROM T_BADGES_BDG WHERE BDG_NUMERO = '0003'").toLongLong(),
        2147483649LL);
    EXPECT_EQ(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_NUMERO = '0003'").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT BDG_STATUT FROM T_BADGES_BDG WHERE BDG_NUMERO = '0003'").toInt(), 2);

    // Numbers the column refuses (over 16 characters, or not ASCII) are failures.
    qint32 id = 77;
    // Seventeen characters, one too many. The key variable must keep its 77, since a caller gets
    // no key from a failed insertion.
    EXPECT_FALSE(Site().InsertIdentifierReturningId("12345678901234567", Badge, id));
    EXPECT_EQ(id, 77);
    EXPECT_FALSE(Site().InsertIdentifier("12345678901234567", Badge, 1));
    // Three characters fit the column, so here it is the accents that cause the refusal.
    EXPECT_FALSE(Site().InsertUserIdentifier("été", Badge, 0, 1, 1));
    EXPECT_EQ(Count("T_BADGES_BDG"), 3);
}

TEST_F(IdentifiersTest, InsertIdentifierListStopsAtTheFirstRefusal) {
    EXPECT_TRUE(Site().InsertIdentifierList({}, 1));
    // A4 would be accepted by itself. Finding two rows afterwards shows both that the loop stops
    // at the third entry and that A1 and A2 are not rolled back.
    EXPECT_FALSE(Site().InsertIdentifierList(
        {{"A1", Badge}, {"A2", Pin}, {"12345678901234567", Badge}, {"A4", Badge}}, 6));
    TextObjectList all;
    ASSERT_TRUE(Site().ListIdentifiers(all));
    ASSERT_EQ(all.size(), 2); // those before the refused one stay
    EXPECT_EQ(Scalar("SELECT BDG_TYPE FROM T_BADGES_BDG WHERE BDG_NUMERO = 'A2'").toInt(), Pin);
    EXPECT_EQ(Scalar("SELECT BDG_SOCIETES FROM T_BADGES_BDG WHERE BDG_NUMERO = 'A2'").toInt(), 6);
}

TEST_F(IdentifiersTest, FindAndOwnership) {
    AddUser(5, 1);
    AddUser(6, 1);
    // The number 777 exists twice, as a badge held by user 5 and as a free PIN. A search must
    // therefore go by type as well, while ownership looks at the number alone.
    Add("777", Badge, 0, 1, 5);
    const qint32 pin = Add("777", Pin, 0, 1);
    Add("888", Badge, 0, 1);

    // -3 is neither a key nor the 0 that means not found, so it shows that the call writes its
    // result. Finding nothing is a success.
    qint32 id = -3;
    ASSERT_TRUE(Site().FindIdentifier("777", Pin, id));
    EXPECT_EQ(id, pin);
    id = -3;
    ASSERT_TRUE(Site().FindIdentifier("888", Pin, id)); // exists as a badge only
    EXPECT_EQ(id, 0);
    id = -3;
    ASSERT_TRUE(Site().FindIdentifier("O'Brien", Badge, id));
    EXPECT_EQ(id, 0);

    const struct {
        qint32 user;
        const char* number;
        bool owned;
    } cases[] = {
        {0, "777", true}, // user 0: any identifier of that number, held or free
        {0, "888", true}, // free
        {0, "999", false},
        {5, "777", false}, // held by 5 itself; the free PIN of that number does not count
        {6, "777", true},  // held by 5
        {6, "888", false}, // free
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " " << c.number);
        // Starts as the opposite of the expected answer, so a call that leaves it unwritten fails
        // the comparison.
        bool owned = !c.owned;
        ASSERT_TRUE(Site().IsIdentifierOwnedByOther(c.user, c.number, owned));
        EXPECT_EQ(owned, c.owned);
    }
}

TEST_F(IdentifiersTest, ListFreeIdentifiersOffersFreeActiveOnesInBothSectors) {
    AddUser(5, 3);            // sectors 1 and 2
    AddUser(6, 4294967295LL); // every sector, stored unsigned
    const qint32 s1 = Add("S1", Badge, 0, 1);
    const qint32 s2 = Add("S2", Badge, 0, 2);
    const qint32 s3 = Add("S3", Badge, 0, 4);
    // Stored as 64-bit -1, while user 6 has the unsigned form, so the filter has to match both
    // forms of every sector.
    const qint32 all = Add("ALL", Badge, 0, -1);
    Add("HELD", Badge, 0, 1, 6);              // assigned
    Add("LOST", Badge, 2, 1);                 // not active
    const qint32 pin = Add("PIN", Pin, 0, 1); // another type

    struct Case {
        const char* name;
        qint32 operatorId;
        qint32 mask;
        qint32 user;
        std::vector<qint32> expected;
    };
    // For operator mask 5 and user mask 3, S1 (1) meets both, S2 (2) misses the operator's, S3 (4)
    // misses the user's, and ALL meets both. Operator 1 skips the two filters, even for an unknown
    // user; for another operator an unknown user has no sectors to meet, so nothing is offered.
    const Case cases[] = {
        {"operator 1, whatever the user", 1, 0, 5, {s1, s2, s3, all}},
        {"operator 1, user unknown", 1, 0, 42, {s1, s2, s3, all}},
        {"sectors 1 and 3, user of 1 and 2", 2, 5, 5, {s1, all}},
        {"every sector, user of every sector", 2, -1, 6, {s1, s2, s3, all}},
        {"every sector, user unknown", 2, -1, 42, {}},
        {"mask 0", 2, 0, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOperator(c.operatorId, c.mask);
        // The stale entry must be gone afterwards: the list is replaced, not added to.
        TextObjectList list{{"stale", 99}};
        ASSERT_TRUE(Site().ListFreeIdentifiers(c.user, Badge, list));
        EXPECT_EQ(Ids(list), c.expected);
    }
    SetOperator(1, -1);
    TextObjectList list;
    ASSERT_TRUE(Site().ListFreeIdentifiers(5, Pin, list));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], (QPair<QString, qint32>("PIN", pin)));
}

TEST_F(IdentifiersTest, ListsReadAndStatus) {
    AddUser(5, 1);
    const qint32 a = Add("A", Badge, 0, 1, 5);
    const qint32 b = Add("B", PersonalCode, 1, 1, 5);
    Add("C", Pin, 0, 1);

    TextObjectList list{{"stale", 99}};
    ASSERT_TRUE(Site().ListUserIdentifiers(5, list));
    EXPECT_EQ(Ids(list), (std::vector<qint32>{a, b}));
    ASSERT_TRUE(Site().ListIdentifiers(list));
    EXPECT_EQ(Ids(list), (std::vector<qint32>{Badge, Pin, PersonalCode})); // objects are types

    qint32 active = 0;
    // Active means status 0, held or free: A and C count, B with status 1 does not.
    ASSERT_TRUE(Site().CountActiveIdentifiers(active));
    EXPECT_EQ(active, 2);

    TdmSite::TIdentifiant read;
    ASSERT_TRUE(Site().ReadIdentifier(b, read));
    EXPECT_EQ(read.type, 3u);
    EXPECT_EQ(read.number, "B");
    EXPECT_EQ(read.status, 1u);
    // Values that no row here has, so a record cleared or partly overwritten would show.
    const TdmSite::TIdentifiant kept{9, "kept", 4};
    read = kept;
    ASSERT_TRUE(Site().ReadIdentifier(999, read)); // no row: true, record unchanged
    EXPECT_EQ(read.number, "kept");
    EXPECT_EQ(read.type, 9u);

    // A status other than 0 is needed here, so that the reset by ReleaseIdentifier below can be
    // seen.
    ASSERT_TRUE(Site().SetIdentifierStatus(a, 4));
    EXPECT_EQ(Column(a, "BDG_STATUT").toInt(), 4);
    // No user 7 is added here, and the assignment still succeeds. The mask is replaced too, in the
    // unsigned form.
    ASSERT_TRUE(Site().AssignIdentifier(a, 7, -1));
    EXPECT_EQ(Column(a, "UTI_ID").toInt(), 7);
    EXPECT_EQ(Column(a, "BDG_SOCIETES").toLongLong(), 4294967295LL);
    ASSERT_TRUE(Site().ReleaseIdentifier(a));
    EXPECT_TRUE(Column(a, "UTI_ID").isNull());
    EXPECT_EQ(Column(a, "BDG_STATUT").toInt(), 0);
    ASSERT_TRUE(Site().DeleteIdentifier(a));
    // The row itself is gone: the value is invalid, not merely null as after the release.
    EXPECT_FALSE(Column(a, "BDG_ID").isValid());
}

TEST_F(IdentifiersTest, ReleaseUserIdentifiersDeletesPersonalCodesAndFreesTheRest) {
    AddUser(5, 1);
    AddUser(6, 1);
    // Status 3 makes the return to 0 visible; the other user's badge has status 1 for the opposite
    // check.
    const qint32 badge = Add("B5", Badge, 3, 1, 5);
    Add("P5", PersonalCode, 0, 1, 5);
    const qint32 other = Add("B6", Badge, 1, 1, 6);
    // Guards the deletion of personal codes, which must be limited to the user named and not take
    // every code in the table.
    const qint32 code6 = Add("P6", PersonalCode, 0, 1, 6);

    ASSERT_TRUE(Site().ReleaseUserIdentifiers(5));
    EXPECT_EQ(Count("T_BADGES_BDG"), 3); // P5 gone
    EXPECT_TRUE(Column(badge, "UTI_ID").isNull());
    EXPECT_EQ(Column(badge, "BDG_STATUT").toInt(), 0);
    // Another user's identifiers stay his, as they were.
    EXPECT_EQ(Column(other, "UTI_ID").toInt(), 6);
    EXPECT_EQ(Column(other, "BDG_STATUT").toInt(), 1);
    EXPECT_EQ(Column(code6, "UTI_ID").toInt(), 6);
    EXPECT_TRUE(Site().ReleaseUserIdentifiers(42)); // nothing to do
}

TEST_F(IdentifiersTest, CopyIdentifierNumbersToUserTakesTheFirstThree) {
    AddUser(5, 1);
    AddUser(6, 1);
    // No WHERE: user 1, who comes with the site, gets the old values too and serves below as the
    // user without identifiers.
    Exec("UPDATE T_UTILISATEURS_UTI SET BDG_NUMERO1 = 'old1', BDG_NUMERO2 = 'old2', "
         "BDG_NUMERO3 = 'old3'");
    for (const char* number : {"N1", "N2", "N3", "N4", "N5"})
        Add(number, Badge, 0, 1, 5);
    Add("M1", Badge, 0, 1, 6);

    auto numbers = [this](qint32 user) {
        std::vector<QString> values;
        for (const char* column : {"BDG_NUMERO1", "BDG_NUMERO2", "BDG_NUMERO3"})
            values.push_back(
                Scalar(QString("SELECT %1 FROM T_UTILISATEURS_UTI WHERE NUMERO = ?").arg(column),
                       {user})
                    .toString());
        return values;
    };

    // The first three that the database returns, which the list reports in the same order.
    TextObjectList listed;
    ASSERT_TRUE(Site().ListUserIdentifiers(5, listed));
    ASSERT_EQ(listed.size(), 5);
    ASSERT_TRUE(Site().CopyIdentifierNumbersToUser(5));
    EXPECT_EQ(numbers(5),
              (std::vector<QString>{listed[0].first, listed[1].first, listed[2].first}));

    ASSERT_TRUE(Site().CopyIdentifierNumbersToUser(6)); // one: the others keep their values
    EXPECT_EQ(numbers(6), (std::vector<QString>{"M1", "old2", "old3"}));

    EXPECT_TRUE(Site().CopyIdentifierNumbersToUser(1)); // none: nothing written
    EXPECT_EQ(numbers(1), (std::vector<QString>{"old1", "old2", "old3"}));
}

TEST_F(IdentifiersTest, OperationsFailWithoutAnOpenSite) {
    Site().CloseSite();
    qint32 id = 0;
    bool owned = false;
    TextObjectList list;
    TdmSite::TIdentifiant record;
    EXPECT_FALSE(Site().InsertIdentifier("1", Badge, 1));
    EXPECT_FALSE(Site().FindIdentifier("1", Badge, id));
    EXPECT_FALSE(Site().IsIdentifierOwnedByOther(0, "1", owned));
    EXPECT_FALSE(Site().ListFreeIdentifiers(1, Badge, list));
    EXPECT_FALSE(Site().ReadIdentifier(1, record));
    // With a site open, this call and the next succeed even when there is nothing to do, so false
    // can only come from the closed site.
    EXPECT_FALSE(Site().ReleaseUserIdentifiers(1));
    EXPECT_FALSE(Site().CopyIdentifierNumbersToUser(1));
}

} // namespace
} // namespace tess::test
