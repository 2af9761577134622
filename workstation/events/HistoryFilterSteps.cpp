/*
 * Holds the wizard's rules without touching a widget: which page a step shows, which kinds a
 * condition may have, and how the collected entries become a filter. The page rules work on kinds
 * 0, 2 and 3, while BuildFilter reads a snapshot of the pages and converts their cell texts to
 * numbers through CellNumber.
 */
#include "workstation/events/HistoryFilterSteps.h"

namespace tess {

int HistoryFilterSteps::PageOfKind(int kind) {
    switch (kind) {
    case 0:
        return UsersPage;
    case 2:
        return IdentifiersPage;
    case 3:
        return AccessPointsPage;
    default:
        // Kind 1 and other values have no list page; PageOfStep passes this -1 on, so callers must
        // expect it.
        return -1;
    }
}

// Offers the two kinds other than the category's own, so a condition never repeats it.
QList<int> HistoryFilterSteps::ConditionKinds(int categoryKind) {
    switch (categoryKind) {
    case 0:
        return {2, 3};
    case 2:
        return {0, 3};
    case 3:
        return {0, 2};
    default:
        return {};
    }
}

int HistoryFilterSteps::PageOfStep(int step, bool categoryChosen, int categoryKind,
                                   int conditionKind) {
    switch (step) {
    case 0:
        return ManagementPage;
    case 1:
        return NamePage;
    case 2:
        return CategoriesPage;
    case 3:
        // Without a category, step 3 goes straight to the events and the condition steps are not
        // needed.
        return categoryChosen ? PageOfKind(categoryKind) : EventsPage;
    case 4:
        return ConditionsPage;
    case 5:
        return PageOfKind(conditionKind);
    default:
        return EventsPage;
    }
}

qint32 HistoryFilterSteps::CellNumber(const QString& cell) {
    bool ok = false;
    // " 12 " gives 12, while "", "12a" and a number too large for 32 bits give 0.
    const qint32 n = cell.trimmed().toInt(&ok);
    return ok ? n : 0;
}

THistoryFilter HistoryFilterSteps::BuildFilter(const Pages& pages) {
    THistoryFilter f;
    f.categoryValid = pages.categoryChecked;
    f.categoryKind = pages.categoryKind;
    if (pages.categoryPage) {
        f.categoryChoice = pages.categoryPage->choice;
        f.categoryNumber = CellNumber(pages.categoryPage->numberCell);
        f.categoryText = pages.categoryPage->text;
    }
    // A condition counts only together with a category. Without one its kind is reset to 0, though
    // the values of a supplied condition page are still copied below.
    f.conditionValid = pages.categoryChecked && pages.conditionChecked;
    f.conditionKind = f.conditionValid ? pages.conditionKind : 0;
    if (pages.conditionPage) {
        f.conditionChoice = pages.conditionPage->choice;
        f.conditionNumber = CellNumber(pages.conditionPage->numberCell);
        f.conditionText = pages.conditionPage->text;
    }
    // A category without condition ends on the conditions page: no event criterion.
    if (pages.categoryChecked && !pages.conditionChecked)
        return f;
    f.eventValid = true;
    // 0 stands for all events, the same value an empty or non-numeric cell gives.
    f.eventCode = pages.allEvents ? 0 : CellNumber(pages.eventCell);
    f.refusalValid = pages.refusalChecked;
    f.refusalDetail = CellNumber(pages.refusalCell);
    return f;
}

} // namespace tess
