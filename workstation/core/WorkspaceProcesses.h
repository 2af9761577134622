#pragma once

#include <functional>

namespace tess {

// The outside world of a site's workspace: whether the centralisation service is installed,
// and the notification program ended and started. By default the registry and the process
// helpers answer; tests put recorders in their place so that no real process is touched.
struct WorkspaceProcesses {
    std::function<bool()> serviceInstalled;
    std::function<void()> endNotificationProgram;
    std::function<void()> startNotificationProgram;

    // The registry key of the service and the helpers of common/ProcessHelpers.
    static WorkspaceProcesses Defaults();
};

} // namespace tess
