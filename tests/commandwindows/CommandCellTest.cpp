// The cell states of a command window's grid and the delegate that draws over the cells: red
// text for an unknown entity, the picture of the state's number, and nothing for a state the
// picture list does not hold (a controller's state byte may hold any value).
#include "workstation/commands/CommandCellDelegate.h"
#include "workstation/commands/CommandCellStates.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace tess;

namespace {

TEST(CommandCellStatesTest, CoverTheGridAndReadNothingOutside) {
    CommandCellStates states;
    states.Reset(1, 3); // an empty list's single row
    EXPECT_EQ(states.At(0, 2), CommandCellStates::NoState);
    states.Set(0, 2, 7);
    states.Set(1, 0, 7); // outside: ignored
    states.Set(0, 3, 7);
    EXPECT_EQ(states.At(0, 2), 7);
    EXPECT_EQ(states.At(1, 0), CommandCellStates::NoState);
    EXPECT_EQ(states.At(-1, 0), CommandCellStates::NoState);
    states.MarkUnknown(0);
    EXPECT_FALSE(states.IsKnown(0));
    EXPECT_EQ(states.At(0, 1), CommandCellStates::Unknown);
    states.Reset(4, 3);
    EXPECT_TRUE(states.IsKnown(3));
    EXPECT_EQ(states.At(0, 2), CommandCellStates::NoState);
}

class CommandCellDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        QPixmap green(32, 32);
        green.fill(Qt::green);
        pictures_ << green;
        states_.Reset(1, 3);
        grid_.setColumnCount(3);
        grid_.setRowCount(1);
        grid_.verticalHeader()->setDefaultSectionSize(34);
        for (int column = 0; column < 3; ++column) {
            grid_.setColumnWidth(column, 60);
            grid_.setItem(0, column, new QTableWidgetItem(QStringLiteral("12")));
        }
        grid_.setItemDelegate(new CommandCellDelegate(states_, pictures_, &grid_));
        grid_.resize(300, 100);
    }

    // How many pixels of the cell have the colour.
    int Count(int column, QColor colour) {
        const QImage image = grid_.viewport()
                                 ->grab(grid_.visualItemRect(grid_.item(0, column)))
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)) == colour)
                    ++count;
        return count;
    }

    CommandCellStates states_;
    QList<QPixmap> pictures_;
    QTableWidget grid_;
};

TEST_F(CommandCellDelegateTest, PicturesRedTextAndNothingForAStateWithoutPicture) {
    EXPECT_EQ(Count(2, Qt::green), 0);
    states_.Set(0, 2, 0);
    EXPECT_GT(Count(2, Qt::green), 100);
    states_.Set(0, 2, 200);
    EXPECT_EQ(Count(2, Qt::green), 0);
    EXPECT_EQ(Count(0, Qt::red), 0);
    states_.MarkUnknown(0);
    EXPECT_GT(Count(0, Qt::red), 0);
}

} // namespace
