#pragma once

#include <QString>
#include <QtGlobal>

namespace tess {

// One history filter by value: a category criterion, a condition criterion and an event
// criterion (with, for code 105, a refusal detail). The fourteen fields mirror the columns
// `FIL_CAT_VALID` to `FIL_EVT_AUTRE` of `T_HISTORIQUE_FIL`, in the same order. Kinds are the
// indexes of the wizard's kind names: 0 users, 2 identifiers, 3 access points. A choice is
// 0 all, 1 one item of the list (its number), 2 a typed text. Event code 0 stands for all events.
struct THistoryFilter {
    // Widest criterion text the table keeps (`FIL_CAT_FILTRE_NOM`, `FIL_COND_FILTRE_NOM`).
    static constexpr int MaxTextLength = 64;
    // Widest name (`FIL_NOM`).
    static constexpr int MaxNameLength = 40;

    bool categoryValid = false;
    qint32 categoryKind = 0;
    qint32 categoryChoice = 0;
    qint32 categoryNumber = 0;
    QString categoryText;
    bool conditionValid = false;
    qint32 conditionKind = 0;
    qint32 conditionChoice = 0;
    qint32 conditionNumber = 0;
    QString conditionText;
    bool eventValid = false;
    qint32 eventCode = 0;
    bool refusalValid = false;
    qint32 refusalDetail = 0;

    bool operator==(const THistoryFilter&) const = default;
};

} // namespace tess
