#pragma once

#include "workstation/events/HistoryFilterLists.h"

#include <QWidget>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTableWidget;

namespace tess {

// The events page of the history filter wizard: "Tous les évènements" or one event of the
// grid, and for code 105 (access refused) the choice of the refusal detail. The page keeps
// its own show rules; the wizard rewrites its summary on the signals.
class HistoryFilterEventsPage : public QWidget {
    Q_OBJECT
public:
    // The code whose rows offer a refusal detail.
    static inline const QString RefusedCode = QStringLiteral("105");

    explicit HistoryFilterEventsPage(QWidget* parent = nullptr);

    int Choice() const;
    // Selects a choice and applies `RadioGroup_EvenementsClick`.
    void SetChoice(int choice);
    void RadioGroup_EvenementsClick();
    void CheckBox_Evts_RefusesClick();

    // Empties the events grid and shows `rows`, the first one selected.
    void ShowEvents(const std::vector<HistoryFilterLists::Event>& rows);
    // The refusal details; the grid keeps no trailing row once it has one.
    void ShowRefusalDetails(const std::vector<HistoryFilterLists::Event>& rows);

    QString SelectedEventCode() const;
    QString SelectedRefusalCode() const;
    // What the summary shows of an event row (name, a space, action) and of a refusal row.
    QString EventText(int row) const;
    QString RefusalText(int row) const;

    QLabel* Title = nullptr;
    QGroupBox* RadioGroup_Evenements = nullptr;
    QRadioButton* Choices[2] = {};
    QTableWidget* AdvStringGrid_Evenements = nullptr;
    QCheckBox* CheckBox_Evts_Refuses = nullptr;
    QTableWidget* AdvStringGrid_Evts_Refuses = nullptr;

signals:
    // The choice changed: the events block of the summary is to be rewritten.
    void ChoiceChanged();
    // The selected event or refusal detail changed, or the refusal box was clicked.
    void SelectionChanged();

private:
    // `AdvStringGrid_EvenementsRowChanging` with the new row.
    void EventRowChanged(int row);

    QButtonGroup* group_ = nullptr;
    QString lastCode_;
};

} // namespace tess
