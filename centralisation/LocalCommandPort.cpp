#include "centralisation/LocalCommandPort.h"

#include "centralisation/SocketErrorTexts.h"
#include "common/net/HeldPort.h"

#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>

namespace tess {

LocalCommandPort::LocalCommandPort(QObject* parent)
    : QObject(parent), gate_(server_, ConnectionBounds(TotalConnections, ConnectionsPerAccount),
                             [this](const QString& line) { emit Refused(line); }),
      refusals_(QString::fromUtf8(RefusalTitle),
                [this](const QString& line) { emit Refused(line); }),
      accounts_(refusals_), pacing_(server_, [this](QTcpSocket* socket) { Accept(socket); }) {
    server_.setListenBacklogSize(ListenBacklog);
    gate_.SetRefusals(&refusals_);
    gate_.SetRoomForEveryPeer(true);
}

void LocalCommandPort::SetAccountCheck(AccountLookup lookup, AccountPolicy policy,
                                       SuiteAccountCheck::Locality locality) {
    accounts_.Set(std::move(lookup), std::move(policy), std::move(locality));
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
        logins_.removeOne(connectionId);
        logins_.append(connectionId);
    }
    gateway_.store(connectionId);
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
    if (HeldPort::Listen(server_, address, port, error_))
        return true;
    holder_ = HeldPort::Holder(address, port);
    return false;
}

void LocalCommandPort::Accept(QTcpSocket* socket) {
    QString account;
    // One rule for every peer of this computer, whatever its address: its account.
    if (!accounts_.IsLocal(*socket) || !accounts_.Accepts(*socket, account)) {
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
        // An earlier login still open is the gateway's again: a login that came and went never
        // leaves the genuine gateway without its records.
        logins_.removeOne(id);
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
