// The custom rights grid: rows from the model's default table, boxes where the default allows
// them, the operator's stored rights at show only, the box cascade, the edit guard, and the
// RIGHT_VALUE of each row as the save inserts it.
#include "workstation/operators/CustomRightsGrid.h"

#include "common/texts/MessageTable.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "workstation/core/DefaultRights.h"
#include "workstation/operators/RightsModels.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tess;

namespace {

// Each test fills the grid for an item of the model list, reads or toggles its boxes, then checks
// the numbers the rights would be saved as. Rows are found by the right's key and looked up again
// after a fill for another item. Clicks go through the item model, so the grid's own reaction to a
// changed box has run before the next check. The stored-rights test alone connects to the
// database.
class CustomRightsGridTest : public test::ApplicationDatabaseTest {
protected:
    // Gives -1 for an absent key. That -1 must not reach Click, where the model would hand back a
    // null item.
    int RowOf(const QString& key) const {
        for (int row = 0; row < grid_.Model()->rowCount(); ++row)
            if (grid_.Key(row) == key)
                return row;
        return -1;
    }
    // An unchecked right is still listed, with 0, so -1 is free to mean that the key is not in the
    // list at all.
    qint32 ValueOf(const QString& key) const {
        for (const auto& [k, v] : grid_.RightValues())
            if (k == key)
                return v;
        return -1;
    }
    // The first key of the model list whose default value is `value`.
    static QString KeyWithDefault(qint32 modelItem, qint32 value) {
        // List positions and model numbers are two numberings: item 2 is checked against default
        // table 3 further down, so the item is converted first.
        const qint32 model = RightsModelOfItem(modelItem);
        const RightsMap defaults = GetDefaultRights(model);
        for (const QString& key : ListModelRights(model)) {
            const auto found = defaults.find(key);
            if (found != defaults.end() && found->second == value)
                return key;
        }
        return QString();
    }
    // A box changed as a click in the view does it.
    void Click(int row, int column) {
        QStandardItem* item = grid_.Model()->item(row, column);
        // The model announces the new state, and that sets off the grid's cascade and its Modified
        // signal.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    CustomRightsGrid grid_;
};

TEST_F(CustomRightsGridTest, AdministrateurItemOneColumnAndValues) {
    grid_.FillCustomRightsGrid(1);
    const QStandardItemModel* model = grid_.Model();
    int filled = 0, headings = 0, keyless = 0;
    // Once a keyless row has been seen, neither a heading nor a keyed row may follow: the keyless
    // rows form the end of the grid.
    bool keylessSeen = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (grid_.IsHeading(row)) {
            ++headings;
            EXPECT_FALSE(keylessSeen) << row;
        } else if (grid_.Key(row).isEmpty()) {
            ++keyless;
            keylessSeen = true;
        } else {
            ++filled;
            EXPECT_FALSE(keylessSeen) << row;
            EXPECT_TRUE(grid_.HasBox(row, CustomRightsGrid::ColConsult));
        }
    }
    EXPECT_EQ(filled, 26);
    EXPECT_EQ(keyless, 6);
    EXPECT_EQ(headings, 5); // home, command, settings, events, connection
    EXPECT_TRUE(grid_.IsHeading(0));

    QList<int> visibleBoxes;
    for (int c = CustomRightsGrid::ColConsult; c < CustomRightsGrid::ColumnCount; ++c)
        if (!grid_.IsColumnHidden(c))
            visibleBoxes << c;
    EXPECT_EQ(visibleBoxes, QList<int>{CustomRightsGrid::ColConsult});
    EXPECT_EQ(model->horizontalHeaderItem(CustomRightsGrid::ColConsult)->text(),
              MessageTable::Textes(248));
    EXPECT_EQ(MessageTable::Textes(248), QStringLiteral("Modifier/Ajouter/Supprimer"));

    const QList<QPair<QString, qint32>> values = grid_.RightValues();
    EXPECT_EQ(values.size(), 26);
    const int row = RowOf(values.first().first);
    // The default may leave this box either way, so it is checked first if need be. The single
    // visible box carries all five bits: checked it gives 31 (1 + 2 + 4 + 8 + 16), unchecked 0.
    if (!grid_.IsChecked(row, CustomRightsGrid::ColConsult))
        Click(row, CustomRightsGrid::ColConsult);
    EXPECT_EQ(ValueOf(values.first().first), 31);
    Click(row, CustomRightsGrid::ColConsult);
    EXPECT_EQ(ValueOf(values.first().first), 0);
}

TEST_F(CustomRightsGridTest, MaintenanceAndExploitantValues) {
    grid_.FillCustomRightsGrid(0);
    EXPECT_EQ(grid_.Model()->horizontalHeaderItem(CustomRightsGrid::ColConsult)->text(),
              QStringLiteral("Consulter"));
    EXPECT_FALSE(grid_.IsColumnHidden(CustomRightsGrid::ColModify));
    EXPECT_TRUE(grid_.IsColumnHidden(CustomRightsGrid::ColAdd));
    const QString three = KeyWithDefault(0, 3);
    ASSERT_FALSE(three.isEmpty());
    int row = RowOf(three);
    EXPECT_TRUE(grid_.IsChecked(row, CustomRightsGrid::ColConsult));
    EXPECT_TRUE(grid_.IsChecked(row, CustomRightsGrid::ColModify));
    // Default 3 is bits 1 and 2, yet the value is 15: with two visible columns, "Modifier" also
    // carries the hidden bits 4 and 8. Unchecking it removes all three and leaves 1.
    EXPECT_EQ(ValueOf(three), 15);
    Click(row, CustomRightsGrid::ColModify);
    EXPECT_EQ(ValueOf(three), 1);
    Click(row, CustomRightsGrid::ColModify);
    EXPECT_EQ(ValueOf(three), 15);

    row = RowOf(QStringLiteral("home_sites"));
    ASSERT_GE(row, 0);
    EXPECT_TRUE(grid_.IsChecked(row, CustomRightsGrid::ColConsult));
    EXPECT_FALSE(grid_.HasBox(row, CustomRightsGrid::ColModify));
    EXPECT_FALSE(grid_.HasBox(row, CustomRightsGrid::ColAdd));

    grid_.FillCustomRightsGrid(2);
    for (int c = CustomRightsGrid::ColConsult; c <= CustomRightsGrid::ColKey; ++c)
        EXPECT_EQ(grid_.IsColumnHidden(c), c > CustomRightsGrid::ColAdd) << c;
    const QString fifteen = KeyWithDefault(2, 15);
    ASSERT_FALSE(fifteen.isEmpty());
    row = RowOf(fifteen);
    for (int c : {2, 3, 4})
        EXPECT_TRUE(grid_.IsChecked(row, c)) << c;
    EXPECT_EQ(ValueOf(fifteen), 15);
    // Here the last visible box carries 4 and 8 together, so unchecking it takes 15 to 3, not to
    // 11.
    Click(row, CustomRightsGrid::ColAdd);
    EXPECT_EQ(ValueOf(fifteen), 3);
}

TEST_F(CustomRightsGridTest, CascadeEditGuardAndModified) {
    grid_.FillCustomRightsGrid(2);
    EXPECT_FALSE(grid_.IsModified());
    const QString fifteen = KeyWithDefault(2, 15);
    const int row = RowOf(fifteen);
    // The spy is attached after the fill, so only clicks are counted. One click gives one signal,
    // however many boxes the cascade changes.
    QSignalSpy modified(&grid_, &CustomRightsGrid::Modified);

    // Unchecking "Consulter" unchecks every later box, hidden ones included.
    Click(row, CustomRightsGrid::ColConsult);
    for (int c = CustomRightsGrid::ColConsult; c <= CustomRightsGrid::ColImportExport; ++c)
        EXPECT_FALSE(grid_.IsChecked(row, c)) << c;
    EXPECT_TRUE(grid_.IsModified());
    EXPECT_EQ(modified.count(), 1);

    // Checking "Ajouter/Supprimer" checks "Consulter" and "Modifier", nothing after it.
    Click(row, CustomRightsGrid::ColAdd);
    EXPECT_TRUE(grid_.IsChecked(row, CustomRightsGrid::ColConsult));
    EXPECT_TRUE(grid_.IsChecked(row, CustomRightsGrid::ColModify));
    EXPECT_TRUE(grid_.IsChecked(row, CustomRightsGrid::ColAdd));
    EXPECT_FALSE(grid_.IsChecked(row, CustomRightsGrid::ColDelete));
    EXPECT_EQ(modified.count(), 2);

    // Headings and captions refuse edits; a heading's cells are not checkable.
    EXPECT_FALSE(grid_.CanEditCell(0, 0));
    for (int c = 0; c < CustomRightsGrid::ColumnCount; ++c)
        EXPECT_FALSE(grid_.Model()->item(0, c)->flags() & Qt::ItemIsUserCheckable) << c;
    EXPECT_FALSE(grid_.CanEditCell(row, CustomRightsGrid::ColFunction));
    EXPECT_FALSE(grid_.Model()->item(row, CustomRightsGrid::ColFunction)->flags() &
                 Qt::ItemIsEditable);
    EXPECT_TRUE(grid_.CanEditCell(row, CustomRightsGrid::ColConsult));

    // A new fill is no change.
    grid_.ClearModified();
    // The clicks had set the flag; had it not been cleared just before, this fill could not be
    // shown to leave it alone.
    grid_.FillCustomRightsGrid(0);
    EXPECT_FALSE(grid_.IsModified());
}

TEST_F(CustomRightsGridTest, StoredRightsAtShowOnly) {
    Connect();
    // Type 4 with the Exploitant model item (2 × 16).
    AddOperator(7, "Perso", 4 + 2 * 16);
    Exec("insert into RIGHTS (RIGHT_VALUE, OPERATOR_ID, RIGHT_NAME) values (?, ?, ?)",
         {1, 7, QStringLiteral("command_users")});
    // The stored 1 proves something only if the default is another value. Checking that the key
    // exists also keeps at() from throwing.
    ASSERT_TRUE(GetDefaultRights(3).count(QStringLiteral("command_users")));
    ASSERT_GT(GetDefaultRights(3).at(QStringLiteral("command_users")), 1);

    EXPECT_EQ(grid_.RefreshCustomRights(4, 2, true, *app_, 7), true);
    const int row = RowOf(QStringLiteral("command_users"));
    ASSERT_GE(row, 0);
    EXPECT_TRUE(grid_.IsChecked(row, CustomRightsGrid::ColConsult));
    EXPECT_FALSE(grid_.IsChecked(row, CustomRightsGrid::ColModify));
    EXPECT_FALSE(grid_.IsChecked(row, CustomRightsGrid::ColAdd));
    EXPECT_EQ(ValueOf(QStringLiteral("command_users")), 1);
    EXPECT_FALSE(grid_.IsModified());

    // A confirmed model change rebuilds from the defaults without the stored value.
    EXPECT_EQ(grid_.RefreshCustomRights(4, 2, false, *app_, 7), true);
    // The row number found earlier still serves, since the rebuild is for the same model item. The
    // expected boxes follow the default's bits: 2 for "Modifier", 4 for "Ajouter/Supprimer".
    const qint32 byDefault = GetDefaultRights(3).at(QStringLiteral("command_users"));
    EXPECT_EQ(grid_.IsChecked(row, CustomRightsGrid::ColModify), (byDefault & 2) != 0);
    EXPECT_EQ(grid_.IsChecked(row, CustomRightsGrid::ColAdd), (byDefault & 4) != 0);

    // Another type hides the tab; no type does nothing.
    EXPECT_EQ(grid_.RefreshCustomRights(3, 2, true, *app_, 7), false);
    EXPECT_EQ(grid_.RefreshCustomRights(0, 1, true, *app_, 7), std::nullopt);
    // The call with type 0 asked for item 1, so a grid that had acted on it would report 1 here.
    EXPECT_EQ(grid_.ModelItem(), 2);
}

} // namespace
