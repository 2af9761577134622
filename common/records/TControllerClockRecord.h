#pragma once

#include "common/records/TControllerRecord.h"

#include <QDateTime>
#include <functional>

namespace tess {

// Controller record 0x06: clock settings, the time zone as a sign and a number, the two change
// dates as day and month digits, and the workstation's current date and time as digit texts
// (the controller sets its clock from them). A change date read back takes the current year.
class TControllerClockRecord : public TControllerRecord {
public:
    static constexpr int ZoneSignOffset = 40;
    static constexpr int ZoneHoursOffset = 41;
    static constexpr int SummerDateOffset = 43;
    static constexpr int WinterDateOffset = 48;
    static constexpr int ChangeDateWidth = 5;
    static constexpr int CurrentDateOffset = 53;
    static constexpr int CurrentDateWidth = 9;
    static constexpr int CurrentTimeOffset = 62;
    static constexpr int CurrentTimeWidth = 7;

    using Clock = std::function<QDateTime()>;

    // The workstation's clock; tests give a fixed one.
    explicit TControllerClockRecord(Clock clock = [] { return QDateTime::currentDateTime(); });

protected:
    void FillSpecial(const TRecordRow& row, int controller, TRecordBody& body) const override;
    void ReadSpecial(const TRecordBody& body, TRecordRow& row) const override;

private:
    Clock clock_;
};

} // namespace tess
