#pragma once

#include "common/net/SuiteAccountCheck.h"
#include "gateway/server/CommandKeySource.h"
#include "gateway/server/RefusedFrameLog.h"

#include <QString>

namespace tess {

class MessageSink;

// What the gateway's main form takes from outside; tests use their own folder, port and short
// intervals.
struct GatewayOptions {
    static constexpr quint16 CommandPort = 10023;
    static constexpr int ReconnectIntervalMs = 10000;
    static constexpr int ForwardIntervalMs = 100;
    static constexpr int CommandWatchdogMs = 5000;

    QString dataFolder; // empty: the installation's data folder
    QString serviceAddress = QStringLiteral("127.0.0.1");
    quint16 servicePort = CommandPort;
    int reconnectIntervalMs = ReconnectIntervalMs; // service and video links
    int forwardIntervalMs = ForwardIntervalMs;
    int commandWatchdogMs = CommandWatchdogMs; // answer watchdog of a supervision command
    MessageSink* messages = nullptr;           // boxes after start-up; none: not shown
    // A wrong key reads the stored one again at most once per this period.
    int keyRefreshMs = CommandKeySource::DefaultRefreshMs;
    // One line of refused command frames per peer at most once per this period.
    int refusedFramePeriodMs = RefusedFrameLog::DefaultPeriodMs;

    // Test seams, never set by the programs: a SupervPort missing or 0 listens on a port the
    // system chooses (where the gateway itself opens no supervision server), who owns a local
    // supervision client's end (empty: the kernel's answer, `LoopbackPeerAccount::Find`),
    // whether that account may use the port (empty: `SuiteAccounts::MayDriveTheSuite`) and
    // whether a client is on this computer (empty: the kernel's answer,
    // `LoopbackPeerAccount::IsOnThisComputer`).
    struct TestSeams {
        bool anySupervisionPort = false;
        SuiteAccountCheck::Lookup peerAccount;
        SuiteAccountCheck::Policy accountPolicy;
        SuiteAccountCheck::Locality peerLocality;
    };
    TestSeams testSeams;
};

} // namespace tess
