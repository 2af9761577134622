#pragma once

#include "install/database-door/DatabaseModesWorker.h"
#include "install/database-door/DoorAdmission.h"
#include "install/database-door/DoorSettings.h"
#include "install/database-door/EngineDrain.h"
#include "install/database-door/EngineEnds.h"
#include "install/database-door/EngineLauncher.h"

#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

class QSocketNotifier;

namespace tess {

class RefusalCountLog;

// The door of the suite's Firebird instance: it holds the instance's port whole for its whole
// life (both loopback sides, `HeldPort`; the socket a `.socket` unit hands it, or one it binds
// itself), so that no engine ever binds the port and no other account can take it while the
// instance runs. For each connection it asks the kernel which account is at the far end
// before anything else (`LoopbackPeerAccount`, `DoorAdmission`): a refused one is closed at
// once, no engine started. An admitted one waits, its first bytes looked at and left in
// place, until the client speaks (then one engine is started for it, `EngineLauncher`, the
// lock folder checked first, `LockFolder`; a member's first packet asking for the service
// manager is closed instead, `FirstPacket`) or for at most `silentMs` (then it is closed). When
// an engine starts and ends the databases of the data folder go back to the door's account
// alone (`DatabaseModes`, on a thread of its own: `DatabaseModesWorker`).
//
// The engines share one lock table per database, in the lock folder: `EngineDrain` looks at it
// before each engine starts and drains the instance's engines, whoever started them, when it
// was lost or changed or when an engine ended mid-work. A connection that comes during a drain
// waits for its end (at most `DrainWaitMs`), then its engine starts.
//
// Connections are taken a turn of a few milliseconds at a time, so that a flood never holds
// the door's other work (the silent connections' bounds, the engines' ends).
class DatabaseDoor : public QObject {
    Q_OBJECT
public:
    static constexpr int TurnMs = 5;
    static constexpr int ReapMs = 200;
    // How long a connection that spoke during a drain waits for its end: the programs' attach
    // bound (`ConnectionTimeout`, 4 s), past which its client has given it up.
    static constexpr int DrainWaitMs = 4000;

    // Lookup of the account owning the peer's socket of an accepted connection (tests give
    // their own).
    using PeerLookup = std::function<std::optional<uint>(int fd)>;

    DatabaseDoor(DoorSettings settings, std::function<void(const QString&)> log,
                 QObject* parent = nullptr);
    ~DatabaseDoor() override;

    // Holds the port and starts serving; false with `error` when the port cannot be had.
    bool Start(QString& error);

    // The seams: the rule of the accounts (default: `DoorAdmission::MachineAccounts`), the
    // peer's account, the descriptor engines write their output to (default 2).
    void SetRule(DoorAdmission::Rule rule);
    void SetPeerLookup(PeerLookup lookup) { lookup_ = std::move(lookup); }
    void SetEngineOutput(int fd) { output_ = fd; }

    const QTcpServer& Server() const { return server_; }
    RefusalCountLog& Refusals() { return *refusals_; }
    int EnginesStarted() const { return enginesStarted_; }
    int EnginesRunning() const { return static_cast<int>(engines_.size()); }
    const DoorAdmission& Admission() const { return *admission_; }
    int WaitingCount() const { return static_cast<int>(waiting_.size()); }
    int SilentClosed() const { return silentClosed_; }
    // True while the door waits for the instance's engines' end (`EngineDrain`).
    bool Draining() const { return drain_.Draining(); }
    EngineDrain& Drain() { return drain_; }
    DatabaseModesWorker& Modes() { return modes_; }

signals:
    void engineEnded(pid_t pid, int status);

private:
    struct Waiting;
    void AcceptTurn();
    void Take(int fd);
    void FirstBytes(int fd);
    void Silent(int fd);
    void Forget(int fd);
    void Launch(int fd);
    void Park(int fd);
    void Reap();
    void CountFoundEngines();
    static void Reset(int fd);

    DoorSettings settings_;
    std::function<void(const QString&)> log_;
    std::unique_ptr<RefusalCountLog> refusals_;
    std::unique_ptr<DoorAdmission> admission_;
    EngineLauncher launcher_;
    PeerLookup lookup_;
    int output_ = 2;
    QTcpServer server_;
    QSocketNotifier* accepting_ = nullptr;
    QHash<int, Waiting*> waiting_;
    QHash<pid_t, uint> engines_;
    QTimer reap_;
    DatabaseModesWorker modes_;
    EngineDrain drain_;
    EngineEnds ends_;
    int enginesStarted_ = 0;
    int silentClosed_ = 0;
};

} // namespace tess
