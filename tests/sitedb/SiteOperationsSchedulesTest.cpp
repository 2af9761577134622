// The operations on user schedules, automation schedules and holiday groups on real site
// databases: which lists follow the operator's sectors, their order, counts and the deletion
// of steps and periods.
#include "tests/sitedb/OpenSiteFixture.h"

#include <functional>
#include <vector>

namespace tess::test {
namespace {

using SchedulesTest = OpenSiteFixture;

std::vector<qint32> Ids(const TextObjectList& list) {
    std::vector<qint32> ids;
    for (const auto& entry : list)
        ids.push_back(entry.second);
    return ids;
}

// One kind of schedule-like row with its steps, and the operations on it.
struct Kind {
    const char* name;
    const char* insertRow;  // id, label, sector mask
    const char* insertStep; // id
    const char* rows;
    const char* steps;
    bool filtered; // by the operator's sectors
    std::function<bool(TdmSite&, TextObjectList&)> list;
    std::function<bool(TdmSite&, qint32&)> count;
    std::function<bool(TdmSite&, qint32)> deleteSteps;
};

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"user schedules",
         "INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE, HRU_SOCIETE) "
         "VALUES (?, ?, ?)",
         "INSERT INTO T_PAS_UTILISATEURS_PAU (HRU_ID, PAU_JOUR) VALUES (?, 1)",
         "T_HORAIRES_UTILISATEURS_HRU", "T_PAS_UTILISATEURS_PAU", true, &TdmSite::ListUserSchedules,
         &TdmSite::CountUserSchedules, &TdmSite::DeleteUserScheduleSteps},
        {"automation schedules",
         "INSERT INTO T_HORAIRES_AUTOMATISMES_HRA (HRA_ID, HRA_LIBELLE, HRA_SOCIETE) "
         "VALUES (?, ?, ?)",
         "INSERT INTO T_PAS_AUTOMATISMES_PAA (HRA_ID, PAA_JOUR) VALUES (?, 1)",
         "T_HORAIRES_AUTOMATISMES_HRA", "T_PAS_AUTOMATISMES_PAA", false,
         &TdmSite::ListAutomationSchedules, &TdmSite::CountAutomationSchedules,
         &TdmSite::DeleteAutomationScheduleSteps},
        {"holiday groups",
         "INSERT INTO T_JOURS_FERIES_FER (FER_ID, FER_LIBELLE, FER_SOCIETE) VALUES (?, ?, ?)",
         "INSERT INTO T_PAS_FERIES_PAF (FER_ID, PAF_DEBUT) VALUES (?, '2024-12-25')",
         "T_JOURS_FERIES_FER", "T_PAS_FERIES_PAF", true, &TdmSite::ListHolidayGroups,
         &TdmSite::CountHolidayGroups, &TdmSite::DeleteHolidayGroupPeriods},
    };
    return kinds;
}

TEST_F(SchedulesTest, ListsFollowTheOperatorsSectorsExceptAutomationSchedules) {
    for (const Kind& kind : Kinds()) {
        // Same label twice; both stored forms of every sector.
        Exec(kind.insertRow, {1, "Nuit", 2});
        Exec(kind.insertRow, {2, "Jour", 1});
        Exec(kind.insertRow, {3, "Jour", 4294967295LL});
        Exec(kind.insertRow, {4, "Astreinte", -1});
        Exec(kind.insertRow, {5, "Week-end", 0x80000000LL});
    }
    struct Case {
        const char* name;
        qint32 operatorId;
        qint32 mask;
        std::vector<qint32> filtered; // by label, then as the database gives equal labels
    };
    const Case cases[] = {
        {"operator 1", 1, 0, {4, 2, 3, 1, 5}},
        {"sector 2 meets 2 and every sector", 7, 2, {4, 3, 1}},
        {"sector 32", 7, qint32(0x80000000u), {4, 3, 5}},
        {"mask 0", 7, 0, {}},
    };
    for (const Kind& kind : Kinds()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << kind.name << ": " << c.name);
            SetOperator(c.operatorId, c.mask);
            TextObjectList list{{"stale", 99}};
            ASSERT_TRUE(kind.list(Site(), list));
            std::vector<qint32> ids = Ids(list);
            // The two "Jour" rows may come in either order.
            std::vector<QString> labels;
            for (const auto& entry : list)
                labels.push_back(entry.first);
            EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end()));
            std::vector<qint32> expected =
                kind.filtered ? c.filtered : std::vector<qint32>{4, 2, 3, 1, 5};
            std::sort(ids.begin(), ids.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(ids, expected);
        }
    }
}

TEST_F(SchedulesTest, CountsAndDeletionOfStepsAlone) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        qint32 count = -1;
        ASSERT_TRUE(kind.count(Site(), count));
        EXPECT_EQ(count, 0);
        Exec(kind.insertRow, {1, "A", 1});
        Exec(kind.insertRow, {2, "B", 1});
        for (int id : {1, 1, 2})
            Exec(kind.insertStep, {id});
        ASSERT_TRUE(kind.count(Site(), count));
        EXPECT_EQ(count, 2);

        ASSERT_TRUE(kind.deleteSteps(Site(), 1));
        EXPECT_EQ(Count(kind.steps), 1);          // those of 2 stay
        EXPECT_EQ(Count(kind.rows), 2);           // the rows stay
        EXPECT_TRUE(kind.deleteSteps(Site(), 1)); // nothing left to delete
    }
}

} // namespace
} // namespace tess::test
