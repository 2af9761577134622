// The event filter grid over the installed event catalogue: the filter model presets, operator
// 0's sound presets, an operator's stored rows, the edit rules, the colour pick and the save's
// filter list.
#include "workstation/operators/EventFilterGrid.h"

#include "common/texts/MessageTable.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "workstation/core/TEvenements.h"
#include "workstation/core/TEvenementsPerso.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <set>

using namespace tess;

namespace {

// Fills the grid for a model item and an operator id, then compares it with catalogue objects read
// straight from the same database. With id 0 the model item decides what is shown, while an
// operator with rows of his own gets those instead. Clicks on a colour cell reach a picker
// function that counts its openings and answers with picked_, so no dialog appears. What the save
// would write is read back through FilterList.
class EventFilterGridTest : public test::ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        Connect();
        grid_ = std::make_unique<EventFilterGrid>(sink_);
        // The function reads picked_ at each click, so a test can change the answer between
        // clicks; an empty one acts as a cancelled dialog.
        grid_->SetColourPicker([this](const QColor&) -> std::optional<QColor> {
            ++pickerOpened_;
            return picked_;
        });
    }
    // FilterList holds the shown events, so a hidden one is simply absent. The set loses order and
    // duplicates, so a check on order has to use the list itself.
    std::set<qint32> ShownCodes() const {
        std::set<qint32> codes;
        for (const TEventColourEntry& entry : grid_->FilterList())
            codes.insert(entry.EventId);
        return codes;
    }
    void Toggle(int row, int column) {
        QStandardItem* item = grid_->Model()->item(row, column);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    std::unique_ptr<EventFilterGrid> grid_;
    std::optional<QColor> picked_;
    int pickerOpened_ = 0;
};

TEST_F(EventFilterGridTest, NewOperatorShowsTheExploitantPresets) {
    const TEvenements events(*app_);
    const TEvenementsPerso presets(*app_, 0);
    ASSERT_GT(events.Count(), 0);
    grid_->FillEventFilterGrid(*app_, 2, 0);
    EXPECT_TRUE(sink_.Messages().empty());

    std::set<qint32> expected;
    int soundPresets = 0;
    for (const auto& [code, event] : events.Events()) {
        if (events.InExploitantModel(code))
            expected.insert(code);
        const int row = grid_->RowOf(code);
        ASSERT_GE(row, 0) << code;
        EXPECT_EQ(grid_->ColourValue(row), event.Colour) << code;
        EXPECT_EQ(grid_->Model()->item(row, EventFilterGrid::ColEvent)->text(), event.Name);
        EXPECT_EQ(grid_->Model()->item(row, EventFilterGrid::ColAction)->text(), event.ActionName);
        qint32 colour = 0;
        QString sound;
        // A missing preset row and a sound of "N" both mean no sound. The preset's colour is
        // fetched but not compared, because the grid must show the catalogue's colour.
        const bool son = presets.Find(code, colour, sound) && sound == QStringLiteral("O");
        soundPresets += son;
        EXPECT_EQ(grid_->HasSound(row), son) << code;
    }
    EXPECT_GT(soundPresets, 0);
    // The expected set must be neither empty nor the whole catalogue, otherwise a grid that shows
    // nothing or everything would pass the comparison below.
    EXPECT_FALSE(expected.empty());
    EXPECT_LT(expected.size(), events.Events().size());
    EXPECT_EQ(ShownCodes(), expected);
    EXPECT_FALSE(grid_->IsModified());

    // Headings carry the category captions and come before their kinds.
    ASSERT_TRUE(grid_->IsHeading(0));
    const int first = events.Events().begin()->second.Group;
    EXPECT_EQ(grid_->Model()->item(0, 0)->text(), EventCategoryCaption(first));

    grid_->FillEventFilterGrid(*app_, 0, 0);
    EXPECT_EQ(ShownCodes().size(), events.Events().size());
    grid_->FillEventFilterGrid(*app_, -1, 0);
    EXPECT_TRUE(ShownCodes().empty());
}

TEST_F(EventFilterGridTest, CategoryCaptions) {
    // Categories 1 to 7 take message texts 61 to 67; 0 and 12, outside that range, come back as
    // their own digits.
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(EventCategoryCaption(n), MessageTable::Textes(60 + n)) << n;
    EXPECT_EQ(EventCategoryCaption(1), QStringLiteral("Lecteur contrôle d'accès"));
    EXPECT_EQ(EventCategoryCaption(7), QStringLiteral("Horaires automatismes"));
    EXPECT_EQ(EventCategoryCaption(0), QStringLiteral("0"));
    EXPECT_EQ(EventCategoryCaption(12), QStringLiteral("12"));
}

TEST_F(EventFilterGridTest, StoredRowsDecideAndSaveUnchanged) {
    const TEvenements events(*app_);
    auto it = events.Events().begin();
    // The declarators are evaluated from left to right, so a, b and c are the first three events
    // in catalogue order. The checks by index below rely on that order.
    const qint32 a = it->first, b = (++it)->first, c = (++it)->first;
    AddOperator(9, "Filtre", 3);
    const QString insert =
        QStringLiteral("insert into TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR, OPR_LIB_SON) "
                       "values (?, ?, ?, ?)");
    Exec(insert, {9, a, 255, QStringLiteral("O")});
    Exec(insert, {9, b, qint32(0xFF000008u), QStringLiteral("N")});
    Exec(insert, {9, c, 0x00FF00, QStringLiteral("N")});

    // The Maintenance preset shows everything; the stored rows win.
    grid_->FillEventFilterGrid(*app_, 0, 9);
    EXPECT_EQ(ShownCodes(), (std::set<qint32>{a, b, c}));
    const QList<TEventColourEntry> list = grid_->FilterList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].EventId, a);
    EXPECT_EQ(list[0].Colour, 255);
    EXPECT_EQ(list[0].Sound, QStringLiteral("O"));
    // With its top byte set this value is negative as a qint32; it must come through the list
    // unchanged, not reduced to a plain colour.
    EXPECT_EQ(list[1].Colour, qint32(0xFF000008u));
    EXPECT_EQ(list[1].Sound, QStringLiteral("N"));
    EXPECT_EQ(list[2].Colour, 0x00FF00);
    EXPECT_EQ(grid_->DisplayColour(grid_->RowOf(a)), QColor(255, 0, 0));
    EXPECT_EQ(grid_->DisplayColour(grid_->RowOf(c)), QColor(0, 255, 0));
    EXPECT_EQ(
        grid_->Model()->item(grid_->RowOf(a), EventFilterGrid::ColEvent)->foreground().color(),
        QColor(255, 0, 0));
    EXPECT_FALSE(grid_->IsModified());

    // A new preset drops his colours.
    grid_->FillEventFilterGrid(*app_, 0, 0);
    EXPECT_EQ(grid_->ColourValue(grid_->RowOf(a)), events.Find(a)->Colour);
}

TEST_F(EventFilterGridTest, EditRulesSoundAndColourPick) {
    grid_->FillEventFilterGrid(*app_, 0, 0);
    const qint32 code = grid_->Model()->item(1, EventFilterGrid::ColCode)->text().toInt();
    const int row = grid_->RowOf(code);
    ASSERT_EQ(row, 1);

    // Shown: every cell but the action; headings never.
    for (int col : {1, 3, 4})
        EXPECT_TRUE(grid_->CanEditCell(row, col)) << col;
    EXPECT_FALSE(grid_->CanEditCell(row, EventFilterGrid::ColAction));
    EXPECT_FALSE(grid_->CanEditCell(0, EventFilterGrid::ColEvent));

    // A picked colour is kept, as 0x00BBGGRR.
    picked_ = QColor(0x12, 0x34, 0x56);
    grid_->ClickCell(row, EventFilterGrid::ColColour);
    EXPECT_EQ(pickerOpened_, 1);
    // Red goes into the low byte: 0x12 + (0x34 << 8) + (0x56 << 16) = 0x563412.
    EXPECT_EQ(grid_->ColourValue(row), 0x563412);
    EXPECT_EQ(grid_->DisplayColour(row), QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(grid_->IsModified());
    picked_.reset(); // cancelled: unchanged
    grid_->ClickCell(row, EventFilterGrid::ColColour);
    EXPECT_EQ(grid_->ColourValue(row), 0x563412);

    // "Son" on, then "shown" off clears it; on again leaves it off.
    if (!grid_->HasSound(row))
        Toggle(row, EventFilterGrid::ColSound);
    // The preset may already have set the sound, hence the test before the toggle: a blind toggle
    // could clear it and leave nothing for the hiding to clear.
    ASSERT_TRUE(grid_->HasSound(row));
    Toggle(row, EventFilterGrid::ColEvent);
    EXPECT_FALSE(grid_->IsShown(row));
    EXPECT_FALSE(grid_->HasSound(row));
    Toggle(row, EventFilterGrid::ColEvent);
    EXPECT_TRUE(grid_->IsShown(row));
    EXPECT_FALSE(grid_->HasSound(row));

    // Not shown: only the "shown" box; the colour opens nothing.
    Toggle(row, EventFilterGrid::ColEvent);
    for (int col : {2, 3, 4})
        EXPECT_FALSE(grid_->CanEditCell(row, col)) << col;
    EXPECT_TRUE(grid_->CanEditCell(row, EventFilterGrid::ColEvent));
    EXPECT_FALSE(grid_->Model()->item(row, EventFilterGrid::ColSound)->flags() &
                 Qt::ItemIsUserCheckable);
    grid_->ClickCell(row, EventFilterGrid::ColColour);
    // Still 2, one for the pick and one for the cancelled try: the click on a hidden event did not
    // reach the picker.
    EXPECT_EQ(pickerOpened_, 2);
}

TEST_F(EventFilterGridTest, EmptyCatalogueColourIsTheWindowText) {
    const TEvenements before(*app_);
    const qint32 code = before.Events().begin()->first;
    Exec("update T_EVENEMENTS_LIB set LIB_COULEUR = null where LIB_EV_ID = ?", {code});
    grid_->FillEventFilterGrid(*app_, 0, 0);
    const int row = grid_->RowOf(code);
    EXPECT_EQ(grid_->DisplayColour(row), QApplication::palette().color(QPalette::WindowText));
    bool found = false;
    for (const TEventColourEntry& entry : grid_->FilterList())
        if (entry.EventId == code) {
            found = true;
            // A null colour is not listed as 0, which would be black, but as the value that is
            // displayed in the palette's text colour.
            EXPECT_EQ(entry.Colour, qint32(0xFF000008u));
        }
    // Without this flag the test would also pass with the event missing from the list.
    EXPECT_TRUE(found);
}

TEST_F(EventFilterGridTest, ReadFailureShowsTheErrorBox) {
    app_->CloseApplicationDatabase();
    grid_->FillEventFilterGrid(*app_, 2, 0);
    // One failed fill gives exactly one message. The count is asserted, not just expected, because
    // the next line indexes the first entry.
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_TRUE(sink_.Messages()[0].text.startsWith(MessageTable::Textes(3)));
}

} // namespace
