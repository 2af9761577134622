/*
 * Lets the operator keep all events or pick one from a list and, for a refused action, narrow it
 * to one refusal detail. Visibility runs down a chain: the choice shows the event list, the
 * refused event shows the check box, and the checked box shows the detail list. Clicks and row
 * changes each update their part of the chain and then emit a signal, so that a listener reads the
 * new state. The filling methods load the two grids, and the remaining ones read codes and texts
 * back from the cells.
 */
#include "workstation/events/HistoryFilterEventsPage.h"

#include "workstation/events/HistoryFilterGrid.h"
#include "workstation/events/HistoryFilterTexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tess {

namespace {

// Column positions of the event grid. They must match both the headers given in the constructor
// and the cell order in `ShowEvents`.
constexpr int ColumnName = 0;
constexpr int ColumnAction = 1;
constexpr int ColumnCode = 2;
// The detail grid has no action column, so its code stands in column 1 instead of 2.
constexpr int RefusalColumnCode = 1;

} // namespace

HistoryFilterEventsPage::HistoryFilterEventsPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    Title = new QLabel(HistoryFilterTexts::EventsTitle(), this);
    layout->addWidget(Title);
    RadioGroup_Evenements = new QGroupBox(QStringLiteral(" Sélection des évènements "), this);
    auto* radios = new QVBoxLayout(RadioGroup_Evenements);
    group_ = new QButtonGroup(this);
    const QString texts[2] = {QStringLiteral("Tous les évènements"),
                              QStringLiteral("Choisir l'évènement dans la liste")};
    for (int i = 0; i < 2; ++i) {
        Choices[i] = new QRadioButton(texts[i], RadioGroup_Evenements);
        group_->addButton(Choices[i], i);
        radios->addWidget(Choices[i]);
    }
    Choices[0]->setChecked(true);
    layout->addWidget(RadioGroup_Evenements);
    AdvStringGrid_Evenements = new QTableWidget(this);
    HistoryFilterGrid::Setup(
        AdvStringGrid_Evenements,
        {HistoryFilterTexts::EventsTitle(), QStringLiteral("Actions"), QStringLiteral("Numéro")});
    layout->addWidget(AdvStringGrid_Evenements, 2);
    CheckBox_Evts_Refuses = new QCheckBox(QStringLiteral("Choisir le détail du refus"), this);
    // Starts hidden, because the detail makes sense only once the refused event is the selected
    // row.
    CheckBox_Evts_Refuses->hide();
    layout->addWidget(CheckBox_Evts_Refuses);
    AdvStringGrid_Evts_Refuses = new QTableWidget(this);
    HistoryFilterGrid::Setup(AdvStringGrid_Evts_Refuses,
                             {QStringLiteral("Détails action refusée"), QStringLiteral("Numéro")});
    AdvStringGrid_Evts_Refuses->hide();
    layout->addWidget(AdvStringGrid_Evts_Refuses, 1);

    // Neither `idClicked` nor the box's `clicked` is emitted when code sets the state, so code
    // that checks a button or the box must apply the show rule itself, as `SetChoice` does.
    connect(group_, &QButtonGroup::idClicked, this, [this] { RadioGroup_EvenementsClick(); });
    connect(CheckBox_Evts_Refuses, &QCheckBox::clicked, this,
            [this] { CheckBox_Evts_RefusesClick(); });
    // Emitted for moves made by code as well as by the user, so selecting a row while the list is
    // loaded also updates the check box and the detail.
    connect(AdvStringGrid_Evenements, &QTableWidget::currentCellChanged, this,
            [this](int row) { EventRowChanged(row); });
    connect(AdvStringGrid_Evts_Refuses, &QTableWidget::currentCellChanged, this,
            [this] { emit SelectionChanged(); });
}

int HistoryFilterEventsPage::Choice() const {
    return group_->checkedId() < 0 ? 0 : group_->checkedId();
}

// Any value other than 0 or 1 keeps the current choice, but the show rule still runs and
// `ChoiceChanged` is still emitted.
void HistoryFilterEventsPage::SetChoice(int choice) {
    if (choice == 0 || choice == 1)
        Choices[choice]->setChecked(true);
    RadioGroup_EvenementsClick();
}

void HistoryFilterEventsPage::RadioGroup_EvenementsClick() {
    AdvStringGrid_Evenements->setVisible(Choice() == 1);
    // Each line depends on the one above, so the order matters. `isHidden` tells what was asked of
    // the widget itself, whereas `isVisible` would be false for as long as the page is not on
    // screen and would hide the box on a page prepared in advance.
    CheckBox_Evts_Refuses->setVisible(!AdvStringGrid_Evenements->isHidden() &&
                                      SelectedEventCode() == RefusedCode);
    AdvStringGrid_Evts_Refuses->setVisible(!CheckBox_Evts_Refuses->isHidden() &&
                                           CheckBox_Evts_Refuses->isChecked());
    emit ChoiceChanged();
}

void HistoryFilterEventsPage::CheckBox_Evts_RefusesClick() {
    // Needs no test of the event, since the box can be clicked only while it is shown.
    AdvStringGrid_Evts_Refuses->setVisible(CheckBox_Evts_Refuses->isChecked());
    emit SelectionChanged();
}

void HistoryFilterEventsPage::EventRowChanged(int row) {
    // The current row can be -1 or a row without data. Both give an empty code, which is treated
    // as an event that is not the refused one.
    const QString code = HistoryFilterGrid::IsDataRow(AdvStringGrid_Evenements, row)
                             ? HistoryFilterGrid::Cell(AdvStringGrid_Evenements, row, ColumnCode)
                             : QString();
    if (code == RefusedCode) {
        CheckBox_Evts_Refuses->show();
        // The box keeps its check mark while hidden, so coming back to the refused event shows the
        // detail list again if it was open before.
        AdvStringGrid_Evts_Refuses->setVisible(CheckBox_Evts_Refuses->isChecked());
    } else if (lastCode_ == RefusedCode) {
        // Reached only when leaving the refused event. Moving between two other events leaves both
        // widgets alone.
        CheckBox_Evts_Refuses->hide();
        AdvStringGrid_Evts_Refuses->hide();
    }
    // Stored before the signal, so a listener that changes the row again makes the next call
    // compare with the right code.
    lastCode_ = code;
    emit SelectionChanged();
}

// Replaces the list: the grid is reset before the new rows are added, so a reload does not mix old
// and new events. Painting is held back until the first row is selected, which spares a repaint
// for each row.
void HistoryFilterEventsPage::ShowEvents(const std::vector<HistoryFilterLists::Event>& rows) {
    AdvStringGrid_Evenements->setUpdatesEnabled(false);
    HistoryFilterGrid::Reset(AdvStringGrid_Evenements);
    for (const auto& e : rows)
        HistoryFilterGrid::AppendRow(AdvStringGrid_Evenements,
                                     {e.name, e.action, QString::number(e.code)});
    HistoryFilterGrid::SelectFirstRow(AdvStringGrid_Evenements);
    AdvStringGrid_Evenements->setUpdatesEnabled(true);
}

void HistoryFilterEventsPage::ShowRefusalDetails(
    const std::vector<HistoryFilterLists::Event>& rows) {
    for (const auto& e : rows)
        HistoryFilterGrid::AppendRow(AdvStringGrid_Evts_Refuses, {e.name, QString::number(e.code)});
    // Done only when at least one detail was added. With an empty list the grid's rows are left as
    // they are.
    if (!rows.empty())
        HistoryFilterGrid::RemoveTrailingRow(AdvStringGrid_Evts_Refuses);
    HistoryFilterGrid::SelectFirstRow(AdvStringGrid_Evts_Refuses);
}

// The code comes back as the cell's text, the same form in which it is compared with
// `RefusedCode`.
QString HistoryFilterEventsPage::SelectedEventCode() const {
    return HistoryFilterGrid::SelectedCell(AdvStringGrid_Evenements, ColumnCode);
}

QString HistoryFilterEventsPage::SelectedRefusalCode() const {
    return HistoryFilterGrid::SelectedCell(AdvStringGrid_Evts_Refuses, RefusalColumnCode);
}

// Joins name and action with a space, since the name alone leaves out what happened. A row that
// holds no data gives an empty text.
QString HistoryFilterEventsPage::EventText(int row) const {
    if (!HistoryFilterGrid::IsDataRow(AdvStringGrid_Evenements, row))
        return QString();
    return HistoryFilterGrid::Cell(AdvStringGrid_Evenements, row, ColumnName) + QLatin1Char(' ') +
           HistoryFilterGrid::Cell(AdvStringGrid_Evenements, row, ColumnAction);
}

// Only the detail's label is returned. Its number is read through `SelectedRefusalCode`, which
// works on the selected row and not on a given one.
QString HistoryFilterEventsPage::RefusalText(int row) const {
    return HistoryFilterGrid::IsDataRow(AdvStringGrid_Evts_Refuses, row)
               ? HistoryFilterGrid::Cell(AdvStringGrid_Evts_Refuses, row, 0)
               : QString();
}

} // namespace tess
