#pragma once

#include "common/records/TControllerRecord.h"

namespace tess {

// Controller record 0x05: the controller's label and its mains-failure delay, which travels as
// four digits and a NUL ("%04d"; 600 when the column does not hold a number).
class TControllerSettingsRecord : public TControllerRecord {
public:
    static constexpr int DelayOffset = 17;
    static constexpr int DelayWidth = 5;
    static constexpr int DefaultDelay = 600;
    TControllerSettingsRecord();

protected:
    void FillSpecial(const TRecordRow& row, int controller, TRecordBody& body) const override;
    void ReadSpecial(const TRecordBody& body, TRecordRow& row) const override;
};

} // namespace tess
