// The edition window pattern on the sector window and on a fixture editor of a table with a
// sector column: the close protocol (ask, save, send, post, or drop and delete a new row), the
// busy and refused-write paths, the rights, the view dialog, the validity controls, the label
// rule, the sector check list, the full table, the default label and the sector record.
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "tests/access/AccessTestHelpers.h"
#include "tests/access/TestZoneEditor.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/TfrmSocieteEdition.h"
#include "workstation/core/Rights.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace tess::test {
namespace {

// Drives edition windows through their real controls against a database, and judges them by what
// they leave behind. Tests put rows in by SQL, open an editor inside the MDI area, type or click,
// then run the event queue with Pump before reading results. The outcome shows in the table
// itself, in the messages caught by sink_, in the row ids collected by owner_.saved and in the
// state of LiveUpdate(). Answers to questions have to be scripted in sink_ before the click or
// close that raises them.
class EditionWindowTest : public AccessFixture {
protected:
    // An MDI edition window placed as a list places it.
    template <typename Editor> Editor* Show(Editor* editor) {
        // Placing goes through the same lookup code the lists use, so an editor gets its MDI frame
        // here; Pump then lets whatever the first show has queued take place.
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        return editor;
    }
    TfrmSocieteEdition* Sector(qint32 id) {
        return Show(new TfrmSocieteEdition(&owner_, session_.get(), id, context_));
    }
    TestZoneEditor* Zone(qint32 id, LastSectorRule rule = LastSectorRule::RefusedUnlessAllSectors) {
        return Show(new TestZoneEditor(&owner_, session_.get(), id, context_, rule));
    }
    // Visibility is read from the frame around the editor, so this fits MDI windows and not the
    // free dialogs, which are tested with isVisible(). The null test serves a QPointer whose
    // window is gone; a raw pointer must still point to a living editor.
    static bool IsOpen(QWidget* editor) { return editor && !editor->parentWidget()->isHidden(); }
    // Closing the frame takes the path of the title bar's close box, which may ask a question;
    // btnAnnuler is the other way out.
    static void CloseBox(QWidget* editor) { editor->parentWidget()->close(); }
    void AddSector(qint32 id, const QString& label, const QString& validity = "O") {
        Exec("INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (?, ?, ?)", {id, label, validity});
    }
    // In the mask, bit 0 stands for sector 1, so 0b101 puts the zone in sectors 1 and 3.
    void AddZone(qint32 id, qint64 mask) {
        Exec("INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE, APB_SOCIETE) VALUES (?, ?, ?)",
             {id, QStringLiteral("Zone %1").arg(id), mask});
    }
    QString SectorLabel(qint32 id) {
        return Scalar("SELECT LIBELLE FROM SECTEURS WHERE ID = ?", {id}).toString();
    }
    static QList<bool> Checks(const EditionWindowBase& editor) {
        QList<bool> checks;
        for (int i = 0; i < editor.lboxSocietes->count(); ++i)
            checks << (editor.lboxSocietes->item(i)->checkState() == Qt::Checked);
        return checks;
    }
    static void Toggle(EditionWindowBase& editor, int item) {
        QListWidgetItem* it = editor.lboxSocietes->item(item);
        // Setting the check state makes the list emit itemChanged, just as a user's click would,
        // so the editor can react and even undo the change before this returns.
        it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    void Type(EditionWindowBase& editor, const QString& label) {
        editor.edLibelle->setText(label);
        // QLineEdit emits textEdited for keyboard input but not for setText, so it is emitted by
        // hand; without it the editor would not see an edit by the user.
        Q_EMIT editor.edLibelle->textEdited(label);
    }

    RecordingOwner owner_;
};

TEST_F(EditionWindowTest, ClosingAnUnmodifiedRowAsksWritesAndPostsNothing) {
    AddSector(2, "Parking");
    auto* editor = Sector(2);
    EXPECT_EQ(editor->edLibelle->text(), "Parking");
    EXPECT_FALSE(editor->Modified);
    CloseBox(editor);
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    // No answer was scripted: a question, had one been raised, would be found among these
    // messages.
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_TRUE(owner_.saved.isEmpty());
    EXPECT_EQ(SectorLabel(2), "Parking");
}

TEST_F(EditionWindowTest, ANewRowIsAskedForAndDeletedUnlessSaved) {
    // Both passes expect id 2, which works because the first one removes its row again and so
    // frees the number.
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "Annuler" : "No");
        sink_.Clear();
        auto* editor = Sector(0);
        ASSERT_EQ(editor->RecordId(), 2);
        EXPECT_TRUE(editor->CreatedHere);
        EXPECT_TRUE(editor->Modified);
        // The row is in the table with its default label as soon as the window is open, before any
        // save. That is why leaving without saving has to delete it.
        EXPECT_EQ(SectorLabel(2), "Secteur 2");
        if (!byButton)
            sink_.ScriptAnswer(MessageAnswer::No);
        if (byButton)
            editor->btnAnnuler->click();
        else
            CloseBox(editor);
        Pump();
        EXPECT_FALSE(IsOpen(editor));
        // The close box asks whether to save, while Annuler discards the new row without a
        // question.
        EXPECT_EQ(sink_.Texts(), byButton ? QStringList{} : QStringList{MessageTable::Textes(27)});
        EXPECT_EQ(Count("SECTEURS WHERE ID = 2"), 0);
        EXPECT_TRUE(owner_.saved.isEmpty());
    }

    // Cancel keeps the window; Yes saves the new row.
    auto* editor = Sector(0);
    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::Cancel);
    CloseBox(editor);
    EXPECT_TRUE(IsOpen(editor));
    // Cancel left the window open and the row unsaved, so the second close asks again and needs
    // its own answer.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    CloseBox(editor);
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Count("SECTEURS WHERE ID = 2"), 1);
    EXPECT_EQ(owner_.saved, QList<qint64>{2});
}

TEST_F(EditionWindowTest, ABusyLiveUpdateKeepsTheWindowOpenAndWritesNothing) {
    SwitchLiveUpdateOn();
    AddSector(2, "Parking");
    auto* editor = Sector(2);
    EXPECT_FALSE(editor->Label_Maj_Auto->isHidden());
    Type(*editor, "Garage");
    // Set by hand to stand for a send still under way. The save must be refused before the UPDATE,
    // which is why the label read back below is still "Parking".
    LiveUpdate().Busy = true;
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(172)});
    EXPECT_EQ(SectorLabel(2), "Parking");
    EXPECT_TRUE(owner_.saved.isEmpty());
    // No real send is running that would clear the flag, so the test gives it back itself.
    LiveUpdate().Busy = false;
}

TEST_F(EditionWindowTest, AWriteTheDatabaseRefusesFailsTheSave) {
    SwitchLiveUpdateOn();
    AddSector(2, "Parking");
    auto* editor = Sector(2);
    Type(*editor, "Garage");
    // Removing the row behind the window's back makes its UPDATE match nothing; the window has to
    // treat zero rows as a failed save, not as success.
    Exec("DELETE FROM SECTEURS WHERE ID = 2"); // no row left to update
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    // A failed save must release the live update again, or later saves would be refused as busy.
    EXPECT_FALSE(LiveUpdate().Busy);
    EXPECT_TRUE(owner_.saved.isEmpty());
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
}

TEST_F(EditionWindowTest, TheRowAndWhatTheWindowWritesBesideItShareOneTransaction) {
    // The failing pass comes first because the successful one renames sector 1 to "Joint" for
    // good, and the check for an untouched "Secteur 1" would then no longer hold.
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "members refused" : "members written");
        AddZone(3, 1);
        sink_.Clear();
        auto* editor = Zone(3);
        editor->renameSectorWithRow = true;
        editor->failMembers = fail;
        Type(*editor, "Hall");
        editor->btnValider->click();
        Pump();
        EXPECT_EQ(IsOpen(editor), fail);
        EXPECT_EQ(sink_.Texts(), fail ? QStringList{MessageTable::Textes(5)} : QStringList{});
        EXPECT_EQ(Scalar("SELECT APB_LIBELLE FROM T_ANTIPASSBACK_APB WHERE APB_ID = 3").toString(),
                  fail ? "Zone 3" : "Hall");
        // Sector 1 is renamed in the same save as the zone. When the members fail, both labels
        // must be back at their old values, which shows that the row's own update was rolled back
        // too.
        EXPECT_EQ(SectorLabel(1), fail ? "Secteur 1" : "Joint");
        if (fail) {
            // After the refused save the window is still open, so it is cancelled before its row
            // is deleted.
            editor->btnAnnuler->click();
            Pump();
        }
        // Frees id 3, which the next pass inserts again.
        Exec("DELETE FROM T_ANTIPASSBACK_APB");
    }
}

TEST_F(EditionWindowTest, ARecordThatCannotBeHandedOverStillClosesAndPosts) {
    SwitchLiveUpdateOn();
    AddZone(3, 1);
    auto* editor = Zone(3);
    // Makes building the controller record fail although the database write succeeds. The row
    // stays saved and its owner is told; the user gets a message about the hand-over, and Busy
    // must not stay set.
    editor->failBuild = true;
    Type(*editor, "Hall");
    LiveUpdate().Busy = false;
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(173)});
    EXPECT_FALSE(LiveUpdate().Busy);
    EXPECT_EQ(owner_.saved, QList<qint64>{3});
    EXPECT_EQ(Scalar("SELECT APB_LIBELLE FROM T_ANTIPASSBACK_APB WHERE APB_ID = 3").toString(),
              "Hall");
}

TEST_F(EditionWindowTest, WithoutTheRightToModifyNothingIsAskedOrSaved) {
    AddSector(2, "Parking");
    // Operator 2 has every sector but lacks RightModify, so it is the missing right that blocks
    // the save, not the sector mask.
    LogIn(2, -1, "settings_areas", RightConsult | RightAdd);
    auto* editor = Sector(2);
    EXPECT_TRUE(editor->btnValider->isHidden());
    EXPECT_TRUE(editor->edLibelle->isEnabled()); // button-only: the controls stay editable
    Type(*editor, "Garage");
    // The edit is noticed, yet closing asks nothing: without the right to modify there is no save
    // to offer, and the change is dropped.
    EXPECT_TRUE(editor->Modified);
    CloseBox(editor);
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(SectorLabel(2), "Parking");
    EXPECT_TRUE(owner_.saved.isEmpty());

    // A row created here is deleted again.
    auto* added = Sector(0);
    // Sectors 1 and 2 exist, so the new row takes number 3.
    EXPECT_EQ(added->RecordId(), 3);
    CloseBox(added);
    Pump();
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(Count("SECTEURS WHERE ID = 3"), 0);

    // The guarded kind disables Save and the controls instead.
    AddZone(4, 1);
    auto* zone = Zone(4);
    EXPECT_FALSE(zone->btnValider->isEnabled());
    EXPECT_FALSE(zone->Panel1->isEnabled());
}

TEST_F(EditionWindowTest, AViewDialogStaysOpenAfterARefusedSave) {
    AddZone(3, 1);
    // Built on the stack and shown without Place, so it has no MDI frame and ends through its
    // dialog result instead.
    TestZoneEditor dialog(&owner_, session_.get(), 3, context_);
    dialog.show();
    Pump();
    ASSERT_FALSE(dialog.IsMdiChild());
    Type(dialog, "");
    dialog.btnValider->click();
    // Checked without Pump, since refusing or accepting a save is done within the click. The
    // owner's notice is different: it is read below after Pump has delivered it.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(7)});
    Type(dialog, "Hall");
    dialog.btnValider->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    Pump();
    EXPECT_EQ(owner_.saved, QList<qint64>{3});
}

TEST_F(EditionWindowTest, AnEditorOutlivingItsOwnerDropsThePost) {
    AddZone(3, 1);
    auto owner = std::make_unique<RecordingOwner>();
    TestZoneEditor dialog(owner.get(), session_.get(), 3, context_);
    dialog.show();
    Pump();
    // The owner dies before the save, so the editor must notice this and drop its notice. The
    // dialog is a local object, so the owner must not be a Qt parent that would delete it here.
    owner.reset();
    Type(dialog, "Hall");
    dialog.btnValider->click();
    Pump();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Scalar("SELECT APB_LIBELLE FROM T_ANTIPASSBACK_APB WHERE APB_ID = 3").toString(),
              "Hall");
}

TEST_F(EditionWindowTest, ValidityLettersAreShownAndSavedBothWays) {
    const struct {
        const char* letter;
        bool oui;
        bool exclu;
    } cases[] = {{"E", true, true}, {"O", true, false}, {"N", false, false}, {"X", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        // Every letter is tried on the same id, so the row of the previous pass has to go first.
        Exec("DELETE FROM SECTEURS WHERE ID = 2");
        AddSector(2, "Parking", c.letter);
        // Read back as the driver pads CHAR(1).
        EXPECT_EQ(Scalar("SELECT VALIDE FROM SECTEURS WHERE ID = 2").toString().size(), 4);
        auto* editor = Sector(2);
        EXPECT_EQ(editor->rbtnOui->isChecked(), c.oui);
        EXPECT_EQ(editor->rbtnNon->isChecked(), !c.oui);
        // Exclu is shown just while Oui is chosen. The unknown letter X behaves like N: Non is
        // checked and Exclu is hidden.
        EXPECT_EQ(!editor->chkExclu->isHidden(), c.oui);
        EXPECT_EQ(editor->chkExclu->isChecked(), c.exclu);
        editor->btnAnnuler->click();
        Pump();
    }
    const struct {
        bool oui;
        bool exclu;
        const char* saved;
    } writes[] = {{true, true, "E"}, {true, false, "O"}, {false, true, "N"}, {false, false, "N"}};
    for (const auto& w : writes) {
        auto* editor = Sector(2);
        (w.oui ? editor->rbtnOui : editor->rbtnNon)->click();
        // A hidden box can still be checked. With Non and Exclu both set, the saved letter must be
        // N, so the hidden tick has no effect.
        editor->chkExclu->setChecked(w.exclu);
        EXPECT_EQ(editor->chkExclu->isHidden(), !w.oui);
        editor->btnValider->click();
        Pump();
        // TRIM takes off the CHAR padding, which would otherwise make "E   " differ from "E".
        EXPECT_EQ(Scalar("SELECT TRIM(VALIDE) FROM SECTEURS WHERE ID = 2").toString(), w.saved);
    }
}

TEST_F(EditionWindowTest, LabelsMustBeThereAndAscii) {
    AddSector(2, "Parking");
    // An empty label and one with accented letters are refused with different texts, while a tab
    // passes because it is an ASCII character. The accepted label comes last, as it changes the
    // row.
    const struct {
        const char* label;
        int text; // 0: accepted
    } cases[] = {{"", 7}, {"Été", 8}, {"a\tb", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.Clear();
        auto* editor = Sector(2);
        Type(*editor, QString::fromUtf8(c.label));
        editor->btnValider->click();
        Pump();
        if (c.text) {
            EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(c.text)});
            EXPECT_TRUE(IsOpen(editor));
            editor->btnAnnuler->click();
            Pump();
        } else {
            EXPECT_TRUE(sink_.Messages().empty());
            EXPECT_FALSE(IsOpen(editor));
            EXPECT_EQ(SectorLabel(2), QString::fromUtf8(c.label));
        }
    }
}

TEST_F(EditionWindowTest, SectorCheckListFollowsTheOperatorsSectors) {
    AddSector(2, "Deux");
    AddSector(3, "Trois");
    AddSector(32, "Dernier");

    // Operator 1: a new row is in every sector; sector 32 makes the stored mask negative.
    auto* added = Zone(0);
    // Four lines for sectors 1, 2, 3 and 32: the list follows the existing sectors, not the 32
    // bits, so an item's index is not its sector number.
    EXPECT_EQ(Checks(*added), (QList<bool>{true, true, true, true}));
    added->btnValider->click();
    Pump();
    // Sectors 1, 2, 3 and 32 set bits 0, 1, 2 and 31, giving 0x80000007, which is -2147483641 once
    // stored as a signed 32-bit value.
    EXPECT_EQ(Scalar("SELECT APB_SOCIETE FROM T_ANTIPASSBACK_APB WHERE APB_ID = 1").toLongLong(),
              qint64(qint32(0x80000007u)));
    EXPECT_LT(Scalar("SELECT APB_SOCIETE FROM T_ANTIPASSBACK_APB WHERE APB_ID = 1").toLongLong(),
              0);

    // Bits of sectors that are not listed (sector 11 does not exist) are saved back unchanged.
    AddZone(5, (1 << 10) | 1);
    auto* kept = Zone(5);
    EXPECT_EQ(Checks(*kept), (QList<bool>{true, false, false, false}));
    // Item 1 is sector 2. The mask goes from 1025 to 1027: bit 10 has no line in the list, so it
    // must be carried over from the stored value rather than rebuilt from the checks.
    Toggle(*kept, 1);
    kept->btnValider->click();
    Pump();
    EXPECT_EQ(Scalar("SELECT APB_SOCIETE FROM T_ANTIPASSBACK_APB WHERE APB_ID = 5").toLongLong(),
              (1 << 10) | 0b11);

    // Another operator with sectors 1 and 2 may change the rows inside them only.
    LogIn(2, 0b11, "settings_APBAreas", RightModify);
    // Mask 0b101 shares sector 1 with the operator but also holds sector 3, so it is refused just
    // like 0b100, which shares nothing.
    const struct {
        qint64 mask;
        bool canModify;
    } guarded[] = {{0b01, true}, {0b11, true}, {0b101, false}, {0b100, false}};
    qint32 id = 6;
    for (const auto& g : guarded) {
        AddZone(id, g.mask);
        auto* zone = Zone(id);
        EXPECT_EQ(zone->CanModify, g.canModify) << g.mask;
        EXPECT_EQ(zone->btnValider->isEnabled(), g.canModify) << g.mask;
        // The list holds the operator's own two sectors, even when the zone lies in sector 3.
        EXPECT_EQ(zone->lboxSocietes->count(), 2);
        zone->btnAnnuler->click();
        Pump();
        ++id;
    }

    // The last sector cannot be unchecked unless the operator's mask is -1.
    auto* last = Zone(6);
    sink_.Clear();
    Toggle(*last, 0);
    // The item is checked again by the editor: zone 6 was in sector 1 alone, and unchecking it
    // would have left the mask at 0.
    EXPECT_EQ(Checks(*last), (QList<bool>{true, false}));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Infos(76)});
    EXPECT_EQ(last->SectorMask, 0b01);
    last->btnAnnuler->click();
    Pump();

    LogIn(2, -1);
    auto* free = Zone(6);
    sink_.Clear();
    Toggle(*free, 0);
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(free->SectorMask, 0);
    EXPECT_TRUE(free->Modified);
    // Cancelling keeps the stored mask of zone 6 at 0b01, which the next window starts from.
    free->btnAnnuler->click();
    Pump();

    // A window whose rule is "refused unless operator 1" refuses it even to mask -1.
    auto* strict = Zone(6, LastSectorRule::RefusedUnlessOperator1);
    Toggle(*strict, 0);
    EXPECT_EQ(strict->SectorMask, 0b01);
}

TEST_F(EditionWindowTest, The33rdSectorIsRefused) {
    // Together with the existing sector 1 this fills all 32 numbers, one per bit of the mask,
    // leaving none for a new row.
    for (qint32 id = 2; id <= 32; ++id)
        AddSector(id, QStringLiteral("S%1").arg(id));
    // The window closes itself at its first show: watched from before it is shown.
    QPointer<TfrmSocieteEdition> editor =
        new TfrmSocieteEdition(&owner_, session_.get(), 0, context_);
    // The pointer Show returns is ignored, because the editor may be gone by then; the QPointer
    // turns null in that case and IsOpen reports it as closed.
    Show(editor.data());
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(113)});
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Count("SECTEURS"), 32);
}

TEST_F(EditionWindowTest, NewSectorsTakeTheLabelOfTheSiteLanguage) {
    // Has to come before the window opens, since the default label is written to the new row at
    // creation and not when it is displayed.
    SetLanguageOffset(1000);
    auto* editor = Sector(0);
    EXPECT_EQ(editor->edLibelle->text(), "Sector 2");
    EXPECT_EQ(SectorLabel(2), "Sector 2");
}

TEST_F(EditionWindowTest, ASavedSectorGoesToTheControllersAsItsRecord) {
    SwitchLiveUpdateOn();
    auto* editor = Sector(1);
    Type(*editor, "Hall A");
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(LiveUpdate().RecordLabel, "Hall A");
    // The window closes without waiting for the controllers, so the test waits for the send to
    // finish before reading what they received.
    ASSERT_TRUE(WaitUntilFree());
    const QByteArray frame = TwoControllers::Payloads(controllers_.a).last();
    // The 58 bytes hold a six-byte head, the validity letter at index 6, the label from index 7
    // and 32 closing bytes of 'I', which leaves 19 bytes for the label.
    ASSERT_EQ(frame.size(), 58);
    EXPECT_EQ(frame.left(6).toHex(' '), QByteArray("04 0f 00 00 00 34"));
    EXPECT_EQ(frame.at(6), 'O');
    // The explicit length 7 takes in the zero after "Hall A"; without it the expected text would
    // end at six bytes and the terminator would go unchecked.
    EXPECT_EQ(frame.mid(7, 7), QByteArray("Hall A\0", 7));
    EXPECT_EQ(frame.right(32), QByteArray(32, 'I'));
    EXPECT_EQ(owner_.saved, QList<qint64>{1});
}

TEST_F(EditionWindowTest, WithTheLiveUpdateOffASavePostsAndSendsNothing) {
    auto* editor = Sector(1);
    EXPECT_TRUE(editor->Label_Maj_Auto->isHidden());
    Type(*editor, "Hall B");
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(owner_.saved, QList<qint64>{1});
    EXPECT_EQ(SectorLabel(1), "Hall B");
    EXPECT_FALSE(LiveUpdate().Busy);
    // An empty RecordLabel shows that no record was even prepared, beyond none being sent.
    EXPECT_TRUE(LiveUpdate().RecordLabel.isEmpty());
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
}

// A window that ends itself at its first show (creation failed, no free number, the row could
// not be read) takes its MDI frame with it, every time: also right after another MDI editor
// closed, and when the window's own loading runs an event loop after the pattern decided to
// close (a modal message box): no frame left up around a hidden editor, nothing deleted twice.
TEST_F(EditionWindowTest, AnMdiWindowClosingItselfAtItsFirstShowTakesItsFrameAlong) {
    // Serves as the row for the other editor, and as the one zone that must be left when the
    // failed creations are counted at the end.
    AddZone(1, 1);
    struct Case {
        const char* name;
        qint32 id;
        bool failCreation;
        bool noFreeNumber;
        int text;
    };
    // Id 0 asks for a new row and fails in two different ways, while 77 names a row that does not
    // exist.
    const Case cases[] = {{"creation failed", 0, true, false, 4},
                          {"no free number", 0, false, true, 4},
                          {"row not read", 77, false, false, 3}};
    enum class Around { Alone, AfterAnother, ModalAfterShow };
    for (const Case& c : cases) {
        for (const Around around : {Around::Alone, Around::AfterAnother, Around::ModalAfterShow}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(around)));
            // Repeated because a fault in the order of closing and deleting may show up in some
            // runs and not in others.
            for (int run = 0; run < 50; ++run) {
                sink_.Clear();
                if (around == Around::AfterAnother) {
                    // Another editor closed just before, its frame's deletion still pending.
                    auto* other = Zone(1);
                    CloseBox(other);
                }
                auto* editor = new TestZoneEditor(&owner_, session_.get(), c.id, context_);
                // Set after construction and before Place, which works because the row is created
                // at the first show and not in the constructor.
                editor->failCreation = c.failCreation;
                editor->noFreeNumber = c.noFreeNumber;
                if (around == Around::ModalAfterShow)
                    editor->afterShow = [&] {
                        // A nested loop, as a modal message box would run, lets queued events
                        // through while the show is still in progress; the zero timer ends it
                        // again.
                        QEventLoop loop;
                        QTimer::singleShot(0, &loop, &QEventLoop::quit);
                        loop.exec();
                    };
                QPointer<TestZoneEditor> guard = editor;
                EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
                // Place returns with the window whole: not closed, not deleted under it.
                ASSERT_TRUE(guard) << "run " << run;
                QPointer<QMdiSubWindow> frame =
                    qobject_cast<QMdiSubWindow*>(editor->parentWidget());
                ASSERT_TRUE(frame) << "run " << run;
                // Never a frame up around a closed editor: the close waits for the show.
                ASSERT_EQ(frame->isHidden(), editor->isHidden()) << "run " << run;
                ASSERT_FALSE(frame->isHidden()) << "run " << run;
                Pump();
                // Objects passed to deleteLater may not be destroyed by plain event processing, so
                // their deletion is requested by name before the pointers are checked.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                Pump();
                ASSERT_FALSE(frame) << "run " << run;
                ASSERT_FALSE(guard) << "run " << run;
                ASSERT_TRUE(Area()->subWindowList().isEmpty()) << "run " << run;
                // The whole list is compared, so a message shown twice would fail as well.
                ASSERT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(c.text)})
                    << "run " << run;
            }
        }
    }
    EXPECT_EQ(Count("T_ANTIPASSBACK_APB"), 1);
    EXPECT_TRUE(owner_.saved.isEmpty());
}

} // namespace
} // namespace tess::test
