#pragma once

#include "common/records/TControllerRecord.h"

namespace tess {

// Controller record tcControllerOutputs: the four controller outputs (SORT_1 to SORT_4).
class TControllerOutputsRecord : public TControllerRecord {
public:
    TControllerOutputsRecord();
};

} // namespace tess
