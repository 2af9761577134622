#pragma once

#include "common/platform/ProcessRunner.h"

namespace tess {

// The seam in front of ProcessRunner for code whose runs the tests must see without starting
// anything: this class runs the request for real; a test derives from it, records the request
// and answers a result of its own.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Runs the request and waits for its end.
    virtual ProcessRunner::Result Run(const ProcessRunner::Request& request);
};

} // namespace tess
