// The editor's copy of an operator row: read, appended, written once, or dropped.
#include "workstation/operators/OperatorRowEditor.h"

#include "tests/core/ApplicationDatabaseTest.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

// The base fixture gives all that is needed; the name only groups the tests.
class OperatorRowEditorTest : public test::ApplicationDatabaseTest {};

TEST_F(OperatorRowEditorTest, ANewRowReachesTheDatabaseOnlyWhenPosted) {
    Connect();
    OperatorRowEditor editor(app_->cnxApplication());
    editor.Append(9);
    EXPECT_TRUE(editor.IsNew());
    // Defaults of an appended row: group 3 is type 3 with both model items 0, and sector mask -1
    // has all 32 bits set.
    EXPECT_EQ(editor.Row().Group, 3);
    EXPECT_EQ(editor.Row().Sectors, -1);
    editor.Row().Name = QStringLiteral("O'Neil");
    editor.Row().Label = QStringLiteral("Neuf");
    editor.Row().Code = QStringLiteral("123");
    editor.Row().Rights = QStringLiteral("S");
    EXPECT_EQ(Count("select count(*) from T_OPERATEURS_OPR where OPR_ID=9"), 0);
    // After a cancel the same id can be appended again, because nothing of the first attempt was
    // stored.
    editor.Cancel();
    EXPECT_EQ(Count("select count(*) from T_OPERATEURS_OPR where OPR_ID=9"), 0);

    editor.Append(9);
    editor.Row().Name = QStringLiteral("O'Neil");
    editor.Post();
    EXPECT_TRUE(editor.IsNew()); // until the caller's commit
    editor.MarkStored();
    EXPECT_FALSE(editor.IsNew());
    // A second editor reads the row from the database, so the comparison covers what was stored
    // and not what the first editor still holds in memory.
    OperatorRowEditor reread(app_->cnxApplication());
    ASSERT_TRUE(reread.Load(9));
    EXPECT_EQ(reread.Row(), editor.Row());

    // An existing row is updated in place.
    reread.Row().Site = 4;
    reread.Row().Sectors = 5;
    // Filter model item 2, rights model item 1, type 4: 512 + 16 + 4 = 532.
    reread.Row().Group = 2 * 256 + 1 * 16 + 4;
    reread.Post();
    OperatorRowEditor third(app_->cnxApplication());
    ASSERT_TRUE(third.Load(9));
    EXPECT_EQ(third.Row(), reread.Row());
    // Still one row: posting a loaded row updates it and does not insert a second.
    EXPECT_EQ(Count("select count(*) from T_OPERATEURS_OPR where OPR_ID=9"), 1);
    // An unknown id is reported by the return value, not by an exception.
    EXPECT_FALSE(third.Load(99));
}

TEST_F(OperatorRowEditorTest, ATakenIdIsRefusedWithTheOperationNamed) {
    Connect();
    OperatorRowEditor editor(app_->cnxApplication());
    // Append accepts the id without complaint; the refusal comes from the insert in Post.
    editor.Append(1); // the administrator's id
    editor.Row().Name = QStringLiteral("Doublon");
    try {
        editor.Post();
        FAIL() << "the insert of a taken id was accepted";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("OperatorRowEditor::Post"), -1);
    }
    // A refused insert must leave the row marked as new, since nothing was stored for it.
    EXPECT_TRUE(editor.IsNew());
}

// Another workstation deleted the operator while his editor was open here: the update finds no
// row, and the save must not pass for done.
TEST_F(OperatorRowEditorTest, AnUpdateOfARowDeletedMeanwhileIsRefused) {
    Connect();
    AddOperator(9, QStringLiteral("Parti"), 3);
    OperatorRowEditor editor(app_->cnxApplication());
    ASSERT_TRUE(editor.Load(9));
    // Removes the row behind the editor's back, after it was loaded as an existing one.
    Exec("delete from T_OPERATEURS_OPR where OPR_ID=?", {9});
    editor.Row().Name = QStringLiteral("Revenu");
    try {
        editor.Post();
        FAIL() << "the update of a deleted row passed for done";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("OperatorRowEditor::Post"), -1);
    }
    // The refused update must not have brought the operator back by inserting him either.
    EXPECT_EQ(Count("select count(*) from T_OPERATEURS_OPR where OPR_ID=9"), 0);
}

} // namespace
