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
      policy_(&SuiteAccounts::MayDriveTheSuite) {
    connect(&server_, &QTcpServer::newConnection, this, &LocalCommandPort::Accept);
}

void LocalCommandPort::SetAccountCheck(AccountLookup lookup, AccountPolicy policy) {
    lookup_ = std::move(lookup);
    policy_ = std::move(policy);
}

void LocalCommandPort::SetLogWords(LogWords words) {
    gate_.SetLogWords(words);
    words_ = std::move(words);
}

bool LocalCommandPort::AcceptsAccount(const QTcpSocket& socket, QString& account) {
    const std::optional<uint> uid = lookup_ ? lookup_(socket) : std::nullopt;
    account = uid ? QStringLiteral("%1 (%2)").arg(SuiteAccounts::AccountName(*uid)).arg(*uid)
                  : InLogLanguage(words_, QStringLiteral("inconnu"));
    if (uid && policy_ && policy_(*uid))
        return true;
    if (!refusedAccounts_.contains(account)) {
        refusedAccounts_.insert(account);
        emit Refused(InLogLanguage(words_, QStringLiteral("Connexion au port de commande refusée : "
                                                          "compte %1"))
                         .arg(account));
    }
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

void LocalCommandPort::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QString account;
        if (!IsLocalPeer(socket->peerAddress()) || !AcceptsAccount(*socket, account)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (!gate_.Admit(socket, account))
            continue;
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
