/*
 * Keeps the wizard's summary as one list of lines per step, so a step can rewrite or empty its own
 * block without disturbing the others.
 */
#include "workstation/events/HistoryFilterSummary.h"

#include "workstation/events/HistoryFilterTexts.h"

namespace tess {

void HistoryFilterSummary::Clear() {
    for (QStringList& block : blocks_)
        block.clear();
}

void HistoryFilterSummary::ClearBlock(int step) {
    blocks_.at(size_t(step)).clear();
}

void HistoryFilterSummary::SetBlock(int step, const QStringList& lines) {
    blocks_.at(size_t(step)) = QStringList{Title(step)} + lines;
}

QStringList HistoryFilterSummary::Lines() const {
    QStringList lines;
    for (const QStringList& block : blocks_)
        lines += block;
    return lines;
}

QString HistoryFilterSummary::Title(int step) {
    // Step 3, for example, gives text 0 + 3, "Filtre catégorie"; step 6 takes the events title, as
    // text 6 is an unrelated message.
    return step == BlockCount - 1
               ? HistoryFilterTexts::EventsTitle()
               : HistoryFilterTexts::Text(HistoryFilterTexts::ManagementTitle + step);
}

} // namespace tess
