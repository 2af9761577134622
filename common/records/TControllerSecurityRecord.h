#pragma once

#include "common/records/TControllerRecord.h"

namespace tess {

// Controller record tcControllerSecurity: the security settings and the link key text (a secret:
// never logged).
class TControllerSecurityRecord : public TControllerRecord {
public:
    TControllerSecurityRecord();
};

} // namespace tess
