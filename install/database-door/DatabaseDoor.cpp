#include "install/database-door/DatabaseDoor.h"

#include "common/net/HeldPort.h"
#include "common/net/LoopbackPeerAccount.h"
#include "common/net/RefusalCountLog.h"
#include "common/net/SuiteAccounts.h"
#include "install/database-door/LockFolder.h"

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

// Whether this process has a child, ended or not (an ended one not reaped yet counts).
bool HasChildren() {
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// This process's children, as the kernel lists them per thread.
QList<pid_t> Children() {
    QList<pid_t> children;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile list(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& word : list.readAll().split(' ')) {
            bool ok = false;
            const pid_t pid = word.trimmed().toInt(&ok);
            if (ok && pid > 0 && !children.contains(pid))
                children << pid;
        }
    }
    return children;
}

} // namespace

struct DatabaseDoor::Waiting {
    uint uid = 0;
    DoorAdmission::Verdict verdict;
    QString address;
    QSocketNotifier* readable = nullptr;
    QTimer* silence = nullptr;
};

DatabaseDoor::DatabaseDoor(DoorSettings settings, std::function<void(const QString&)> log,
                           QObject* parent)
    : QObject(parent), settings_(std::move(settings)), log_(std::move(log)),
      refusals_(std::make_unique<RefusalCountLog>(
          QStringLiteral("Connexions refusées à l'instance Firebird"), log_)),
      launcher_(settings_.engine, settings_.instanceRoot, settings_.lockFolder),
      modes_(settings_.dataFolder) {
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
    engineStop_.setSingleShot(true);
    engineStop_.setInterval(EngineStopMs);
    connect(&engineStop_, &QTimer::timeout, this, [this] { EndEngines(SIGKILL); });
}

DatabaseDoor::~DatabaseDoor() {
    refusals_->Flush();
    if (lockHeld_ >= 0)
        ::close(lockHeld_);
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
    // The folder in place is the one the engines of a door that ran before in this process use:
    // taken as it is. Anything else waits for those engines' end, if there are any.
    LockFolderReady();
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
    reap_.start();
    modes_.Request();
    log_(QStringLiteral("Porte de l'instance Firebird : port 127.0.0.1/%1 tenu, moteur %2")
             .arg(settings_.port)
             .arg(settings_.engine));
    return true;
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
    if (draining_) {
        ++drainRefused_;
        Reset(fd);
        return;
    }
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
    admission_->CountSilent(waiting->address, uid);
    Forget(fd);
    Reset(fd);
    admission_->Release(uid);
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
    const uint uid = waiting_.value(fd)->uid;
    Forget(fd);
    if (!LockFolderReady()) {
        ++drainRefused_;
        Reset(fd);
        admission_->Release(uid);
        return;
    }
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
    ++enginesStarted_;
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
        if (WIFSIGNALED(status))
            log_(QStringLiteral("Moteur %1 (connexion de %2) arrêté par le signal %3")
                     .arg(pid)
                     .arg(uid ? SuiteAccounts::NameAndNumber(*uid) : QStringLiteral("?"))
                     .arg(WTERMSIG(status)));
        emit engineEnded(pid, status);
    }
    if (ended)
        modes_.Request();
    if (draining_ && !HasChildren())
        MakeLockFolder();
}

bool DatabaseDoor::LockFolderReady() {
    if (draining_)
        return false;
    const QByteArray path = settings_.lockFolder.toLocal8Bit();
    struct stat seen {};
    const bool own =
        lstat(path.constData(), &seen) == 0 && S_ISDIR(seen.st_mode) && seen.st_uid == geteuid();
    if (own && (!lock_ || (lock_->device == seen.st_dev && lock_->inode == seen.st_ino))) {
        // The engines' folder itself: at most its mode to set back.
        if ((seen.st_mode & 07777) != 0700) {
            QString what;
            LockFolder::Ensure(settings_.lockFolder, what);
            log_(what);
        }
        return lock_.has_value() || HoldLockFolder();
    }
    if (!HasChildren()) {
        // No engine lives on the old lock table: a new one may be made at once.
        MakeLockFolder();
        return !draining_ && lock_.has_value();
    }
    Drain();
    return false;
}

bool DatabaseDoor::HoldLockFolder() {
    const int fd = open(settings_.lockFolder.toLocal8Bit().constData(),
                        O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat seen {};
    if (fd < 0 || fstat(fd, &seen) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (lockHeld_ >= 0)
        ::close(lockHeld_);
    lockHeld_ = fd;
    lock_ = Identity{seen.st_dev, seen.st_ino};
    return true;
}

void DatabaseDoor::Drain() {
    draining_ = true;
    drainRefused_ = 0;
    const QList<pid_t> children = Children();
    log_(QStringLiteral("Dossier des verrous %1 perdu ou changé : connexions refusées, %2 moteurs "
                        "arrêtés avant qu'il soit refait")
             .arg(settings_.lockFolder)
             .arg(children.size()));
    EndEngines(SIGTERM);
    engineStop_.start();
}

void DatabaseDoor::EndEngines(int signal) {
    // Those this door started, and those of a door that ran before in this process.
    QList<pid_t> engines = Children();
    for (auto it = engines_.constBegin(); it != engines_.constEnd(); ++it)
        if (!engines.contains(it.key()))
            engines << it.key();
    for (pid_t pid : engines)
        ::kill(pid, signal);
}

void DatabaseDoor::MakeLockFolder() {
    QString what;
    const LockFolder::Outcome outcome = LockFolder::Ensure(settings_.lockFolder, what);
    if (!what.isEmpty())
        log_(what);
    if (outcome == LockFolder::Outcome::Failed || !HoldLockFolder()) {
        // Tried again before the next engine.
        lock_.reset();
        if (lockHeld_ >= 0)
            ::close(lockHeld_);
        lockHeld_ = -1;
        draining_ = false;
        return;
    }
    if (draining_) {
        engineStop_.stop();
        draining_ = false;
        log_(QStringLiteral("Dossier des verrous %1 refait, les moteurs d'avant tous arrêtés : "
                            "connexions servies de nouveau (%2 refusées entre-temps)")
                 .arg(settings_.lockFolder)
                 .arg(drainRefused_));
    }
}

} // namespace tess
