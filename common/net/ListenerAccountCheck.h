#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QTcpSocket;

namespace tess {

// What every client of a local port of the suite (the gateway's login on the service's command
// port, the notification program, the workstation's control window) checks once connected,
// before it sends or believes anything: the account that owns the listener's end of the
// connection must be root (a port the system manager holds for the service) or the service's
// account (the owner of the data folder: the account the installation gives it to, the
// account a trial run's service runs as). The owner is the kernel's answer for the accepted
// socket (`LoopbackPeerAccount`), which is the listening socket's owner. A port taken by another
// account while the service was away is refused: the client closes the connection, logs the
// line `Refused` gives (it names the account) and goes on as after a failed connection.
//
// A connection the listener has not taken yet has no owner in the kernel's table: the check
// asks again every `RetryMs` for up to `AnswerWaitMs` before it refuses the account as unknown
// (a listener that never takes its connections is no service).
class ListenerAccountCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int RetryMs = 5;
    static constexpr int AnswerWaitMs = 1000;

    // Who owns the listener's end of a connected socket; nothing when the kernel cannot tell.
    using Lookup = std::function<std::optional<uint>(const QTcpSocket&)>;

    explicit ListenerAccountCheck(QObject* parent = nullptr);

    // The data folder whose owner is the service's account; empty: the installation's.
    void SetDataFolder(const QString& folder) { dataFolder_ = folder; }

    // Checks the listener of a connected socket: `Accepted` or `Refused` follows, at once or
    // once the wait is over. A check under way is dropped.
    void Start(QTcpSocket& connected);
    // Drops a check under way: nothing follows.
    void Stop();
    bool IsChecking() const { return timer_.isActive(); }

    // Root, or the service's account.
    bool MayListen(uint uid) const;
    // The owner of the data folder; nothing when it cannot be read.
    std::optional<uint> ServiceAccount() const;

    // Tests stand an account of their choice in for the service's (the test's own account then
    // counts as another one) and a lookup of their own for the kernel's; nothing and an empty
    // lookup: the real ones again.
    static void SetForTests(std::optional<uint> serviceAccount, Lookup lookup = {});

signals:
    void Accepted();
    // The log line: the port, the listener's account, and what the client did.
    void Refused(const QString& line);

private:
    void Ask();
    void Refuse(const QString& account);

    QString dataFolder_;
    QPointer<QTcpSocket> socket_;
    QTimer timer_;
    int asked_ = 0;
};

} // namespace tess
