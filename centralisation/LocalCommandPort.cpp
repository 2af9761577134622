#include "centralisation/LocalCommandPort.h"

#include "centralisation/SocketErrorTexts.h"
#include "common/LoopbackPeerAccount.h"
#include "common/SuiteAccounts.h"

#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>

namespace tess {

LocalCommandPort::LocalCommandPort(QObject* parent)
    : QObject(parent), gate_(server_, ConnectionBounds(TotalConnections, ConnectionsPerAccount),
                             [this](const QString& line) { emit Refused(line); }),
      lookup_([](const QTcpSocket& socket) { return LoopbackPeerAccount::Find(socket); }),
      policy_(&SuiteAccounts::MayDriveTheSuite),
      refusals_(QString::fromUtf8(RefusalTitle),
                [this](const QString& line) { emit Refused(line); }),
      pacing_(server_, [this](QTcpSocket* socket) { Accept(socket); }) {
    clock_.start();
    server_.setListenBacklogSize(ListenBacklog);
}

void LocalCommandPort::SetAccountCheck(AccountLookup lookup, AccountPolicy policy) {
    lookup_ = std::move(lookup);
    policy_ = std::move(policy);
    refusedAccounts_.clear();
}

void LocalCommandPort::SetLogWords(LogWords words) {
    gate_.SetLogWords(words);
    refusals_.SetLogWords(words);
    words_ = std::move(words);
}

bool LocalCommandPort::AcceptsAccount(const QTcpSocket& socket, QString& account) {
    const std::optional<uint> uid = lookup_ ? lookup_(socket) : std::nullopt;
    if (!uid) {
        account = QStringLiteral("inconnu");
        refusals_.RefuseAtPort(socket.peerAddress().toString(), QString(),
                               QStringLiteral("compte inconnu"));
        return false;
    }
    // An account refused lately is refused on the kernel's answer alone: a flood of its
    // connections never reaches the account base (user and group files, a directory).
    const qint64 now = clock_.elapsed();
    auto refused = refusedAccounts_.find(*uid);
    if (refused == refusedAccounts_.end() || now - refused->askedMs >= RefusedAccountMemoryMs) {
        account = QStringLiteral("%1 (%2)").arg(SuiteAccounts::AccountName(*uid)).arg(*uid);
        if (policy_ && policy_(*uid)) {
            refusedAccounts_.remove(*uid);
            return true;
        }
        refused = refusedAccounts_.insert(*uid, RefusedAccount{now, account});
    }
    account = refused->name;
    refusals_.RefuseAtPort(socket.peerAddress().toString(), account,
                           QStringLiteral("compte non autorisé"));
    return false;
}

LocalCommandPort::~LocalCommandPort() {
    // The connections go first, without reporting their end to a half-destroyed port.
    for (QTcpSocket* socket : std::as_const(sockets_)) {
        socket->disconnect(this);
        delete socket;
    }
    sockets_.clear();
}

bool LocalCommandPort::Listen(const QHostAddress& address, quint16 port) {
    return server_.listen(address, port);
}

bool LocalCommandPort::IsLocalPeer(const QHostAddress& peer) {
    bool ok = false;
    const quint32 ipv4 = peer.toIPv4Address(&ok);
    return ok && QHostAddress(ipv4).toString() == QLatin1String("127.0.0.1");
}

void LocalCommandPort::Accept(QTcpSocket* socket) {
    QString account;
    if (!IsLocalPeer(socket->peerAddress()) || !AcceptsAccount(*socket, account)) {
        socket->abort();
        socket->deleteLater();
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
        socket->deleteLater();
        int expected = id;
        gateway_.compare_exchange_strong(expected, 0);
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
