#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>

class QHostAddress;

namespace tess {

// The log of the command frames a supervision client sent and the gateway refused: one line
// per peer at most once a period (a minute), with the peer, the reasons and how many frames
// each refused. The first refusal of a quiet peer is written at once; what follows within the
// period is counted and written when the period is over, or at the closing (`Flush`).
class RefusedFrameLog : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultPeriodMs = 60 * 1000;

    enum class Reason { WrongKey, KeyUnreadable, BadLength, CommandRunning };
    static QString ReasonText(Reason reason);

    explicit RefusedFrameLog(std::function<void(const QString&)> write,
                             int periodMs = DefaultPeriodMs, QObject* parent = nullptr);

    void Refuse(const QHostAddress& peer, Reason reason);
    // Writes every count not written yet.
    void Flush();

private:
    struct Peer {
        qint64 lastLineMs = -1; // on clock_, -1 before the first line
        std::map<Reason, int> pending;
    };
    void WriteLine(const QString& peer, Peer& state);
    void WriteDue();

    std::function<void(const QString&)> write_;
    int periodMs_;
    QElapsedTimer clock_;
    QHash<QString, Peer> peers_;
    QTimer due_;
};

} // namespace tess
