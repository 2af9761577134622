// The shared view of the two grouped grids: headings span the row, the grid's hidden columns
// are hidden, and a box toggled through the view is a user change.
#include "workstation/operators/GroupedCheckGrid.h"

#include "workstation/operators/CustomRightsGrid.h"
#include "workstation/operators/GroupedGridRows.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace tess;

TEST(GroupedCheckGridTest, AdministrateurLayout) {
    CustomRightsGrid grid;
    grid.FillCustomRightsGrid(1);
    GroupedCheckGrid view;
    view.setModel(grid.Model());
    view.Regroup(grid.HiddenColumns(), grid.FittedColumns());
    view.show();

    for (int column = 0; column < CustomRightsGrid::ColumnCount; ++column)
        EXPECT_EQ(view.isColumnHidden(column), column != 0 &&
                                                   column != CustomRightsGrid::ColFunction &&
                                                   column != CustomRightsGrid::ColConsult)
            << column;
    for (int row = 0; row < grid.Model()->rowCount(); ++row)
        EXPECT_EQ(view.columnSpan(row, 0), grid.IsHeading(row) ? CustomRightsGrid::ColumnCount : 1)
            << row;
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);

    // Another model item lays the view out again.
    grid.FillCustomRightsGrid(2);
    view.Regroup(grid.HiddenColumns(), grid.FittedColumns());
    EXPECT_FALSE(view.isColumnHidden(CustomRightsGrid::ColAdd));
    EXPECT_TRUE(view.isColumnHidden(CustomRightsGrid::ColKey));

    // A box toggled through the model of the view counts as a change; a click is reported.
    QSignalSpy modified(&grid, &CustomRightsGrid::Modified);
    QSignalSpy clicked(&view, &GroupedCheckGrid::CellClicked);
    const QModelIndex box = grid.Model()->index(1, CustomRightsGrid::ColConsult);
    ASSERT_TRUE(grid.HasBox(1, CustomRightsGrid::ColConsult));
    view.model()->setData(box, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(modified.count(), 1);
    emit view.clicked(box);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), 1);
    EXPECT_EQ(clicked[0][1].toInt(), int(CustomRightsGrid::ColConsult));
}
