#pragma once

#include "workstation/events/THistoryFilter.h"

#include <QList>
#include <QString>

#include <optional>

namespace tess {

// The rules of the history filter wizard without its window: which page each step shows, the
// conditions each category offers, and the filter its pages make. Kinds: 0 users,
// 2 identifiers, 3 access points. Pages: 0 management, 1 name, 2 categories, 3 conditions,
// 4 users, 5 identifiers, 6 access points, 7 events.
class HistoryFilterSteps {
public:
    enum Page {
        ManagementPage = 0,
        NamePage = 1,
        CategoriesPage = 2,
        ConditionsPage = 3,
        UsersPage = 4,
        IdentifiersPage = 5,
        AccessPointsPage = 6,
        EventsPage = 7
    };
    static constexpr int StepCount = 7;
    static constexpr int EventsStep = 6;

    // The choice page of a kind; -1 for a kind the wizard does not offer.
    static int PageOfKind(int kind);
    // The kinds offered as conditions of a category, in order (0 → 2, 3; 2 → 0, 3; 3 → 0, 2).
    static QList<int> ConditionKinds(int categoryKind);
    // The page shown at `step` reached forward (1 to 6).
    static int PageOfStep(int step, bool categoryChosen, int categoryKind, int conditionKind);
    // The step the indicator shows at `step`: the events step when step 3 has no category.
    static int IndicatorStep(int step, bool categoryChosen) {
        return step == 3 && !categoryChosen ? EventsStep : step;
    }

    // What a choice page holds: the selected radio item, the first cell of the grid's selected
    // row (read whatever the choice) and the edit's text (kept whatever the choice).
    struct CriterionPage {
        int choice = 0;
        QString numberCell;
        QString text;
    };
    // What the pages hold when "Enregistrer" is pressed. A criterion page is absent when its
    // step was never reached or showed another page.
    struct Pages {
        bool categoryChecked = false;
        int categoryKind = 0;
        bool conditionChecked = false;
        int conditionKind = 0;
        std::optional<CriterionPage> categoryPage;
        std::optional<CriterionPage> conditionPage;
        bool allEvents = true;
        QString eventCell; // "Numéro" of the events grid's selected row
        bool refusalChecked = false;
        QString refusalCell; // "Numéro" of the refusal grid's selected row
    };
    static THistoryFilter BuildFilter(const Pages& pages);

    // A number read from a grid cell: 0 when the cell is empty or not a number.
    static qint32 CellNumber(const QString& cell);
};

} // namespace tess
