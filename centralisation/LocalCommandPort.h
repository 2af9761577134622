#pragma once

#include "common/net/AcceptThread.h"
#include "common/net/ConnectionGate.h"
#include "common/net/LoopbackPeerAccount.h"
#include "common/net/RefusalCountLog.h"
#include "common/net/SuiteAccountCheck.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpServer>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class QTcpSocket;

namespace tess {

// `ServerSocket_Tessaline`: the transport of the local command port. It accepts connections
// from this computer only (a peer the kernel finds on it, whatever its address; a peer of
// another host is closed at once, without a log line) and, among them, only from an account
// allowed to drive the suite (`SuiteAccountCheck`: root, the server's own
// account, a member of the group `tessaline`): the command port stops and restarts the server
// and hands the event records to whoever logs in as the gateway, so another account of the
// machine is closed at once. Refusals are counted in one line a minute for the port
// (`RefusalCountLog`), whatever the number of accounts. New connections are accepted and judged
// on a thread of their own (`AcceptThread`): a flood of refused ones is closed there and only
// counted on the port's thread, a burst at a time, so that it never keeps that thread (the
// controllers' too) from its work, while admitted ones come over to it as they come. It holds at
// most `TotalConnections` connections, at most `ConnectionsPerAccount` of one account, makes room
// for an account holding fewer than another, and survives running out of descriptors
// (`ConnectionGate`). It gives each connection a number (the socket handle of the protocol: never
// 0, never reused), hands each read to `DataReceived` as one piece and keeps the gateway's
// connection number: the newest login's, and when that connection closes, the newest earlier login
// still open, so that the genuine gateway is fed again once another login has come and gone. What
// the data means is the service's
// (`TService_Tessaline::ServerSocket_TessalineClientRead`).
//
// Writes never block and never pile up without end: a write that would push a connection's
// unsent bytes past the write limit (a gateway that reads no more) is dropped, as a full
// non-blocking send drops it, and reported once as a send error until a write goes through
// again.
class LocalCommandPort : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 DefaultWriteLimit = 1024 * 1024;
    static constexpr int TotalConnections = 64;
    static constexpr int ConnectionsPerAccount = 16;
    // Waiting connections the system keeps for the port: room for a flood's backlog, so that
    // a genuine client waits its turn rather than for a retry of its connection request.
    static constexpr int ListenBacklog = 4096;
    static constexpr char RefusalTitle[] = "Connexions au port de commande refusées";

    // The seams of the account check, asked on the accepting thread with the connection's four
    // ends: who owns the peer's end (nothing when it cannot be told: refused), whether that
    // account may drive the suite, and whether the peer is on this computer.
    using Connection = LoopbackPeerAccount::Connection;
    using AccountLookup = std::function<std::optional<uint>(const Connection&)>;
    using AccountPolicy = SuiteAccountCheck::Policy;
    using Locality = std::function<bool(const Connection&)>;

    explicit LocalCommandPort(QObject* parent = nullptr);
    ~LocalCommandPort() override;

    // Listens from now until the object goes, on the socket the service manager handed for
    // the address and port when there is one (`HeldPort`); false when the port cannot be had
    // (`ErrorString`, `Holder`).
    bool Listen(const QHostAddress& address, quint16 port);
    bool IsListening() const { return server_.isListening(); }
    // Stops listening and closes every connection, as the destruction does.
    void Close();
    quint16 Port() const { return server_.serverPort(); }
    QString ErrorString() const { return error_; }
    // Who holds the port the last `Listen` could not have, in words (`PortHolderAccount`).
    QString Holder() const { return holder_; }

    // By default the kernel's socket table (`LoopbackPeerAccount`) and `SuiteAccounts`.
    void SetAccountCheck(AccountLookup lookup, AccountPolicy policy, Locality locality = {});
    ConnectionGate& Gate() { return gate_; }
    // The language of the lines it reports (`Refused`): that of the log they go to.
    void SetLogWords(LogWords words);
    // The count of refusals (tests shorten its period).
    RefusalCountLog& Refusals() { return refusals_; }
    // The accepting thread (its counts).
    const AcceptThread& Accepting() const { return accepting_; }

    // `SendToLocalClient`: writes the bytes on the connection with that number; nothing when
    // there is none. Safe from any thread (the write happens on the port's thread).
    void SendToLocalClient(const QByteArray& bytes, int connectionId);

    // The connection that last sent the gateway login and is still open, 0 when none.
    int GatewayConnection() const { return gateway_.load(); }
    // A login on the connection (it becomes the gateway's); 0 forgets every login.
    void SetGatewayConnection(int connectionId);

    // The most unsent bytes a connection may hold (tests lower it).
    void SetWriteLimit(qint64 bytes) { writeLimit_ = bytes; }
    qint64 WriteLimit() const { return writeLimit_; }
    // Writes dropped by the limit since the port was made.
    int DroppedWrites() const { return dropped_; }

    int ConnectionCount() const { return static_cast<int>(sockets_.size()); }

signals:
    void DataReceived(const QByteArray& data, int connectionId);
    void ClientDisconnected(int connectionId);
    void ClientError(int connectionId, int textNumber);
    // A line for the server's log: the count of refused accounts (a line a minute), a bound
    // reached, the descriptors short.
    void Refused(const QString& line);

private:
    // On the accepting thread: what becomes of a new connection.
    AcceptThread::Verdict Judge(const Connection& connection);
    void HandOver(const std::vector<AcceptThread::Admitted>& admitted,
                  const std::vector<AcceptThread::Refusals>& refusals);
    void Accept(int descriptor, const QString& account);
    void Write(const QByteArray& bytes, int connectionId);

    QTcpServer server_;
    QString error_;
    QString holder_;
    ConnectionGate gate_;
    LogWords words_;
    RefusalCountLog refusals_;
    // The judge's seams and rule, set on this thread and read on the accepting one.
    std::mutex judging_;
    AccountLookup lookup_;
    Locality locality_;
    SuiteAccountCheck accounts_;
    AcceptThread accepting_;
    QHash<int, QTcpSocket*> sockets_;
    int lastConnection_ = 0;
    qint64 writeLimit_ = DefaultWriteLimit;
    int dropped_ = 0;
    // Connections whose dropping was reported and that took no write since.
    QSet<int> dropping_;
    std::atomic<int> gateway_{0};
    // The connections that logged in and are still open, oldest first.
    QList<int> logins_;
};

} // namespace tess
