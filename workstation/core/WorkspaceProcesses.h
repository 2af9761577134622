#pragma once

#include "common/CentralisationCommandClient.h"

#include <QtGlobal>

#include <functional>

namespace tess {

// The outside world of a site's workspace: whether the centralisation service serves this
// machine, and the notification program ended and started. By default the registry, the
// kernel's socket table and the process helpers answer; tests put recorders in their place so
// that no real process is touched.
struct WorkspaceProcesses {
    // True when the service serves this machine, so that the workstation hosts no server of its
    // own and talks to the service: its key is there (installed with its unit), or the service
    // runs without its unit (a machine whose first process is not systemd, the service started
    // by hand) and holds the command port.
    std::function<bool()> serviceInstalled;
    std::function<void()> endNotificationProgram;
    std::function<void()> startNotificationProgram;

    // The registry key of the service or the holder of the command port 127.0.0.1:`commandPort`
    // (`ServiceHoldsCommandPort`), and the helpers of common/ProcessHelpers.
    static WorkspaceProcesses
    Defaults(quint16 commandPort = CentralisationCommandClient::CommandPort);

    // True when the command port is held (listening, or bound by a socket unit) by an account
    // that may listen for the service: root or the service's own account
    // (`ListenerAccountCheck::MayListen`). Another account's holder (an operator's workstation
    // hosting its server) is no service.
    static bool ServiceHoldsCommandPort(quint16 commandPort);
};

} // namespace tess
