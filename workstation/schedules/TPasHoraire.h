#pragma once

namespace tess {

// One step of a schedule's day line: at `minute` (0 to 1440) the line switches on or off.
// Day lines: 1 Monday ... 7 Sunday, 8 holidays (the schedule's holiday group).
struct TPasHoraire {
    int day = 1;
    bool on = false;
    int minute = 0;

    bool operator==(const TPasHoraire&) const = default;
};

} // namespace tess
