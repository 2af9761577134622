#include "common/net/ToolConnectionCheck.h"

namespace tess {

ServerAccountGate::Verdict ToolConnectionCheck::Check(qint64 pid, const QList<uint>& accounts) {
    // Port 0: every established connection of the tool.
    return ServerAccountGate::Judge(
        ServerAccountGate::ConnectionsOf(ServerAccountGate::SocketInodesOf(pid), 0, std::nullopt),
        accounts, ServerAccountGate::Moment::ToolRunning);
}

} // namespace tess
