#pragma once

#include "workstation/events/HistoryFilterLists.h"

#include <QWidget>

#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace tess {

// One choice page of the history filter wizard (users, identifiers or access points): a radio
// group (0 all, 1 one of the list, 2 a typed text), the list's grid, shown only on choice 1,
// and the edit, shown only on choice 2, which takes at most the 64 characters its column
// keeps. The same page serves the category and the condition.
class HistoryFilterChoicePage : public QWidget {
    Q_OBJECT
public:
    // Kinds 0 (users), 2 (identifiers) or 3 (access points).
    HistoryFilterChoicePage(int kind, QWidget* parent = nullptr);

    int Kind() const { return kind_; }
    int Choice() const;
    // Selects a choice and applies the page's show rule, as a click would.
    void SetChoice(int choice);
    // The show rule (`RadioGroup_UtilisateursClick` and its two siblings).
    void RadioGroupClick();

    void ShowUsers(const std::vector<HistoryFilterLists::User>& rows);
    void ShowIdentifiers(const std::vector<HistoryFilterLists::Identifier>& rows);
    void ShowAccessPoints(const std::vector<HistoryFilterLists::AccessPoint>& rows);

    // The first cell of the selected row (read whatever the choice).
    QString SelectedNumberCell() const;
    // The summary's line for the page's choice: the selected row's name (users: its name or
    // its staff code; identifiers: type and number; access points: the label), the typed
    // text, or nothing for choice 0.
    QString DescribeChoice() const;
    // The wizard's message when a saved item is no longer listed (texts 17, 18, 19).
    int DeletedText() const;

    QLabel* Title = nullptr;
    QGroupBox* RadioGroup = nullptr;
    QRadioButton* Choices[3] = {};
    QTableWidget* Grid = nullptr;
    QLabel* EditLabel = nullptr;
    QLineEdit* Edit = nullptr;

private:
    int kind_;
    QButtonGroup* group_ = nullptr;
};

} // namespace tess
