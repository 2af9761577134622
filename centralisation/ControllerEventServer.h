#pragma once

#include "centralisation/ControllerConnectionTable.h"
#include "centralisation/ControllerServerServices.h"
#include "centralisation/MonitoredControllerTable.h"
#include "common/net/AddressThrottle.h"
#include "common/net/ConnectionGate.h"
#include "common/net/PacedAccept.h"
#include "common/net/RefusalCountLog.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <array>
#include <functional>

class QTcpSocket;

namespace tess {

// The controller event server (`ServerSocket_Monitoring`): the controllers of the site connect
// to it, poll it with "POLLING" and send it their event frames; each piece of data read from a
// connection is one poll or one frame. It keeps the connection table, identifies a controller
// on its first accepted frame, hands every accepted frame to the database thread for
// `ProcessEvent` and acknowledges it with "ACK EVEN" once processed, answers "BUSY" meanwhile,
// closes silent connections, raises the communication alarm of a monitored controller that
// stays away and the connection events 318 and 317. While the site database is out of service
// every frame is answered "BUSY" and the connection events wait.
//
// Everything here runs on the main thread, so the connection table, the monitored table, the
// rejected addresses and the pending connection events change on that thread only; the
// database thread gets a copy of each frame. Connections are named by a unique id, so an
// acknowledgement or a close meant for a connection that has gone never reaches the next one.
class ControllerEventServer : public QObject {
    Q_OBJECT
public:
    // Machine setting (registry key, value) that turns the peer check on.
    static constexpr const char* SettingsKey = "Software\\KORVAL\\TESSALINE\\Centralisation";
    static constexpr const char* CheckControllerPeersValue = "CheckControllerPeers";
    // The machine setting CheckControllerPeers: "1", "true", "yes" or "O" turn it on, any other
    // value ("0") off; `whenMissing` when it is missing or empty (on for the service).
    static bool ReadCheckControllerPeers(bool whenMissing = true);

    // Connections held at most, in all (the slots and those still closing); with the peer
    // check an address holds one more than the monitored controllers it is the ADRESSE_IP of
    // (a controller reconnecting before its old connection is gone).
    static constexpr int TotalConnections = 2 * ControllerConnectionTable::Size;
    // The title of the count of refusals in the log (one line a minute for every address).
    static constexpr const char* RefusalTitle = "Connexions centrales refusées";
    // Connections the system completes and queues while the main thread is busy: a second of
    // a flood of a thousand attempts a second (the system caps it at net.core.somaxconn).
    static constexpr int ListenBacklog = 4096;
    // A new connection's time to identify itself (about a controller's poll period, its polls
    // included): within it no later connection from its address takes its place. Past it, an
    // unbound connection gives way to a newcomer of its address when the address holds all it
    // may or the slots are all taken; when all of them are younger, the newcomer is closed.
    static constexpr int DefaultIdentificationMs = 5000;
    // A closed connection whose peer reads nothing is aborted after this long.
    static constexpr int ClosingMs = 5000;
    // Rejected addresses kept at most (the list only says which were refused).
    static constexpr int MaxRejectedAddresses = 4096;

    ControllerEventServer(MonitoredControllerTable& monitored, ControllerServerServices services,
                          QObject* parent = nullptr);
    ~ControllerEventServer() override;

    // Paces of `Timer_Tempo_Connexion` (1000 ms) and `Timer_Def_Cent` (100 ms). Manual ticks
    // leave both timers stopped: the caller calls the tick handlers itself (tests do).
    void SetIntervals(int silenceTickMs, int connectionEventMs);
    void SetManualTicks(bool manual);

    // The peer check (on by default): a connection from an address that is the ADRESSE_IP of
    // no monitored controller is closed at accept, before it takes a slot (counted in the
    // log); a first frame is accepted only from ADRESSE_IP of the claimed controller, and the
    // later frames of a bound connection must carry its number and site code. Sites behind
    // address translation, or whose IDENTIFICATION rows are not filled in yet, turn it off.
    void SetCheckControllerPeers(bool check) { checkPeers_ = check; }
    bool CheckControllerPeers() const { return checkPeers_; }

    // Opens the server on the port (all IPv4 addresses unless told otherwise) and starts
    // `Timer_Tempo_Connexion`. The port is held from then on for the server's whole life
    // (`HeldPort`): `Close` keeps its socket, and an `Open` on another port binds that one
    // before the first is let go. False when the port cannot be had (`ErrorString`); a port
    // held before stays held.
    bool Open(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::AnyIPv4));
    bool IsOpen() const { return server_.isListening() && !pacing_.IsRefusing() && !holding_; }
    // Binds the port at the process start, before the configuration is read (`HeldPort`), and
    // answers every piece of data "BUSY" (no identification, no peer check: nothing is known
    // yet, and nothing is taken) until `Open` serves the port or `EndStartHold` stops serving it.
    // False when the port cannot be had (`ErrorString`).
    bool HoldForStart(quint16 port, const QHostAddress& address);
    bool IsHoldingForStart() const { return holding_; }
    // The hold for the start over: its connections closed, each new one reset until `Open`.
    void EndStartHold();
    // A port is held, served or not.
    bool HoldsPort() const { return server_.isListening(); }
    quint16 Port() const { return server_.serverPort(); }
    QString ErrorString() const { return openError_; }
    // `StopControllerServer`'s part: waits for the frame in progress (its row written and its
    // acknowledgement sent), stops `Timer_Tempo_Connexion`, closes every connection (a bound
    // one notes its controller disconnected) and stops serving: the port stays held, each new
    // connection reset at once. True when the server was open.
    // `Timer_Def_Cent` and the pending connection events are left as they are.
    bool Close();
    // `ReloadConfiguration`'s part: the rejected address list emptied, every connection closed
    // (those held for the start) and every slot free.
    void ResetConnections();

    // True while a frame handed to the database thread has not been acknowledged.
    bool IsBusy() const { return busy_; }
    // Waits until the frame in progress has been processed, then sends its acknowledgement
    // and clears the busy flag, as its end would have. Before the databases close or the
    // server stops, so that the event's row is written and the controller hears of it. Waits
    // until `waitDeadline` at most: a frame not processed by then stays in progress (answered
    // "BUSY" to the others) and ends by itself.
    void WaitForEventInProgress();

    // The timer handlers (public so that the owner and tests can tick them).
    void Timer_Tempo_ConnexionTimer();
    void Timer_Def_CentTimer();
    bool IsConnectionEventTimerArmed() const { return defCentArmed_; }

    const ControllerConnectionTable& Connections() const { return connections_; }
    const MonitoredControllerTable& Monitored() const { return monitored_; }
    const QByteArray& FrameBuffer() const { return frameBuffer_; }
    char PendingConnectionEvent(int n) const;
    bool IsRejectedAddress(const QString& address) const;
    // The brake on site-code guessing: once an address has sent a few wrong site codes for a
    // controller within a minute, that controller's claims from that address are held: a few
    // a minute are judged (the right code included), spread over the minute, the others closed
    // unanswered, so that guessing goes no faster than that; nothing of a held or refused claim
    // is acknowledged. A hold is told in the log when it begins, every minute it lasts and when
    // it ends, and a controller held at the address it must come from reads "R" in the status
    // block until it is bound.
    AddressThrottle& Throttle() { return throttle_; }
    // Status block letter of a controller kept out by a hold on its claims.
    static constexpr char HeldState = 'R';
    const ConnectionGate& Gate() const { return gate_; }
    // The count of refusals (tests move its clock and write what is due).
    RefusalCountLog& Refusals() { return refusals_; }
    void SetIdentificationMs(int ms) { identificationMs_ = ms; }
    // The clock of the identification time and of the brake, in milliseconds (tests move it
    // by hand); the server's elapsed time when empty.
    void SetClock(std::function<qint64()> clock);
    // Active connections (sockets accepted and not closed).
    int ActiveConnectionCount() const { return static_cast<int>(sockets_.size()); }

signals:
    // A connection was accepted and given its id (after the limit check, so only slotted ones).
    void ConnectionAdded(ConnectionId connection);
    // A frame was acknowledged on its connection.
    void FrameAcknowledged(ConnectionId connection);

private:
    // A new connection, taken a few milliseconds of them at a time (`PacedAccept`), so that a
    // flood of connections never holds the controllers' frames.
    void ServerSocket_MonitoringClientConnect(QTcpSocket* socket);
    // Closes a connection that may not take a slot: a stranger's address with the peer check.
    // Counted in the refusal log.
    bool RefuseAtAccept(const QString& address);
    // Room for a new connection from the address: closes one of its connections that has not
    // identified itself within its identification time: one that never sent anything first,
    // then one that polled, the oldest of each; never one whose data waits to be read. True
    // when one was closed.
    bool EvictUnidentified(const QString& address);
    void ServerSocket_MonitoringClientRead(ConnectionId connection);
    void ServerSocket_MonitoringClientDisconnect(ConnectionId connection);
    void ServerSocket_MonitoringClientError(ConnectionId connection,
                                            QAbstractSocket::SocketError error);

    // False when every slot is taken (nothing recorded).
    bool AddConnection(const QString& address, ConnectionId connection);
    void RemoveConnection(ConnectionId connection);
    void CloseConnection(int slot);
    void CloseEveryConnection();
    // Closes the socket of the connection without touching the table.
    void CloseSocket(ConnectionId connection);
    bool AnswerPolling(const QByteArray& data, ConnectionId connection);
    // A frame or a connection event is under way: every piece of data is answered "BUSY".
    bool IsAnsweringBusy() const { return busy_ || defCentArmed_; }
    // The site database is out of service (`ControllerServerServices::isRefusingEvents`).
    bool IsRefusingEvents() const;
    // A frame refused for it: counted and answered "BUSY".
    void RefuseFrame(ConnectionId connection);
    void RefreshSilence(ConnectionId connection);
    bool IdentifyController(const QByteArray& frame, ConnectionId connection);
    // The first frame of an unbound connection, identified before it is answered: false when
    // it was refused (the connection closed).
    bool IdentifyFirstFrame(const QByteArray& data, ConnectionId connection);
    bool CheckControllerNumber(int n, int slot);
    bool CheckSiteCode(const QByteArray& frame, int slot);
    // The claim of controller n is held for guessing at this address and its tries of this
    // minute are spent: refused unjudged (true), whatever its code.
    bool CheckHeldClaim(int n, int slot);
    bool CheckControllerPeer(int n, int slot);
    bool CheckBoundFrame(const QByteArray& frame, int slot);
    void HandOverFrame(ConnectionId connection);
    void FrameProcessed(quint64 generation, bool processed);
    void FillFrameBuffer();

    void AddRejectedAddress(const QString& address);
    void RemoveRejectedAddress(const QString& address);
    // Counts a refusal of the address in the one line a minute and rejects the address; with
    // `ownLine`, the refusal that opens a quiet minute is written in those words at `level`.
    void Refuse(const QString& address, const QString& reason, const QString& ownLine = {},
                int level = ControllerServerServices::Warning);
    // A refusal for the address itself (a stranger's, or not the claimed controller's): the
    // service may read the controllers' addresses again.
    void PeerRefused();

    void ControllerConnected(int slot);
    void ControllerDisconnected(int slot);
    // True when the event was processed (stored, or not in the catalogue), or is still under
    // way past `waitDeadline` (`connectionEvent_` then tells its end at the next ticks).
    bool RaiseConnectionEvent(int n, char letter);
    // The future ended before `waitDeadline`.
    bool WaitBounded(const QFuture<bool>& future) const;
    void RaiseCommunicationAlarm(int n);
    void ArmConnectionEventTimer();
    // The controller's own state ("C", "D", "A"), shown as "R" in the status block while it is
    // not bound and a hold keeps its claims out.
    void SetControllerState(int n, char letter);
    void ShowControllerState(int n);
    void ShowControllerStates();
    bool IsControllerHeld(int n) const;
    // The holds due a line (a minute on, or ended) told in the log, and the states shown again.
    void TellHolds(const QList<AddressThrottle::Hold>& holds);

    void Send(ConnectionId connection, const QByteArray& bytes);
    void Log(const QString& text, int level) const;
    QString Text(int n) const;

    MonitoredControllerTable& monitored_;
    ControllerServerServices services_;
    QTcpServer server_;
    QString openError_;
    ConnectionGate gate_;
    RefusalCountLog refusals_;
    AddressThrottle throttle_;
    PacedAccept pacing_;
    QTimer tempoTimer_;   // Timer_Tempo_Connexion
    QTimer defCentTimer_; // Timer_Def_Cent
    bool manualTicks_ = false;
    bool holding_ = false;
    bool tempoArmed_ = false;
    bool defCentArmed_ = false;
    bool checkPeers_ = true;
    int identificationMs_ = DefaultIdentificationMs;
    QElapsedTimer clock_;
    std::function<qint64()> now_;
    qint64 Now() const { return now_ ? now_() : clock_.elapsed(); }

    ControllerConnectionTable connections_;
    // The controllers' own states, index = controller number, 0 unused.
    std::array<char, 11> controllerStates_{};
    QHash<ConnectionId, QTcpSocket*> sockets_;
    ConnectionId lastConnection_ = 0;
    QSet<QString> rejectedAddresses_;
    std::array<char, 11> pendingEvents_{}; // index = controller number, 0 unused
    // A connection event still under way past the wait's bound, its controller and letter.
    QFuture<bool> connectionEvent_;
    int connectionEventNumber_ = 0;
    char connectionEventLetter_ = 0;

    // The frame in progress: the buffer, its connection, the copy handed over and its future.
    QByteArray frameBuffer_;
    ConnectionId frameConnection_ = 0;
    QByteArray frameInProgress_;
    bool busy_ = false;
    quint64 generation_ = 0;
    QFuture<bool> future_;
};

} // namespace tess
