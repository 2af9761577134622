#pragma once

#include "common/net/ServerAccountGate.h"

#include <QList>

namespace tess {

// A tool (gbak, gsec, isql) that a program starts against a server of this computer holds its
// own connections, which the program's gate never sees: they are looked for in the tool's
// descriptors (/proc/<pid>/fd, its socket inodes) and matched against the kernel's table of
// established TCP connections, whatever their address and port on this computer (a tool picks
// them itself: `gsec` goes to its own default port, `localhost` may lead to the IPv6 side; a
// Firebird tool talks to nothing but the server). Each far end must be held by an account the
// gate admits, judged by the gate's own rule as it stands while a tool runs
// (`ServerAccountGate::Judge`, `Moment::ToolRunning`): a far end of another account fails; no
// connection yet, or one whose far end the kernel names no account for yet, passes this look.
class ToolConnectionCheck {
public:
    static ServerAccountGate::Verdict Check(qint64 pid, const QList<uint>& accounts);
};

} // namespace tess
