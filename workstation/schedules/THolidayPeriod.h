#pragma once

#include <QDate>

namespace tess {

// One dated period of a holiday group; `renewable` repeats it every year.
struct THolidayPeriod {
    QDate start;
    QDate end;
    bool renewable = false;

    bool operator==(const THolidayPeriod&) const = default;
};

} // namespace tess
