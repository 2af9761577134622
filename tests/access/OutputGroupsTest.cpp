// The output group list and editor on a real site database: the output grid of every module
// (numbers, labels of the "2" outputs), the membership rows the check boxes give, the rewrite
// in the save's transaction, the refusals (membership unread, no right to modify), the
// capacity of Ajouter, the list's Tag and its registration.
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "workstation/access/AccessWindows.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/OutputGroupOutputs.h"
#include "workstation/access/TfrmGroupeSorties.h"
#include "workstation/access/TfrmGroupeSortiesEditionM.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Rights.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <memory>

namespace tess::test {
namespace {

// The key under which the tests grant rights on output groups; LogIn gets it together with the
// right bits.
const QString kOutputGroups = QStringLiteral("settings_outputGroups");

// An editor whose membership read fails.
class UnreadMembersEditor : public TfrmGroupeSortiesEdition {
public:
    using TfrmGroupeSortiesEdition::TfrmGroupeSortiesEdition;

protected:
    // Reports failure and leaves the list untouched, so the editor knows nothing of the stored
    // members. Used to prove that a save is refused rather than run with an empty membership.
    bool ReadMembers(QList<OutputGroupMember>&) override { return false; }
};

class OutputGroupsTest : public AccessFixture {
protected:
    // VXM_ID is not given here. The tests expect it to follow from the three values as (controller
    // - 1) * 64 + (bus - 1) * 16 + address: 1, 1, 5 gives module 5 and 2, 3, 4 gives module 100.
    void AddModule(qint32 controller, qint32 bus, qint32 address) {
        Exec("INSERT INTO T_VXM (ID_CENTRALE, VXM_BUS, VXM_ADR) VALUES (?, ?, ?)",
             {controller, bus, address});
    }
    // The module comes from the output number, which counts from 1 with eight outputs a module: 41
    // to 48 give (41 - 1) / 8 = 5, and 801 gives 100.
    void AddOutput(qint32 number, const QString& ref, const QString& label) {
        Exec("INSERT INTO T_SORTIES_VXM (NUM_SORT, VXM_ID, REF, LIBELLE) VALUES (?, ?, ?, ?)",
             {number, (number - 1) / 8, ref, label});
    }
    void AddGroup(qint32 id, const QString& label = QString()) {
        Exec("INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE) VALUES (?, ?)",
             {id, label.isEmpty() ? QStringLiteral("Groupe %1").arg(id) : label});
    }
    // `outputs` is a bit mask in which output n of the module is bit n - 1, so 3 means outputs 1
    // and 2 and 255 means all eight.
    void AddMember(qint32 group, qint32 module, qint32 outputs) {
        Exec("INSERT INTO TJ_GRS_VXM (GRS_ID, VXM_ID, VXM_OUT) VALUES (?, ?, ?)",
             {group, module, outputs});
    }
    // The member rows of `group` as "module:outputs", by module.
    QStringList Members(qint32 group) {
        QList<OutputGroupMember> members;
        // Reads through the production reader on the site connection, so the tests see the rows as
        // the editor would.
        EXPECT_TRUE(OutputGroupOutputs::ReadMembers(Site().ConnexionSite(), group, members));
        // Sorted so that the expected lists do not depend on the order in which the database
        // returns the rows.
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a.moduleId < b.moduleId; });
        QStringList texts;
        for (const OutputGroupMember& member : members)
            texts << QStringLiteral("%1:%2").arg(member.moduleId).arg(member.outputs);
        return texts;
    }
    // For a window that stays open: one that ends itself at its first show is deleted with its
    // frame by the pump (guard it before, as the full-table test does).
    template <typename Editor = TfrmGroupeSortiesEditionM> Editor* Edit(qint32 id) {
        // An id of 0 asks for a new group, any other opens that group. The pump lets the window
        // show and load before the test touches it.
        auto* editor = new Editor(&owner_, session_.get(), id, context_);
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        return editor;
    }
    // The grid row of output `number`, -1 when none.
    static int RowOf(const TfrmGroupeSortiesEdition& editor, qint32 number) {
        for (int row = 0; row < editor.AdvStringGrid1->rowCount(); ++row)
            if (editor.AdvStringGrid1->item(row, 0)->text().toInt() == number)
                return row;
        return -1;
    }
    static void Check(TfrmGroupeSortiesEdition& editor, qint32 number, bool checked) {
        const int row = RowOf(editor, number);
        // The assertion leaves only this helper, not the calling test; it keeps row -1 from
        // reaching item(), which would return null.
        ASSERT_GE(row, 0) << number;
        // Set by code, so it also works on a disabled page; the test without the right to modify
        // relies on that.
        editor.AdvStringGrid1->item(row, TfrmGroupeSortiesEdition::ColMember)
            ->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // The parent is the MDI frame. A closed window counts as not open as soon as its frame is
    // hidden, even if the frame is not deleted yet.
    static bool IsOpen(QWidget* editor) {
        return editor && editor->parentWidget() && !editor->parentWidget()->isHidden();
    }

    QWidget owner_;
};

TEST_F(OutputGroupsTest, TheGridListsEightOutputsOfEveryModuleWithTheLabelsOfTheTwoOutputs) {
    AddModule(1, 1, 5);
    AddModule(2, 3, 4);
    AddOutput(41, "2", "Porte");  // VXM_ID 5, output 1
    AddOutput(42, "1", "Autre");  // another kind: no label
    AddOutput(801, "2", "Etage"); // controller 2, bus 3, address 4, output 1
    AddGroup(1);
    auto* editor = Edit(1);
    // Two modules of eight outputs. Fatal when wrong, because the checks below index up to
    // outputs[15].
    ASSERT_EQ(editor->AdvStringGrid1->rowCount(), 16);
    const QList<GroupOutput> outputs = editor->GridOutputs();
    // The first number of a module is its id times 8 plus 1: 5 * 8 + 1 = 41, and 100 * 8 + 1 = 801
    // for the second module.
    EXPECT_EQ(outputs[0].number, 41);
    EXPECT_EQ(outputs[0].label, "Porte");
    EXPECT_EQ(outputs[1].label, "") << "REF other than 2";
    EXPECT_EQ(outputs[2].label, "") << "no output row";
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const GroupOutput& o = outputs[8 + i];
        EXPECT_EQ(o.number, 801 + i);
        EXPECT_EQ(o.controller, 2);
        EXPECT_EQ(o.bus, 3);
        EXPECT_EQ(o.address, 4);
        EXPECT_EQ(o.output, i + 1);
        // Controller 2 adds 64, bus 3 adds 2 * 16 = 32 and the address adds 4, which makes module
        // 100.
        EXPECT_EQ(o.moduleId, 64 + 32 + 4);
    }
    EXPECT_EQ(outputs[8].label, "Etage");
    EXPECT_TRUE(editor->AdvStringGrid1->isColumnHidden(TfrmGroupeSortiesEdition::ColModule));
    // Row 2 is output 43, which has no label: the check box column can be edited there, the label
    // column cannot.
    EXPECT_TRUE(editor->AdvStringGrid1CanEditCell(2, TfrmGroupeSortiesEdition::ColMember));
    EXPECT_FALSE(editor->AdvStringGrid1CanEditCell(2, TfrmGroupeSortiesEdition::ColLabel));
    // An output without a label can still be a member.
    Check(*editor, 43, true);
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    // Output 43 is the third of module 5, so its bit is 4. Module 100 has nothing checked and gets
    // no row.
    EXPECT_EQ(Members(1), QStringList{"5:4"});
}

TEST_F(OutputGroupsTest, CheckedOutputsGiveOneRowPerModuleAndClearingAllLeavesTheGroup) {
    AddModule(1, 1, 5);
    AddModule(1, 1, 6);
    AddGroup(3);
    auto* editor = Edit(3);
    // Outputs 1, 3 and 8 of module 5, so the mask is 1 + 4 + 128 = 133. Module 6 stays unchecked
    // and must not appear.
    for (const qint32 number : {41, 43, 48})
        Check(*editor, number, true);
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Members(3), QStringList{"5:133"});
    EXPECT_TRUE(sink_.Messages().empty());

    // Opened again so that the check boxes come from the stored mask and not from the first
    // window's state.
    editor = Edit(3);
    EXPECT_EQ(editor->AdvStringGrid1->item(RowOf(*editor, 43), 6)->checkState(), Qt::Checked);
    EXPECT_EQ(editor->AdvStringGrid1->item(RowOf(*editor, 42), 6)->checkState(), Qt::Unchecked);
    for (const qint32 number : {41, 43, 48})
        Check(*editor, number, false);
    editor->btnValider->click();
    Pump();
    // The row itself must go: a mask of 0 left in the table would be read back as "5:0".
    EXPECT_TRUE(Members(3).isEmpty());
    EXPECT_EQ(Count("T_GRP_SORTIES_GRS WHERE GRS_ID = 3"), 1);
}

TEST_F(OutputGroupsTest, AMemberOfARemovedModuleIsNotShownAndGoneAfterTheNextSave) {
    AddModule(1, 1, 5);
    AddGroup(2);
    AddMember(2, 5, 1);
    AddMember(2, 9, 255); // module 9 is not in T_VXM
    auto* editor = Edit(2);
    // Only module 5 has rows, so the stored membership of module 9 has no check box that could
    // carry it into the save.
    EXPECT_EQ(editor->AdvStringGrid1->rowCount(), 8);
    // Saved without any change: the rewrite from the grid alone drops the row of module 9 and
    // keeps that of module 5.
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Members(2), QStringList{"5:1"});
}

TEST_F(OutputGroupsTest, AnUnreadMembershipRefusesTheSaveAndKeepsTheMembers) {
    AddModule(1, 1, 5);
    AddGroup(2, "Hall");
    AddMember(2, 5, 3);
    auto* editor = Edit<UnreadMembersEditor>(2);
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(3)});
    EXPECT_FALSE(editor->MembersLoaded());
    // The message of the failed load is dropped so that the next check sees only what the save
    // reports.
    sink_.Clear();
    // A changed label shows that the whole save is refused, the group's own row included, and not
    // just the membership.
    editor->edLibelle->setText("Autre");
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    EXPECT_EQ(Members(2), QStringList{"5:3"});
    EXPECT_EQ(Scalar("SELECT GRS_LIBELLE FROM T_GRP_SORTIES_GRS WHERE GRS_ID = 2").toString(),
              "Hall");
}

TEST_F(OutputGroupsTest, ANewGroupIsCreatedAndDroppedWithoutSaveAndNoQuestionIsAsked) {
    AddModule(1, 1, 5);
    // With no group in the table the first free number is 1, which also ends the default label.
    auto* editor = Edit(0);
    ASSERT_EQ(editor->RecordId(), 1);
    EXPECT_TRUE(editor->CreatedHere);
    EXPECT_EQ(editor->edLibelle->text(), MessageTable::Textes(24) + " 1");
    EXPECT_TRUE(editor->Label_Maj_Auto->isHidden());
    Check(*editor, 41, true);
    editor->edLibelle->setText("Sorties");
    // setText does not emit textEdited, which Qt keeps for typing, so the signal is sent by hand
    // to make this count as the user's edit.
    Q_EMIT editor->edLibelle->textEdited("Sorties");
    editor->parentWidget()->close();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_TRUE(sink_.Messages().empty()) << "no save question";
    // Neither the group nor its checked output may remain, although both the label and the grid
    // were changed.
    EXPECT_EQ(Count("T_GRP_SORTIES_GRS"), 0);
    EXPECT_EQ(Count("TJ_GRS_VXM"), 0);
}

TEST_F(OutputGroupsTest, WithEveryNumberTakenTheCreationErrorClosesTheEditor) {
    // Every number taken: the creation finds none and the window closes.
    for (qint32 id = 1; id <= 100; ++id)
        AddGroup(id);
    // Built on the stack and shown without an MDI frame, since this window ends itself at its
    // first show and the test still reads its result afterwards.
    TfrmGroupeSortiesEdition full(&owner_, session_.get(), 0, context_);
    full.show();
    Pump();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(4)});
    EXPECT_FALSE(full.isVisible());
    EXPECT_EQ(full.result(), QDialog::Rejected);
    EXPECT_EQ(Count("T_GRP_SORTIES_GRS"), 100);
}

TEST_F(OutputGroupsTest, AsAnMdiChildRightAfterAnotherEditorTheFullTableClosesTheEditor) {
    for (qint32 id = 1; id <= 100; ++id)
        AddGroup(id);
    // Repeated because the outcome could depend on how the pending deletion of the first frame and
    // the first show of the new window interleave.
    for (int run = 0; run < 50; ++run) {
        sink_.Clear();
        // Another editor closed just before, its frame's deletion still pending.
        auto* other = Edit(1);
        ASSERT_TRUE(IsOpen(other));
        other->parentWidget()->close();
        auto* editor = new TfrmGroupeSortiesEditionM(&owner_, session_.get(), 0, context_);
        // Taken before the pump, which may delete the editor; the pointer then turns null instead
        // of dangling.
        QPointer<TfrmGroupeSortiesEditionM> guard = editor;
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        // Qt holds deferred deletions back until control returns to the right event loop level, so
        // they are forced here before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(guard) << "run " << run;
        ASSERT_TRUE(Area()->subWindowList().isEmpty()) << "run " << run;
        ASSERT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(4)}) << "run " << run;
    }
    EXPECT_EQ(Count("T_GRP_SORTIES_GRS"), 100);
}

TEST_F(OutputGroupsTest, WithoutRightModifyTheEditorIsAViewAlsoAsADialog) {
    AddModule(1, 1, 5);
    AddGroup(2, "Hall");
    AddMember(2, 5, 1);
    // The rights to add and delete are granted so that only the lack of RightModify can make the
    // editor a view. The -1 has every sector bit set.
    LogIn(5, -1, kOutputGroups, RightAdd | RightDelete);
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "dialog" : "MDI");
        TfrmGroupeSortiesEdition* editor = nullptr;
        // Declared outside the branch so that the dialog lives until the end of the pass, while
        // `editor` points into it.
        std::unique_ptr<TfrmGroupeSortiesEdition> dialog;
        if (modal) {
            dialog =
                std::make_unique<TfrmGroupeSortiesEdition>(&owner_, session_.get(), 2, context_);
            dialog->show();
            Pump();
            editor = dialog.get();
        } else {
            editor = Edit(2);
        }
        EXPECT_FALSE(editor->CanModify);
        EXPECT_FALSE(editor->btnValider->isEnabled());
        EXPECT_FALSE(editor->PageControl1->isEnabled());
        // Changes made by code get past the disabled page, so there is something a faulty save
        // could write.
        editor->edLibelle->setText("Autre");
        Check(*editor, 41, false);
        editor->btnValider->click(); // disabled: nothing happens
        // accept() is called directly, without the disabled button, and must not write either; the
        // MDI window goes through its frame's close instead.
        if (modal)
            editor->accept();
        else
            editor->parentWidget()->close();
        Pump();
        EXPECT_EQ(Members(2), QStringList{"5:1"});
        EXPECT_EQ(Scalar("SELECT GRS_LIBELLE FROM T_GRP_SORTIES_GRS WHERE GRS_ID = 2").toString(),
                  "Hall");
    }
    EXPECT_TRUE(sink_.Messages().empty());

    // With the right the dialog saves.
    LogIn(6, -1, kOutputGroups, RightModify);
    TfrmGroupeSortiesEdition dialog(&owner_, session_.get(), 2, context_);
    dialog.show();
    Pump();
    Check(dialog, 42, true);
    dialog.btnValider->click();
    Pump();
    EXPECT_FALSE(dialog.isVisible());
    // Output 41 was a member with bit 1 and 42 adds bit 2, so the mask becomes 3.
    EXPECT_EQ(Members(2), QStringList{"5:3"});
}

TEST_F(OutputGroupsTest, TheListShowsEveryGroupAndAddsFewerThanOneHundred) {
    // Numbers are padded to three digits, as in G007, so that label order and number order agree
    // and G001 comes first.
    for (qint32 id = 1; id <= 99; ++id)
        AddGroup(id, QStringLiteral("G%1").arg(id, 3, 10, QLatin1Char('0')));
    // A group marked 'E' must still be listed: the 99 rows below include it, and it is the first.
    Exec("UPDATE T_GRP_SORTIES_GRS SET GRS_VALIDE = 'E' WHERE GRS_ID = 1");
    // No sector clause: an operator of sector 2 only sees every group.
    LogIn(7, 2, kOutputGroups, RightAdd | RightModify | RightDelete);
    auto* list = Open<TfrmGroupeSorties>();
    EXPECT_EQ(list->objectName(), "frmGroupeSorties");
    EXPECT_EQ(list->windowTitle(), "Groupe de sorties");
    EXPECT_EQ(list->Tag(), 1);
    ASSERT_EQ(list->Rows().size(), 99);
    EXPECT_EQ(list->Rows().first().label, "G001");
    EXPECT_EQ(list->lblHeader->text(), "99 " + MessageTable::Textes(164));
    EXPECT_TRUE(list->Label_Maj_Auto->isHidden());
    EXPECT_TRUE(list->ActionNouveau->isEnabled());

    // Inserted behind the list's back, so the rows and the state of the add action have to be
    // refreshed by hand.
    AddGroup(100);
    list->DBAdvSmoothListBox1FilterChange(QString()); // the rows again
    list->UpdateAddAction();
    EXPECT_FALSE(list->ActionNouveau->isEnabled()) << "100 groups";
    EXPECT_TRUE(list->ActionNouveau->isVisible());

    // A deletion: the question, no busy check, and Ajouter back at the reload.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    // Gives the group a member row, to show that the deletion removes the membership along with
    // the group.
    AddMember(100, 5, 1);
    list->SelectedIndex = ItemOf(*list, 100);
    list->ActionSupprimerExecute();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(174) + "\n'Groupe 100'"});
    EXPECT_EQ(Count("T_GRP_SORTIES_GRS WHERE GRS_ID = 100"), 0);
    EXPECT_EQ(Count("TJ_GRS_VXM"), 0);
    // The deletion leaves 99 groups, one under the limit, without a call to UpdateAddAction from
    // the test.
    EXPECT_TRUE(list->ActionNouveau->isEnabled());

    // Without RightAdd Ajouter is disabled, not hidden.
    LogIn(8, -1, kOutputGroups, RightModify);
    list->UpdateAddAction();
    EXPECT_FALSE(list->ActionNouveau->isEnabled());
    EXPECT_TRUE(list->ActionNouveau->isVisible());

    list->CloseWindow();
    Pump();
    EXPECT_EQ(list->Tag(), 0) << "0 from the start of the close";
}

TEST_F(OutputGroupsTest, AFailedReadReachesTheApplicationsHandlerAndTheListStays) {
    AddGroup(1);
    auto* list = Open<TfrmGroupeSorties>();
    ASSERT_EQ(list->Rows().size(), 1);
    // Dropping a column makes the list's next query fail while its window stays open.
    Exec("ALTER TABLE T_GRP_SORTIES_GRS DROP GRS_VALIDE");
    sink_.Clear();
    // The list lets the exception out instead of showing a message, and has no rows afterwards,
    // not even the old one.
    EXPECT_THROW(list->DBAdvSmoothListBox1FilterChange("Gro"), std::runtime_error);
    EXPECT_TRUE(list->Rows().isEmpty());
    EXPECT_TRUE(sink_.Messages().empty());
    Pump();
    EXPECT_FALSE(list->SubWindow()->isHidden());
}

TEST_F(OutputGroupsTest, TheListIsRegisteredUnderItsClassName) {
    HomeWindowFactory factory;
    RegisterAccessWindows(factory, context_);
    // The window is created from its name alone; the cast below proves the concrete type and would
    // also fail on a null result.
    std::unique_ptr<QWidget> window(
        factory.Create(QStringLiteral("TfrmGroupeSorties"), home_.get(), session_.get()));
    EXPECT_TRUE(qobject_cast<TfrmGroupeSorties*>(window.get()));
}

} // namespace
} // namespace tess::test
