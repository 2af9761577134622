#pragma once

#include <QByteArray>

namespace tess {

// What a local client sends the service's command port: the supervision gateway's login (its
// text, up to a NUL, holds "LOGIN FRONTAL"), or a command whose first byte is its letter: "C"
// the status block, "A" the controller server off, anything else ("M" on, "R" reload) the
// start sequence again.
struct LocalCommandMessage {
    enum class Command { None, Status, Stop, Restart };

    static bool IsGatewayLogin(const QByteArray& data);
    // None for empty data.
    static Command CommandOf(const QByteArray& data);
};

} // namespace tess
