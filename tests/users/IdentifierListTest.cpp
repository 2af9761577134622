// The identifier list and the identifier editor on a real site database: the statement and the
// registry round trip of the sort dialog, the typed filter, personal codes never listed, the
// sector rule of an operator other than operator 1, the item texts, the header, recycling live
// to a simulated controller with the holder's slots rewritten, the busy refusal, deletion of a
// free identifier, and the editor's statuses, holder, rights and command.
#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"
#include "tests/users/IdentifierRowsFixture.h"
#include "tests/users/ListHeaderFill.h"
#include "workstation/access/ListItemDelegate.h"
#include "workstation/core/Rights.h"
#include "workstation/users/IdentifierListQuery.h"
#include "workstation/users/IdentifierRecycling.h"
#include "workstation/users/TdlgBadgeTri.h"
#include "workstation/users/TfrmBadgeEdition.h"
#include "workstation/users/TfrmBadges.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tess::test {
namespace {

// Each test fills a real site database, opens a real TfrmBadges window over it and calls its
// commands directly, then compares the rows, the texts gathered by sink_, the tables and what the
// simulated controllers received. Identifiers are found by the number shown in the list, and the
// helpers turn that number into a row. Data, live update and operator are set up before OpenList
// wherever the first reading of the list depends on them.
class IdentifierListTest : public IdentifierRowsFixture {
protected:
    void SetUp() override {
        IdentifierRowsFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it is checked here
        // before the rest relies on the fixture.
        ASSERT_FALSE(HasFatalFailure());
        // The sort and filter outlive a test in the registry. Without this deletion, the choice
        // stored by the sort dialog's test would reorder and filter the lists of later tests, and
        // the dialog would not open on 0 and 0.
        Registry::DeleteKey(Registry::Root::User, IdentifierListSettings::RegistryKey);
    }
    TfrmBadges* OpenList() {
        auto* list = new TfrmBadges(home_.get(), session_.get(), context_);
        list->SubWindow()->resize(258, 428);
        list->SubWindow()->show();
        Pump();
        return list;
    }
    static QStringList Numbers(const TfrmBadges& list) {
        QStringList numbers;
        for (const ListRow& row : list.Rows())
            numbers << row.label;
        return numbers;
    }
    // Gives the row of the first item with this number, or -1 when it is not listed. Code that
    // uses the result to index Rows() has to rule out -1 first.
    static int IndexOf(const TfrmBadges& list, const QString& number) {
        for (int i = 0; i < list.Rows().size(); ++i)
            if (list.Rows()[i].label == number)
                return i;
        return -1;
    }
    static QVariant ItemData(TfrmBadges& list, const QString& number, int role) {
        return list.DBAdvSmoothListBox1->model()->index(IndexOf(list, number), 0).data(role);
    }
    // The context menu opened over the item of `number`.
    static void PopupOn(TfrmBadges& list, const QString& number) {
        // The popup handler takes a point in the list's viewport, so the centre of the item's
        // rectangle stands for a right click on it. Calling the handler directly updates the
        // enabled state of the actions without showing a menu that would wait for input.
        list.PopupMenu1Popup(
            list.DBAdvSmoothListBox1
                ->visualRect(list.DBAdvSmoothListBox1->model()->index(IndexOf(list, number), 0))
                .center());
    }
    static void Select(TfrmBadges& list, const QString& number) {
        const int row = IndexOf(list, number);
        // ASSERT_GE needs a function returning void and leaves only Select, not the test that
        // called it.
        ASSERT_GE(row, 0) << number.toStdString();
        list.DBAdvSmoothListBox1->setCurrentIndex(list.DBAdvSmoothListBox1->model()->index(row, 0));
        // The view's current item and the form's own SelectedIndex are both set, so that the
        // commands and the view agree on the row.
        list.SelectedIndex = row;
    }
    // Call this before the command that opens the dialog: the command blocks in the dialog's own
    // event loop, and the timer fires inside it. The step gets null when no modal window appears
    // within 5 seconds, which is why the steps test the cast first. A step has to close the
    // dialog, or the command never returns.
    void OnNextModal(std::function<void(QWidget*)> step) {
        QTimer::singleShot(0, home_.get(), [step] {
            QWidget* modal = nullptr;
            QTest::qWaitFor([&modal] { return (modal = QApplication::activeModalWidget()); }, 5000);
            step(modal);
        });
    }
    // Selects the item, runs the open command and looks the editor up by the identifier's id. The
    // result is a QPointer because saving or closing may destroy the editor while the test still
    // holds it; it is null when no editor was found, so callers assert it first.
    QPointer<TfrmBadgeEdition> OpenEditor(TfrmBadges& list, const QString& number) {
        Select(list, number);
        list.ActionOuvrirExecute();
        Pump();
        return qobject_cast<TfrmBadgeEdition*>(
            list.FindEditor(list.Rows()[IndexOf(list, number)].id));
    }
    // The editor of badge 87654321 of user 3 ("Martin"), with the live update on.
    QPointer<TfrmBadgeEdition> OpenHeldBadgeEditor(qint32& badge) {
        SwitchLiveUpdateOn();
        AddUser(3, "TROIS", 1, "Martin");
        // Hands the BDG_ID back through the parameter, since the return value is already the
        // editor. The slots in the user's own row are left empty here, so a number found there
        // later was written by the code under test.
        badge = AddIdentifier("87654321", 0, 0, 3);
        return OpenEditor(*OpenList(), "87654321");
    }
};

TEST_F(IdentifierListTest, TheSortDialogsChoiceIsStoredAfterASuccessfulLoadAndRestored) {
    AddUser(2, "DEUX", 1);
    AddIdentifier("300", 0, 0, 2, 1, "2024-01-03 10:00:00");
    AddIdentifier("100", 0, 0, 2, 1, "2024-01-01 10:00:00");
    AddIdentifier("200", 0, 0, QVariant(), 1, "2024-01-02 10:00:00");
    AddIdentifier("999", 3, 0, 2); // a personal code: never listed
    auto* list = OpenList();
    // The default order puts the latest creation first: 3, 2, then 1 January. The rows were
    // inserted as 300, 100, 200, so insertion order would not pass.
    EXPECT_EQ(Numbers(*list), (QStringList{"300", "200", "100"}));
    EXPECT_EQ(list->lblHeader->text(), "3 " + MessageTable::Textes(69));
    EXPECT_FALSE(list->ActionNouveau->isVisible());

    // Queued before the command below, which does not return until this step has pressed
    // btnValider.
    OnNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TdlgBadgeTri*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Tri(), 0);
        EXPECT_EQ(dialog->Filtre(), 0);
        dialog->rgrpTri->button(2)->click();
        dialog->rgrpFiltre->button(3)->click();
        dialog->btnValider->click();
    });
    list->ActionUtilisateurTrierExecute();
    // Filter 3 drops 200, the only one without a holder, and sort 2 puts 100 before 300.
    EXPECT_EQ(Numbers(*list), (QStringList{"100", "300"}));
    EXPECT_EQ(list->lblHeader->text(),
              "2 " + MessageTable::Textes(69) + " " + MessageTable::Textes(9));
    // The header turns orange while a filter is on; the typed filter's test checks the grey it has
    // without one.
    EXPECT_EQ(HeaderFillEnd(list->lblHeader), QColor(255, 165, 0));
    // A separate settings object reads the registry itself, so this proves that the choice was
    // written and not merely kept in the open list.
    IdentifierListSettings stored;
    stored.Read();
    EXPECT_EQ(stored.Tri, 2);
    EXPECT_EQ(stored.Filtre, 3);

    // A second list starts from the stored choice, and its dialog opens on the same buttons.
    // Cancelling is enough to let the command return.
    auto* again = OpenList();
    EXPECT_EQ(again->Settings.Tri, 2);
    EXPECT_EQ(again->Settings.Filtre, 3);
    EXPECT_EQ(Numbers(*again), (QStringList{"100", "300"}));
    OnNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TdlgBadgeTri*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Tri(), 2);
        EXPECT_EQ(dialog->Filtre(), 3);
        dialog->btnAnnuler->click();
    });
    again->ActionUtilisateurTrierExecute();
}

TEST_F(IdentifierListTest, TheTypedFilterKeepsDigitsAndListsTheNumbersStartingWithThem) {
    for (const char* number : {"1234", "1239", "1330", "91234"})
        AddIdentifier(number, 0, 0, QVariant());
    AddIdentifier("1", 0, 0, QVariant()); // a list of one shows the singular
    auto* list = OpenList();
    // The letter is dropped as it is typed, leaving 123. 1234 and 1239 start with it; 1330 does
    // not, and 91234 only contains it further on.
    QTest::keyClicks(list->edFilter, "12a3");
    EXPECT_EQ(list->edFilter->text(), "123");
    QStringList shown = Numbers(*list);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"1234", "1239"}));
    EXPECT_EQ(list->lblHeader->text(),
              "2 " + MessageTable::Textes(69) + " " + MessageTable::Textes(9));
    list->edFilter->setText("1330");
    EXPECT_EQ(list->lblHeader->text(),
              "1 " + MessageTable::Textes(68) + " " + MessageTable::Textes(9));
    // Text without a digit leaves an empty filter, which lists all five numbers again and takes
    // the orange off the header.
    list->edFilter->setText("abc");
    EXPECT_EQ(list->edFilter->text(), "");
    EXPECT_EQ(list->Rows().size(), 5);
    EXPECT_EQ(HeaderFillEnd(list->lblHeader), QColor(192, 192, 192));
    // Past 16 digits, the first 16 filter.
    EXPECT_EQ(IdentifierListQuery::Matching({{1, "12345678901234567"}, {2, "1234567890123456"}},
                                            "12345678901234569999")
                  .size(),
              2);
}

// The operator's mask is 0x1. 1000 passes because its holder is wholly inside the mask; 2000 has
// an allowed sector itself, but its holder's 0x3 reaches outside. Free identifiers are judged by
// their own sectors: 3000 passes and 4000, with 0x2 only, does not.
TEST_F(IdentifierListTest, AnotherOperatorSeesNoIdentifierWhoseHolderHasASectorOutsideHisMask) {
    AddUser(2, "INSIDE", 0x1);
    AddUser(3, "ACROSS", 0x3);
    AddIdentifier("1000", 0, 0, 2, 0x1);
    AddIdentifier("2000", 0, 0, 3, 0x1); // its holder has sector 2 too
    AddIdentifier("3000", 0, 0, QVariant(), 0x1);
    AddIdentifier("4000", 0, 0, QVariant(), 0x2);
    LogIn(2, 0x1, "settings_IDs", RightModify);
    auto* list = OpenList();
    QStringList shown = Numbers(*list);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"1000", "3000"}));
    QVariantList values;
    // Operator 1 gets no sector condition and, to match, no bound value: a value without its
    // placeholder would upset the binding of the statement.
    EXPECT_TRUE(IdentifierListQuery::SectorLine({1, -1}, values).isEmpty());
    EXPECT_TRUE(values.isEmpty());
}

TEST_F(IdentifierListTest, ItemsShowTheirStatusTheirHolderAndRedForAnyStatusButActive) {
    AddUser(2, "DEUX", 1, "Durand");
    AddUser(3, "TROIS", 1);
    AddIdentifier("1000", 0, 3, 2);
    // User 3 has a first name but no surname, and it is then the user's label, TROIS, that the
    // item shows.
    AddIdentifier("2000", 1, 1, 3);
    AddIdentifier("3000", 0, 0, QVariant());
    auto* list = OpenList();
    EXPECT_EQ(ItemData(*list, "1000", ListItemDelegate::InfoRole).toString(),
              QString::fromUtf8("Volé"));
    EXPECT_EQ(ItemData(*list, "1000", ListItemDelegate::InfoColourRole).value<QColor>(),
              QColor(Qt::red));
    EXPECT_EQ(ItemData(*list, "1000", ListItemDelegate::NotesRole).toString(), "Durand Jean");
    EXPECT_EQ(ItemData(*list, "2000", ListItemDelegate::InfoRole).toString(),
              QString::fromUtf8("Code PIN Bloqué"));
    EXPECT_EQ(ItemData(*list, "2000", ListItemDelegate::InfoColourRole).value<QColor>(),
              QColor(Qt::red));
    EXPECT_EQ(ItemData(*list, "2000", ListItemDelegate::NotesRole).toString(), "TROIS");
    EXPECT_EQ(ItemData(*list, "3000", ListItemDelegate::InfoRole).toString(), "Badge Actif");
    // An active identifier carries no colour at all, an invalid variant, rather than an explicit
    // normal one.
    EXPECT_FALSE(ItemData(*list, "3000", ListItemDelegate::InfoColourRole).isValid());
    EXPECT_EQ(ItemData(*list, "3000", ListItemDelegate::NotesRole).toString(), "");
}

TEST_F(IdentifierListTest, ALiveRecycleSendsTheCommandAndEmptiesTheHoldersSlot) {
    SwitchLiveUpdateOn();
    AddUser(12, "DOUZE", 1);
    const qint32 badge = AddIdentifier("12345678", 0, 2, 12);
    AddIdentifier("5555", 1, 0, 12);
    // AddIdentifier fills only the identifiers' table, so the copies in the user's slots are
    // written by hand to give the recycling something to rewrite.
    Exec("UPDATE T_UTILISATEURS_UTI SET BDG_NUMERO1 = '12345678', BDG_TYPE1 = 0, BDG_STATUT1 = 2,"
         " BDG_NUMERO2 = '5555', BDG_TYPE2 = 1, BDG_STATUT2 = 0 WHERE NUMERO = 12");
    auto* list = OpenList();
    // isHidden looks at the widget's own state, whereas isVisible would also depend on its parents
    // being shown.
    ASSERT_FALSE(list->Label_Maj_Auto->isHidden());
    PopupOn(*list, "12345678");
    EXPECT_TRUE(list->ActionRecycler->isEnabled());
    EXPECT_FALSE(list->ActionSupprimer->isEnabled());

    // Busy: refused before the question.
    LiveUpdate().Busy = true;
    // No answer is scripted, as message 172 has to come alone; question 80 in the list would mean
    // the busy test came too late.
    list->ActionRecyclerExecute();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(172)});
    LiveUpdate().Busy = false;
    sink_.Clear();

    Select(*list, "12345678");
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionRecyclerExecute();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(80)});
    EXPECT_TRUE(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_ID = ?", {badge}).isNull());
    EXPECT_EQ(Scalar("SELECT BDG_STATUT FROM T_BADGES_BDG WHERE BDG_ID = ?", {badge}).toInt(), 0);
    // The slots are rebuilt from the identifiers the user still holds: 5555 moves up from slot 2
    // to slot 1 with its type 1, and slot 2 becomes null instead of leaving a gap at the front.
    EXPECT_EQ(Scalar("SELECT BDG_NUMERO1 FROM T_UTILISATEURS_UTI WHERE NUMERO = 12").toString(),
              "5555");
    EXPECT_EQ(Scalar("SELECT BDG_TYPE1 FROM T_UTILISATEURS_UTI WHERE NUMERO = 12").toInt(), 1);
    EXPECT_TRUE(Scalar("SELECT BDG_NUMERO2 FROM T_UTILISATEURS_UTI WHERE NUMERO = 12").isNull());
    EXPECT_EQ(LiveUpdate().RecordLabel, "DOUZE");
    // Sending goes on after the command has returned, so the payload can be read only once the
    // live update is free again.
    ASSERT_TRUE(WaitUntilFree());
    // The number travels as two digits a byte, 12 34 56 78, followed by four zero bytes.
    EXPECT_EQ(TwoControllers::Payloads(controllers_.a).last().left(14).toHex(' ').toStdString(),
              "08 05 00 05 00 0b 12 34 56 78 00 00 00 00");
}

TEST_F(IdentifierListTest, AFreeIdentifierIsDeletedWithoutSendingAndTheKeyFollowsTheHolder) {
    SwitchLiveUpdateOn();
    AddUser(2, "DEUX", 1);
    const qint32 held = AddIdentifier("1000", 0, 0, 2);
    AddIdentifier("2000", 0, 0, QVariant());
    auto* list = OpenList();
    PopupOn(*list, "2000");
    EXPECT_FALSE(list->ActionRecycler->isEnabled());
    EXPECT_TRUE(list->ActionSupprimer->isEnabled());
    Select(*list, "2000");
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->DBAdvSmoothListBox1KeyDown(Qt::Key_Delete);
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(79)});
    EXPECT_EQ(Count("T_BADGES_BDG WHERE BDG_NUMERO = '2000'"), 0);
    EXPECT_EQ(IndexOf(*list, "2000"), -1);
    // Lets pending events run first, so that a connection started by the deletion would show in
    // the count. Live update is on, so zero means that a free identifier has nothing to send.
    Pump();
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);

    // The key on an assigned identifier recycles it; without RightModify it does nothing.
    LogIn(2, -1, "settings_IDs", RightDelete);
    sink_.Clear();
    Select(*list, "1000");
    list->DBAdvSmoothListBox1KeyDown(Qt::Key_Delete);
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_EQ(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_ID = ?", {held}).toInt(), 2);
}

TEST_F(IdentifierListTest, AnIdentifierThatChangedHandsSinceTheListWasReadIsLeftToItsHolder) {
    // Meanwhile user editors give the listed identifier to user 4: "Supprimer" (shown free)
    // and "Recycler" (shown held by user 3) are refused with their error and send nothing.
    struct Case {
        const char* name;
        QVariant listedHolder;
        void (TfrmBadges::*action)();
        int question, error;
    };
    // Both commands ask before they find out: the expected texts are the question, 79 or 80, and
    // after the Yes the refusal, 6 or 82. The holder in each case is the one the list shows, not
    // the one in the database when the command runs.
    const Case cases[] = {
        {"delete", QVariant(), &TfrmBadges::ActionSupprimerExecute, 79, 6},
        {"recycle", 3, &TfrmBadges::ActionRecyclerExecute, 80, 82},
    };
    SwitchLiveUpdateOn();
    AddUser(3, "TROIS", 1);
    AddUser(4, "QUATRE", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with an empty table, so that 12345678 names a single identifier.
        Exec("DELETE FROM T_BADGES_BDG");
        const qint32 id = AddIdentifier("12345678", 0, 0, c.listedHolder);
        auto* list = OpenList();
        // Has to come after OpenList, so that the list still holds the former holder, and before
        // the command, which then meets user 4 in the database.
        Exec("UPDATE T_BADGES_BDG SET UTI_ID = 4 WHERE BDG_ID = ?", {id});
        Select(*list, "12345678");
        sink_.Clear();
        sink_.ScriptAnswer(MessageAnswer::Yes);
        (list->*c.action)();
        EXPECT_EQ(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_ID = ?", {id}).toInt(), 4);
        EXPECT_EQ(sink_.Texts(),
                  (QStringList{MessageTable::Textes(c.question), MessageTable::Textes(c.error)}));
        Pump();
        EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
        // Reloaded: the list now shows its holder.
        const int row = IndexOf(*list, "12345678");
        ASSERT_GE(row, 0);
        EXPECT_EQ(list->IdentifierAt(row)->holder, 4);
        list->SubWindow()->close();
        Pump();
    }
}

TEST_F(IdentifierListTest, AnIdentifierWhoseHolderRowIsGoneIsRecycledEditedOrDeletedAsFree) {
    // Older sites hold identifiers whose UTI_ID names a user row deleted long ago: each command
    // treats that holder as none (no slots to rewrite, nothing sent) and takes the identifier.
    SwitchLiveUpdateOn();
    // No user 9 is ever added, so the three rows point at nobody. 7001 starts at status 2 to make
    // its reset to 0 visible.
    const qint32 recycled = AddIdentifier("7001", 0, 2, 9);
    const qint32 edited = AddIdentifier("7002", 0, 0, 9);
    AddIdentifier("7003", 0, 0, 9);
    auto* list = OpenList();
    PopupOn(*list, "7003");
    // Both commands are offered at once, unlike for a real holder, where only recycling is, or for
    // a null one, where only deletion is.
    EXPECT_TRUE(list->ActionRecycler->isEnabled());
    EXPECT_TRUE(list->ActionSupprimer->isEnabled());

    Select(*list, "7001");
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionRecyclerExecute();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(80)});
    EXPECT_TRUE(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_ID = ?", {recycled}).isNull());
    EXPECT_EQ(Scalar("SELECT BDG_STATUT FROM T_BADGES_BDG WHERE BDG_ID = ?", {recycled}).toInt(),
              0);

    sink_.Clear();
    QPointer<TfrmBadgeEdition> editor = OpenEditor(*list, "7002");
    ASSERT_TRUE(editor);
    // Live update is on, yet its label is hidden along with the holder: without an existing user
    // there is nothing to send.
    EXPECT_TRUE(editor->grpUtilisateur->isHidden());
    EXPECT_TRUE(editor->Label_Maj_Auto->isHidden());
    editor->rgrpStatut->button(2)->click();
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_EQ(Scalar("SELECT BDG_STATUT FROM T_BADGES_BDG WHERE BDG_ID = ?", {edited}).toInt(), 2);
    // Saving also clears the stale UTI_ID, although only the status was changed in the editor.
    EXPECT_TRUE(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_ID = ?", {edited}).isNull());

    sink_.Clear();
    Select(*list, "7003");
    sink_.ScriptAnswer(MessageAnswer::Yes);
    // The key takes the deletion, question 79, and not the recycling, question 80, even though
    // UTI_ID is not null: what counts is whether the user exists.
    list->DBAdvSmoothListBox1KeyDown(Qt::Key_Delete);
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(79)});
    EXPECT_EQ(Count("T_BADGES_BDG WHERE BDG_NUMERO = '7003'"), 0);
    // No controller hears of a user that does not exist.
    Pump();
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
}

TEST_F(IdentifierListTest, TheEditorOfAFreePinCodeOffersTwoStatusesAndSendsNothing) {
    SwitchLiveUpdateOn();
    const qint32 pin = AddIdentifier("1234", 1, 0, QVariant());
    auto* list = OpenList();
    QPointer<TfrmBadgeEdition> editor = OpenEditor(*list, "1234");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->grpUtilisateur->isHidden());
    EXPECT_TRUE(editor->Label_Maj_Auto->isHidden());
    EXPECT_EQ(editor->lblType->text(), "Code PIN");
    EXPECT_FALSE(editor->rgrpStatut->button(1)->isHidden());
    // Status 2 is offered for a badge but not for a PIN code; the next test finds all five buttons
    // on a badge.
    EXPECT_TRUE(editor->rgrpStatut->button(2)->isHidden());
    editor->rgrpStatut->button(1)->click();
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Scalar("SELECT BDG_STATUT FROM T_BADGES_BDG WHERE BDG_ID = ?", {pin}).toInt(), 1);
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
}

TEST_F(IdentifierListTest, SavingAnAssignedBadgeAsLostSendsItsStatusAndRewritesTheSlots) {
    qint32 badge = 0;
    QPointer<TfrmBadgeEdition> editor = OpenHeldBadgeEditor(badge);
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->grpUtilisateur->isHidden());
    EXPECT_EQ(editor->TxtNom->text(), "Martin");
    EXPECT_FALSE(editor->Label_Maj_Auto->isHidden());
    for (int status = 0; status < 5; ++status)
        EXPECT_FALSE(editor->rgrpStatut->button(status)->isHidden());
    editor->rgrpStatut->button(2)->click();
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Scalar("SELECT BDG_STATUT FROM T_BADGES_BDG WHERE BDG_ID = ?", {badge}).toInt(), 2);
    // Slot 1 was empty before, so both the number and status 2 come from the rewriting done by the
    // save.
    EXPECT_EQ(Scalar("SELECT BDG_NUMERO1 FROM T_UTILISATEURS_UTI WHERE NUMERO = 3").toString(),
              "87654321");
    EXPECT_EQ(Scalar("SELECT BDG_STATUT1 FROM T_UTILISATEURS_UTI WHERE NUMERO = 3").toInt(), 2);
    ASSERT_TRUE(WaitUntilFree());
    EXPECT_EQ(TwoControllers::Payloads(controllers_.a).last().left(14).toHex(' ').toStdString(),
              "08 05 00 02 00 02 87 65 43 21 00 00 00 00");
}

// The editor was opened while user 3 held the badge. Saving has to go by the holder in the
// database at that moment; using the one it read on opening would put the badge back in user 3's
// slots and send it to the controllers.
TEST_F(IdentifierListTest, ABadgeRecycledWhileItsEditorIsOpenIsSavedWithoutItsFormerHolder) {
    qint32 badge = 0;
    QPointer<TfrmBadgeEdition> editor = OpenHeldBadgeEditor(badge);
    ASSERT_TRUE(editor);
    // Meanwhile the user editor takes it off user 3.
    ASSERT_TRUE(IdentifierRecycling::Recycle(Site(), badge, 3));
    editor->rgrpStatut->button(2)->click();
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Scalar("SELECT BDG_STATUT FROM T_BADGES_BDG WHERE BDG_ID = ?", {badge}).toInt(), 2);
    EXPECT_TRUE(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_ID = ?", {badge}).isNull());
    EXPECT_TRUE(Scalar("SELECT BDG_NUMERO1 FROM T_UTILISATEURS_UTI WHERE NUMERO = 3").isNull());
    // The status of a free identifier is never sent: no controller gives it back to user 3.
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
}

TEST_F(IdentifierListTest, WithoutRightModifyTheEditorHasNoSaveAndAsksNothing) {
    // The identifier has two sectors, 0x3, but the operator's mask is 0x1, so the editor lists
    // just one of them below.
    AddIdentifier("1234", 0, 0, QVariant(), 0x3);
    LogIn(2, 0x1, "settings_IDs", RightConsult);
    auto* list = OpenList();
    QPointer<TfrmBadgeEdition> editor = OpenEditor(*list, "1234");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->btnValider->isHidden());
    EXPECT_FALSE(editor->grpStatut->isEnabled());
    EXPECT_FALSE(editor->lboxSocietes->isEnabled());
    EXPECT_EQ(editor->lboxSocietes->count(), 1);
    // Marks the editor as changed by hand, since its disabled controls cannot do so. Closing still
    // has to ask nothing, as this operator could not save anyway.
    editor->Modified = true;
    editor->parentWidget()->close();
    Pump();
    EXPECT_TRUE(sink_.Texts().isEmpty());
    // Accepts either outcome of the closing: the editor already destroyed, which makes the
    // QPointer null, or still there but no longer visible.
    EXPECT_FALSE(editor && editor->parentWidget() && editor->parentWidget()->isVisible());
}

} // namespace
} // namespace tess::test
