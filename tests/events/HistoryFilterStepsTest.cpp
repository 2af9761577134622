// The history filter wizard's rules without its window: pages of the steps, conditions of each
// category, and the filter its pages make.
#include "workstation/events/HistoryFilterSteps.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

using S = HistoryFilterSteps;

// The arguments are the step, whether a category is checked, its kind and the condition's kind.
// Kinds are 0 for users, 2 for identifiers and 3 for access points; 1 has no page. Without a
// category, step 3 is already the events page, and the indicator jumps to the events step; with
// one, step 3 shows the category's page and step 5 the condition's.
TEST(HistoryFilterStepsTest, PagesOfTheSteps) {
    EXPECT_EQ(S::PageOfStep(1, false, 0, 0), S::NamePage);
    EXPECT_EQ(S::PageOfStep(2, false, 0, 0), S::CategoriesPage);
    EXPECT_EQ(S::PageOfStep(3, false, 2, 0), S::EventsPage);
    EXPECT_EQ(S::IndicatorStep(3, false), S::EventsStep);
    EXPECT_EQ(S::IndicatorStep(3, true), 3);
    EXPECT_EQ(S::PageOfStep(3, true, 0, 2), S::UsersPage);
    EXPECT_EQ(S::PageOfStep(3, true, 2, 0), S::IdentifiersPage);
    EXPECT_EQ(S::PageOfStep(3, true, 3, 0), S::AccessPointsPage);
    EXPECT_EQ(S::PageOfStep(4, true, 3, 0), S::ConditionsPage);
    EXPECT_EQ(S::PageOfStep(5, true, 3, 2), S::IdentifiersPage);
    EXPECT_EQ(S::PageOfStep(6, true, 3, 2), S::EventsPage);
    // A condition may not repeat the category, so the kinds offered are the other two.
    EXPECT_EQ(S::ConditionKinds(0), (QList<int>{2, 3}));
    EXPECT_EQ(S::ConditionKinds(2), (QList<int>{0, 3}));
    EXPECT_EQ(S::ConditionKinds(3), (QList<int>{0, 2}));
    EXPECT_EQ(S::PageOfKind(1), -1);
}

// An unchecked box clears its flag but not the value beside it: kind 2 and detail 7 are kept while
// both flags are false.
TEST(HistoryFilterStepsTest, WithoutCategoryOnlyTheEventCriterion) {
    S::Pages pages;
    pages.categoryKind = 2; // selected but not checked
    pages.allEvents = false;
    pages.eventCell = "105";
    pages.refusalCell = "7"; // stored though the box is unchecked
    const THistoryFilter f = S::BuildFilter(pages);
    EXPECT_FALSE(f.categoryValid);
    EXPECT_EQ(f.categoryKind, 2);
    EXPECT_FALSE(f.conditionValid);
    EXPECT_TRUE(f.eventValid);
    EXPECT_EQ(f.eventCode, 105);
    EXPECT_FALSE(f.refusalValid);
    EXPECT_EQ(f.refusalDetail, 7);
}

// Finishing on the conditions page means the events page was not reached, so its cells "105" and
// "7" are ignored and give 0. The unchecked condition kind 3 also falls back to 0.
TEST(HistoryFilterStepsTest, ACategoryWithoutConditionHasNoEventCriterion) {
    S::Pages pages;
    pages.categoryChecked = true;
    pages.categoryKind = 0;
    pages.conditionKind = 3; // selected but not checked
    pages.categoryPage = S::CriterionPage{0, "", "Dup'ont"};
    pages.allEvents = false;
    pages.eventCell = "105";
    pages.refusalChecked = true;
    pages.refusalCell = "7";
    const THistoryFilter f = S::BuildFilter(pages);
    EXPECT_TRUE(f.categoryValid);
    EXPECT_EQ(f.categoryChoice, 0);
    EXPECT_EQ(f.categoryNumber, 0); // an empty cell: users of a site without users
    EXPECT_EQ(f.categoryText, "Dup'ont");
    EXPECT_FALSE(f.conditionValid);
    EXPECT_EQ(f.conditionKind, 0);
    EXPECT_FALSE(f.eventValid);
    EXPECT_EQ(f.eventCode, 0);
    EXPECT_FALSE(f.refusalValid);
    EXPECT_EQ(f.refusalDetail, 0);
}

// The criterion pages hold the choice, the number cell and the text. The cell "70" becomes 70 and
// "x" becomes 0. With all events chosen, the event criterion is valid with code 0, whatever the
// selected cell "106" says.
TEST(HistoryFilterStepsTest, CategoryConditionAndAllEvents) {
    S::Pages pages;
    pages.categoryChecked = true;
    pages.categoryKind = 3;
    pages.categoryPage = S::CriterionPage{1, "70", "Hall"};
    pages.conditionChecked = true;
    pages.conditionKind = 0;
    pages.conditionPage = S::CriterionPage{2, "x", "Martin"};
    pages.allEvents = true;
    pages.eventCell = "106";
    const THistoryFilter f = S::BuildFilter(pages);
    EXPECT_EQ(f.categoryChoice, 1);
    EXPECT_EQ(f.categoryNumber, 70);
    EXPECT_TRUE(f.conditionValid);
    EXPECT_EQ(f.conditionKind, 0);
    EXPECT_EQ(f.conditionChoice, 2);
    EXPECT_EQ(f.conditionNumber, 0); // not a number
    EXPECT_EQ(f.conditionText, "Martin");
    EXPECT_TRUE(f.eventValid);
    EXPECT_EQ(f.eventCode, 0);
}

} // namespace
} // namespace tess::test
