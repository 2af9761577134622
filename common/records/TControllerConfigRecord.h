#pragma once

#include "common/records/TControllerRecord.h"

namespace tess {

// Controller record 0x01: identity and reference. Byte 42 carries the controller's number k;
// read back it is ignored, the row of the controller being served is the one updated.
class TControllerConfigRecord : public TControllerRecord {
public:
    static constexpr int ControllerNumberOffset = 42;
    TControllerConfigRecord();

protected:
    void FillSpecial(const TRecordRow& row, int controller, TRecordBody& body) const override;
};

} // namespace tess
