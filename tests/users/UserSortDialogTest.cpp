// The user list's sort dialog alone: what "Valider" gives back when the operator touched
// nothing, for stored values inside and outside the radio groups, and after a choice.
#include "workstation/users/TdlgUtilisateurTri.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

UserListSettings ValidatedUntouched(const UserListSettings& stored) {
    TdlgUtilisateurTri dialog(nullptr, nullptr);
    dialog.Settings = stored;
    dialog.show();
    dialog.btnValider->click();
    return dialog.Settings;
}

TEST(UserSortDialogTest, AnUntouchedDialogGivesBackTheStoredSortAndCriterion) {
    // A sort no radio button stands for (7 sorts by label) and a criterion beyond "Famille"
    // stay as stored; so do the values the buttons show.
    struct Case {
        int tri, critere;
    };
    for (const Case c : {Case{7, 0}, Case{-1, 0}, Case{3, 1}, Case{0, 4}}) {
        SCOPED_TRACE(testing::Message() << c.tri << " " << c.critere);
        const UserListSettings stored{c.tri, c.critere, 0, -1};
        EXPECT_EQ(ValidatedUntouched(stored), stored);
    }
}

TEST(UserSortDialogTest, AChosenSortReplacesAStoredValueOutsideTheButtons) {
    TdlgUtilisateurTri dialog(nullptr, nullptr);
    dialog.Settings = UserListSettings{7, 0, 0, -1};
    dialog.show();
    EXPECT_EQ(dialog.rgrpTri->checkedId(), -1);
    dialog.rgrpTri->button(0)->click();
    dialog.btnValider->click();
    EXPECT_EQ(dialog.Settings.Tri, 0);
}

} // namespace
} // namespace tess::test
