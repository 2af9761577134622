#include "centralisation/ControllerEventServer.h"

#include "centralisation/ControllerEventFrame.h"
#include "centralisation/SocketErrorTexts.h"
#include "common/net/HeldPort.h"
#include "common/net/PeerAddress.h"
#include "common/platform/Registry.h"
#include "common/texts/LogWords.h"

#include <QTcpSocket>
#include <QThread>

#include <sys/ioctl.h>
#include <tuple>

namespace tess {

namespace {

constexpr int kAlarmTicks = MonitoredControllerTable::AlarmTicks;
constexpr int kSilenceTicks = ControllerConnectionTable::SilenceTicks;

// True when the peer's data waits in the system, not yet read.
bool HasDataWaiting(const QTcpSocket& socket) {
    if (socket.bytesAvailable() > 0)
        return true;
    int waiting = 0;
    return socket.socketDescriptor() >= 0 &&
           ioctl(static_cast<int>(socket.socketDescriptor()), FIONREAD, &waiting) == 0 &&
           waiting > 0;
}

} // namespace

bool ControllerEventServer::ReadCheckControllerPeers(bool whenMissing) {
    const QString value =
        Registry::ReadString(Registry::Root::Machine, SettingsKey, CheckControllerPeersValue)
            .trimmed();
    if (value.isEmpty())
        return whenMissing;
    return value == QLatin1String("1") || value.compare("true", Qt::CaseInsensitive) == 0 ||
           value.compare("yes", Qt::CaseInsensitive) == 0 ||
           value.compare("O", Qt::CaseInsensitive) == 0;
}

ControllerEventServer::ControllerEventServer(MonitoredControllerTable& monitored,
                                             ControllerServerServices services, QObject* parent)
    : QObject(parent), monitored_(monitored), services_(std::move(services)),
      gate_(server_, ConnectionBounds(TotalConnections, ControllerConnectionTable::Size),
            [this](const QString& line) { Log(line, ControllerServerServices::Warning); }),
      refusals_(QString::fromUtf8(RefusalTitle),
                [this](const QString& line) { Log(line, ControllerServerServices::Warning); }),
      pacing_(server_,
              [this](QTcpSocket* socket) { ServerSocket_MonitoringClientConnect(socket); }),
      frameBuffer_(ControllerEventFrame::BufferSize, '\0') {
    controllerStates_.fill('D');
    // Refusals from many addresses (a scan, a flood), those of the bounds included, cost one
    // line a minute, not one each.
    gate_.SetRefusals(&refusals_);
    // Under a flood of refused connections the bound controllers' frames get at least half of
    // the main thread.
    pacing_.SetRestAfterRefusals(true);
    clock_.start();
    server_.setListenBacklogSize(ListenBacklog);
    gate_.SetLogWords(services_.words);
    refusals_.SetLogWords(services_.words);
    tempoTimer_.setInterval(1000);
    defCentTimer_.setInterval(100);
    connect(&tempoTimer_, &QTimer::timeout, this,
            &ControllerEventServer::Timer_Tempo_ConnexionTimer);
    connect(&defCentTimer_, &QTimer::timeout, this, &ControllerEventServer::Timer_Def_CentTimer);
}

ControllerEventServer::~ControllerEventServer() {
    WaitForEventInProgress();
    for (QTcpSocket* socket : std::as_const(sockets_)) {
        socket->disconnect(this);
        // The acknowledgement of the frame just finished reaches its controller all the same.
        socket->flush();
        socket->abort();
        delete socket;
    }
    sockets_.clear();
}

void ControllerEventServer::SetIntervals(int silenceTickMs, int connectionEventMs) {
    tempoTimer_.setInterval(silenceTickMs);
    defCentTimer_.setInterval(connectionEventMs);
}

void ControllerEventServer::SetClock(std::function<qint64()> clock) {
    now_ = clock;
    throttle_.SetClock(std::move(clock));
}

void ControllerEventServer::SetManualTicks(bool manual) {
    manualTicks_ = manual;
    if (manual) {
        tempoTimer_.stop();
        defCentTimer_.stop();
    } else {
        if (tempoArmed_)
            tempoTimer_.start();
        if (defCentArmed_)
            defCentTimer_.start();
    }
}

bool ControllerEventServer::Open(quint16 port, const QHostAddress& address) {
    if (IsOpen())
        return true;
    // The connections answered "BUSY" at the start come again to a server that checks them.
    EndStartHold();
    if (!HeldPort::Listen(server_, address, port, openError_))
        return false;
    pacing_.SetRefusing(false);
    tempoArmed_ = true;
    if (!manualTicks_)
        tempoTimer_.start();
    return true;
}

// Every connection closes: those of a slot, then those without one (none should outlive its
// accept).
void ControllerEventServer::CloseEveryConnection() {
    for (int slot = 0; slot < ControllerConnectionTable::Size; ++slot) {
        if (!connections_.Slot(slot).IsFree())
            CloseConnection(slot);
    }
    const QList<ConnectionId> others = sockets_.keys();
    for (ConnectionId connection : others)
        CloseSocket(connection);
}

bool ControllerEventServer::Close() {
    WaitForEventInProgress();
    // The refusals counted since the last line are written before the server goes.
    refusals_.Flush();
    tempoArmed_ = false;
    tempoTimer_.stop();
    CloseEveryConnection();
    // Every controller is away while the server is closed (the status block says "D").
    controllerStates_.fill('D');
    if (!IsOpen())
        return false;
    // The socket stays: no other account can take the port before the next opening.
    pacing_.SetRefusing(true);
    return true;
}

bool ControllerEventServer::HoldForStart(quint16 port, const QHostAddress& address) {
    if (!HeldPort::Listen(server_, address, port, openError_))
        return false;
    holding_ = true;
    pacing_.SetRefusing(false);
    return true;
}

void ControllerEventServer::EndStartHold() {
    if (!holding_)
        return;
    holding_ = false;
    // Served until now: closed as an open server is, the socket kept.
    Close();
}

void ControllerEventServer::ResetConnections() {
    rejectedAddresses_.clear();
    // No connection outlives its slot (those held for the start, answered "BUSY"): its next
    // frame would be read and never answered. Closed, they come again to the server as it is
    // now.
    CloseEveryConnection();
    connections_.Reset();
    // A new configuration ("R", a new start sequence) lifts the guessing blocks, each end told.
    TellHolds(throttle_.Clear());
}

char ControllerEventServer::PendingConnectionEvent(int n) const {
    return n >= 0 && n < static_cast<int>(pendingEvents_.size()) ? pendingEvents_[n] : 0;
}

// --- Socket handlers -------------------------------------------------------------------------

void ControllerEventServer::ServerSocket_MonitoringClientConnect(QTcpSocket* socket) {
    const QString address = PeerAddress::Text(*socket);
    if (RefuseAtAccept(address)) {
        pacing_.NoteRefused();
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Without the peer check the slots are the bound (an 11th connection gets none).
    const int perAddress = checkPeers_ ? monitored_.MonitoredAt(address) + 1 : TotalConnections;
    // Connections of the address that have not identified themselves within their time give
    // way to a new one when the address holds all it may or the slots are all taken; younger
    // ones keep their place, and the newcomer is closed instead (a stranger reopening
    // connections at a controller's address never closes the controller's new one).
    if (gate_.Bounds().Count(address) >= perAddress ||
        sockets_.size() >= ControllerConnectionTable::Size)
        EvictUnidentified(address);
    if (!gate_.Admit(socket, address, perAddress)) {
        // A flood at a controller's own address is still taken at full pace, so that the
        // controller's new connection does not wait behind it in the system's queue.
        if (monitored_.MonitoredAt(address) == 0)
            pacing_.NoteRefused();
        return;
    }
    const ConnectionId connection = ++lastConnection_;
    sockets_.insert(connection, socket);
    if (sockets_.size() > ControllerConnectionTable::Size) {
        // An 11th connection gets no slot and no log line.
        CloseSocket(connection);
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this,
            [this, connection] { ServerSocket_MonitoringClientRead(connection); });
    connect(socket, &QTcpSocket::disconnected, this,
            [this, connection] { ServerSocket_MonitoringClientDisconnect(connection); });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, connection](QAbstractSocket::SocketError error) {
                ServerSocket_MonitoringClientError(connection, error);
            });
    // No connection is kept without its slot: its frames would be read and never answered.
    if (!AddConnection(address, connection)) {
        CloseSocket(connection);
        return;
    }
    emit ConnectionAdded(connection);
    // A connection may wait in the server's list past its accept (a turn of the accepting cut
    // short while the thread was held up): what its peer sent meanwhile, or its close, came
    // before the handlers above and told nobody. The controller's frame is read now, not left
    // to its answer time.
    if (socket->state() != QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0) {
        RemoveConnection(connection);
        CloseSocket(connection);
        return;
    }
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            this, [this, connection] { ServerSocket_MonitoringClientRead(connection); },
            Qt::QueuedConnection);
}

bool ControllerEventServer::RefuseAtAccept(const QString& address) {
    if (!holding_ && checkPeers_ && monitored_.MonitoredAt(address) == 0) {
        Refuse(address, QStringLiteral("adresse d'aucune centrale"));
        PeerRefused();
        return true;
    }
    return false;
}

bool ControllerEventServer::EvictUnidentified(const QString& address) {
    const qint64 now = Now();
    // One that never sent anything first, then one that polled; the oldest.
    const auto rank = [](const TConnexion& entry) {
        return std::make_tuple(entry.heard ? 1 : 0, entry.openedMs);
    };
    int chosen = -1;
    for (int slot = 0; slot < ControllerConnectionTable::Size; ++slot) {
        const TConnexion& entry = connections_.Slot(slot);
        if (entry.IsFree() || entry.IsBound() || entry.address != address ||
            now - entry.openedMs < identificationMs_)
            continue;
        // A controller that has just connected has sent its frame: it is read before anyone
        // may take its place.
        const QTcpSocket* socket = sockets_.value(entry.connection);
        if (socket && HasDataWaiting(*socket))
            continue;
        if (chosen < 0 || rank(entry) < rank(connections_.Slot(chosen)))
            chosen = slot;
    }
    if (chosen < 0)
        return false;
    // Freed at once, its descriptor and its count with it, so that the new one is admitted.
    QTcpSocket* socket = sockets_.take(connections_.Slot(chosen).connection);
    connections_.Free(chosen);
    if (socket) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    return true;
}

void ControllerEventServer::ServerSocket_MonitoringClientRead(ConnectionId connection) {
    QTcpSocket* socket = sockets_.value(connection);
    if (!socket)
        return;
    const QByteArray data = socket->readAll();
    if (data.isEmpty())
        return;
    const int slot = connections_.SlotOf(connection);
    // A connection the table does not know is never left waiting for an answer: closed, its
    // controller comes again.
    if (slot < 0) {
        CloseSocket(connection);
        return;
    }
    connections_.Slot(slot).heard = true;
    // Held for the start: nothing is known of the controllers yet, every frame waits.
    if (holding_) {
        Send(connection, ControllerEventFrame::Busy());
        return;
    }
    // While a start sequence is pending nothing is processed: the controller is answered "BUSY"
    // and keeps its event, rather than waiting out its own answer time for nothing.
    if (services_.isStartPending && services_.isStartPending()) {
        RefreshSilence(connection);
        Send(connection, ControllerEventFrame::Busy());
        return;
    }
    // A controller names itself by its first frame, whatever the answer: one answered "BUSY"
    // while a frame or a connection event is under way is connected all the same, and its
    // communication alarm stops. Left unbound until one of its frames found the server idle,
    // controllers that reconnect at once (after "R", a start) were taken one by one, each one's
    // connection event answering the others "BUSY"; and during an outage, when the connection
    // events wait for the site database, those not bound yet got their alarm though they were
    // connected and answered. (An idle server identifies the frame on its way to processing.)
    if (IsAnsweringBusy() && !connections_.Slot(slot).IsBound() &&
        !ControllerEventFrame::IsPolling(data) && !IdentifyFirstFrame(data, connection))
        return;
    if (AnswerPolling(data, connection))
        return;
    frameBuffer_.replace(0, std::min<int>(data.size(), ControllerEventFrame::MaxFrameBytes),
                         data.left(ControllerEventFrame::MaxFrameBytes));
    frameConnection_ = connection;
    if (!IdentifyController(frameBuffer_, connection)) {
        FillFrameBuffer();
        return;
    }
    // The site database is out of service: the controller keeps the event and sends it again.
    if (IsRefusingEvents()) {
        RefuseFrame(connection);
        FillFrameBuffer();
        return;
    }
    HandOverFrame(connection);
}

void ControllerEventServer::ServerSocket_MonitoringClientDisconnect(ConnectionId connection) {
    RemoveConnection(connection);
    if (QTcpSocket* socket = sockets_.take(connection)) {
        socket->disconnect(this);
        socket->deleteLater();
    }
}

void ControllerEventServer::ServerSocket_MonitoringClientError(ConnectionId connection,
                                                               QAbstractSocket::SocketError error) {
    const int text = SocketErrorTextNumber(error);
    if (text == 0)
        return; // the peer closed: the disconnection handler frees the slot
    Log(Text(269) + Text(text), ControllerServerServices::Error);
    RemoveConnection(connection);
    CloseSocket(connection);
}

// --- Connection table ------------------------------------------------------------------------

bool ControllerEventServer::AddConnection(const QString& address, ConnectionId connection) {
    return connections_.AddConnection(address, connection, Now()) >= 0;
}

void ControllerEventServer::RemoveConnection(ConnectionId connection) {
    const int slot = connections_.SlotOf(connection);
    if (slot < 0)
        return;
    if (connections_.Slot(slot).IsBound())
        ControllerDisconnected(slot);
    connections_.Free(slot);
}

void ControllerEventServer::CloseConnection(int slot) {
    const ConnectionId connection = connections_.Slot(slot).connection;
    // A slot whose socket is gone already is freed all the same: it would hold its place for
    // ever.
    CloseSocket(connection);
    if (connections_.Slot(slot).IsBound())
        ControllerDisconnected(slot);
    connections_.Free(slot);
}

void ControllerEventServer::CloseSocket(ConnectionId connection) {
    QTcpSocket* socket = sockets_.take(connection);
    if (!socket)
        return;
    // No handler of ours runs for this socket any more: its slot is dealt with by the caller.
    socket->disconnect(this);
    // What was written (an acknowledgement) still goes out before the close, for a while: a
    // peer that reads nothing does not keep the descriptor and its count.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Handed to the system now, not at the event loop's next turn: the server may be freed
    // first (the workstation's server at a site's close), and with it its sockets and what they
    // still held. An acknowledgement lost there had its frame stored and sent again.
    socket->flush();
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    QTimer::singleShot(ClosingMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

bool ControllerEventServer::AnswerPolling(const QByteArray& data, ConnectionId connection) {
    const bool busy = IsAnsweringBusy();
    const bool polling = ControllerEventFrame::IsPolling(data);
    if (!polling && !busy)
        return false;
    RefreshSilence(connection);
    if (!polling && IsRefusingEvents() && services_.eventRefused)
        services_.eventRefused();
    Send(connection, busy ? ControllerEventFrame::Busy() : ControllerEventFrame::AckPoll());
    return true;
}

bool ControllerEventServer::IsRefusingEvents() const {
    return services_.isRefusingEvents && services_.isRefusingEvents();
}

void ControllerEventServer::RefuseFrame(ConnectionId connection) {
    if (services_.eventRefused)
        services_.eventRefused();
    Send(connection, ControllerEventFrame::Busy());
}

void ControllerEventServer::RefreshSilence(ConnectionId connection) {
    const int slot = connections_.SlotOf(connection);
    // An unbound connection is not refreshed: it must identify itself within its first ticks.
    if (slot >= 0 && connections_.Slot(slot).IsBound())
        connections_.Slot(slot).silence = kSilenceTicks;
}

// --- Identification --------------------------------------------------------------------------

bool ControllerEventServer::IdentifyController(const QByteArray& frame, ConnectionId connection) {
    const int slot = connections_.SlotOf(connection);
    if (slot < 0)
        return false;
    TConnexion& entry = connections_.Slot(slot);
    if (entry.IsBound()) {
        if (checkPeers_ && CheckBoundFrame(frame, slot)) {
            CloseConnection(slot);
            return false;
        }
        entry.silence = kSilenceTicks;
        return true;
    }
    const int n = ControllerEventFrame::ControllerNumber(frame);
    if (CheckControllerNumber(n, slot)) {
        CloseConnection(slot);
        return false;
    }
    if (CheckHeldClaim(n, slot) || CheckSiteCode(frame, slot) ||
        (checkPeers_ && CheckControllerPeer(n, slot))) {
        CloseConnection(slot);
        return false;
    }
    RemoveRejectedAddress(entry.address);
    entry.controller = n;
    ControllerConnected(slot);
    entry.silence = kSilenceTicks;
    return true;
}

bool ControllerEventServer::IdentifyFirstFrame(const QByteArray& data, ConnectionId connection) {
    // The frame in its own buffer: the frame buffer may still hold the one in progress.
    QByteArray frame(ControllerEventFrame::BufferSize, ControllerEventFrame::Filler);
    frame.replace(0, std::min<int>(data.size(), ControllerEventFrame::MaxFrameBytes),
                  data.left(ControllerEventFrame::MaxFrameBytes));
    return IdentifyController(frame, connection);
}

bool ControllerEventServer::CheckControllerNumber(int n, int slot) {
    const QString& address = connections_.Slot(slot).address;
    QString text = Text(212) + QString::number(n);
    if (MonitoredControllerTable::IsControllerNumber(n)) {
        if (monitored_.IsMonitored(n) && !connections_.IsControllerBound(n))
            return false;
        text += monitored_.IsMonitored(n) ? Text(214) : Text(213);
    }
    // The text is its own reason: the numbers a frame can claim are few.
    Refuse(address, text, text);
    return true;
}

bool ControllerEventServer::CheckHeldClaim(int n, int slot) {
    const QString address = connections_.Slot(slot).address;
    // Judged or not, the code is not looked at here: a claim turned away is closed as a wrong
    // code is, so that neither its answer nor its timing tells anything about the code.
    if (throttle_.Judge(address, n))
        return false;
    Refuse(address, QStringLiteral("identification retenue"));
    return true;
}

bool ControllerEventServer::CheckSiteCode(const QByteArray& frame, int slot) {
    const int n = ControllerEventFrame::ControllerNumber(frame);
    const QString code = ControllerEventFrame::SiteCodeText(frame);
    // Compared as texts: a site code stored with a leading zero never matches.
    if (code == monitored_.Entry(n).siteCode)
        return false;
    const QString address = connections_.Slot(slot).address;
    // Each wrong code is counted, the first of a quiet minute in its own line; a few within a
    // minute hold that controller's claims from that address (told once a hold).
    Refuse(address, QStringLiteral("code site erroné"),
           Text(215) + code + Text(217) + QString::number(n), ControllerServerServices::Error);
    const bool wasHeld = throttle_.IsBlocked(address, n);
    if (throttle_.Fail(address, n) && !wasHeld) {
        Log(InLogLanguage(services_.words,
                          QStringLiteral("Codes site erronés répétés pour la centrale n° %1 "
                                         "depuis %2 : %3 identifications par minute au plus "
                                         "depuis cette adresse"))
                .arg(n)
                .arg(address)
                .arg(throttle_.HeldJudgements()),
            ControllerServerServices::Warning);
        ShowControllerState(n);
    }
    return true;
}

bool ControllerEventServer::CheckControllerPeer(int n, int slot) {
    const QString& address = connections_.Slot(slot).address;
    if (!monitored_.Entry(n).address.isEmpty() && monitored_.Entry(n).address == address)
        return false;
    Refuse(address, QStringLiteral("adresse d'une autre centrale"),
           Text(212) + QString::number(n) + QStringLiteral(" : ") + address);
    PeerRefused();
    return true;
}

bool ControllerEventServer::CheckBoundFrame(const QByteArray& frame, int slot) {
    const int n = ControllerEventFrame::ControllerNumber(frame);
    if (n != connections_.Slot(slot).controller) {
        const QString text = Text(212) + QString::number(n);
        Refuse(connections_.Slot(slot).address, text, text);
        return true;
    }
    return CheckSiteCode(frame, slot);
}

bool ControllerEventServer::IsRejectedAddress(const QString& address) const {
    return rejectedAddresses_.contains(address);
}

void ControllerEventServer::AddRejectedAddress(const QString& address) {
    // Bounded: a scan of many addresses does not grow it without end.
    if (rejectedAddresses_.size() < MaxRejectedAddresses)
        rejectedAddresses_.insert(address);
}

void ControllerEventServer::RemoveRejectedAddress(const QString& address) {
    rejectedAddresses_.remove(address);
}

void ControllerEventServer::Refuse(const QString& address, const QString& reason,
                                   const QString& ownLine, int level) {
    if (!ownLine.isEmpty() && refusals_.IsPortQuiet()) {
        Log(ownLine, level);
        refusals_.RefuseAtPortLogged(address, QString(), reason);
    } else {
        refusals_.RefuseAtPort(address, QString(), reason);
    }
    AddRejectedAddress(address);
}

void ControllerEventServer::PeerRefused() {
    if (services_.peerRefused)
        services_.peerRefused();
}

// --- Frame processing ------------------------------------------------------------------------

void ControllerEventServer::HandOverFrame(ConnectionId connection) {
    frameInProgress_ = frameBuffer_;
    frameConnection_ = connection;
    const quint64 generation = ++generation_;
    // Busy before the hand-over: every poll or frame meanwhile is answered "BUSY".
    busy_ = true;
    if (!services_.handOver) {
        FrameProcessed(generation, true);
        return;
    }
    future_ = services_.handOver(frameInProgress_, connection);
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, generation] {
        const QFuture<bool> future = watcher->future();
        watcher->deleteLater();
        FrameProcessed(generation, future.resultCount() > 0 && future.result());
    });
    watcher->setFuture(future_);
}

bool ControllerEventServer::WaitBounded(const QFuture<bool>& future) const {
    const QDeadlineTimer deadline =
        services_.waitDeadline ? services_.waitDeadline() : QDeadlineTimer(QDeadlineTimer::Forever);
    if (deadline.isForever()) {
        QFuture<bool>(future).waitForFinished();
        return true;
    }
    // QFuture has no timed wait: short sleeps, on the rare paths that wait (a close, a
    // connection event).
    while (!future.isFinished()) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(500);
    }
    return true;
}

void ControllerEventServer::WaitForEventInProgress() {
    if (!busy_)
        return;
    // Not processed in time: its watcher ends it once the database thread is done with it.
    if (!WaitBounded(future_))
        return;
    FrameProcessed(generation_, future_.resultCount() > 0 && future_.result());
}

void ControllerEventServer::FrameProcessed(quint64 generation, bool processed) {
    // A frame already finished by WaitForEventInProgress, or an older one, is not finished
    // twice.
    if (!busy_ || generation != generation_)
        return;
    // The acknowledgement goes to the frame's own connection, only while it is still open; a
    // frame whose processing failed stays unacknowledged, so the controller sends it again: at
    // once after "BUSY" when the site database could not take it.
    if (processed)
        Send(frameConnection_, ControllerEventFrame::Acknowledgement(frameInProgress_));
    else if (IsRefusingEvents())
        Send(frameConnection_, ControllerEventFrame::Busy());
    const ConnectionId connection = frameConnection_;
    FillFrameBuffer();
    busy_ = false;
    future_ = QFuture<bool>();
    if (processed && sockets_.contains(connection))
        emit FrameAcknowledged(connection);
}

void ControllerEventServer::FillFrameBuffer() {
    frameBuffer_.fill(ControllerEventFrame::Filler);
    frameConnection_ = 0;
}

// --- Connection events and alarms ------------------------------------------------------------

void ControllerEventServer::ControllerConnected(int slot) {
    const TConnexion& entry = connections_.Slot(slot);
    const int n = entry.controller;
    monitored_.Entry(n).alarmCounter = 0;
    SetControllerState(n, 'C');
    pendingEvents_[n] = 'C';
    ArmConnectionEventTimer();
    Log(Text(218) + QString::number(n) + Text(219) + entry.address,
        ControllerServerServices::Information);
}

void ControllerEventServer::ControllerDisconnected(int slot) {
    const int n = connections_.Slot(slot).controller;
    if (!MonitoredControllerTable::IsControllerNumber(n))
        return;
    id_cent& controller = monitored_.Entry(n);
    if (controller.alarmCounting)
        controller.alarmCounter = kAlarmTicks;
    SetControllerState(n, 'D');
    pendingEvents_[n] = 'D';
    ArmConnectionEventTimer();
    Log(Text(218) + QString::number(n) + Text(220), ControllerServerServices::Information);
}

void ControllerEventServer::ArmConnectionEventTimer() {
    defCentArmed_ = true;
    if (!manualTicks_ && !defCentTimer_.isActive())
        defCentTimer_.start();
}

void ControllerEventServer::Timer_Def_CentTimer() {
    // A connection event that outlasted its wait is told by its future: given up for the site
    // database, it waits with the others (unless a newer one of its controller came).
    if (connectionEvent_.isValid()) {
        if (!connectionEvent_.isFinished())
            return;
        const bool processed = connectionEvent_.resultCount() > 0 && connectionEvent_.result();
        if (!processed && IsRefusingEvents() && pendingEvents_[connectionEventNumber_] == 0)
            pendingEvents_[connectionEventNumber_] = connectionEventLetter_;
        connectionEvent_ = QFuture<bool>();
    }
    // A frame in progress goes first, and nothing goes to a site database out of service; the
    // timer tries again at its next tick.
    if (busy_ || IsRefusingEvents())
        return;
    for (int n = 0; n < static_cast<int>(pendingEvents_.size()); ++n) {
        const char letter = pendingEvents_[n];
        if (letter == 0)
            continue;
        pendingEvents_[n] = 0;
        // Given up for the site database: it waits for the database with the others.
        if (!RaiseConnectionEvent(n, letter) && IsRefusingEvents()) {
            pendingEvents_[n] = letter;
            break;
        }
        if (connectionEvent_.isValid())
            break;
    }
    // Armed while one is under way, so that frames are answered "BUSY" meanwhile.
    const bool pending =
        connectionEvent_.isValid() ||
        std::any_of(pendingEvents_.begin(), pendingEvents_.end(), [](char c) { return c != 0; });
    if (!pending) {
        defCentArmed_ = false;
        defCentTimer_.stop();
    }
}

bool ControllerEventServer::RaiseConnectionEvent(int n, char letter) {
    if (!services_.handOver)
        return true;
    const QDateTime now = services_.now ? services_.now() : QDateTime::currentDateTime();
    const QByteArray frame =
        ControllerEventFrame::ConnectionEvent(n, letter, monitored_.Entry(n).siteCode, now);
    // The main thread waits for the event, as it waits for nothing else: connection events
    // are few, no frame is accepted meanwhile, and a lock holds it no longer than the lock
    // time-out of the event's transaction.
    QFuture<bool> future = services_.handOver(frame, 0);
    if (!WaitBounded(future)) {
        connectionEvent_ = future;
        connectionEventNumber_ = n;
        connectionEventLetter_ = letter;
        return true;
    }
    return future.resultCount() > 0 && future.result();
}

void ControllerEventServer::Timer_Tempo_ConnexionTimer() {
    for (int slot = 0; slot < ControllerConnectionTable::Size; ++slot) {
        TConnexion& entry = connections_.Slot(slot);
        if (entry.silence == 0)
            continue;
        if (--entry.silence > 0)
            continue;
        if (entry.IsBound())
            Log(Text(262) + QString::number(entry.controller), ControllerServerServices::Error);
        CloseConnection(slot);
    }
    for (int n = 1; n <= MonitoredControllerTable::Size; ++n) {
        id_cent& controller = monitored_.Entry(n);
        if (controller.alarmCounter == 0)
            continue;
        if (--controller.alarmCounter == 0)
            RaiseCommunicationAlarm(n);
    }
    TellHolds(throttle_.DueHolds());
}

void ControllerEventServer::RaiseCommunicationAlarm(int n) {
    SetControllerState(n, 'A');
    Log(Text(261) + QString::number(n), ControllerServerServices::Error);
}

// --- Holds -----------------------------------------------------------------------------------

void ControllerEventServer::SetControllerState(int n, char letter) {
    if (!MonitoredControllerTable::IsControllerNumber(n))
        return;
    controllerStates_[n] = letter;
    ShowControllerState(n);
}

bool ControllerEventServer::IsControllerHeld(int n) const {
    // With the peer check a controller comes from its own address only: a hold elsewhere keeps
    // out a stranger, not the controller. Without it, it may come from any.
    if (checkPeers_)
        return throttle_.IsBlocked(monitored_.Entry(n).address, n);
    return throttle_.IsClaimBlocked(n);
}

void ControllerEventServer::ShowControllerState(int n) {
    if (!MonitoredControllerTable::IsControllerNumber(n) || !services_.setControllerStatus)
        return;
    const char own = controllerStates_[n];
    services_.setControllerStatus(n, own != 'C' && IsControllerHeld(n) ? HeldState : own);
}

void ControllerEventServer::ShowControllerStates() {
    // While the server is closed the status block is the service's ("D" throughout).
    if (!IsOpen())
        return;
    for (int n = 1; n <= MonitoredControllerTable::Size; ++n)
        ShowControllerState(n);
}

void ControllerEventServer::TellHolds(const QList<AddressThrottle::Hold>& holds) {
    for (const AddressThrottle::Hold& hold : holds) {
        const QString french =
            hold.ended ? QStringLiteral("Fin de la retenue de la centrale n° %1 depuis %2 : %3 "
                                        "identifications écartées sans examen, %4 examinées "
                                        "depuis la dernière ligne")
                       : QStringLiteral("Centrale n° %1 toujours retenue depuis %2 : %3 "
                                        "identifications écartées sans examen, %4 examinées "
                                        "dans la dernière minute");
        Log(InLogLanguage(services_.words, french)
                .arg(hold.claimed)
                .arg(hold.address)
                .arg(hold.turnedAway)
                .arg(hold.judged),
            hold.ended ? ControllerServerServices::Information : ControllerServerServices::Warning);
    }
    if (!holds.isEmpty())
        ShowControllerStates();
}

// --- Helpers ---------------------------------------------------------------------------------

void ControllerEventServer::Send(ConnectionId connection, const QByteArray& bytes) {
    QTcpSocket* socket = sockets_.value(connection);
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        socket->write(bytes);
}

void ControllerEventServer::Log(const QString& text, int level) const {
    if (services_.writeLog)
        services_.writeLog(text, level);
}

QString ControllerEventServer::Text(int n) const {
    return services_.text ? services_.text(n) : QString();
}

} // namespace tess
