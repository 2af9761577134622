// The reader group list and editor on a real site database: the member-wise list, the offered
// readers, the grid, the last-member refusal, the member rewrite in the group's transaction (and
// only after a grid change), the schedules the cells keep, the per-controller records reaching
// two simulated controllers, the deletion record, Ajouter without readers, a cancelled new
// group, a full table and the registration.
#include "common/firebird/QueryRows.h"
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "workstation/access/AccessWindows.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/TfrmGroupeLecteurs.h"
#include "workstation/access/TfrmGroupeLecteursEdition.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Rights.h"
#include "workstation/sitedb/TdmSite.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlError>
#include <QTableWidget>
#include <QTest>

namespace tess::test {
namespace {

// The same key names the operator's rights in LogIn and the window asked from the factory in the
// registration test, so both must go on using one spelling.
const QString kKey = QStringLiteral("settings_readerGroups");

// Lets a frame be written as plain numbers and characters side by side. The cast narrows silently,
// so a value has to fit in one byte.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values)
        bytes.append(char(value));
    return bytes;
}

// Starts a test with no readers, groups or member rows, so the expected lists hold just what the
// test adds. The helpers write rows straight into the tables, open the editor and read its grid
// back by reader number.
class ReaderGroupTest : public AccessFixture {
protected:
    using Editor = TfrmGroupeLecteursEdition;

    void SetUp() override {
        AccessFixture::SetUp();
        // A fatal assertion inside the base SetUp returns from that function alone; without this
        // check the deletes would run on a database that was not prepared.
        ASSERT_FALSE(HasFatalFailure());
        // The member rows go before the groups and readers whose numbers they hold.
        for (const char* table : {"TJ_GRL_LEC", "T_GRP_LECTEURS_GRL", "LECTEURS"})
            Exec(QStringLiteral("DELETE FROM %1").arg(table));
    }

    // The position follows from the number: 64 readers to a controller, 16 to a bus. Reader 50
    // gives controller 50 / 64 + 1 = 1 and bus 50 / 16 + 1 = 4. The mask holds one bit per sector,
    // so 3 means sectors 1 and 2.
    void AddReader(qint32 number, qint64 mask, const QString& label = QString()) {
        Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, SOCIETE)"
             " VALUES (?, ?, ?, ?, ?)",
             {number, number / 64 + 1, (number % 64) / 16 + 1,
              label.isEmpty() ? QStringLiteral("Lecteur %1").arg(number) : label, mask});
    }
    // Members are pairs of reader number and schedule id, where 0 stands for no schedule. Nothing
    // here checks that the reader exists, and several tests rely on that to build members of an
    // unknown reader.
    void AddGroup(qint32 id, const QString& label, const QList<QPair<int, int>>& members,
                  qint64 mask = 1) {
        Exec("INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE, GRL_VALIDE, GRL_SOCIETE)"
             " VALUES (?, ?, 'O', ?)",
             {id, label, mask});
        for (const auto& [reader, schedule] : members)
            Exec("INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT, HRU_ID) VALUES (?, ?, ?)",
                 {id, reader, schedule});
    }
    // SetUp does not empty the schedule table, so a row already stored under this id is removed
    // first; the insert then cannot meet a duplicate.
    void AddSchedule(qint32 id, const QString& label, qint64 mask = 1) {
        Exec("DELETE FROM T_HORAIRES_UTILISATEURS_HRU WHERE HRU_ID = ?", {id});
        Exec("INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE, HRU_SOCIETE)"
             " VALUES (?, ?, ?)",
             {id, label, mask});
    }
    // The member rows of a group as "reader:schedule", by reader.
    QStringList Members(qint32 group) {
        QSqlQuery query(Site().ConnexionSite());
        query.prepare("SELECT NUM_LECT, HRU_ID FROM TJ_GRL_LEC WHERE GRL_ID = ? ORDER BY NUM_LECT");
        query.addBindValue(group);
        EXPECT_TRUE(query.exec());
        QStringList rows;
        // The read itself is checked as well as the exec: a fetch that broke off would otherwise
        // look like a group with fewer members.
        EXPECT_TRUE(QueryRows::Read(query, [&] {
            rows << QStringLiteral("%1:%2").arg(query.value(0).toInt()).arg(query.value(1).toInt());
        })) << QueryRows::Error(query).toStdString();
        return rows;
    }
    // Keeps the order of the list, so a comparison also checks the sorting.
    static QList<qint32> Ids(const ListWindowBase& list) {
        QList<qint32> ids;
        for (const ListRow& row : list.Rows())
            ids << row.id;
        return ids;
    }

    // An id of 0 asks for a new group, any other id loads that group. The events are pumped before
    // returning, so callers look at the grid only after pending work has run.
    Editor* Show(qint32 id) {
        auto* editor = new TfrmGroupeLecteursEditionM(&owner_, session_.get(), id, context_);
        EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
        Pump();
        return editor;
    }
    // The editor sits inside a sub-window, and it is that parent which gets hidden on closing. A
    // null pointer counts as closed, so a QPointer to a deleted editor can be passed too.
    static bool IsOpen(QWidget* editor) {
        return editor && editor->parentWidget() && !editor->parentWidget()->isHidden();
    }
    // Gives the texts only. The member box and the view picture are not text, so their columns
    // come back empty; index 7 is the schedule label.
    static QStringList Row(const Editor& editor, int row) {
        QStringList texts;
        for (int column = 0; column < Editor::ColumnCount; ++column)
            texts << editor.AdvStringGrid1->item(row, column)->text();
        return texts;
    }
    // Changing the check state fires the table's change signal, so the window reacts as it does to
    // a click and may put the box back. The assertion leaves this helper only, not the calling
    // test.
    static void Check(Editor& editor, qint32 reader, bool checked) {
        const int row = editor.RowOfReader(reader);
        ASSERT_GE(row, 0) << reader;
        editor.AdvStringGrid1->item(row, Editor::colMember)
            ->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // The reader must be in the grid: an unknown one has row -1, for which the table has no item
    // to ask.
    static bool IsChecked(const Editor& editor, qint32 reader) {
        return editor.AdvStringGrid1->item(editor.RowOfReader(reader), Editor::colMember)
                   ->checkState() == Qt::Checked;
    }
    // Returns the first entry with this label, or -1 if none has it. Where two schedules share a
    // label, the second has to be reached by adding 1.
    static int Entry(const Editor& editor, const QString& label) {
        for (int i = 0; i < editor.Schedules.size(); ++i)
            if (editor.Schedules[i].first == label)
                return i;
        return -1;
    }

    // Controllers 1 (simulator a) and 3 (simulator b) are the live update's targets.
    void TwoTargets() {
        // Any controller left from the fixture would be a further candidate for the live update,
        // so the tables are emptied before the two targets go in.
        for (const char* table : {"IDENTIFICATION", "CONNEXION", "CENTRALES"})
            Exec(QStringLiteral("DELETE FROM %1").arg(table));
        const struct {
            int number;
            ControllerSimulator* simulator;
        } targets[] = {{1, &controllers_.a}, {3, &controllers_.b}};
        for (const auto& t : targets) {
            // The login data comes from the simulator itself, so the stored row matches what that
            // simulator expects from a caller.
            const TControllerIdentity identity =
                controllers_.Identity(*t.simulator, QStringLiteral("C%1").arg(t.number));
            Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (?, ?)",
                 {t.number, identity.REGL_LIBELLE});
            Exec("INSERT INTO IDENTIFICATION (NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE,"
                 " VERSION_, ADRESSE_IP, PORT, ENCRYPT) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 {t.number, identity.COD_DISTANT, identity.COD_UTIL, identity.REFERENCE,
                  identity.VERSION_, identity.ADRESSE_IP, identity.PORT, identity.ENCRYPT});
        }
        // One letter per controller, counted from 1: the O in places 1 and 3 switches on
        // controllers 1 and 3, the eight N leave the others out.
        Exec("INSERT INTO CONNEXION (DEMARRAGE, CENT_TCP_IP) VALUES ('O', 'ONONNNNNNN')");
    }

    // Owner of the editors opened by Show. Its saved list tells which group numbers were reported
    // back, and how often.
    RecordingOwner owner_;
};

// Rows come from the members: a group without members is never listed, and an operator other
// than operator 1 sees a group only when every member reader lies within his sectors.
TEST_F(ReaderGroupTest, TheListShowsGroupsByTheirMemberReaders) {
    AddReader(0, 1); // sector 1
    AddReader(1, 3); // sectors 1 and 2
    AddReader(2, 2); // sector 2
    AddGroup(1, "Hall", {{0, 0}});
    AddGroup(2, "Mixte", {{0, 0}, {1, 0}});
    AddGroup(3, "Vide", {});
    AddGroup(4, "Quai", {{2, 0}});
    AddGroup(5, "Perdu", {{77, 0}}); // its reader is gone

    auto* list = Open<TfrmGroupeLecteurs>();
    // Ordered by label: Hall, Mixte, Perdu, Quai. Operator 1 gets Perdu although its reader is
    // gone, while Vide is missing because it has no member row to start from.
    EXPECT_EQ(Ids(*list), (QList<qint32>{1, 2, 5, 4}));
    EXPECT_EQ(list->windowTitle(), QString::fromUtf8("Paramétrage groupes de lecteurs"));
    EXPECT_EQ(list->HeaderCaption(), "4 " + MessageTable::Textes(164));
    list->SubWindow()->close();
    Pump();

    // Mask 1 loses Mixte because reader 1 also belongs to sector 2. Mask -1 has every sector bit
    // set and still does not show Perdu: a reader without a row cannot be found within the
    // sectors.
    const struct {
        qint32 mask;
        QList<qint32> ids;
    } cases[] = {{1, {1}}, {3, {1, 2, 4}}, {2, {4}}, {-1, {1, 2, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        LogIn(2, c.mask);
        auto* filtered = Open<TfrmGroupeLecteurs>();
        EXPECT_EQ(Ids(*filtered), c.ids);
        filtered->SubWindow()->close();
        Pump();
    }

    // Yet the editor offers every reader sharing one sector with him.
    LogIn(2, 1, kKey, RightModify);
    auto* editor = Show(2);
    // Mask 1 meets the masks 1 and 3 of readers 0 and 1 but not the 2 of reader 2. The editor's
    // test is overlap, where the list demands that the reader's sectors lie wholly inside the
    // operator's.
    ASSERT_EQ(editor->AdvStringGrid1->rowCount(), 2);
    EXPECT_GE(editor->RowOfReader(1), 0);
    EXPECT_EQ(editor->RowOfReader(2), -1);
}

// The members are added with reader 137 first, yet the grid runs by reader number. Row 0 is
// therefore reader 0 and row 1 is reader 137, which the direct row indexes below depend on.
TEST_F(ReaderGroupTest, TheGridShowsTheOfferedReadersAndTheMembers) {
    AddReader(0, 1, "Entree");
    AddReader(137, 1, "Quai");
    AddSchedule(5, "Jour");
    AddGroup(1, "Hall", {{137, 5}, {0, 0}});
    auto* editor = Show(1);
    EXPECT_EQ(editor->windowTitle(), "Paramétrage groupe de lecteurs C.A.");
    EXPECT_EQ(editor->edLibelle->text(), "Hall");
    ASSERT_EQ(editor->AdvStringGrid1->rowCount(), 2);
    QStringList headers;
    for (int column = 0; column < Editor::ColumnCount; ++column)
        headers << editor->AdvStringGrid1->horizontalHeaderItem(column)->text();
    EXPECT_EQ(headers, (QStringList{"N°", "Cent.", "Bus", "Adr.", "Lect.", "Libellé", "Associé",
                                    "Horaire", "Visu"}));
    // Reader 137: controller 3, bus 1, module (137 mod 16) div 2 = 4, reader 1 of the module.
    EXPECT_EQ(Row(*editor, 1), (QStringList{"137", "3", "1", "4", "1", "Quai", "", "Jour", ""}));
    // Schedule 0 is shown by a text of its own, not by an empty cell. An empty cell is what a
    // schedule missing from the operator's list gives.
    EXPECT_EQ(Row(*editor, 0)[7], MessageTable::Textes(25));
    EXPECT_TRUE(IsChecked(*editor, 0));
    EXPECT_TRUE(IsChecked(*editor, 137));
    // The view picture only beside a schedule; the schedule cell editable only while checked.
    EXPECT_TRUE(
        editor->AdvStringGrid1->item(1, Editor::colView)->data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(
        editor->AdvStringGrid1->item(0, Editor::colView)->data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(editor->AdvStringGrid1CanEditCell(1, Editor::colSchedule));
    Check(*editor, 137, false);
    EXPECT_FALSE(editor->AdvStringGrid1CanEditCell(1, Editor::colSchedule));
    EXPECT_FALSE(editor->AdvStringGrid1CanEditCell(1, Editor::colLabel));
    EXPECT_EQ(Row(*editor, 1)[7], "Jour"); // the box leaves the schedule as it was
    // A box change sets both flags. MembersChanged matters apart from Modified, since a changed
    // label alone must not cause the member rows to be rewritten.
    EXPECT_TRUE(editor->MembersChanged);
    EXPECT_TRUE(editor->Modified);
}

// A save whose grid did not change leaves the member rows alone (a member of an unknown reader
// stays); a grid change rewrites them all from the grid, in the group row's transaction.
TEST_F(ReaderGroupTest, MembersAreRewrittenOnlyAfterAGridChange) {
    AddReader(0, 1);
    AddReader(1, 1);
    // Reader 500 has no row in LECTEURS, so the grid cannot show it. That makes it a marker: it
    // survives as long as the member rows are untouched and disappears once they are rewritten
    // from the grid.
    AddGroup(1, "Hall", {{0, 0}, {500, 0}});
    auto* editor = Show(1);
    editor->edLibelle->setText("Accueil");
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(Scalar("SELECT GRL_LIBELLE FROM T_GRP_LECTEURS_GRL WHERE GRL_ID = 1").toString(),
              "Accueil");
    EXPECT_EQ(Members(1), (QStringList{"0:0", "500:0"}));
    // A save of an existing group reports its number to the owner once.
    EXPECT_EQ(owner_.saved, QList<qint64>{1});

    editor = Show(1);
    Check(*editor, 1, true);
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    // Reader 1 came in through the grid and the marker 500 is gone, so this time the rows were
    // deleted and written anew.
    EXPECT_EQ(Members(1), (QStringList{"0:0", "1:0"}));
}

// The label and the members change in one save, and the member part is made to fail. Finding the
// old label as well as the old members afterwards proves that both belong to one transaction.
TEST_F(ReaderGroupTest, AFailedMemberInsertKeepsTheOldMembersAndTheWindow) {
    AddReader(0, 1);
    AddReader(130, 1);
    AddGroup(1, "Hall", {{0, 0}});
    // The constraint refuses reader 130 and nothing else, so the failure comes from the member
    // insert and not from the group row or from reader 0.
    Exec("ALTER TABLE TJ_GRL_LEC ADD CONSTRAINT CK_ESSAI CHECK (NUM_LECT <> 130)");
    auto* editor = Show(1);
    editor->edLibelle->setText("Accueil");
    Check(*editor, 130, true);
    // Clears what opening the window may have reported, so the comparison below sees the messages
    // of the save alone.
    sink_.Clear();
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    EXPECT_EQ(Members(1), QStringList{"0:0"});
    EXPECT_EQ(Scalar("SELECT GRL_LIBELLE FROM T_GRP_LECTEURS_GRL WHERE GRL_ID = 1").toString(),
              "Hall");
    EXPECT_TRUE(owner_.saved.isEmpty());
}

// Members that failed to load are not rewritten from what the grid shows.
TEST_F(ReaderGroupTest, ASaveAfterAFailedMemberReadMayNotRewriteTheMembers) {
    AddReader(0, 1);
    AddReader(1, 1);
    AddGroup(1, "Hall", {{0, 0}});
    // Without the column the member query fails, while the group row can still be read. The window
    // thus opens with its label but without knowing the real members.
    Exec("ALTER TABLE TJ_GRL_LEC DROP HRU_ID");
    sink_.Clear();
    auto* editor = Show(1);
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(3)});
    ASSERT_TRUE(IsOpen(editor));
    // The change asks for a rewrite. The grid does not show reader 0 as the member it is, so
    // writing the grid back would lose it; the save has to be refused instead.
    Check(*editor, 1, true);
    sink_.Clear();
    editor->btnValider->click();
    Pump();
    EXPECT_TRUE(IsOpen(editor));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    // Counts rows rather than calling Members, whose query needs the dropped HRU_ID column.
    EXPECT_EQ(Count("TJ_GRL_LEC WHERE GRL_ID = 1"), 1);
}

// The refusal depends on the operator and on how many boxes are checked at that moment, not on
// which reader was the member when the window opened.
TEST_F(ReaderGroupTest, OnlyOperator1MayUncheckTheLastMember) {
    AddReader(0, 1);
    AddReader(1, 1);
    AddGroup(1, "Hall", {{0, 0}});
    LogIn(2, 1, kKey, RightModify);
    auto* editor = Show(1);
    sink_.Clear();
    Check(*editor, 0, false);
    // The window checks the box again by itself. Neither the refused click nor this correction may
    // count as a change, or a later save would rewrite the members for nothing.
    EXPECT_TRUE(IsChecked(*editor, 0));
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Infos(76)});
    EXPECT_FALSE(editor->MembersChanged);
    EXPECT_FALSE(editor->Modified);
    // Another member first: then the first may go.
    Check(*editor, 1, true);
    Check(*editor, 0, false);
    EXPECT_FALSE(IsChecked(*editor, 0));
    editor->btnAnnuler->click();
    Pump();

    // Operator 1 may leave the group empty, and no message appears. Such a group then has no
    // member rows and drops out of the list.
    LogIn(1, -1);
    editor = Show(1);
    sink_.Clear();
    Check(*editor, 0, false);
    EXPECT_FALSE(IsChecked(*editor, 0));
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_TRUE(editor->MembersChanged);
}

// The cell keeps the member's `HRU_ID`: of two schedules with one label the chosen one is
// stored, and a schedule outside the operator's list survives a save that changed another row.
TEST_F(ReaderGroupTest, CellsKeepTheSchedulesTheyHold) {
    AddReader(0, 1);
    AddReader(1, 1);
    AddReader(2, 1);
    AddSchedule(5, "Jour", 1);
    AddSchedule(6, "Jour", 1);
    AddSchedule(9, "Nuit", 2); // outside the operator's sectors
    AddGroup(1, "Hall", {{0, 9}});
    LogIn(2, 1, kKey, RightModify);
    auto* editor = Show(1);
    EXPECT_EQ(Entry(*editor, "Nuit"), -1);
    // The cell is blank because the label of schedule 9 is not among the offered ones; its id is
    // still held behind the cell, as the save below shows.
    EXPECT_EQ(Row(*editor, editor->RowOfReader(0))[7], "");
    Check(*editor, 1, true);
    Check(*editor, 2, true);
    // The second "Jour" is schedule 6 or 5, whichever the list gives second.
    const qint32 second = editor->Schedules[Entry(*editor, "Jour") + 1].second;
    ASSERT_EQ(editor->Schedules[Entry(*editor, "Jour") + 1].first, "Jour");
    // Calls the handler with the grid row and the index in Schedules, as a choice in the drop-down
    // does. Passing the index rather than the label is what keeps two equal labels apart.
    editor->AdvStringGrid1ComboChange(editor->RowOfReader(2), Entry(*editor, "Jour") + 1);
    EXPECT_TRUE(editor->AdvStringGrid1->item(editor->RowOfReader(2), Editor::colView)
                    ->data(Qt::DecorationRole)
                    .isValid());
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    // Reader 0 keeps the unlisted schedule 9 through the rewrite, reader 1 was checked without a
    // choice and gets 0, and reader 2 gets the id picked above.
    EXPECT_EQ(Members(1), (QStringList{"0:9", "1:0", QStringLiteral("2:%1").arg(second)}));

    // "Aucun" chosen: schedule 0, no view picture.
    editor = Show(1);
    editor->AdvStringGrid1ComboChange(editor->RowOfReader(2), 0);
    EXPECT_FALSE(editor->AdvStringGrid1->item(editor->RowOfReader(2), Editor::colView)
                     ->data(Qt::DecorationRole)
                     .isValid());
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Members(1), (QStringList{"0:9", "1:0", "2:0"}));
}

// The "Horaire" editor: leaving the drop-down without a choice keeps the cell (an unlisted
// schedule too); a choice goes through the window's handler.
TEST_F(ReaderGroupTest, TheScheduleDropDownChangesACellOnlyByAChoice) {
    AddReader(0, 1);
    AddReader(1, 1);
    AddSchedule(5, "Jour", 1);
    AddSchedule(9, "Nuit", 2);
    AddGroup(1, "Hall", {{0, 9}, {1, 5}});
    LogIn(2, 1, kKey, RightModify);
    auto* editor = Show(1);
    // The delegate is driven by hand through create, fill and write back, the three steps the
    // table itself takes when a cell is edited. No real drop-down has to be opened.
    QAbstractItemDelegate* delegate =
        editor->AdvStringGrid1->itemDelegateForColumn(Editor::colSchedule);
    ASSERT_NE(delegate, nullptr);
    for (const qint32 reader : {0, 1}) {
        SCOPED_TRACE(reader);
        const QModelIndex cell = editor->AdvStringGrid1->model()->index(editor->RowOfReader(reader),
                                                                        Editor::colSchedule);
        // The viewport is the parent, but the unique_ptr deletes the combo at the end of the pass,
        // before the viewport could.
        std::unique_ptr<QWidget> combo(
            delegate->createEditor(editor->AdvStringGrid1->viewport(), {}, cell));
        auto* list = qobject_cast<QComboBox*>(combo.get());
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->isEditable());
        EXPECT_EQ(list->count(), editor->Schedules.size());
        delegate->setEditorData(list, cell);
        // Reader 0 holds schedule 9, which is not offered, so nothing is selected: -1. Falling
        // back to entry 0 here would turn the member's schedule into none on leaving the cell.
        EXPECT_EQ(list->currentIndex(), reader == 0 ? -1 : Entry(*editor, "Jour"));
        delegate->setModelData(list, editor->AdvStringGrid1->model(), cell);
        // Writing back an unchanged selection must not mark the grid, neither for the unlisted
        // schedule nor for the listed one.
        EXPECT_FALSE(editor->MembersChanged);
    }
    const QModelIndex cell =
        editor->AdvStringGrid1->model()->index(editor->RowOfReader(0), Editor::colSchedule);
    std::unique_ptr<QWidget> combo(
        delegate->createEditor(editor->AdvStringGrid1->viewport(), {}, cell));
    auto* list = static_cast<QComboBox*>(combo.get());
    delegate->setEditorData(list, cell);
    // A real choice replaces even the unlisted schedule: reader 0 goes from 9 to 5 in the saved
    // rows, while reader 1 keeps its 5.
    list->setCurrentIndex(Entry(*editor, "Jour"));
    delegate->setModelData(list, editor->AdvStringGrid1->model(), cell);
    EXPECT_TRUE(editor->MembersChanged);
    EXPECT_EQ(Row(*editor, editor->RowOfReader(0))[7], "Jour");
    editor->btnValider->click();
    Pump();
    EXPECT_EQ(Members(1), (QStringList{"0:5", "1:5"}));
}

// One record per target controller with that controller's 64 reader slots.
TEST_F(ReaderGroupTest, ASavedGroupGoesToEachTargetAsItsOwnRecord) {
    TwoTargets();
    // Reader 3 is slot 3 of controller 1. Readers 130 and 131 belong to controller 3, in slots 130
    // - 128 = 2 and 3.
    AddReader(3, 1);
    AddReader(130, 1);
    AddReader(131, 1);
    AddSchedule(5, "Jour");
    AddGroup(1, "Hall", {{3, 5}, {130, 0}});
    AddGroup(2, "Autre", {{131, 0}}); // stays 0 in group 1's records
    auto* editor = Show(1);
    ASSERT_FALSE(editor->Label_Maj_Auto->isHidden());
    editor->edLibelle->setText("Accueil");
    editor->btnValider->click();
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(LiveUpdate().RecordLabel, "Accueil");
    // The sending goes on after the window has closed, so the payloads may be compared only once
    // the live update is free again.
    ASSERT_TRUE(WaitUntilFree());

    // Builds the record with a single slot filled: the label is padded with zero bytes to 17, and
    // 64 reader bytes end the frame. A member with schedule 5 has the value 105, a member without
    // a schedule 1, and a reader outside the group 0.
    auto expected = [](int slot, int value) {
        QByteArray frame = Bytes({0x04, 0x0D, 0x00, 0x00, 0x00, 0x56, 'O'});
        frame += QByteArray("Accueil").leftJustified(17, '\0');
        frame += Bytes({0x00, 0x00, 0x00, 0x01});
        QByteArray readers(64, '\0');
        readers[slot] = char(value);
        return frame + readers;
    };
    const QList<QByteArray> a = TwoControllers::Payloads(controllers_.a);
    const QList<QByteArray> b = TwoControllers::Payloads(controllers_.b);
    // One payload for each simulator: a controller must not also receive the record meant for the
    // other.
    ASSERT_EQ(a.size(), 1);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(a[0].toHex(' '), expected(3, 105).toHex(' '));
    EXPECT_EQ(b[0].toHex(' '), expected(130 % 64, 1).toHex(' '));
    // The login carries the number of the controller being addressed, which shows that the records
    // were not merely sent to the right sockets by luck of order.
    EXPECT_EQ(TwoControllers::LoginNumbers(controllers_.a), QList<int>{1});
    EXPECT_EQ(TwoControllers::LoginNumbers(controllers_.b), QList<int>{3});
    EXPECT_TRUE(LiveUpdate().AllAcknowledged());
}

TEST_F(ReaderGroupTest, DeletingAGroupSendsItsDeleteRecordToEveryTarget) {
    TwoTargets();
    AddReader(0, 1);
    AddGroup(1, "Hall", {{0, 0}});
    auto* list = Open<TfrmGroupeLecteurs>();
    // Makes sure that item 0 really is group 1 before it is selected for deletion.
    ASSERT_EQ(ItemOf(*list, 1), 0);
    list->SelectedIndex = 0;
    sink_.Clear();
    // The answer has to be in place beforehand, because the action asks its question while it
    // runs.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionSupprimerExecute();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(165) + "\n'Hall'"});
    // The member rows go with the group; left behind, they would still feed the list, which is
    // built from them.
    EXPECT_EQ(Count("T_GRP_LECTEURS_GRL"), 0);
    EXPECT_EQ(Count("TJ_GRL_LEC"), 0);
    EXPECT_EQ(LiveUpdate().RecordLabel, "Hall");
    ASSERT_TRUE(WaitUntilFree());
    const QByteArray frame = Bytes({0x04, 0x0D, 0x00, 0x00, 0x00, 0x01, 0x00});
    // Taking the first payload by value gives an empty array if nothing arrived, so a missing
    // record shows as a failed comparison and not as an access out of range.
    for (ControllerSimulator* simulator : {&controllers_.a, &controllers_.b})
        EXPECT_EQ(TwoControllers::Payloads(*simulator).value(0).toHex(' '), frame.toHex(' '));
}

// Three states in turn: no reader at all, one reader, and one reader but no right to add. The
// button stays visible when it is disabled.
TEST_F(ReaderGroupTest, AjouterNeedsReadersAndTheRightToAdd) {
    auto* list = Open<TfrmGroupeLecteurs>();
    EXPECT_EQ(list->ReaderCount(), 0);
    EXPECT_FALSE(list->ActionNouveau->isEnabled());
    EXPECT_TRUE(list->ActionNouveau->isVisible());
    list->SubWindow()->close();
    Pump();

    AddReader(0, 1);
    list = Open<TfrmGroupeLecteurs>();
    EXPECT_TRUE(list->ActionNouveau->isEnabled());
    list->SubWindow()->close();
    Pump();

    // Reader 0 lies in this operator's sector, so the missing right to add is the one thing left
    // that can disable the action.
    LogIn(2, 1, kKey, RightModify | RightDelete);
    list = Open<TfrmGroupeLecteurs>();
    EXPECT_FALSE(list->ActionNouveau->isEnabled());
}

// Ajouter opens a new group down to 32 pixels above the bottom of the main window; dropping
// it deletes the row and still tells the list, which reloads.
TEST_F(ReaderGroupTest, ANewGroupCancelledIsDeletedAndStillReported) {
    AddReader(0, 1);
    auto* list = Open<TfrmGroupeLecteurs>();
    list->ActionNouveauExecute();
    Pump();
    // With the group table empty the new group takes number 1, and the list can find its editor
    // under that number. The default label ends in the same number.
    QWidget* found = list->FindEditor(1);
    auto* editor = qobject_cast<Editor*>(found);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->CreatedHere);
    EXPECT_EQ(editor->edLibelle->text(), MessageTable::Textes(24) + " 1");
    const QMdiSubWindow* frame = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
    // QRect::bottom gives top + height - 1, hence the 1 added to get the real lower edge.
    EXPECT_EQ(frame->geometry().bottom() + 1, Area()->height() - 32);

    // Cancelling may delete the editor, and then the QPointer turns null, which IsOpen accepts.
    QPointer<Editor> alive(editor);
    editor->btnAnnuler->click();
    Pump();
    EXPECT_FALSE(IsOpen(alive));
    EXPECT_EQ(Count("T_GRP_LECTEURS_GRL"), 0);

    // The owner hears of it.
    auto* dropped = Show(0);
    ASSERT_TRUE(dropped->CreatedHere);
    dropped->btnAnnuler->click();
    Pump();
    EXPECT_EQ(owner_.saved, QList<qint64>{1});
}

TEST_F(ReaderGroupTest, AFullTableClosesTheNewWindowSilently) {
    AddReader(0, 1);
    // Takes the numbers 1 to 255, which leaves no free one for a new group.
    for (int id = 1; id <= 255; ++id)
        Exec("INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE) VALUES (?, ?)",
             {id, QStringLiteral("G%1").arg(id)});
    sink_.Clear();
    // Built here rather than with Show, because the window closes itself while events are pumped
    // and the QPointer must already be watching it by then.
    QPointer<Editor> editor(new TfrmGroupeLecteursEditionM(&owner_, session_.get(), 0, context_));
    EditionWindowLookup::Place(Area(), editor, QPoint(10, 10));
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_EQ(Count("T_GRP_LECTEURS_GRL"), 255);
}

TEST_F(ReaderGroupTest, TheViewColumnOpensTheUserScheduleEditor) {
    AddReader(0, 1);
    AddReader(1, 1);
    AddSchedule(5, "Jour");
    AddGroup(1, "Hall", {{0, 5}, {1, 0}});
    HomeWindowFactory factory;
    QList<int> opened;
    factory.Register("TfrmHUtilEdition", [&opened](QWidget*, Session*, int id) -> QWidget* {
        opened << id;
        return nullptr;
    });
    context_.windows = &factory;
    auto* editor = Show(1);
    // Neither click may open anything: reader 1 has no schedule to view, and the schedule column
    // is for choosing, not viewing.
    editor->AdvStringGrid1ClickCell(editor->RowOfReader(1), Editor::colView);
    editor->AdvStringGrid1ClickCell(editor->RowOfReader(0), Editor::colSchedule);
    EXPECT_TRUE(opened.isEmpty());
    editor->AdvStringGrid1ClickCell(editor->RowOfReader(0), Editor::colView);
    // The id handed over is that of the schedule, 5, not the reader number 0 or the row.
    EXPECT_EQ(opened, QList<int>{5});
}

// Goes through the program's own registration, so the key, the class behind it and the properties
// set on the window are checked together.
TEST_F(ReaderGroupTest, TheProgramsRegistrationOpensTheReaderGroupList) {
    HomeWindowFactory factory;
    RegisterAccessWindows(factory, context_);
    std::unique_ptr<QWidget> window(factory.Create(kKey, home_.get(), session_.get()));
    auto* list = qobject_cast<TfrmGroupeLecteurs*>(window.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), "frmGroupeLecteurs");
    EXPECT_EQ(list->property("HelpContext").toInt(), 7007);
}

// The list's statement for an operator other than operator 1 counts the members in one grouped
// pass; it gives the rows of the two correlated counts it replaced, whatever the mask.
TEST_F(ReaderGroupTest, TheGroupedMemberCountGivesTheRowsOfTheCorrelatedCounts) {
    AddReader(0, 1);
    AddReader(1, 3);
    AddReader(2, 2);
    AddReader(3, -1);
    // Sets just the highest of 32 bits, which is the sign bit once the mask is bound as an
    // INTEGER.
    AddReader(4, qint64(0x80000000));
    AddGroup(1, "Hall", {{0, 0}});
    AddGroup(2, "Mixte", {{0, 0}, {1, 0}});
    AddGroup(3, "Vide", {});
    // The same reader twice with different schedules: both counts work on member rows, 2 against
    // 2. A grouped count of distinct readers on one side alone would lose this group.
    AddGroup(4, "Quai", {{2, 0}, {2, 5}});
    AddGroup(5, "Perdu", {{77, 0}, {0, 0}});
    AddGroup(6, "Tous", {{3, 0}});
    AddGroup(7, "Haut", {{4, 0}, {0, 0}});
    // A group is listed when the number of its member rows whose reader lies within the mask
    // equals the number of all its member rows. A missing reader joins as null and is not counted,
    // so Perdu has 1 against 2. The mask is bound twice, once for the overlap and once for the
    // bits outside it.
    const QString correlated =
        QStringLiteral("SELECT distinct t_grp_lecteurs_grl.grl_id, t_grp_lecteurs_grl.grl_libelle,"
                       "t_grp_lecteurs_grl.GRL_VALIDE FROM TJ_GRL_LEC as tj1"
                       " LEFT JOIN t_grp_lecteurs_grl on (t_grp_lecteurs_grl.grl_id = tj1.grl_id)"
                       " LEFT JOIN lecteurs on (lecteurs.num_lect = tj1.num_lect)  WHERE("
                       " SELECT COUNT(*) FROM TJ_GRL_LEC as tj2"
                       " LEFT JOIN lecteurs on (lecteurs.num_lect = tj2.num_lect)"
                       " WHERE (BIN_AND(lecteurs.SOCIETE,CAST(? AS INTEGER)) != 0) "
                       " AND (BIN_AND(lecteurs.SOCIETE,BIN_NOT(CAST(? AS INTEGER))) = 0) "
                       "  AND tj2.grl_id = tj1.grl_id ) =  "
                       "(SELECT COUNT(*) FROM TJ_GRL_LEC as tj3 where tj3.grl_id = tj1.grl_id ) "
                       " ORDER BY GRL_LIBELLE ASC");
    // Binds the values in the order of the question marks and turns each row into one text, so two
    // result sets compare as plain lists, order included.
    auto rows = [this](const QString& sql, const QVariantList& values) {
        QSqlQuery query(Site().ConnexionSite());
        EXPECT_TRUE(query.prepare(sql)) << sql.toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        QStringList found;
        EXPECT_TRUE(QueryRows::Read(query, [&] {
            found << query.value(0).toString() + "|" + query.value(1).toString() + "|" +
                         query.value(2).toString();
        })) << QueryRows::Error(query).toStdString();
        return found;
    };
    // Mask 0 overlaps no reader and gives no rows. Mask 5 covers sectors 1 and 3 and gives Hall
    // alone, since reader 1 of Mixte also has sector 2.
    for (const qint32 mask : {1, 2, 3, -1, 0, qint32(0x80000000), 5}) {
        SCOPED_TRACE(mask);
        QVariantList values;
        // The statement fills the list of values to bind and carries no sorting of its own, so the
        // same ORDER BY as above is added.
        const QString grouped = TdmSite::ReaderGroupRowsStatement({2, mask}, values) +
                                QStringLiteral(" ORDER BY GRL_LIBELLE ASC");
        const QStringList expected = rows(correlated, {mask, mask});
        EXPECT_EQ(rows(grouped, values), expected);
        // The fixed sizes keep the comparison from passing merely because both statements return
        // nothing.
        if (mask == -1)
            EXPECT_EQ(expected.size(), 5); // every group whose readers all exist
        if (mask == 3)
            EXPECT_EQ(expected.size(), 3); // Hall, Mixte, Quai
    }
}

} // namespace
} // namespace tess::test
