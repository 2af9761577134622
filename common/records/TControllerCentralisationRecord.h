#pragma once

#include "common/records/TControllerRecord.h"

namespace tess {

// Controller record tcControllerCentralisation: the connection to the centralisation server (its
// key text is a secret).
class TControllerCentralisationRecord : public TControllerRecord {
public:
    TControllerCentralisationRecord();
};

} // namespace tess
