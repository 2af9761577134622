// The window of the output module outputs: where an output number is connected and the cell
// checks, then the window on a real site database: the grid, the schedule column and its view,
// the refused entries, and what the close rules write (only the rows that differ).
#include "workstation/access/ModuleOutputs.h"
#include "common/texts/MessageTable.h"
#include "tests/access/EquipmentFixture.h"
#include "workstation/access/EquipmentChanges.h"
#include "workstation/access/TForm_Sorties_4390.h"

#include <QAbstractItemDelegate>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <memory>

namespace tess::test {
namespace {

using Grid = TForm_Sorties_4390;

// The expected values fit 512 outputs to a controller, 128 to a bus and 8 to an address. For 812,
// 811 / 512 = 1 rest 299 gives controller 2; 299 / 128 = 2 rest 43 gives bus 3; 43 / 8 = 5 rest 3
// gives address 5 and output 4. Addresses count from 0, the others from 1, so 5120 ends on address
// 15.
TEST(ModuleOutputs, PositionsAndCellChecks) {
    EXPECT_EQ(ModuleOutputs::Controller(812), 2);
    EXPECT_EQ(ModuleOutputs::Bus(812), 3);
    EXPECT_EQ(ModuleOutputs::Address(812), 5);
    EXPECT_EQ(ModuleOutputs::Output(812), 4);
    EXPECT_EQ(ModuleOutputs::Output(1), 1);
    EXPECT_EQ(ModuleOutputs::Controller(5120), 10);
    EXPECT_EQ(ModuleOutputs::Address(5120), 15);

    // Both checks refuse an empty cell. A delay is a whole number from 0 to 240, while a label may
    // be any of these numbers as text. "Porte parking 12" has exactly the 16 characters allowed,
    // and one more is refused.
    const struct {
        const char* text;
        bool label;
        bool delay;
    } cells[] = {{"", false, false},
                 {"0", true, true},
                 {"240", true, true},
                 {"241", true, false},
                 {"abc", true, false},
                 {"-1", true, false},
                 {"Entrée", false, false},
                 {"Porte parking 12", true, false},
                 {"Porte parking 123", false, false}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ModuleOutputs::ValidLabel(QString::fromUtf8(c.text)), c.label);
        EXPECT_EQ(ModuleOutputs::ValidDelay(QString::fromUtf8(c.text)), c.delay);
    }
}

// The window runs against the site database with two things replaced: the schedule window, whose
// ids are collected in views, and the modal loop. Expectations look at the grid through the output
// number and at the table through SQL, so what is shown and what is stored are checked apart.
class ModuleOutputsTest : public EquipmentFixture {
protected:
    void SetUp() override {
        EquipmentFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this line
        // the setup would go on with a half-built fixture.
        ASSERT_FALSE(HasFatalFailure());
        // A plain dialog takes the place of the schedule window. The id it was asked for is noted
        // when the window is created.
        factory_.Register(QStringLiteral("TfrmHorAutoEdition"),
                          [this](QWidget* owner, Session*, int id) {
                              views << id;
                              return new QDialog(owner);
                          });
    }
    // Controller 2, bus 3, address 5: outputs 809 to 816.
    void AddModule() {
        // The controller comes first, as the module is added to it. The first output is 1 * 512 +
        // 2 * 128 + 5 * 8 + 1 = 809.
        AddController(2, "6170");
        ASSERT_TRUE(EquipmentChanges::AddModule(Site(), 2, 3, EquipmentChanges::ModelVxm4390, 5));
    }
    void AddSchedule(int id, const char* label) {
        Exec("INSERT INTO T_HORAIRES_AUTOMATISMES_HRA (HRA_ID, HRA_LIBELLE) VALUES (?, ?)",
             {id, QString::fromLatin1(label)});
    }
    // Without an argument the window keeps its own way of reading the schedules. A given function
    // has to be in place before show(), so that the grid is filled from it.
    std::unique_ptr<Grid> Open(std::function<bool(TextObjectList&)> schedules = {}) {
        auto window = std::make_unique<Grid>(nullptr, session_.get(), context_);
        // Returns at once; a real modal loop would wait for an operator.
        window->RunModal = [](QDialog&) { return int(QDialog::Rejected); };
        if (schedules)
            window->ReadSchedules = std::move(schedules);
        window->show();
        Pump();
        return window;
    }
    // Looks for the output number, so callers need not know how the grid is sorted. It gives -1
    // for an output that is not listed.
    static int RowOf(const Grid& window, int number) {
        for (int row = 0; row < window.AdvStringGrid1->rowCount(); ++row)
            if (window.AdvStringGrid1->item(row, Grid::ColNumber)->text().toInt() == number)
                return row;
        return -1;
    }
    // The output must be in the grid: the item is used without a check, and row -1 has none.
    static QString Cell(const Grid& window, int number, int column) {
        return window.AdvStringGrid1->item(RowOf(window, number), column)->text();
    }
    static bool HasPicture(const Grid& window, int number) {
        return !window.AdvStringGrid1->item(RowOf(window, number), Grid::ColView)
                    ->data(Qt::DecorationRole)
                    .isNull();
    }
    // Gives the position in the combo, not the schedule's id. Of two schedules with the same label
    // the first is found.
    static int Entry(const Grid& window, const QString& label) {
        for (qsizetype i = 0; i < window.Schedules().size(); ++i)
            if (window.Schedules()[i].first == label)
                return int(i);
        return -1;
    }
    // A column name cannot be a bound value, so it is put into the text; the number is bound. The
    // result stays a variant so that callers can tell NULL from 0.
    QVariant Column(int number, const char* column) {
        return Scalar(QStringLiteral("SELECT %1 FROM T_SORTIES_VXM WHERE NUM_SORT = ?")
                          .arg(QLatin1String(column)),
                      {number});
    }
    void Set(int number, const char* column, const QVariant& value) {
        Exec(QStringLiteral("UPDATE T_SORTIES_VXM SET %1 = ? WHERE NUM_SORT = ?")
                 .arg(QLatin1String(column)),
             {value, number});
    }
    // close() goes through the close event like the box in the title bar, so the save question and
    // the close rules apply.
    static void CloseBox(Grid& window) {
        window.close();
        QCoreApplication::processEvents();
    }

    QList<int> views;
};

// No module was added, so there is no output to list, and that is no error: no message appears.
TEST_F(ModuleOutputsTest, ASiteWithoutOutputModulesShowsTheHeaderOnly) {
    const auto window = Open();
    EXPECT_EQ(window->AdvStringGrid1->rowCount(), 0);
    ASSERT_EQ(window->AdvStringGrid1->columnCount(), 9);
    EXPECT_EQ(window->AdvStringGrid1->horizontalHeaderItem(7)->text(), "Horaire");
    EXPECT_EQ(window->windowTitle(), "Sorties VXM 4390");
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

TEST_F(ModuleOutputsTest, TheGridShowsEveryOutputWithItsSchedule) {
    AddModule();
    AddSchedule(7, "Nuit");
    AddSchedule(3, "Jour");
    // 812 is stored with 0, meaning no schedule, and 813 with a real id. The two rows show both
    // forms of the schedule column and of the view column.
    Set(812, "HORL_AUTO", 0);
    Set(813, "HORL_AUTO", 7);
    Set(813, "TEMPO", 30);
    // Takes output 816 out of the kind the window lists, which leaves 7 of the module's 8.
    Exec("UPDATE T_SORTIES_VXM SET REF = '1' WHERE NUM_SORT = 816");
    const auto window = Open();
    ASSERT_EQ(window->AdvStringGrid1->rowCount(), 7) << "only the outputs of kind 2";
    const int row = RowOf(*window, 812);
    ASSERT_GE(row, 0);
    QStringList position;
    // Relies on the columns from ColNumber to ColOutput standing side by side in this order.
    for (int c = Grid::ColNumber; c <= Grid::ColOutput; ++c)
        position << window->AdvStringGrid1->item(row, c)->text();
    EXPECT_EQ(position, (QStringList{"812", "2", "3", "5", "4"}));
    EXPECT_EQ(Cell(*window, 812, Grid::ColSchedule), MessageTable::Textes(25));
    EXPECT_FALSE(HasPicture(*window, 812));
    EXPECT_EQ(Cell(*window, 813, Grid::ColSchedule), "Nuit");
    EXPECT_EQ(Cell(*window, 813, Grid::ColDelay), "30");
    EXPECT_TRUE(HasPicture(*window, 813));
    EXPECT_FALSE(window->AdvStringGrid1CanEditCell(row, Grid::ColNumber));
    EXPECT_TRUE(window->AdvStringGrid1CanEditCell(row, Grid::ColSchedule));
    EXPECT_FALSE(window->AdvStringGrid1CanEditCell(row, Grid::ColView));

    // Column 8 opens the row's schedule; a row on "Aucun" opens nothing.
    window->AdvStringGrid1ClickCell(RowOf(*window, 813), Grid::ColView);
    window->AdvStringGrid1ClickCell(row, Grid::ColView);
    window->AdvStringGrid1ClickCell(RowOf(*window, 813), Grid::ColSchedule);
    EXPECT_EQ(views, QList<int>{7});
}

TEST_F(ModuleOutputsTest, ANewScheduleIsStoredWithNothingElseChanged) {
    AddModule();
    AddSchedule(7, "Nuit");
    Set(812, "HORL_AUTO", 0);
    const auto window = Open();
    const int row = RowOf(*window, 812);
    // The combo hands over a position in the list. Entry 0 is the one for no schedule, so choosing
    // it takes the picture away again.
    window->AdvStringGrid1ComboChange(row, Entry(*window, "Nuit"));
    EXPECT_TRUE(HasPicture(*window, 812));
    window->AdvStringGrid1ComboChange(row, 0);
    EXPECT_FALSE(HasPicture(*window, 812));
    window->AdvStringGrid1ComboChange(row, Entry(*window, "Nuit"));
    EXPECT_TRUE(window->Modified);
    window->btnValider->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), int(QDialog::Accepted));
    // The stored value is the schedule's id 7, not its position in the combo.
    EXPECT_EQ(Column(812, "HORL_AUTO").toInt(), 7);
    EXPECT_EQ(Column(812, "LIBELLE").toString(), "Sortie 812");
    EXPECT_TRUE(Column(811, "HORL_AUTO").isNull()) << "the other rows are not written";
    // Checked with isNull because toInt would read NULL as 0 and miss a row that was written back.
    EXPECT_TRUE(Column(811, "TEMPO").isNull());
}

// A refused entry has three effects to check: false as result, one message, and a cell and
// Modified flag left as they were.
TEST_F(ModuleOutputsTest, RefusedEntriesLeaveTheCellAndAnnulerLeavesEveryRow) {
    AddModule();
    Set(812, "TEMPO", 5);
    const auto window = Open();
    const int row = RowOf(*window, 812);
    const struct {
        int column;
        const char* value;
    } refused[] = {{Grid::ColDelay, "241"},
                   {Grid::ColDelay, "abc"},
                   {Grid::ColLabel, ""},
                   {Grid::ColLabel, "Entrée"}};
    for (const auto& r : refused)
        EXPECT_FALSE(window->AdvStringGrid1CellValidate(row, r.column, QString::fromUtf8(r.value)))
            << r.value;
    // One message for each of the four entries.
    EXPECT_EQ(sink_.Texts(), QStringList(4, QStringLiteral("erreur de saisie")));
    EXPECT_FALSE(window->Modified);
    EXPECT_EQ(Cell(*window, 812, Grid::ColDelay), "5");
    EXPECT_EQ(Cell(*window, 812, Grid::ColLabel), "Sortie 812");

    // 240 is the highest delay accepted.
    EXPECT_TRUE(window->AdvStringGrid1CellValidate(row, Grid::ColDelay, "240"));
    EXPECT_TRUE(window->AdvStringGrid1CellValidate(row, Grid::ColLabel, "Portail"));
    EXPECT_TRUE(window->Modified);
    sink_.Clear();
    // Annuler drops the edits without the question that the close box asks.
    window->btnAnnuler->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), int(QDialog::Rejected));
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_EQ(Column(812, "TEMPO").toInt(), 5);
    EXPECT_EQ(Column(812, "LIBELLE").toString(), "Sortie 812");
}

// Goes through the three answers: Cancel keeps the window with its edits, No closes it and drops
// them, Yes writes them.
TEST_F(ModuleOutputsTest, TheCloseBoxAsksAfterEditsOnly) {
    AddModule();
    auto window = Open();
    window->AdvStringGrid1CellValidate(RowOf(*window, 809), Grid::ColLabel, "Portail");
    sink_.ScriptAnswer(MessageAnswer::Cancel);
    CloseBox(*window);
    EXPECT_TRUE(window->isVisible());
    sink_.ScriptAnswer(MessageAnswer::No);
    CloseBox(*window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Column(809, "LIBELLE").toString(), "Sortie 809");
    // Two attempts to close, two questions.
    EXPECT_EQ(sink_.Texts(), QStringList(2, MessageTable::Textes(27)));

    // The assignment destroys the first window, and the new one reads the rows again, so the
    // dropped label is not in it.
    window = Open();
    window->AdvStringGrid1CellValidate(RowOf(*window, 809), Grid::ColLabel, "Portail");
    sink_.ScriptAnswer(MessageAnswer::Yes);
    CloseBox(*window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Column(809, "LIBELLE").toString(), "Portail");
    EXPECT_EQ(Column(809, "TEMPO").toInt(), 0) << "a written row's blank delay is 0";
}

TEST_F(ModuleOutputsTest, ClosingWithoutEditsWritesNothingWhateverTheScheduleList) {
    // Three ways the shown text cannot lead back to the stored id: two schedules share a label,
    // one id is no longer in the list, and the list may fail to load. Finding the id again by
    // label could turn the 7 of output 812 into 3.
    AddModule();
    AddSchedule(3, "Nuit");
    AddSchedule(7, "Nuit");
    Set(812, "HORL_AUTO", 7);
    Set(813, "HORL_AUTO", 3);
    Set(814, "HORL_AUTO", 9); // deleted meanwhile
    // A read that breaks off after its first entry. The window must not take this partial list for
    // the whole one.
    const std::function<bool(TextObjectList&)> failedRead = [](TextObjectList& list) {
        list.append({QStringLiteral("Jour"), 1});
        return false;
    };
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed);
        // Both branches need the same type; the empty function leaves the window's own reader in
        // place.
        const auto window = Open(failed ? failedRead : std::function<bool(TextObjectList&)>{});
        EXPECT_EQ(Cell(*window, 812, Grid::ColSchedule), failed ? "" : "Nuit");
        EXPECT_EQ(Cell(*window, 814, Grid::ColSchedule), "");
        CloseBox(*window);
        EXPECT_FALSE(window->isVisible());
        // Nothing was edited, so closing asks no question, even when a schedule cell is blank.
        EXPECT_TRUE(sink_.Texts().isEmpty());
        EXPECT_EQ(Column(812, "HORL_AUTO").toInt(), 7);
        EXPECT_EQ(Column(813, "HORL_AUTO").toInt(), 3);
        EXPECT_EQ(Column(814, "HORL_AUTO").toInt(), 9);
        EXPECT_TRUE(Column(809, "TEMPO").isNull());
        EXPECT_TRUE(Column(809, "HORL_AUTO").isNull());
    }

    // An edit of another cell of the row keeps its schedule too.
    const auto window = Open();
    // Row 812 is written this time because of its delay, and the schedule has to go back as id 7,
    // not as the first "Nuit".
    window->AdvStringGrid1CellValidate(RowOf(*window, 812), Grid::ColDelay, "12");
    window->btnValider->click();
    EXPECT_EQ(Column(812, "HORL_AUTO").toInt(), 7);
    EXPECT_EQ(Column(812, "TEMPO").toInt(), 12);
}

// Drives the delegate through the calls a table view makes, without mouse or focus: create the
// editor, load it, change it, hand the value back.
TEST_F(ModuleOutputsTest, TheCellEditorsCommitOnlyAcceptedEntries) {
    AddModule();
    const auto window = Open();
    QTableWidget* grid = window->AdvStringGrid1;
    const int row = RowOf(*window, 812);
    // Types `text` into the label cell's editor, or `value` into the delay's, and leaves it.
    const auto edit = [&](int column, const QString& text, int value) {
        const QModelIndex index = grid->model()->index(row, column);
        QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(index);
        // The view normally destroys the editor. Here nobody else does, so the pointer owns it.
        std::unique_ptr<QWidget> editor(
            delegate->createEditor(grid->viewport(), QStyleOptionViewItem(), index));
        delegate->setEditorData(editor.get(), index);
        // The delay column is recognised by its spin box. The other branch expects a line edit and
        // uses it without a check.
        if (auto* spin = qobject_cast<QSpinBox*>(editor.get())) {
            // Editor and cell check have the same limits, 240 for the delay and 16 characters for
            // the label.
            EXPECT_EQ(spin->maximum(), 240);
            spin->setValue(value);
        } else {
            auto* line = qobject_cast<QLineEdit*>(editor.get());
            EXPECT_EQ(line->maxLength(), 16);
            line->setText(text);
        }
        // The entry is checked at this step, and only an accepted one reaches the grid.
        delegate->setModelData(editor.get(), grid->model(), index);
    };
    edit(Grid::ColLabel, QString::fromUtf8("Entrée"), 0);
    EXPECT_EQ(Cell(*window, 812, Grid::ColLabel), "Sortie 812");
    EXPECT_EQ(sink_.Texts(), QStringList{"erreur de saisie"});
    EXPECT_FALSE(window->Modified);
    edit(Grid::ColLabel, "Sortie 812", 0);
    EXPECT_FALSE(window->Modified) << "an unchanged cell is no entry";
    edit(Grid::ColLabel, "Portail", 0);
    edit(Grid::ColDelay, QString(), 45);
    EXPECT_EQ(Cell(*window, 812, Grid::ColLabel), "Portail");
    EXPECT_EQ(Cell(*window, 812, Grid::ColDelay), "45");
    EXPECT_TRUE(window->Modified);
    window->btnValider->click();
    EXPECT_EQ(Column(812, "LIBELLE").toString(), "Portail");
    EXPECT_EQ(Column(812, "TEMPO").toInt(), 45);
}

// A row this window did not edit is not written back as it was shown: another workstation's
// change since the window opened stays.
TEST_F(ModuleOutputsTest, ASaveKeepsWhatAnotherUserChangedInARowNotEditedHere) {
    AddModule();
    AddSchedule(7, "Nuit");
    const auto window = Open();
    // Written after the window was opened, so its grid still holds the old values of these three
    // rows. A save of every row would put them back.
    Set(810, "LIBELLE", "Quai");
    Set(811, "TEMPO", 90);
    Set(813, "HORL_AUTO", 7);
    window->AdvStringGrid1CellValidate(RowOf(*window, 812), Grid::ColLabel, "Portail");
    window->btnValider->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Column(812, "LIBELLE").toString(), "Portail");
    EXPECT_EQ(Column(810, "LIBELLE").toString(), "Quai");
    EXPECT_EQ(Column(811, "TEMPO").toInt(), 90);
    EXPECT_EQ(Column(813, "HORL_AUTO").toInt(), 7);
}

TEST_F(ModuleOutputsTest, ARowTheDatabaseRefusesKeepsTheWindowOpen) {
    AddModule();
    // The database now accepts less than the window: 220 passes the cell check (up to 240) and
    // fails in the table. Rows whose delay is NULL do not break the constraint.
    Exec("ALTER TABLE T_SORTIES_VXM ADD CONSTRAINT CK_TEMPO_TEST CHECK (TEMPO <= 200)");
    const auto window = Open();
    // A valid edit in another row, to show that the save is all or nothing.
    window->AdvStringGrid1CellValidate(RowOf(*window, 809), Grid::ColLabel, "Portail");
    window->AdvStringGrid1CellValidate(RowOf(*window, 812), Grid::ColDelay, "220");
    window->btnValider->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(5)});
    EXPECT_EQ(Column(809, "LIBELLE").toString(), "Sortie 809") << "nothing of the save stays";

    // Only the refused delay is entered again. The label of 809 is still held as an edit after the
    // failed save and is written with this one.
    window->AdvStringGrid1CellValidate(RowOf(*window, 812), Grid::ColDelay, "200");
    window->btnValider->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Column(809, "LIBELLE").toString(), "Portail");
    EXPECT_EQ(Column(812, "TEMPO").toInt(), 200);
}

} // namespace
} // namespace tess::test
