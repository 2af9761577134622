#include "install/database-door/DatabaseDoor.h"

#include "common/net/HeldPort.h"
#include "common/net/LoopbackPeerAccount.h"
#include "common/net/RefusalCountLog.h"
#include "common/net/SuiteAccounts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess {

namespace {

QHostAddress AddressOf(const sockaddr_storage& at, quint16& port) {
    QHostAddress address(reinterpret_cast<const sockaddr*>(&at));
    port = ntohs(at.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&at)->sin6_port
                                          : reinterpret_cast<const sockaddr_in*>(&at)->sin_port);
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

// The connection's four ends as the kernel's lookup names them; false when the peer is gone.
bool Ends(int fd, LoopbackPeerAccount::Connection& connection) {
    sockaddr_storage peer{}, local{};
    socklen_t peerSize = sizeof peer, localSize = sizeof local;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0)
        return false;
    connection.peer = AddressOf(peer, connection.peerPort);
    connection.local = AddressOf(local, connection.localPort);
    return true;
}

} // namespace

struct DatabaseDoor::Waiting {
    uint uid = 0;
    DoorAdmission::Verdict verdict;
    QString address;
    QSocketNotifier* readable = nullptr;
    QTimer* silence = nullptr;
    // Spoke during a drain: waits for its end.
    bool parked = false;
};

DatabaseDoor::DatabaseDoor(DoorSettings settings, std::function<void(const QString&)> log,
                           QObject* parent)
    : QObject(parent), settings_(std::move(settings)), log_(std::move(log)),
      refusals_(std::make_unique<RefusalCountLog>(
          QStringLiteral("Connexions refusées à l'instance Firebird"), log_)),
      launcher_(settings_.engine, settings_.instanceRoot, settings_.lockFolder),
      modes_(settings_.dataFolder), drain_(settings_.lockFolder, log_) {
    SetRule(DoorAdmission::MachineAccounts(static_cast<uint>(geteuid()), settings_.serviceAccount,
                                           settings_.group));
    lookup_ = [](int fd) -> std::optional<uint> {
        LoopbackPeerAccount::Connection connection;
        if (!Ends(fd, connection))
            return std::nullopt;
        return LoopbackPeerAccount::Find(connection);
    };
    reap_.setInterval(ReapMs);
    connect(&reap_, &QTimer::timeout, this, &DatabaseDoor::Reap);
    connect(&drain_, &EngineDrain::look, this, &DatabaseDoor::Reap);
    connect(&ends_, &EngineEnds::ended, this, &DatabaseDoor::Reap);
    connect(&drain_, &EngineDrain::served, this, [this] {
        for (auto it = waiting_.cbegin(); it != waiting_.cend(); ++it)
            if (it.value()->parked)
                QMetaObject::invokeMethod(
                    this, [this, fd = it.key()] { Launch(fd); }, Qt::QueuedConnection);
    });
}

DatabaseDoor::~DatabaseDoor() {
    refusals_->Flush();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        ::close(it.key());
        delete it.value();
    }
}

void DatabaseDoor::SetRule(DoorAdmission::Rule rule) {
    admission_ = std::make_unique<DoorAdmission>(*refusals_, std::move(rule), settings_.total,
                                                 settings_.perAccount);
}

bool DatabaseDoor::Start(QString& error) {
    // The engines of a door that ran before in this process that ended meanwhile are reaped
    // first: one ended shows no folder, and would be taken for an engine on another one.
    Reap();
    // The folder in place is taken when every live engine of the instance works on it; anything
    // else waits for those engines' end, if there are any.
    drain_.Ready();
    server_.setListenBacklogSize(1024);
    if (!HeldPort::Listen(server_, QHostAddress(QHostAddress::LocalHost), settings_.port, error)) {
        const QString holder =
            HeldPort::Holder(QHostAddress(QHostAddress::LocalHost), settings_.port);
        error = QStringLiteral("port %1 : %2 (%3)").arg(settings_.port).arg(error, holder);
        return false;
    }
    // The connections are taken here, a turn at a time, as plain descriptors: a socket object
    // of Qt's would read the client's first bytes, which belong to the engine.
    server_.pauseAccepting();
    accepting_ = new QSocketNotifier(server_.socketDescriptor(), QSocketNotifier::Read, this);
    connect(accepting_, &QSocketNotifier::activated, this, &DatabaseDoor::AcceptTurn);
    CountFoundEngines();
    reap_.start();
    modes_.Request();
    log_(QStringLiteral("Porte de l'instance Firebird : port 127.0.0.1/%1 tenu, moteur %2")
             .arg(settings_.port)
             .arg(settings_.engine));
    return true;
}

void DatabaseDoor::CountFoundEngines() {
    // A door started again in place: the engines the door before it started are this process's
    // children still, each on its connection (its standard input), whose account keeps its
    // places until they end.
    for (pid_t pid : InstanceEngines::Children()) {
        if (engines_.contains(pid))
            continue;
        const std::shared_ptr<FileDescriptor> handle = InstanceEngines::Handle(pid);
        if (!handle->IsOpen())
            continue;
        const FileDescriptor connection(
            static_cast<int>(syscall(SYS_pidfd_getfd, handle->Get(), 0, 0)));
        const std::optional<uint> uid =
            connection.IsOpen() ? lookup_(connection.Get()) : std::nullopt;
        if (uid && admission_->Place(*uid))
            engines_.insert(pid, *uid);
        ends_.Watch(pid);
    }
    if (!engines_.isEmpty())
        log_(QStringLiteral("Porte de l'instance Firebird : %1 moteurs d'avant comptés")
                 .arg(engines_.size()));
}

void DatabaseDoor::AcceptTurn() {
    QElapsedTimer turn;
    turn.start();
    const int listening = static_cast<int>(server_.socketDescriptor());
    // What is left after the turn waits in the system's queue: the notifier calls again once
    // the event loop has served the rest.
    while (turn.elapsed() < TurnMs) {
        const int fd = accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) {
                // No descriptor: the queue keeps the connections until an engine ends.
                accepting_->setEnabled(false);
                QTimer::singleShot(ReapMs, this, [this] { accepting_->setEnabled(true); });
            }
            return;
        }
        Take(fd);
    }
}

void DatabaseDoor::Reset(int fd) {
    // Closed at once, its end reset: nothing of it lingers in the door's table.
    const linger now{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(fd);
}

void DatabaseDoor::Take(int fd) {
    LoopbackPeerAccount::Connection ends;
    const QString address = Ends(fd, ends) ? ends.peer.toString() : QStringLiteral("?");
    const std::optional<uint> uid = lookup_(fd);
    const DoorAdmission::Verdict verdict = admission_->Judge(address, uid);
    if (!verdict.admitted) {
        Reset(fd);
        return;
    }
    auto* waiting = new Waiting;
    waiting->uid = *uid;
    waiting->verdict = verdict;
    waiting->address = address;
    waiting->readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(waiting->readable, &QSocketNotifier::activated, this, [this, fd] { FirstBytes(fd); });
    waiting->silence = new QTimer(this);
    waiting->silence->setSingleShot(true);
    connect(waiting->silence, &QTimer::timeout, this, [this, fd] { Silent(fd); });
    waiting->silence->start(settings_.silentMs);
    waiting_.insert(fd, waiting);
}

void DatabaseDoor::FirstBytes(int fd) {
    Waiting* waiting = waiting_.value(fd);
    if (!waiting)
        return;
    char first[FirstPacket::PeekSize];
    // Looked at, left in place: the engine reads the client's first packet whole.
    const ssize_t seen = recv(fd, first, sizeof first, MSG_PEEK | MSG_DONTWAIT);
    if (seen < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    const FirstPacket::Asks asks = FirstPacket::Read(QByteArrayView(first, seen > 0 ? seen : 0));
    if (seen > 0 && asks == FirstPacket::Asks::Incomplete &&
        waiting->verdict.kind == DoorAdmission::Account::Member) {
        // The rest of a member's first packet is looked for again after a turn (the bytes stay
        // readable), within the bound of its silence.
        waiting->readable->setEnabled(false);
        QTimer::singleShot(TurnMs, waiting->readable,
                           [notifier = waiting->readable] { notifier->setEnabled(true); });
        return;
    }
    const uint uid = waiting->uid;
    if (seen <= 0 || !admission_->MayAsk(waiting->address, waiting->verdict, asks)) {
        // The client closed (or reset) before it said anything, or asked what it may not.
        Forget(fd);
        if (seen <= 0)
            ::close(fd);
        else
            Reset(fd);
        admission_->Release(uid);
        return;
    }
    Launch(fd);
}

void DatabaseDoor::Silent(int fd) {
    Waiting* waiting = waiting_.value(fd);
    if (!waiting)
        return;
    const uint uid = waiting->uid;
    const bool parked = waiting->parked;
    if (parked)
        drain_.CountRefused(); // waited for a drain past its client's bound
    else
        admission_->CountSilent(waiting->address, uid);
    Forget(fd);
    Reset(fd);
    admission_->Release(uid);
    if (!parked)
        ++silentClosed_;
}

void DatabaseDoor::Forget(int fd) {
    Waiting* waiting = waiting_.take(fd);
    if (!waiting)
        return;
    waiting->readable->setEnabled(false);
    waiting->readable->deleteLater();
    waiting->silence->stop();
    waiting->silence->deleteLater();
    delete waiting;
}

void DatabaseDoor::Launch(int fd) {
    if (!waiting_.contains(fd))
        return;
    if (!drain_.Ready()) {
        Park(fd);
        return;
    }
    const uint uid = waiting_.value(fd)->uid;
    Forget(fd);
    modes_.Request();
    QString error;
    const pid_t pid = launcher_.Start(fd, output_, error);
    ::close(fd);
    if (pid < 0) {
        log_(QStringLiteral("Moteur non démarré : %1").arg(error));
        admission_->Release(uid);
        return;
    }
    if (!error.isEmpty())
        log_(QStringLiteral("Moteur non démarré : %1").arg(error));
    engines_.insert(pid, uid);
    ends_.Watch(pid);
    ++enginesStarted_;
}

void DatabaseDoor::Park(int fd) {
    Waiting* waiting = waiting_.value(fd);
    if (waiting->parked)
        return;
    // Its first bytes stay in place for the engine that starts once the drain is over.
    waiting->parked = true;
    waiting->readable->setEnabled(false);
    waiting->silence->start(DrainWaitMs);
}

void DatabaseDoor::Reap() {
    // Every child is an engine: those of this door, and those a door that ran before in this
    // process started (a restart in place), which end here too.
    bool ended = false;
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0)
            break;
        ended = true;
        const auto engine = engines_.constFind(pid);
        const std::optional<uint> uid =
            engine != engines_.constEnd() ? std::optional<uint>(*engine) : std::nullopt;
        if (uid) {
            engines_.remove(pid);
            admission_->Release(*uid);
        }
        const QString account = uid ? SuiteAccounts::NameAndNumber(*uid) : QStringLiteral("?");
        if (InstanceEngines::EndedMidWork(status) && !InstanceEngines::EndedOnBusError(status)) {
            // Its connection alone is lost; a member's account whose engines keep ending so is
            // held back a while.
            const int heldMs = uid ? admission_->EngineEndedMidWork(*uid) : 0;
            log_(QStringLiteral("Moteur %1 (connexion de %2) arrêté par le signal %3 : sa "
                                "connexion seule perdue%4")
                     .arg(pid)
                     .arg(account)
                     .arg(WTERMSIG(status))
                     .arg(heldMs > 0 ? QStringLiteral(", compte retenu %1 s").arg(heldMs / 1000.0)
                                     : QString()));
        } else if (WIFSIGNALED(status)) {
            log_(QStringLiteral("Moteur %1 (connexion de %2) arrêté par le signal %3")
                     .arg(pid)
                     .arg(account)
                     .arg(WTERMSIG(status)));
        }
        emit engineEnded(pid, status);
        drain_.Ended(pid, status, uid && admission_->IsSuite(*uid));
    }
    if (ended)
        modes_.Request();
    drain_.Reaped();
}

} // namespace tess
