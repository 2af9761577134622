/*
 * Carries bytes between local clients and the service, with two threads sharing the work. New
 * connections pass through Judge on the accepting thread, and HandOver brings the outcome to the
 * port's thread, where Accept wraps each admitted descriptor in a socket, numbers it and wires its
 * signals. Outgoing bytes go through SendToLocalClient to Write, which finds the socket by that
 * number. The account seams are shared under judging_ and the gateway's number is atomic; the
 * sockets, logins and dropping marks have no lock and stay on the port's thread.
 */
#include "centralisation/LocalCommandPort.h"

#include "centralisation/SocketErrorTexts.h"
#include "common/net/HeldPort.h"

#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace tess {

LocalCommandPort::LocalCommandPort(QObject* parent)
    : QObject(parent), gate_(server_, ConnectionBounds(TotalConnections, ConnectionsPerAccount),
                             [this](const QString& line) { emit Refused(line); }),
      refusals_(QString::fromUtf8(RefusalTitle),
                [this](const QString& line) { emit Refused(line); }),
      accounts_(refusals_),
      accepting_([this](const Connection& connection) { return Judge(connection); },
                 [this](const std::vector<AcceptThread::Admitted>& admitted,
                        const std::vector<AcceptThread::Refusals>& refusals) {
                     HandOver(admitted, refusals);
                 }) {
    server_.setListenBacklogSize(ListenBacklog);
    // The member order builds gate_ before refusals_, so the gate gets its pointer to the counter
    // only here, once both exist.
    gate_.SetRefusals(&refusals_);
    gate_.SetRoomForEveryPeer(true);
    // The server's own accepting stays paused: the accepting thread takes its connections.
    gate_.SetAcceptingSwitch([this](bool accepting) { accepting_.SetAccepting(accepting); });
    connect(&accepting_, &AcceptThread::Exhausted, &gate_, &ConnectionGate::AcceptingStopped);
    // Empty arguments install the default lookups; Judge calls both unchecked, and an empty
    // std::function would throw there.
    SetAccountCheck({}, {});
}

void LocalCommandPort::SetAccountCheck(AccountLookup lookup, AccountPolicy policy,
                                       Locality locality) {
    // Held over the whole change, so that no connection is judged by a new lookup and an old
    // policy.
    std::lock_guard lock(judging_);
    lookup_ = lookup ? std::move(lookup) : [](const Connection& connection) {
        return LoopbackPeerAccount::Find(connection);
    };
    locality_ = locality ? std::move(locality) : [](const Connection& connection) {
        return LoopbackPeerAccount::IsOnThisComputer(connection);
    };
    accounts_.Set({}, std::move(policy));
}

AcceptThread::Verdict LocalCommandPort::Judge(const Connection& connection) {
    std::lock_guard lock(judging_);
    AcceptThread::Verdict verdict;
    // One rule for every peer of this computer, whatever its address: its account. A peer of
    // another host is closed without a count.
    if (!locality_(connection))
        return verdict;
    const std::optional<uint> uid = lookup_(connection);
    verdict.admitted = accounts_.Judge(uid, verdict.account, verdict.reason);
    if (!verdict.admitted && !uid)
        verdict.account.clear();
    return verdict;
}

void LocalCommandPort::HandOver(const std::vector<AcceptThread::Admitted>& admitted,
                                const std::vector<AcceptThread::Refusals>& refusals) {
    for (const AcceptThread::Refusals& refused : refusals)
        refusals_.RefuseAtPort(refused.address, refused.account, refused.reason, refused.count);
    for (const AcceptThread::Admitted& taken : admitted)
        Accept(taken.descriptor, taken.account);
}

void LocalCommandPort::SetLogWords(LogWords words) {
    gate_.SetLogWords(words);
    refusals_.SetLogWords(words);
    words_ = std::move(words);
}

void LocalCommandPort::SetGatewayConnection(int connectionId) {
    if (connectionId == 0) {
        logins_.clear();
    } else {
        // A connection that logs in again moves to the end instead of standing twice: 3, 5, then 3
        // again gives 5, 3, and 5 takes over when 3 closes.
        logins_.removeOne(connectionId);
        logins_.append(connectionId);
    }
    gateway_.store(connectionId);
}

LocalCommandPort::~LocalCommandPort() {
    Close();
}

void LocalCommandPort::Close() {
    // No connection comes over any more, and none is judged with what goes now.
    accepting_.Stop();
    HeldPort::Release(server_);
    // The connections go first, without reporting their end to a half-destroyed port.
    for (QTcpSocket* socket : std::as_const(sockets_)) {
        // Were it still connected, the disconnected handler could remove the entry from sockets_
        // while this loop walks it.
        socket->disconnect(this);
        delete socket;
    }
    sockets_.clear();
    SetGatewayConnection(0);
}

bool LocalCommandPort::Listen(const QHostAddress& address, quint16 port) {
    // The thread lets go of the socket it accepts on before the port may change it.
    accepting_.Stop();
    const bool listening = HeldPort::Listen(server_, address, port, error_);
    if (!listening)
        holder_ = HeldPort::Holder(address, port);
    // The server's state decides here, not the result above: the thread was stopped first and has
    // to run again whenever the server has a listening socket.
    if (server_.isListening()) {
        server_.pauseAccepting();
        accepting_.Start(static_cast<int>(server_.socketDescriptor()));
    }
    return listening;
}

void LocalCommandPort::Accept(int descriptor, const QString& account) {
    auto* socket = new QTcpSocket(this);
    // Until the socket has taken the descriptor nothing else owns it, so a failure has to close it
    // by hand.
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    if (!gate_.Admit(socket, account))
        return;
    const int id = ++lastConnection_;
    sockets_.insert(id, socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, id] {
        const QByteArray data = socket->readAll();
        if (!data.isEmpty())
            emit DataReceived(data, id);
    });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, id](QAbstractSocket::SocketError error) {
                if (const int text = SocketErrorTextNumber(error))
                    emit ClientError(id, text);
            });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, id] {
        sockets_.remove(id);
        dropping_.remove(id);
        // Deleted later because this handler runs inside one of the socket's own signals.
        socket->deleteLater();
        // An earlier login still open is the gateway's again: a login that came and went never
        // leaves the genuine gateway without its records.
        logins_.removeOne(id);
        // Swaps only when the closing connection is the gateway's: with logins 4 and 7, closing 7
        // hands over to 4, while closing 4 leaves 7 in place.
        int expected = id;
        gateway_.compare_exchange_strong(expected, logins_.isEmpty() ? 0 : logins_.last());
        emit ClientDisconnected(id);
    });
}

void LocalCommandPort::SendToLocalClient(const QByteArray& bytes, int connectionId) {
    if (connectionId == 0)
        return;
    if (QThread::currentThread() == thread()) {
        Write(bytes, connectionId);
        return;
    }
    // The bytes travel by value to the port's thread; by then the connection may have closed, and
    // Write finds no socket for its number.
    QPointer<LocalCommandPort> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, bytes, connectionId] {
            if (self)
                self->Write(bytes, connectionId);
        },
        Qt::QueuedConnection);
}

void LocalCommandPort::Write(const QByteArray& bytes, int connectionId) {
    QTcpSocket* socket = sockets_.value(connectionId);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // A block goes whole or not at all: at the default limit of 1048576, with 1048000 bytes
    // unsent, 576 more pass and 577 are dropped.
    if (socket->bytesToWrite() + bytes.size() > writeLimit_) {
        ++dropped_;
        if (!dropping_.contains(connectionId)) {
            dropping_.insert(connectionId);
            emit ClientError(connectionId,
                             SocketErrorTextNumber(QAbstractSocket::SocketResourceError));
        }
        return;
    }
    dropping_.remove(connectionId);
    socket->write(bytes);
}

} // namespace tess
