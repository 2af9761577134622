// The lift group list and editor on a real site database: the reader grid, the member rows
// (reader, output group kept by its number), the rewrite only after a grid change and in the
// save's transaction, the right of the equipment, the sector clause of the list, the capacity
// of Ajouter, "Visu" opening the output group editor, and the registration.
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "workstation/access/AccessWindows.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/OutputGroupOutputs.h"
#include "workstation/access/TfrmGroupeAscenseurs.h"
#include "workstation/access/TfrmGroupeAscenseursEditionM.h"
#include "workstation/access/TfrmGroupeSortiesEdition.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Rights.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace tess::test {
namespace {

// Governs adding, changing and deleting in the list. Holding it alone does not let the editor
// save.
const QString kLiftGroups = QStringLiteral("settings_elevatorGroups");
// The right that enables btnValider in the lift group editor, even for an operator without any
// right under the key above.
const QString kEquipment = QStringLiteral("connection_equipment");

// Three readers and one output group are the stock from which lift groups are built. Tests store
// groups and members directly in the tables, open the editor with Edit, act on grid rows found by
// reader number, and save. Members then reads back the rows as short texts. Reopening the group
// shows whether the grid is filled again from what was stored.
class LiftGroupsTest : public AccessFixture {
protected:
    // Number 130 is left out, so a row position cannot be taken for an offset from 128: reader 131
    // is the third reader but three numbers further on.
    void SetUp() override {
        AccessFixture::SetUp();
        for (const qint32 reader : {128, 129, 131})
            Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE) VALUES "
                 "(?, 3, 1, ?)",
                 {reader, QStringLiteral("Lecteur %1").arg(reader)});
        AddOutputGroup(4, "Etages 1-4");
    }
    void AddOutputGroup(qint32 id, const QString& label) {
        Exec("INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE) VALUES (?, ?)", {id, label});
    }
    // `sectors` is a bit mask: the default 1 is the first sector, 2 the second. The list shows a
    // group only to an operator whose own mask allows it.
    void AddGroup(qint32 id, qint64 sectors = 1) {
        Exec("INSERT INTO T_GRP_ASCENSEURS_GRA (GRA_ID, GRA_LIBELLE, GRA_SOCIETE) VALUES (?, ?, ?)",
             {id, QStringLiteral("Ascenseur %1").arg(id), sectors});
    }
    // Writes the row without looking up the reader or the output group, which makes it possible to
    // store members whose reader or output group no longer exists.
    void AddMember(qint32 group, qint32 reader, qint32 outputGroup) {
        Exec("INSERT INTO TJ_GRA_LEC (GRA_ID, LEC_ID, GRS_ID) VALUES (?, ?, ?)",
             {group, reader, outputGroup});
    }
    // The member rows of `group` as "reader:output group", by reader.
    QStringList Members(qint32 group) {
        QList<LiftGroupMember> members;
        // EXPECT is needed here because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(LiftGroupReaders::ReadMembers(Site().ConnexionSite(), group, members));
        // Sorting makes the comparison independent of the order in which the rows were read.
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a.reader < b.reader; });
        QStringList texts;
        for (const LiftGroupMember& member : members)
            texts << QStringLiteral("%1:%2").arg(member.reader).arg(member.outputGroup);
        return texts;
    }
    // Id 0 creates a new group, whose row is in the table as soon as the editor is open; another
    // id opens that group.
    TfrmGroupeAscenseursEditionM* Edit(qint32 id) {
        auto* editor = new TfrmGroupeAscenseursEditionM(&owner_, session_.get(), id, context_);
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        return editor;
    }
    // Changing the check state of the item makes the table report a changed cell, so the editor
    // reacts as it would to the user. Rows are found by reader number, and a reader without a row
    // fails here before a null item is used.
    static void Check(TfrmGroupeAscenseursEdition& editor, qint32 reader, bool checked) {
        const int row = editor.RowOf(reader);
        ASSERT_GE(row, 0) << reader;
        editor.AdvStringGrid1->item(row, TfrmGroupeAscenseursEdition::ColMember)
            ->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // Translates an output group number into its position in the choice list, which is what the
    // combo handler expects. The search goes by number because labels need not be unique; -1 means
    // the number is not listed.
    static int Entry(const TfrmGroupeAscenseursEdition& editor, qint32 outputGroup) {
        for (int i = 0; i < editor.OutputGroups().size(); ++i)
            if (editor.OutputGroups()[i].second == outputGroup)
                return i;
        return -1;
    }
    // Unlike a close, this asks no question. Messages are not cleared first, so a test that
    // expects none covers everything since its start.
    void Save(TfrmGroupeAscenseursEdition* editor) {
        editor->btnValider->click();
        Pump();
    }

    QWidget owner_;
};

TEST_F(LiftGroupsTest, MembersAreStoredWithTheirOutputGroupAndShownWithTheReaderNumbers) {
    AddGroup(1);
    auto* editor = Edit(1);
    ASSERT_EQ(editor->AdvStringGrid1->rowCount(), 3);
    // Address and reader follow from the offset from 128: the address is the offset halved, the
    // reader is the remainder plus one. For 131 the offset is 3, giving address 1 and reader 2;
    // for 129 it is 1, giving 0 and 2.
    const struct {
        qint32 reader;
        const char* address;
        const char* readerOfModule;
    } cases[] = {{128, "0", "1"}, {129, "0", "2"}, {131, "1", "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        const int row = editor->RowOf(c.reader);
        EXPECT_EQ(editor->AdvStringGrid1->item(row, 3)->text(), c.address);
        EXPECT_EQ(editor->AdvStringGrid1->item(row, 4)->text(), c.readerOfModule);
        EXPECT_FALSE(editor->AdvStringGrid1CanEditCell(row, 7)) << "not a member";
    }
    EXPECT_EQ(editor->OutputGroups().first().first, MessageTable::Textes(25));

    Check(*editor, 128, true);
    Check(*editor, 129, true);
    const int row128 = editor->RowOf(128);
    // A reader just ticked starts with "Aucun", and only from then on can its output group cell be
    // edited.
    EXPECT_EQ(editor->AdvStringGrid1->item(row128, 7)->text(), MessageTable::Textes(25));
    EXPECT_TRUE(editor->AdvStringGrid1CanEditCell(row128, 7));
    // The handler is called directly with the index of the entry, as no combo box is opened in the
    // cell.
    editor->AdvStringGrid1ComboChange(row128, Entry(*editor, 4));
    // The view picture marks rows that have an output group to open: 128 now has group 4, while
    // 129 is a member without one.
    EXPECT_TRUE(editor->HasViewPicture(row128));
    EXPECT_FALSE(editor->HasViewPicture(editor->RowOf(129)));
    EXPECT_TRUE(editor->MembersChanged);
    Save(editor);
    EXPECT_TRUE(sink_.Messages().empty());
    // A member with "Aucun" is stored with output group 0 and not left out.
    EXPECT_EQ(Members(1), (QStringList{"128:4", "129:0"}));

    // Opening the group again fills the grid from the database, so the next checks cover reading
    // as well as writing.
    editor = Edit(1);
    EXPECT_EQ(editor->AdvStringGrid1->item(editor->RowOf(128), 7)->text(), "Etages 1-4");
    EXPECT_TRUE(editor->HasViewPicture(editor->RowOf(128)));
    EXPECT_FALSE(editor->HasViewPicture(editor->RowOf(129)));
    EXPECT_FALSE(editor->IsMember(editor->RowOf(131)));
    // Unchecking empties the cell and drops the member.
    Check(*editor, 129, false);
    // An empty text stands for a reader that is no member; it differs from "Aucun", which belongs
    // to a member without an output group.
    EXPECT_EQ(editor->AdvStringGrid1->item(editor->RowOf(129), 7)->text(), "");
    Save(editor);
    EXPECT_EQ(Members(1), QStringList{"128:4"});
}

// Groups 4 and 7 share a label, and group 8 bears the text of the "Aucun" entry. Looking up the
// number by the cell's text would store 4 for 7 and 0 for 8.
TEST_F(LiftGroupsTest, OfTwoOutputGroupsLabelledAlikeTheOneChosenIsStored) {
    AddOutputGroup(7, "Etages 1-4");
    AddOutputGroup(8, MessageTable::Textes(25)); // labelled like "Aucun"
    AddGroup(1);
    auto* editor = Edit(1);
    Check(*editor, 128, true);
    Check(*editor, 129, true);
    editor->AdvStringGrid1ComboChange(editor->RowOf(128), Entry(*editor, 7));
    editor->AdvStringGrid1ComboChange(editor->RowOf(129), Entry(*editor, 8));
    // The picture appears although the cell reads "Aucun", so it depends on the number 8 behind
    // the text.
    EXPECT_TRUE(editor->HasViewPicture(editor->RowOf(129)));
    Save(editor);
    EXPECT_EQ(Members(1), (QStringList{"128:7", "129:8"}));
}

TEST_F(LiftGroupsTest, OnlyAGridChangeRewritesTheMembers) {
    AddGroup(1);
    AddMember(1, 128, 9); // output group 9 was deleted
    AddMember(1, 200, 4); // reader 200 left LECTEURS
    auto* editor = Edit(1);
    const int row128 = editor->RowOf(128);
    EXPECT_TRUE(editor->IsMember(row128));
    // Output group 9 is not in the choice list, so the cell stays empty, but the reader still
    // counts as a member.
    EXPECT_EQ(editor->AdvStringGrid1->item(row128, 7)->text(), "");
    EXPECT_FALSE(editor->HasViewPicture(row128));
    // The grid has rows only for readers found in LECTEURS, so the stored member 200 cannot be
    // seen in it.
    EXPECT_EQ(editor->RowOf(200), -1);

    // The label and the validity alone: the members stay as they are.
    editor->edLibelle->setText("Hall");
    editor->rbtnNon->click();
    Save(editor);
    EXPECT_EQ(
        Scalar("SELECT GRA_VALIDE FROM T_GRP_ASCENSEURS_GRA WHERE GRA_ID = 1").toString().trimmed(),
        "N");
    // Rewriting from the grid would have lost both rows, since neither output group 9 nor reader
    // 200 can be expressed there. They survive because MembersChanged was not set.
    EXPECT_EQ(Members(1), (QStringList{"128:9", "200:4"}));

    // Any grid change: every member rewritten from the grid.
    editor = Edit(1);
    // Ticking 131 rewrites the whole membership: 128 loses its unknown output group and becomes
    // 128:0, 200 disappears for lack of a row, and 131:0 is added.
    Check(*editor, 131, true);
    Save(editor);
    EXPECT_EQ(Members(1), (QStringList{"128:0", "131:0"}));
}

TEST_F(LiftGroupsTest, WithoutTheEquipmentRightNothingIsSavedAndANewGroupIsDeleted) {
    // Operator 5 has every right on lift groups and all sectors (-1 sets every bit), so only the
    // equipment right is lacking.
    LogIn(5, -1, kLiftGroups, RightAdd | RightModify | RightDelete);
    QPointer<TfrmGroupeAscenseursEditionM> editor = Edit(0);
    ASSERT_EQ(editor->RecordId(), 1);
    EXPECT_EQ(Count("T_GRP_ASCENSEURS_GRA"), 1);
    EXPECT_FALSE(editor->CanModify);
    EXPECT_FALSE(editor->btnValider->isEnabled());
    // The new group counts as changed, yet no question follows: without CanModify there is nothing
    // to save, and closing deletes the row made at opening.
    EXPECT_TRUE(editor->Modified);
    editor->parentWidget()->close();
    Pump();
    EXPECT_TRUE(sink_.Messages().empty()) << "no question";
    EXPECT_EQ(Count("T_GRP_ASCENSEURS_GRA"), 0);

    // With the right, a change asks the question.
    AddGroup(2);
    LogIn(6, -1, kEquipment, RightModify);
    editor = Edit(2);
    EXPECT_TRUE(editor->btnValider->isEnabled());
    Check(*editor, 128, true);
    // Yes saves as btnValider would, including the grid, which the stored row 128:0 confirms.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    editor->parentWidget()->close();
    Pump();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(27)});
    EXPECT_EQ(Members(2), QStringList{"128:0"});
}

TEST_F(LiftGroupsTest, VisuOpensTheOutputGroupEditorWhichSavesOnlyWithItsOwnRight) {
    Exec("INSERT INTO T_VXM (ID_CENTRALE, VXM_BUS, VXM_ADR) VALUES (1, 1, 5)");
    // Output group 4 gets one member, output 1 of module 5. It must still be the only one after
    // the dialog has been changed and accepted.
    Exec("INSERT INTO TJ_GRS_VXM (GRS_ID, VXM_ID, VXM_OUT) VALUES (4, 5, 1)");
    AddGroup(1);
    AddMember(1, 128, 4);
    // The equipment right, not the output groups' one.
    LogIn(5, -1, kEquipment, RightModify);
    // Built on the stack and shown as a plain dialog, with no place in the window area, so it has
    // to be closed by reject at the end.
    TfrmGroupeAscenseursEdition editor(&owner_, session_.get(), 1, context_);
    editor.show();
    Pump();
    bool opened = false;
    // Armed before the click, because the output group editor is modal and the click on the cell
    // returns only when it has closed.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmGroupeSortiesEdition*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = dialog->RecordId() == 4;
        EXPECT_FALSE(dialog->btnValider->isEnabled());
        // Ticks a further output and calls accept directly, going round the disabled button. The
        // right must therefore also be respected on the way to the save, not just by the button.
        dialog->AdvStringGrid1->item(1, TfrmGroupeSortiesEdition::ColMember)
            ->setCheckState(Qt::Checked);
        dialog->accept();
    });
    editor.AdvStringGrid1ClickCell(editor.RowOf(128), TfrmGroupeAscenseursEdition::ColView);
    EXPECT_TRUE(opened);
    QList<OutputGroupMember> members;
    ASSERT_TRUE(OutputGroupOutputs::ReadMembers(Site().ConnexionSite(), 4, members));
    EXPECT_EQ(members, (QList<OutputGroupMember>{{5, 1}}));
    // "Aucun" opens nothing.
    Check(editor, 129, true);
    // No timer is waiting this time: a dialog opened by mistake would block here, with nothing to
    // close it.
    editor.AdvStringGrid1ClickCell(editor.RowOf(129), TfrmGroupeAscenseursEdition::ColView);
    editor.reject();
}

TEST_F(LiftGroupsTest, TheListFollowsTheSectorsAndAddsFewerThanOneHundred) {
    // Only group 99 is put in sector 2, so the list of the next operator holds one row although
    // the table has 99.
    for (qint32 id = 1; id <= 99; ++id)
        AddGroup(id, id == 99 ? 2 : 1);
    // Sector 2 only: the groups of sector 1 (as created here) are not shown.
    LogIn(7, 2, kLiftGroups, RightAdd | RightModify | RightDelete);
    auto* list = Open<TfrmGroupeAscenseurs>();
    EXPECT_EQ(list->objectName(), "frmGroupeAscenseurs");
    EXPECT_EQ(list->Tag(), 1);
    ASSERT_EQ(list->Rows().size(), 1);
    EXPECT_EQ(list->Rows().first().id, 99);
    // There is room for one more group at 99; after the hundredth is added below, the action must
    // be disabled.
    EXPECT_TRUE(list->ActionNouveau->isEnabled());
    EXPECT_TRUE(list->Label_Maj_Auto->isHidden());

    AddGroup(100);
    LogIn(1, -1);
    // The operator and the table were both changed behind the list's back. Applying an empty
    // filter reads the rows again, and the add action is then brought up to date separately.
    list->DBAdvSmoothListBox1FilterChange(QString());
    list->UpdateAddAction();
    EXPECT_EQ(list->Rows().size(), 100) << "operator 1 sees all";
    EXPECT_FALSE(list->ActionNouveau->isEnabled());

    sink_.ScriptAnswer(MessageAnswer::Yes);
    // Gives group 100 a member, so the deletion also has to clear TJ_GRA_LEC and not only the
    // group's own row.
    AddMember(100, 128, 4);
    list->SelectedIndex = ItemOf(*list, 100);
    list->ActionSupprimerExecute();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(167) + "\n'Ascenseur 100'"});
    EXPECT_EQ(Count("T_GRP_ASCENSEURS_GRA WHERE GRA_ID = 100"), 0);
    EXPECT_EQ(Count("TJ_GRA_LEC"), 0);
    // The action is enabled again without a call to UpdateAddAction, so the deletion itself has to
    // refresh it.
    EXPECT_TRUE(list->ActionNouveau->isEnabled());

    list->CloseWindow();
    Pump();
    EXPECT_EQ(list->Tag(), 0);
}

TEST_F(LiftGroupsTest, TheViewDialogOfOtherEditorsTakesTheCurrentSessionsOperator) {
    AddGroup(1);
    // A second session beside session_, with another operator, shows which of the two the dialog
    // takes.
    auto current = std::make_unique<Session>(app_.Module(), sites_);
    current->OperatorRecord().Id = 5;
    current->OperatorRecord().Type = 4;
    // Rights are stored in the application's database through app_, whereas the other rows of
    // these tests go to the site database.
    app_.Exec("insert into RIGHTS (OPERATOR_ID,RIGHT_NAME,RIGHT_VALUE) values (5, ?, ?)",
              {kEquipment, RightModify});
    // The plain pointer is kept for the comparison, because moving the unique_ptr hands the
    // session over and leaves `current` empty.
    Session* operatorFive = current.get();
    app_.Module().SetCurrentSession(std::move(current));
    {
        // This constructor takes no session, so the dialog has to find the current one. The
        // enclosing block destroys the dialog before SetCurrentSession(nullptr) takes that session
        // away.
        TfrmGroupeAscenseursEdition dialog(&owner_, 1, context_);
        EXPECT_EQ(dialog.OwnerSession(), operatorFive);
        dialog.show();
        Pump();
        EXPECT_TRUE(dialog.CanModify);
        Check(dialog, 131, true);
        dialog.btnValider->click();
        Pump();
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(Members(1), QStringList{"131:0"});
    app_.Module().SetCurrentSession(nullptr);
}

// The window is asked for by a class name given as text, so a wrong name would only show at run
// time. The cast checks the real type and yields null, and a failure, for any other window or for
// none.
TEST_F(LiftGroupsTest, TheListIsRegisteredUnderItsClassName) {
    HomeWindowFactory factory;
    RegisterAccessWindows(factory, context_);
    std::unique_ptr<QWidget> window(
        factory.Create(QStringLiteral("TfrmGroupeAscenseurs"), home_.get(), session_.get()));
    EXPECT_TRUE(qobject_cast<TfrmGroupeAscenseurs*>(window.get()));
}

} // namespace
} // namespace tess::test
