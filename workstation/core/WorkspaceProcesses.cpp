/*
 * Supplies the real registry, socket and process calls behind the workspace's replaceable
 * callables.
 */
#include "workstation/core/WorkspaceProcesses.h"

#include "common/ProcessHelpers.h"
#include "common/RegistryHelpers.h"
#include "common/net/ListenerAccountCheck.h"
#include "common/net/PortHolderAccount.h"

#include <QHostAddress>

namespace tess {

WorkspaceProcesses WorkspaceProcesses::Defaults(quint16 commandPort) {
    WorkspaceProcesses processes;
    // The port is captured by value because the callable outlives this call.
    processes.serviceInstalled = [commandPort] {
        // The socket lookup runs only when the key is absent.
        return RegistryKeyExists(ServiceRegistryKey) || ServiceHoldsCommandPort(commandPort);
    };
    processes.endNotificationProgram = [] { KillCentralisationServerWindows(); };
    processes.startNotificationProgram = [] { StartNotificationProgram(); };
    return processes;
}

bool WorkspaceProcesses::ServiceHoldsCommandPort(quint16 commandPort) {
    const std::optional<uint> holder =
        PortHolderAccount::Find(QHostAddress(QHostAddress::LocalHost), commandPort);
    // An empty `holder` gives false before it is dereferenced, so a port nobody holds means no
    // service.
    return holder && ListenerAccountCheck().MayListen(*holder);
}

} // namespace tess
