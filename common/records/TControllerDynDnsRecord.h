#pragma once

#include "common/records/TControllerRecord.h"

namespace tess {

// Controller record tcControllerDynDns: the dynamic DNS settings. The update interval is stored
// back unsigned, so an interval of 200 minutes survives a read-back.
class TControllerDynDnsRecord : public TControllerRecord {
public:
    TControllerDynDnsRecord();
};

} // namespace tess
