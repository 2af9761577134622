// The column states text of the live event grid: saved and applied back whole, and read
// tolerantly when it was written for another grid or damaged.
#include "workstation/events/LiveEventColumns.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

class LiveEventColumnsTest : public ::testing::Test {
protected:
    LiveEventColumnsTest() : model_(0, 10), header_(Qt::Horizontal) {
        header_.setModel(&model_);
        header_.setSectionsMovable(true);
        header_.setDefaultSectionSize(100);
        for (int column = 0; column < 10; ++column)
            header_.resizeSection(column, 100);
    }
    std::vector<int> Order() const {
        std::vector<int> order;
        for (int position = 0; position < header_.count(); ++position)
            order.push_back(header_.logicalIndex(position));
        return order;
    }

    QStandardItemModel model_;
    QHeaderView header_;
};

TEST_F(LiveEventColumnsTest, TheDesignedGridSavesItsCountWidthsOrderAndVisibility) {
    EXPECT_EQ(LiveEventColumns::Save(header_), "10#100,100,100,100,100,100,100,100,100,100#"
                                               "0,1,2,3,4,5,6,7,8,9#1,1,1,1,1,1,1,1,1,1");
}

TEST_F(LiveEventColumnsTest, SavedStatesApplyBackWhole) {
    const QString text = "10#50,60,70,80,90,100,110,120,130,140#9,8,7,6,5,4,3,2,1,0#"
                         "1,0,1,1,1,1,0,1,1,1";
    QList<int> hiddenWidths;
    ASSERT_TRUE(LiveEventColumns::Apply(text, header_, &hiddenWidths));
    EXPECT_EQ(Order(), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_TRUE(header_.isSectionHidden(1));
    EXPECT_TRUE(header_.isSectionHidden(6));
    EXPECT_EQ(header_.sectionSize(2), 70);
    EXPECT_EQ(hiddenWidths.value(1), 60);
    EXPECT_EQ(hiddenWidths.value(6), 110);
    EXPECT_EQ(hiddenWidths.value(2), 0);
    EXPECT_EQ(LiveEventColumns::Save(header_, hiddenWidths), text);
}

// Each damaged part leaves its own states as they were; the other parts still apply.
TEST_F(LiveEventColumnsTest, DamagedPartsAreLeftAsTheyWere) {
    struct Case {
        const char* text;
        bool applied;
        std::vector<int> order;
        int width2;
        bool hidden3;
    };
    const std::vector<int> designed{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Case cases[] = {
        {"", false, designed, 100, false},
        {"garbage", false, designed, 100, false},
        {"10#1,2#3", false, designed, 100, false},
        // Order of another grid (nine columns), widths and visibility of the first columns.
        {"9#50,60,70#1,0,2,3,4,5,6,7,8#1,1,1,0", true, designed, 70, true},
        // A position twice: the order stays; a negative or text width stays.
        {"10#1,2,-5,4#1,1,2,3,4,5,6,7,8,9#1,1,1,x", true, designed, 100, false},
        // More columns than the grid: the grid's own columns take their part.
        {"11#1,2,33,4,5,6,7,8,9,10,11#1,0,2,3,4,5,6,7,8,9,10#0,1,1,0,1,1,1,1,1,1,1", true, designed,
         33, true},
        {"10###", true, designed, 100, false},
        {"10#;#1,0,2,3,4,5,6,7,8,9#", true, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9}, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QHeaderView header(Qt::Horizontal);
        QStandardItemModel model(0, 10);
        header.setModel(&model);
        for (int column = 0; column < 10; ++column)
            header.resizeSection(column, 100);
        EXPECT_EQ(LiveEventColumns::Apply(QString::fromLatin1(c.text), header), c.applied);
        std::vector<int> order;
        for (int position = 0; position < header.count(); ++position)
            order.push_back(header.logicalIndex(position));
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(header.isSectionHidden(2) ? -1 : header.sectionSize(2), c.width2);
        EXPECT_EQ(header.isSectionHidden(3), c.hidden3);
    }
}

} // namespace
} // namespace tess::test
