// The automation schedule, user schedule and holiday group lists on a real site database, the
// application database for the rights and loopback controllers: headers, sector clauses, the
// filter, open-or-raise and the cascade, the deletion with its record, the busy refusal, the
// rights of the actions and of the Delete key, and an editor kept open by its save question.
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "tests/access/AccessTestHelpers.h"
#include "workstation/core/Rights.h"
#include "workstation/core/TfrmParentChild.h"
#include "workstation/schedules/ScheduleEditionWindow.h"
#include "workstation/schedules/TfrmHorairesAutomatismes.h"
#include "workstation/schedules/TfrmHorairesUtilisateurs.h"
#include "workstation/schedules/TfrmJFeriesEdition.h"
#include "workstation/schedules/TfrmJoursFeries.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QTest>

namespace tess::test {
namespace {

// Runs the same scenarios over three list windows by describing each as a small table entry: table
// name, column prefix and rights key. The fixture turns an entry into the matching window, builds
// its SQL from the table and prefix, and reaches rows by record id rather than by position. Most
// tests loop over the entries, so each pass has to close its windows, and log operator 1 back in
// if it changed the login, before the next pass starts. Answers to questions are scripted in the
// message sink before the action that asks them.
struct ListKind {
    const char* name;
    const char* table;
    const char* prefix;
    const char* rightsKey;
};
const ListKind kAutomation{"automation", "T_HORAIRES_AUTOMATISMES_HRA", "HRA",
                           "settings_automationSchedules"};
const ListKind kUser{"user", "T_HORAIRES_UTILISATEURS_HRU", "HRU", "settings_usersSchedules"};
const ListKind kHoliday{"holiday", "T_JOURS_FERIES_FER", "FER", "settings_closedDays"};
const ListKind* const kKinds[] = {&kAutomation, &kUser, &kHoliday};

// Each kind stores its rows in its own table, so the tests can use the same ids again from one
// kind to the next without a clash.
class ScheduleListTest : public AccessFixture {
protected:
    // The window is chosen by the address of the entry, not by its contents. Pass one of the three
    // constants: a copy of kAutomation would match neither test and open the holiday list.
    ListWindowBase* OpenList(const ListKind& kind) {
        if (&kind == &kAutomation)
            return Open<TfrmHorairesAutomatismes>();
        if (&kind == &kUser)
            return Open<TfrmHorairesUtilisateurs>();
        return Open<TfrmJoursFeries>();
    }
    // The table and prefix are pasted into the text because SQL cannot bind identifiers, while the
    // values are bound, so a label such as "L'hiver" needs no escaping. The mask goes into the
    // SOCIETE column that the sector test relies on.
    void Add(const ListKind& kind, qint32 id, const QString& label, qint64 mask = 1,
             const QString& validity = "O") {
        Exec(QStringLiteral("INSERT INTO %1 (%2_ID, %2_LIBELLE, %2_VALIDE, %2_SOCIETE)"
                            " VALUES (?, ?, ?, ?)")
                 .arg(kind.table, kind.prefix),
             {id, label, validity, mask});
    }
    // The condition is passed as part of the table text. As the tests add an id once per table,
    // the result is 1 while the record exists and 0 after its deletion.
    int Stored(const ListKind& kind, qint32 id) {
        return Count(QStringLiteral("%1 WHERE %2_ID = %3").arg(kind.table, kind.prefix).arg(id));
    }
    static QStringList Labels(const ListWindowBase& list) { return ListLabels(list); }
    static QPoint PointOf(ListWindowBase& list, int row) { return ListItemCentre(list, row); }
    void Select(ListWindowBase& list, qint32 id) { SelectListItem(list, ItemOf(list, id)); }
    // Closing can raise an editor's save question, so a test that leaves a modified editor open
    // must script the answer or reset Modified first. The pump then handles the events the closing
    // has queued.
    void CloseLists() {
        area_->closeAllSubWindows();
        Pump();
    }
};

// Takes ints because values above 0x7f would be a narrowing error in a list of char where char is
// signed. Appending byte by byte also keeps zeros, at which a plain C string would end.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values)
        bytes.append(char(value));
    return bytes;
}

TEST_F(ScheduleListTest, HeadersCountPlagesAndTheFilterSurvivesAReload) {
    for (const ListKind* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        ListWindowBase* list = OpenList(*kind);
        // An empty table gives the singular "0 plage"; the plural starts at two.
        EXPECT_EQ(list->lblHeader->text(), "0 plage");
        Add(*kind, 1, "Nuit");
        list->Reload();
        EXPECT_EQ(list->lblHeader->text(), "1 plage");
        // The second row has validity "E" instead of "O" and is still counted: the header counts
        // rows whatever their validity.
        Add(*kind, 2, "Jour", 1, "E");
        list->Reload();
        EXPECT_EQ(list->lblHeader->text(), "2 plages");
        // Ids 3 to 14 make twelve rows whose labels contain "Hor". With "Nuit" and "Jour" the
        // table holds 14 rows, of which the filter must leave 12. No Reload is called in between,
        // so the change of the filter text has to read the rows again by itself.
        for (int id = 3; id <= 14; ++id)
            Add(*kind, id, QStringLiteral("Horaire %1").arg(id));
        list->edFilter->setText("horizon"); // only "hor" counts
        EXPECT_EQ(list->lblHeader->text(), "12 plages (filtre)");
        Add(*kind, 15, "Hors saison");
        Add(*kind, 16, "Autre");
        // Stands in for an editor reporting that record 15 was saved. The event is posted, so Qt's
        // queue owns and deletes it, and the list sees it only when Pump runs.
        QCoreApplication::postEvent(list, new WindowMessageEvent(WM_RECORD_SAVED, 15, 0));
        Pump();
        // "Hors saison" matches and "Autre" does not, so 12 becomes 13 although two rows were
        // added.
        EXPECT_EQ(list->lblHeader->text(), "13 plages (filtre)");
        EXPECT_FALSE(Labels(*list).contains("Autre"));
        CloseLists();
    }
    EXPECT_TRUE(sink_.Messages().empty());
}

// Rows get the masks 01, 10 and 00. Operator 1 sees all three, even the row that belongs to no
// sector. Operator 2 has mask 01, and 01 & 01 is the only non-zero result, so "Un" alone remains.
TEST_F(ScheduleListTest, OperatorsOtherThanOperator1SeeTheRowsOfTheirSectors) {
    for (const ListKind* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        Add(*kind, 1, "Un", 0b01);
        Add(*kind, 2, "Deux", 0b10);
        Add(*kind, 3, "Rien", 0);
        ListWindowBase* list = OpenList(*kind);
        EXPECT_EQ(list->Rows().size(), 3);
        // The list is closed and opened again around the login, so that its rows are read under
        // the new operator's sectors.
        CloseLists();
        LogIn(2, 0b01, kind->rightsKey, RightConsult);
        list = OpenList(*kind);
        EXPECT_EQ(Labels(*list), QStringList{"Un"});
        CloseLists();
        // The next kind expects operator 1 to see all three rows, so the login has to be put back
        // here.
        LogIn(1, -1);
    }
}

TEST_F(ScheduleListTest, OuvrirRaisesTheOpenEditorAndNewEditorsCascade) {
    for (const ListKind* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        Add(*kind, 7, "Sept");
        ListWindowBase* list = OpenList(*kind);
        // Read before anything is opened. The editor is then expected at this very place, so
        // asking for the position must not move the cascade on.
        const QPoint first = list->GetNextChildPosition();
        list->DBAdvSmoothListBox1ItemDblClick(ItemOf(*list, 7));
        Pump();
        QWidget* editor = list->FindEditor(7);
        ASSERT_NE(editor, nullptr);
        // The editor sits inside an MDI subwindow, so its place in the area is that of its parent.
        EXPECT_EQ(editor->parentWidget()->pos(), first);
        const QPoint next = list->GetNextChildPosition();
        EXPECT_EQ(next, first + QPoint(20, 20));
        list->ActionNouveauExecute();
        Pump();
        QWidget* added = list->FindEditor(1); // the first free number
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->parentWidget()->pos(), next);
        // A second double click on the same record must activate the existing editor. The count of
        // three below is the list, editor 7 and the new record's editor; a duplicate would make
        // four.
        list->DBAdvSmoothListBox1ItemDblClick(ItemOf(*list, 7));
        Pump();
        EXPECT_EQ(area_->activeSubWindow()->widget(), editor);
        EXPECT_EQ(area_->subWindowList().size(), 3);
        sink_.ScriptAnswer(MessageAnswer::No); // the new record's save question
        CloseLists();
        EXPECT_EQ(area_->subWindowList().size(), 0);
        EXPECT_EQ(Stored(*kind, 1), 0); // the new record was never saved
    }
}

// The frames carry the record number less one: user schedule 1 gives 00 00, automation schedule
// 100 gives 00 63 (99) and holiday group 3 gives 00 02. The second byte differs for each kind.
TEST_F(ScheduleListTest, DeletionSendsTheDeleteRecordAndReloads) {
    struct Case {
        const ListKind* kind;
        qint32 id;
        QByteArray frame;
    } cases[] = {
        {&kUser, 1, Bytes({0x04, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00})},
        {&kAutomation, 100, Bytes({0x04, 0x11, 0x00, 0x63, 0x00, 0x01, 0x00})},
        {&kHoliday, 3, Bytes({0x04, 0x12, 0x00, 0x02, 0x00, 0x01, 0x00})},
    };
    SwitchLiveUpdateOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind->name);
        // The apostrophe is there for the question's text, which quotes the label and doubles the
        // quotes inside it: 'L''hiver'.
        Add(*c.kind, c.id, "L'hiver");
        ListWindowBase* list = OpenList(*c.kind);
        EXPECT_FALSE(list->Label_Maj_Auto->isHidden());
        // The delete action works on the selected row, so the selection has to come first.
        Select(*list, c.id);
        sink_.Clear();
        sink_.ScriptAnswer(MessageAnswer::Yes);
        list->ActionSupprimerExecute();
        ASSERT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(105) + "\n'L''hiver'"});
        EXPECT_EQ(ItemOf(*list, c.id), -1);
        EXPECT_EQ(list->lblHeader->text(), "0 plage");
        EXPECT_EQ(Stored(*c.kind, c.id), 0);
        // The frame may still be on its way when the action returns, so the controller's payloads
        // are read only once the live update is free again.
        ASSERT_TRUE(WaitUntilFree());
        // Controller a collects the frames of all the kinds in this loop, so the newest one is
        // compared.
        EXPECT_EQ(TwoControllers::Payloads(controllers_.a).last().toHex(' '), c.frame.toHex(' '));
        CloseLists();
    }
}

// Two phases on the same list: with the live update off the busy flag has no effect and the record
// goes, with it on the same flag stops the deletion before any question.
TEST_F(ScheduleListTest, BusyRefusesAndTheLiveUpdateOffSendsNothing) {
    Add(kUser, 4, "Quatre");
    Add(kUser, 5, "Cinq");
    ListWindowBase* list = OpenList(kUser);
    // Off: not refused for a busy flag, nothing sent.
    LiveUpdate().Busy = true;
    Select(*list, 4);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionSupprimerExecute();
    EXPECT_EQ(Stored(kUser, 4), 0);
    // No connection at all, which is stricter than no frame received.
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
    LiveUpdate().Busy = false;
    CloseLists();

    SwitchLiveUpdateOn();
    list = OpenList(kUser);
    LiveUpdate().Busy = true;
    Select(*list, 5);
    sink_.Clear();
    list->ActionSupprimerExecute();
    // Message 172 is the only text, so the confirmation was never asked; that is why no answer is
    // scripted in this phase.
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(172)});
    EXPECT_EQ(Stored(kUser, 5), 1);
    // The flag was set by hand and no transfer is running that would clear it.
    LiveUpdate().Busy = false;
}

// Each case grants a single right, and exactly one of the three actions may then be enabled. This
// shows that no right implies another.
TEST_F(ScheduleListTest, ActionsAndTheDeleteKeyFollowTheRights) {
    for (const ListKind* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        // Added once per kind and shared by its three cases, which works only because each case
        // leaves record 9 in place.
        Add(*kind, 9, "Neuf");
        struct Case {
            qint32 rights;
            bool add, open, remove;
        };
        for (const Case& c :
             {Case{RightAdd, true, false, false}, Case{RightModify, false, true, false},
              Case{RightDelete, false, false, true}}) {
            // Removes what the previous case stored for operator 2, so that this login has
            // c.rights and nothing more.
            app_.Exec("delete from RIGHTS where OPERATOR_ID = 2", {});
            LogIn(2, -1, kind->rightsKey, c.rights);
            ListWindowBase* list = OpenList(*kind);
            EXPECT_EQ(list->ActionNouveau->isEnabled(), c.add) << c.rights;
            // Opening the menu on a row is what settles the states of Ouvrir and Supprimer, so
            // they are checked after this call, while Nouveau is checked before it.
            list->PopupMenu1Popup(PointOf(*list, ItemOf(*list, 9)));
            EXPECT_EQ(list->ActionOuvrir->isEnabled(), c.open) << c.rights;
            EXPECT_EQ(list->ActionSupprimer->isEnabled(), c.remove) << c.rights;
            Select(*list, 9);
            sink_.Clear();
            sink_.ScriptAnswer(MessageAnswer::No);
            // The key goes to the list box itself, so this covers the keyboard path, which must
            // obey the same right as the menu action.
            QTest::keyClick(list->DBAdvSmoothListBox1, Qt::Key_Delete);
            // The question only with the right to delete; "No" keeps the record.
            EXPECT_EQ(sink_.Messages().size(), c.remove ? 1u : 0u) << c.rights;
            EXPECT_EQ(Stored(*kind, 9), 1);
            CloseLists();
        }
        app_.Exec("delete from RIGHTS where OPERATOR_ID = 2", {});
        LogIn(1, -1);
    }
}

// The deletion first asks for confirmation and then has to close the record's open editor. Cancel
// in the editor's save question must abandon the whole deletion: row, editor and live update stay
// as they were.
TEST_F(ScheduleListTest, AnEditorKeptOpenByCancelKeepsItsRecord) {
    SwitchLiveUpdateOn();
    for (const ListKind* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        Add(*kind, 6, "Six");
        ListWindowBase* list = OpenList(*kind);
        list->DBAdvSmoothListBox1ItemDblClick(ItemOf(*list, 6));
        Pump();
        auto* editor = qobject_cast<EditionWindowBase*>(list->FindEditor(6));
        ASSERT_NE(editor, nullptr);
        // Set by hand so that closing the editor raises its save question without any real input.
        editor->Modified = true;
        Select(*list, 6);
        sink_.Clear();
        sink_.ScriptAnswer(MessageAnswer::Yes);    // delete?
        sink_.ScriptAnswer(MessageAnswer::Cancel); // the editor's save question
        list->ActionSupprimerExecute();
        // The extra parentheses are needed: the preprocessor would otherwise split the macro's
        // arguments at the comma inside the braces.
        EXPECT_EQ(sink_.Texts(),
                  (QStringList{MessageTable::Textes(105) + "\n'Six'", MessageTable::Textes(27)}));
        EXPECT_EQ(Stored(*kind, 6), 1);
        EXPECT_EQ(list->FindEditor(6), editor);
        // An abandoned deletion must not leave the live update reserved, or later sends would be
        // refused as busy.
        EXPECT_FALSE(LiveUpdate().Busy);
        // Lets CloseLists close the editor without a question, for which no answer is scripted.
        editor->Modified = false;
        CloseLists();
    }
}

} // namespace
} // namespace tess::test
