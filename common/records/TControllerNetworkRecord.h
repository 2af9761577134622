#pragma once

#include "common/records/TControllerRecord.h"

namespace tess {

// Controller record tcControllerNetwork: the controller's network settings.
class TControllerNetworkRecord : public TControllerRecord {
public:
    TControllerNetworkRecord();
};

} // namespace tess
