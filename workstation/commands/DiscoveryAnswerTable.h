#pragma once

#include "workstation/commands/TDiscoveryAnswer.h"

#include <QByteArray>
#include <QList>
#include <array>

namespace tess {

// What one search gathers: at most ten answers in arrival order, the search ticks left, and
// which answer each grid row shows once listed.
class DiscoveryAnswerTable {
public:
    static constexpr int Slots = 10;
    static constexpr int Ticks = 10;

    // A new search: no answer, ten ticks, no row.
    void Clear();
    // Keeps the datagram when it is an answer and a slot is free; false when it is ignored.
    bool Add(const QByteArray& datagram);

    int Count() const { return count_; }
    const TDiscoveryAnswer& Answer(int index) const { return answers_[index]; }

    int TicksLeft() const { return ticksLeft_; }
    // One tick of the search clock: true (and one tick fewer) while ticks are left.
    bool Tick();

    // The answers to list, in grid order: by address number 1 to 10, arrival order within a
    // number; numbers outside 1 to 10 are left out. Remembered as the row map.
    const QList<int>& ListRows();
    // The answer shown on grid row `row` (from 0), -1 when none.
    int AnswerOfRow(int row) const { return row >= 0 && row < rows_.size() ? rows_[row] : -1; }

private:
    std::array<TDiscoveryAnswer, Slots> answers_;
    int count_ = 0;
    int ticksLeft_ = Ticks;
    QList<int> rows_;
};

} // namespace tess
