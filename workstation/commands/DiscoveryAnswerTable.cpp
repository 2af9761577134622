/*
 * Collects up to ten search answers in arrival order, then orders their indices by address number
 * for the grid.
 */
#include "workstation/commands/DiscoveryAnswerTable.h"

namespace tess {

void DiscoveryAnswerTable::Clear() {
    answers_.fill(TDiscoveryAnswer());
    count_ = 0;
    ticksLeft_ = Ticks;
    rows_.clear();
}

bool DiscoveryAnswerTable::Add(const QByteArray& datagram) {
    if (!TDiscoveryAnswer::IsAnswer(datagram) || count_ >= Slots)
        return false;
    answers_[count_++] = TDiscoveryAnswer(datagram);
    return true;
}

bool DiscoveryAnswerTable::Tick() {
    if (ticksLeft_ <= 0)
        return false;
    --ticksLeft_;
    return true;
}

const QList<int>& DiscoveryAnswerTable::ListRows() {
    rows_.clear();
    // Numbers 3, 1, 3 in slots 0, 1, 2 give the row map 1, 0, 2; duplicates are kept.
    for (int number = 1; number <= Slots; ++number)
        for (int i = 0; i < count_; ++i)
            if (answers_[i].Number() == number)
                rows_.append(i);
    return rows_;
}

} // namespace tess
