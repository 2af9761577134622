// The operations on reader, output and lift groups on real site databases: which groups an
// operator may use (every member reader inside his sectors for reader groups, meeting them for
// lift groups), counts, the output group list and the deletion of members alone.
#include "tests/sitedb/OpenSiteFixture.h"

#include <functional>
#include <vector>

namespace tess::test {
namespace {

// The fixture fills the reader and lift groups with the same ids and members, so any difference
// between their two lists comes from the access rule alone. Sector n is bit n - 1 of a mask, both
// for readers and for the operator. The tests then set an operator and compare the ids offered to
// him, or count the groups and delete the members of one. Output groups have no such rule and are
// listed to any operator tried here.
class GroupsTest : public OpenSiteFixture {
protected:
    void AddReader(qint32 number, qint64 mask) {
        Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE, SOCIETE) VALUES (?, 1, ?, ?)",
             {number, QString("L%1").arg(number), mask});
    }
    // The same groups and members in both kinds of groups.
    void AddGroups() {
        // 5 is binary 101, which sets the bits of sectors 1 and 3.
        AddReader(1, 5);            // sectors 1 and 3
        AddReader(2, 1);            // sector 1
        AddReader(3, 4294967295LL); // every sector, both stored forms
        AddReader(4, -1);
        // Each entry is a group id with its readers. Reader 99 is never stored, group 4 is empty,
        // and group 6 holds the same reader twice, to show that a group is still listed once.
        // Together they make 8 member rows, a total the deletion test relies on.
        const std::vector<std::pair<qint32, std::vector<qint32>>> groups = {
            {1, {1}}, {2, {2, 3}}, {3, {99}}, {4, {}}, {5, {2, 4}}, {6, {2, 2}}};
        // Inserted out of order, to see the listing's order.
        for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
            const auto& [id, readers] = *it;
            Exec("INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE) VALUES (?, ?)",
                 {id, QString("GRL %1").arg(id)});
            Exec("INSERT INTO T_GRP_ASCENSEURS_GRA (GRA_ID, GRA_LIBELLE) VALUES (?, ?)",
                 {id, QString("GRA %1").arg(id)});
            for (qint32 reader : readers) {
                Exec("INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT, HRU_ID) VALUES (?, ?, 0)",
                     {id, reader});
                Exec("INSERT INTO TJ_GRA_LEC (GRA_ID, LEC_ID, GRS_ID) VALUES (?, ?, 1)",
                     {id, reader});
            }
        }
    }
};

// Keeps the order of the list, so comparing the result with a vector checks the sorting as well as
// the content.
std::vector<qint32> Ids(const TextObjectList& list) {
    std::vector<qint32> ids;
    for (const auto& entry : list)
        ids.push_back(entry.second);
    return ids;
}

// A reader group is offered when no member has a sector outside the operator's mask; a lift group
// when each member shares at least one sector with it. With mask 3, reader 1 (mask 5) has sector 3
// outside, so reader group 1 is withheld, but 5 & 3 = 1, so lift group 1 is offered. One member
// that fails is enough: for sector 32, reader 3 of group 2 would pass, but reader 2 has only
// sector 1.
TEST_F(GroupsTest, ReaderAndLiftGroupsAnOperatorMayUse) {
    AddGroups();
    struct Case {
        const char* name;
        qint32 operatorId;
        qint32 mask;
        std::vector<qint32> readerGroups;
        std::vector<qint32> liftGroups;
    };
    // Group 3's reader is gone, group 4 has no member; both are never offered to an operator
    // other than operator 1, and group 4 not even to him.
    const Case cases[] = {
        {"operator 1: every group with members", 1, 0, {1, 2, 3, 5, 6}, {1, 2, 3, 5, 6}},
        {"sectors 1, 2 and 3", 2, 7, {1, 6}, {1, 2, 5, 6}},
        {"sectors 1 and 2: reader of 1 and 3 outside, yet meeting", 2, 3, {6}, {1, 2, 5, 6}},
        {"every sector", 2, -1, {1, 2, 5, 6}, {1, 2, 5, 6}},
        {"sector 32: sector-1 readers keep every group out", 2, qint32(0x80000000u), {}, {}},
        {"mask 0", 2, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Operator 1 is tried with mask 0 and still gets every group that has members, so his mask
        // plays no part.
        SetOperator(c.operatorId, c.mask);
        // Neither stale entry may survive: 99 is in no expected list, so both operations have to
        // empty the list first.
        TextObjectList readers{{"stale", 99}};
        TextObjectList lifts{{"stale", 99}};
        ASSERT_TRUE(Site().ListReaderGroups(readers));
        ASSERT_TRUE(Site().ListLiftGroups(lifts));
        EXPECT_EQ(Ids(readers), c.readerGroups);
        EXPECT_EQ(Ids(lifts), c.liftGroups);
    }
    SetOperator(1, -1);
    TextObjectList list;
    ASSERT_TRUE(Site().ListReaderGroups(list));
    EXPECT_EQ(list[0].first, "GRL 1");
    ASSERT_TRUE(Site().ListLiftGroups(list));
    EXPECT_EQ(list[0].first, "GRA 1");
}

TEST_F(GroupsTest, OutputGroupsAreListedByIdWhateverTheOperator) {
    // The labels run against the ids (id 1 is "Sorties 3", id 3 is "Sorties 1") and the rows go in
    // as 3, 1, 2. Only sorting by id gives the expected order.
    for (qint32 id : {3, 1, 2})
        Exec("INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE) VALUES (?, ?)",
             {id, QString("Sorties %1").arg(4 - id)});
    SetOperator(5, 0);
    TextObjectList list{{"stale", 99}};
    ASSERT_TRUE(Site().ListOutputGroups(list));
    EXPECT_EQ(Ids(list), (std::vector<qint32>{1, 2, 3}));
    EXPECT_EQ(list[0].first, "Sorties 3");
}

// The counts take in every group of the table: 6 includes group 4, which has no member and is
// never offered in the listings.
TEST_F(GroupsTest, CountsAndDeletionOfMembersAlone) {
    AddGroups();
    Exec("INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE) VALUES (1, 'S1')");
    Exec("INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE) VALUES (2, 'S2')");
    Exec("INSERT INTO TJ_GRS_VXM (GRS_ID, VXM_ID, VXM_OUT) VALUES (1, 1, 3)");
    Exec("INSERT INTO TJ_GRS_VXM (GRS_ID, VXM_ID, VXM_OUT) VALUES (1, 2, 4)");
    Exec("INSERT INTO TJ_GRS_VXM (GRS_ID, VXM_ID, VXM_OUT) VALUES (2, 1, 1)");
    const struct {
        const char* name;
        std::function<bool(TdmSite&, qint32&)> count;
        qint32 expected;
        std::function<bool(TdmSite&, qint32)> deleteMembers;
        const char* groups;
        const char* members;
        qint32 membersLeft;
    } kinds[] = {
        {"reader groups", &TdmSite::CountReaderGroups, 6, &TdmSite::DeleteReaderGroupMembers,
         "T_GRP_LECTEURS_GRL", "TJ_GRL_LEC", 7},
        {"output groups", &TdmSite::CountOutputGroups, 2, &TdmSite::DeleteOutputGroupMembers,
         "T_GRP_SORTIES_GRS", "TJ_GRS_VXM", 1},
        {"lift groups", &TdmSite::CountLiftGroups, 6, &TdmSite::DeleteLiftGroupMembers,
         "T_GRP_ASCENSEURS_GRA", "TJ_GRA_LEC", 7},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        qint32 count = -1;
        ASSERT_TRUE(kind.count(Site(), count));
        EXPECT_EQ(count, kind.expected);
        const int groups = Count(kind.groups);
        // Only the members of group 1 go. Reader and lift groups lose one row of 8, which leaves
        // 7; output groups lose two of 3, which leaves 1.
        ASSERT_TRUE(kind.deleteMembers(Site(), 1));
        EXPECT_EQ(Count(kind.members), kind.membersLeft);
        // The number of groups is the same as before the call, so group 1 itself stays, now
        // without members.
        EXPECT_EQ(Count(kind.groups), groups);
    }
}

} // namespace
} // namespace tess::test
