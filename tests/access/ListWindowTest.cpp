// The family and sector lists on a real site database: the header, the info lines, the sector
// clauses, the filter box, the rights of the popup and of the Delete key, the deletion with
// its record through the live update to a simulated controller, the refusals (busy, protected
// rows, an editor that stays open), Ouvrir and Ajouter, a failed read and the registration.
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "tests/access/AccessTestHelpers.h"
#include "workstation/access/AccessWindows.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/ListItemDelegate.h"
#include "workstation/access/TfrmFamilleEditionM.h"
#include "workstation/access/TfrmFamilles.h"
#include "workstation/access/TfrmSocieteEdition.h"
#include "workstation/access/TfrmSocietes.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/PlaceholderWindows.h"
#include "workstation/core/Rights.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

namespace tess::test {
namespace {

// One key names both the window in the factory and the right of the operator, so LogIn and Create
// take the same string.
const QString kFamilies = QStringLiteral("settings_families");
const QString kSectors = QStringLiteral("settings_areas");

// The list holds int and each value is cast, since a braced list of char would reject values from
// 0x80 up as narrowing where char is signed.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values)
        bytes.append(char(value));
    return bytes;
}

// Rows are written straight to the database, so an open list shows them only after it has read
// again. Rows are looked up by id because the lists sort by label or id and positions move when
// rows are added.
class ListWindowTest : public AccessFixture {
protected:
    // The default mask 1 is the bit of sector 1. The mask is 64 bits wide because the bit of
    // sector 32, 0x80000000, does not fit a signed 32-bit integer.
    void AddFamily(qint32 id, const QString& label, const QString& validity = "O",
                   qint64 mask = 1) {
        Exec("INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_VALIDE, FAM_SOCIETE)"
             " VALUES (?, ?, ?, ?)",
             {id, label, validity, mask});
    }
    void AddSector(qint32 id, const QString& label) {
        Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (?, ?)", {id, label});
    }
    static QStringList Labels(const ListWindowBase& list) { return ListLabels(list); }
    static QModelIndex Item(ListWindowBase& list, int row) { return ListItem(list, row); }
    static QPoint PointOf(ListWindowBase& list, int row) { return ListItemCentre(list, row); }
    void Select(ListWindowBase& list, qint32 id) { SelectListItem(list, ItemOf(list, id)); }
    // Every subwindow that is not a list counts as an editor, so lists_ has to match the number of
    // lists open when this is called.
    int Editors() const { return static_cast<int>(area_->subWindowList().size()) - lists_; }

    int lists_ = 1;
};

// A site starts with one family. The filter part also shows that each change of the filter text
// reads the database again, not only the rows already held.
TEST_F(ListWindowTest, HeaderCountsTheRowsShownAndSaysWhenTheFilterIsOn) {
    auto* list = Open<TfrmFamilles>();
    EXPECT_EQ(list->windowTitle(), QString::fromUtf8("Paramétrage familles"));
    EXPECT_EQ(list->Tag(), TfrmParentChild::ListWindowTag);
    EXPECT_EQ(list->lblHeader->text(), "1 famille");

    Exec("DELETE FROM T_FAMILLES_FAM");
    list->Reload();
    EXPECT_EQ(list->lblHeader->text(), "0 famille");

    AddFamily(0, "Famille 0");
    // Family 0, these four, Accueil and FAMEUX make the 7 of the header.
    for (int id = 1; id <= 4; ++id)
        AddFamily(id, QStringLiteral("famille %1").arg(id));
    AddFamily(10, "Accueil");
    AddFamily(11, "FAMEUX");
    // Saved in an edition window: the list reads again.
    QCoreApplication::postEvent(list, new WindowMessageEvent(WM_RECORD_SAVED, 10, 0));
    Pump();
    EXPECT_EQ(list->lblHeader->text(), "7 familles");

    // Accueil drops out of the 7 rows.
    list->edFilter->setText("fam");
    EXPECT_EQ(list->lblHeader->text(), "6 familles (filtre)");
    // Deleted without telling the window. The next filter text is also cut to "fam", yet the count
    // falls from 6 to 5, so the rows must have been read again.
    Exec("DELETE FROM T_FAMILLES_FAM WHERE FAM_ID = 11");
    list->edFilter->setText("famille 12");
    EXPECT_EQ(list->lblHeader->text(), "5 familles (filtre)");
    const QStringList withFam = Labels(*list);
    list->edFilter->setText("FAM");
    EXPECT_EQ(Labels(*list), withFam);
    EXPECT_EQ(withFam.size(), 5);
    for (const QString& label : withFam)
        EXPECT_TRUE(label.startsWith("fam", Qt::CaseInsensitive)) << label.toStdString();
    // Without the filter Accueil returns: families 0 to 4 and 10.
    list->edFilter->clear();
    EXPECT_EQ(list->lblHeader->text(), "6 familles");
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(ListWindowTest, InfoLinesShowTheValidityExcludedInRed) {
    // The family of the new site would take a row of its own and shift the three expected ones.
    Exec("DELETE FROM T_FAMILLES_FAM");
    // The labels begin with A, B and C so that the sort by label puts row i against expected[i].
    AddFamily(1, "A exclue", "E");
    AddFamily(2, "B valide", "O");
    AddFamily(3, "C non", "N");
    auto* list = Open<TfrmFamilles>();
    ASSERT_EQ(list->Rows().size(), 3);
    const struct {
        const char* text;
        bool red;
    } expected[] = {{"Exclue", true}, {"Valide", false}, {"", false}};
    for (int i = 0; i < 3; ++i) {
        const QModelIndex item = Item(*list, i);
        EXPECT_EQ(item.data(ListItemDelegate::InfoRole).toString(),
                  QString::fromUtf8(expected[i].text));
        // A line that is not red carries no colour at all, which leaves an invalid variant and not
        // some default colour.
        EXPECT_EQ(item.data(ListItemDelegate::InfoColourRole).isValid(), expected[i].red);
        if (expected[i].red)
            EXPECT_EQ(item.data(ListItemDelegate::InfoColourRole).value<QColor>(), QColor(Qt::red));
    }
}

// A family's mask is compared bit by bit with the operator's. Mask 0 shares no bit with anybody, 8
// is sector 4 (2^3) and 0x80000000 is sector 32 (2^31).
TEST_F(ListWindowTest, OperatorsOtherThanOperator1SeeOnlyTheRowsOfTheirSectors) {
    AddFamily(1, "Sans secteur", "O", 0);
    AddFamily(2, "Secteur 32", "O", 0x80000000LL);
    AddFamily(3, "Secteur 4", "O", 8);
    for (int id = 2; id <= 5; ++id)
        AddSector(id, QStringLiteral("Secteur %1").arg(id));

    // Mask -1: every family that has a sector at all.
    LogIn(2, -1);
    // As a 32-bit value -1 has every bit set, the sign bit included, so sector 32 is matched too.
    // "Secteur 32" sorts before "Secteur 4" because labels compare as text.
    auto* families = Open<TfrmFamilles>();
    EXPECT_EQ(Labels(*families), (QStringList{"Famille 0", "Secteur 32", "Secteur 4"}));
    auto* sectors = Open<TfrmSocietes>();
    // Sector 1 exists from the start, and 2 to 5 were added above.
    EXPECT_EQ(sectors->Rows().size(), 5);

    // Sectors 1 to 3 and 5: no sector 4, nor the family that only has it.
    LogIn(2, 0b10111);
    // 0b10111 is 23, and neither 8 & 23 nor 0x80000000 & 23 leaves a bit. The open lists take the
    // new operator into account when they read again.
    families->Reload();
    sectors->Reload();
    EXPECT_EQ(Labels(*families), QStringList{"Famille 0"});
    EXPECT_EQ(Labels(*sectors), (QStringList{"Secteur 1", "Secteur 2", "Secteur 3", "Secteur 5"}));

    // Operator 1 is never filtered.
    LogIn(1, 0);
    // All four families come back, even the one with mask 0, although this operator's own mask is
    // 0.
    families->Reload();
    EXPECT_EQ(families->Rows().size(), 4);
}

// The two lists treat a missing right differently: one takes the action out of the menu, the other
// leaves it there greyed. The mask -1 keeps the rows themselves in view, so only the rights
// matter.
TEST_F(ListWindowTest, FamiliesHideWhatTheOperatorMayNotUseSectorsDisableIt) {
    AddSector(2, "Secteur 2");
    AddFamily(5, "Quai");
    LogIn(2, -1); // no right on either key
    auto* families = Open<TfrmFamilles>();
    auto* sectors = Open<TfrmSocietes>();
    EXPECT_FALSE(families->ActionNouveau->isVisible());
    EXPECT_TRUE(sectors->ActionNouveau->isVisible());
    EXPECT_FALSE(sectors->ActionNouveau->isEnabled());

    // The popup handler first selects the row under the point, then sets the actions for it. That
    // is why SelectedIndex is checked after it.
    families->PopupMenu1Popup(PointOf(*families, ItemOf(*families, 5)));
    EXPECT_EQ(families->SelectedIndex, ItemOf(*families, 5));
    EXPECT_FALSE(families->ActionOuvrir->isVisible());
    EXPECT_FALSE(families->ActionSupprimer->isVisible());
    sectors->PopupMenu1Popup(PointOf(*sectors, ItemOf(*sectors, 2)));
    EXPECT_TRUE(sectors->ActionOuvrir->isVisible());
    EXPECT_FALSE(sectors->ActionOuvrir->isEnabled());
    EXPECT_TRUE(sectors->ActionSupprimer->isVisible());
    EXPECT_FALSE(sectors->ActionSupprimer->isEnabled());

    // Every right: over a row both, over the protected row no Supprimer, over nothing neither.
    LogIn(1, -1);
    // Nouveau belongs to no row, so its state is brought up to date by the reload and not by the
    // popup.
    families->Reload();
    EXPECT_TRUE(families->ActionNouveau->isVisible());
    families->PopupMenu1Popup(PointOf(*families, ItemOf(*families, 5)));
    EXPECT_TRUE(families->ActionOuvrir->isVisible());
    EXPECT_TRUE(families->ActionSupprimer->isVisible());
    families->PopupMenu1Popup(PointOf(*families, ItemOf(*families, 0)));
    EXPECT_TRUE(families->ActionOuvrir->isVisible());
    EXPECT_FALSE(families->ActionSupprimer->isVisible());
    // Two pixels above the bottom of the viewport there is no row, so the selection goes to -1 and
    // both row actions disappear.
    families->PopupMenu1Popup(QPoint(5, families->DBAdvSmoothListBox1->viewport()->height() - 2));
    EXPECT_EQ(families->SelectedIndex, -1);
    EXPECT_FALSE(families->ActionOuvrir->isVisible());
    EXPECT_FALSE(families->ActionSupprimer->isVisible());
    // The sector list was not reloaded after the new login: its popup works out the rights of the
    // row actions each time it opens.
    sectors->PopupMenu1Popup(PointOf(*sectors, ItemOf(*sectors, 1)));
    EXPECT_TRUE(sectors->ActionOuvrir->isEnabled());
    // Sector 1 is the protected row, so Supprimer stays greyed even with every right.
    EXPECT_FALSE(sectors->ActionSupprimer->isEnabled());
    sectors->PopupMenu1Popup(PointOf(*sectors, ItemOf(*sectors, 2)));
    EXPECT_TRUE(sectors->ActionSupprimer->isEnabled());
}

// Each list deletes its row live: the deletion record goes to every target with the standard
// login, the live update quotes the row's label, and the controller forgets the record.
TEST_F(ListWindowTest, DeletionSendsTheDeleteRecordToTheControllers) {
    struct Case {
        bool sectors;
        qint32 id;
        QByteArray frame;
    } cases[] = {
        {false, 7, Bytes({0x04, 0x0E, 0x00, 0x07, 0x00, 0x01, 0x00})},
        {true, 32, Bytes({0x04, 0x0F, 0x00, 0x1F, 0x00, 0x01, 0x00})},
    };
    // Switched on before the lists are opened, which then show their live update label.
    SwitchLiveUpdateOn();
    AddFamily(7, "Quai 7");
    AddSector(32, "Parking");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sectors ? "sectors" : "families");
        const int table = c.sectors ? 0x0F : 0x0E;
        // Families use their id as record index, while sectors count from 0: sector 32 is record
        // 31, or 0x1F.
        const int index = c.sectors ? 31 : 7;
        // The controller must hold the record beforehand, otherwise its absence at the end would
        // prove nothing.
        controllers_.a.Controller().SetRecord(table, index, QByteArray(c.sectors ? 52 : 36, 'R'));
        // The two window types have no common pointer type of their own, so one branch is cast to
        // the base for the conditional to compile.
        ListWindowBase* list =
            c.sectors ? static_cast<ListWindowBase*>(Open<TfrmSocietes>()) : Open<TfrmFamilles>();
        EXPECT_FALSE(list->Label_Maj_Auto->isHidden());
        Select(*list, c.id);
        // Opening and selecting are over, so the first message from here on is the delete
        // question.
        sink_.Clear();
        // The question is answered inside ActionSupprimerExecute, so the answer has to be queued
        // before the call.
        sink_.ScriptAnswer(MessageAnswer::Yes);
        list->ActionSupprimerExecute();
        const QString label = c.sectors ? "Parking" : "Quai 7";
        // An assertion, because Messages()[0] is read next and needs at least one entry.
        ASSERT_EQ(sink_.Texts(),
                  QStringList{MessageTable::Textes(c.sectors ? 114 : 100) + "\n'" + label + "'"});
        EXPECT_EQ(sink_.Messages()[0].buttons, MessageButtons::YesNo);
        // The row has left the list as soon as the call returns, before any controller has
        // answered.
        EXPECT_EQ(ItemOf(*list, c.id), -1);
        EXPECT_EQ(LiveUpdate().RecordLabel, label);
        // The dispatch is only started by the deletion and runs on in the event loop. It must end
        // before the next case, since a busy live update refuses a deletion.
        ASSERT_TRUE(LiveUpdate().Busy);
        ASSERT_TRUE(WaitUntilFree());
        // Payloads and logins pile up over both cases, so the last one is the one that belongs to
        // this deletion.
        EXPECT_EQ(TwoControllers::Payloads(controllers_.a).last().toHex(' '), c.frame.toHex(' '));
        EXPECT_EQ(TwoControllers::LoginNumbers(controllers_.a).last(), 1);
        EXPECT_FALSE(controllers_.a.Controller().Record(table, index).has_value());
        EXPECT_EQ(LiveUpdate().Dispatcher().Slot(1).loginMode, lmStandard);
        EXPECT_TRUE(LiveUpdate().AllAcknowledged());
    }
    EXPECT_EQ(Count("T_FAMILLES_FAM WHERE FAM_ID = 7"), 0);
    EXPECT_EQ(Count("SECTEURS WHERE ID = 32"), 0);
}

// The row is deleted all the same: the live update decides only whether a record is sent, not
// whether the deletion is allowed.
TEST_F(ListWindowTest, WithTheLiveUpdateOffADeletionSendsNothing) {
    // A new site has no CONNEXION row: the live update is off.
    AddFamily(7, "Quai 7");
    auto* list = Open<TfrmFamilles>();
    EXPECT_TRUE(list->Label_Maj_Auto->isHidden());
    Select(*list, 7);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionSupprimerExecute();
    EXPECT_EQ(Count("T_FAMILLES_FAM WHERE FAM_ID = 7"), 0);
    EXPECT_FALSE(LiveUpdate().Busy);
    EXPECT_TRUE(LiveUpdate().RecordLabel.isEmpty());
    // Lets the event loop run, so that a connection started by mistake would have time to show in
    // the count.
    Pump();
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
}

TEST_F(ListWindowTest, ADeletionTheDatabaseRefusesIsReportedAndSendsNothing) {
    SwitchLiveUpdateOn();
    AddFamily(7, "Quai 7");
    Exec("CREATE EXCEPTION E_KEEP 'kept'");
    // The trigger raises its exception for family 7 alone, so the delete statement fails although
    // the operator has the right and the row is not protected.
    Exec("CREATE TRIGGER KEEP_FAMILY_7 FOR T_FAMILLES_FAM BEFORE DELETE AS BEGIN "
         "IF (OLD.FAM_ID = 7) THEN EXCEPTION E_KEEP; END");
    auto* list = Open<TfrmFamilles>();
    Select(*list, 7);
    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionSupprimerExecute();
    // The question comes first and the error second. The assertion keeps last() and back() off an
    // empty list.
    ASSERT_EQ(sink_.Texts().size(), 2);
    EXPECT_EQ(sink_.Texts().last(), MessageTable::Textes(6));
    EXPECT_EQ(sink_.Messages().back().kind, MessageKind::Error);
    EXPECT_EQ(Count("T_FAMILLES_FAM WHERE FAM_ID = 7"), 1);
    EXPECT_NE(ItemOf(*list, 7), -1); // read again all the same
    // The dispatch starts only after a successful delete; a record sent here would make the
    // controllers forget a family that still exists.
    EXPECT_FALSE(LiveUpdate().Busy);
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
}

// No answer is queued, because the refusal must come before the question.
TEST_F(ListWindowTest, ABusyLiveUpdateRefusesTheDeletionBeforeAnyQuestion) {
    SwitchLiveUpdateOn();
    AddFamily(7, "Quai 7");
    auto* list = Open<TfrmFamilles>();
    Select(*list, 7);
    // Set by hand, with no dispatch behind it that would clear it again. The last line of the case
    // does that.
    LiveUpdate().Busy = true;
    sink_.Clear();
    list->ActionSupprimerExecute();
    // A single text proves the order: the delete question would have been the first entry.
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(172)});
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(Count("T_FAMILLES_FAM WHERE FAM_ID = 7"), 1);
    LiveUpdate().Busy = false;
}

// The protected row is refused without a message on both ways in, the action and the Delete key.
TEST_F(ListWindowTest, Family0AndSector1AreNeverDeleted) {
    auto* families = Open<TfrmFamilles>();
    auto* sectors = Open<TfrmSocietes>();
    for (ListWindowBase* list :
         {static_cast<ListWindowBase*>(families), static_cast<ListWindowBase*>(sectors)}) {
        Select(*list, list->Parameters().protectedId);
        // A Yes is waiting, so a question asked by mistake would be followed by a real deletion
        // and the counts below would fail.
        sink_.ScriptAnswer(MessageAnswer::Yes);
        list->ActionSupprimerExecute();
        list->DBAdvSmoothListBox1->setFocus();
        QTest::keyClick(list->DBAdvSmoothListBox1, Qt::Key_Delete);
    }
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(Count("T_FAMILLES_FAM WHERE FAM_ID = 0"), 1);
    EXPECT_EQ(Count("SECTEURS WHERE ID = 1"), 1);
}

// The key does not pass through the popup, which hides or greys the action, so it has to check the
// right itself.
TEST_F(ListWindowTest, TheDeleteKeyNeedsTheRightToDelete) {
    AddFamily(7, "Quai 7");
    // Every right but the one to delete. The mask -1 keeps family 7 in the list.
    LogIn(2, -1, kFamilies, RightConsult | RightModify | RightAdd);
    auto* list = Open<TfrmFamilles>();
    Select(*list, 7);
    // The first key press must not use this answer; it is still there for the second one.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    QTest::keyClick(list->DBAdvSmoothListBox1, Qt::Key_Delete);
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(Count("T_FAMILLES_FAM WHERE FAM_ID = 7"), 1);

    // The right is changed in the database while the list stays open. The next key press obeys it
    // without a new login or a reload, so the right is read at each press.
    app_.Exec("update RIGHTS set RIGHT_VALUE = ? where OPERATOR_ID = 2", {RightDelete});
    QTest::keyClick(list->DBAdvSmoothListBox1, Qt::Key_Delete);
    // The one message is the delete question, as the first press left none.
    EXPECT_EQ(sink_.Texts().size(), 1);
    EXPECT_EQ(Count("T_FAMILLES_FAM WHERE FAM_ID = 7"), 0);
}

TEST_F(ListWindowTest, OuvrirFrontsTheOpenEditorAndAjouterOpensANewOneInTheCascade) {
    // Room enough for the cascade: an editor that would cross the area's edge is moved back in.
    home_->resize(1600, 1400);
    AddFamily(7, "Quai 7");
    auto* list = Open<TfrmFamilles>();
    // A double click stands for Ouvrir. The window appears through the event loop, hence the Pump
    // before the count.
    list->DBAdvSmoothListBox1ItemDblClick(ItemOf(*list, 7));
    Pump();
    ASSERT_EQ(Editors(), 1);
    QWidget* editor = list->FindEditor(7);
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(qobject_cast<TfrmFamilleEditionM*>(editor), nullptr);
    EXPECT_EQ(TfrmParentChild::TagOf(editor), TfrmParentChild::EditionWindowTag);

    // Read before the new editor exists, since it is the place the next window will get.
    const QPoint next = list->GetNextChildPosition();
    list->ActionNouveauExecute();
    Pump();
    ASSERT_EQ(Editors(), 2);
    // The new family's window carries the id its creation gave it (family 0 exists).
    QWidget* added = list->FindEditor(1);
    ASSERT_NE(added, nullptr);
    // The parent of the editor is its subwindow, and that is the widget the cascade places in the
    // area.
    EXPECT_EQ(added->parentWidget()->pos(), next);
    EXPECT_EQ(area_->activeSubWindow()->widget(), added);

    // Family 7 already has an editor, so the count stays at 2 and the first window comes to the
    // front again.
    list->DBAdvSmoothListBox1ItemDblClick(ItemOf(*list, 7));
    Pump();
    EXPECT_EQ(Editors(), 2);
    EXPECT_EQ(area_->activeSubWindow()->widget(), editor);

    // The sector list passes 0 for a new row.
    ++lists_;
    auto* sectors = Open<TfrmSocietes>();
    sectors->ActionNouveauExecute();
    Pump();
    // The new sector's window carries the id the creation gave it.
    EXPECT_NE(qobject_cast<TfrmSocieteEdition*>(sectors->FindEditor(2)), nullptr);
}

// The list is never reloaded here by hand: the save in the editor has to bring the new label to it
// through the event loop.
TEST_F(ListWindowTest, ASaveInTheSectorWindowReloadsTheList) {
    auto* list = Open<TfrmSocietes>();
    list->DBAdvSmoothListBox1ItemDblClick(ItemOf(*list, 1));
    Pump();
    auto* editor = qobject_cast<TfrmSocieteEdition*>(list->FindEditor(1));
    ASSERT_NE(editor, nullptr);
    editor->edLibelle->setText("Accueil");
    // QLineEdit emits textEdited for typing only and not for setText, so the signal is sent by
    // hand to have the change count as the operator's.
    Q_EMIT editor->edLibelle->textEdited("Accueil");
    editor->btnValider->click();
    Pump();
    // The editor closes itself after a successful save, so the lookup by id finds nothing.
    EXPECT_EQ(list->FindEditor(1), nullptr);
    EXPECT_EQ(Labels(*list), QStringList{"Accueil"});
}

// An edited row is deleted in steps: the delete question, the closing of its editor, a second look
// at Busy, then the delete. Each part below stops at a later step than the one before.
TEST_F(ListWindowTest, AnEditorThatStaysOpenKeepsItsRow) {
    SwitchLiveUpdateOn();
    AddFamily(7, "Quai 7");
    auto* list = Open<TfrmFamilles>();
    list->DBAdvSmoothListBox1ItemDblClick(ItemOf(*list, 7));
    Pump();
    auto* editor = qobject_cast<TfrmFamilleEdition*>(list->FindEditor(7));
    ASSERT_NE(editor, nullptr);
    // Set by hand, so that closing the editor asks its save question.
    editor->Modified = true;

    Select(*list, 7);
    sink_.Clear();
    // The answers are taken in the order they are queued.
    sink_.ScriptAnswer(MessageAnswer::Yes);    // delete?
    sink_.ScriptAnswer(MessageAnswer::Cancel); // the editor's save question
    list->ActionSupprimerExecute();
    EXPECT_EQ(sink_.Texts(),
              (QStringList{MessageTable::Textes(100) + "\n'Quai 7'", MessageTable::Textes(27)}));
    EXPECT_EQ(Count("T_FAMILLES_FAM WHERE FAM_ID = 7"), 1);
    // Cancel keeps the very same window, and with it the row.
    EXPECT_EQ(list->FindEditor(7), editor);
    EXPECT_FALSE(LiveUpdate().Busy);

    // Busy again once the editor closed (its save could have started a dispatch).
    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::Yes);
    // No lets the editor close without saving, so the deletion goes one step further than before.
    sink_.ScriptAnswer(MessageAnswer::No);
    LiveUpdate().Busy = false;
    // Makes the live update busy at the moment the editor receives its close event, after the
    // first check of Busy has passed.
    struct BusyOnClose : QObject {
        TForm_Maj_Auto_Centrales* live;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Close)
                live->Busy = true;
            // Returning false passes the event on, so the editor still closes.
            return false;
        }
    } busyOnClose;
    busyOnClose.live = &LiveUpdate();
    editor->installEventFilter(&busyOnClose);
    list->ActionSupprimerExecute();
    // Text 172 comes third, after both questions, so Busy is checked again once the editor has
    // gone.
    EXPECT_EQ(sink_.Texts(), (QStringList{MessageTable::Textes(100) + "\n'Quai 7'",
                                          MessageTable::Textes(27), MessageTable::Textes(172)}));
    EXPECT_EQ(Count("T_FAMILLES_FAM WHERE FAM_ID = 7"), 1);
    // The editor stays closed even though the row is kept.
    EXPECT_EQ(list->FindEditor(7), nullptr);
    LiveUpdate().Busy = false;

    // Closed and not busy: the row goes.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionSupprimerExecute();
    EXPECT_EQ(Count("T_FAMILLES_FAM WHERE FAM_ID = 7"), 0);
    // This deletion did start a dispatch, which has to end before the fixture is taken down.
    ASSERT_TRUE(WaitUntilFree());
}

TEST_F(ListWindowTest, AFailedReadShowsTheReadErrorAndClosesTheList) {
    for (const bool sectors : {false, true}) {
        SCOPED_TRACE(sectors ? "sectors" : "families");
        // Without the column the list's select fails, as it names the validity among its columns.
        Exec(sectors ? "ALTER TABLE SECTEURS DROP VALIDE"
                     : "ALTER TABLE T_FAMILLES_FAM DROP FAM_VALIDE");
        sink_.Clear();
        // The list destroys itself after the error. QPointer then turns null, where a plain
        // pointer would dangle.
        QPointer<ListWindowBase> list =
            sectors ? static_cast<ListWindowBase*>(
                          new TfrmSocietes(home_.get(), session_.get(), context_))
                    : new TfrmFamilles(home_.get(), session_.get(), context_);
        list->SubWindow()->show();
        Pump();
        EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(3)});
        // The deletion may come after the Pump, so the loop keeps running for up to two seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list.isNull(); }, 2000));
    }
}

// The registration must win over what the factory already holds under the same key.
TEST_F(ListWindowTest, TheProgramsRegistrationReplacesTheStandIns) {
    HomeWindowFactory factory;
    std::unique_ptr<QWidget> before(factory.Create(kFamilies, home_.get(), session_.get()));
    EXPECT_NE(qobject_cast<PlaceholderListWindow*>(before.get()), nullptr);
    EXPECT_EQ(before->objectName(), "frmFamilles");
    before.reset();

    RegisterAccessWindows(factory, context_);
    const struct {
        QString name;
        const char* objectName;
        const char* caption;
        int help;
    } lists[] = {{kFamilies, "frmFamilles", "Paramétrage familles", 7003},
                 {kSectors, "frmSocietes", "Paramétrage secteurs", 7009}};
    for (const auto& l : lists) {
        std::unique_ptr<QWidget> window(factory.Create(l.name, home_.get(), session_.get()));
        auto* list = qobject_cast<ListWindowBase*>(window.get());
        // An assertion, because the lines below use the pointer.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->objectName(), l.objectName);
        EXPECT_EQ(list->windowTitle(), QString::fromUtf8(l.caption));
        EXPECT_EQ(list->property("HelpContext").toInt(), l.help);
        EXPECT_EQ(list->SubWindow()->mdiArea(), area_);
    }
}

} // namespace
} // namespace tess::test
