/*
 * Hands the request to ProcessRunner and returns its result unchanged.
 */
#include "common/platform/ProcessLauncher.h"

namespace tess {

ProcessRunner::Result ProcessLauncher::Run(const ProcessRunner::Request& request) {
    return ProcessRunner::Run(request);
}

} // namespace tess
