#include "workstation/core/WorkspaceProcesses.h"

#include "common/ProcessHelpers.h"
#include "common/RegistryHelpers.h"

namespace tess {

WorkspaceProcesses WorkspaceProcesses::Defaults() {
    WorkspaceProcesses processes;
    processes.serviceInstalled = [] { return RegistryKeyExists(ServiceRegistryKey); };
    processes.endNotificationProgram = [] { KillCentralisationServerWindows(); };
    processes.startNotificationProgram = [] { StartNotificationProgram(); };
    return processes;
}

} // namespace tess
