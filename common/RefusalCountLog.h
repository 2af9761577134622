#pragma once

#include "common/texts/LogWords.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

namespace tess {

// A log of refusals counted per peer: one line per peer at most once a period (a minute), the
// title, the peer, the total and how many each reason refused, in the order the reasons first
// came. The first refusal of a quiet peer is written at once; what follows within the period
// is counted and written when the period is over, or at the closing (`Flush`). So a peer that
// tries thousands of times costs a line a minute, and the installer still sees how many.
class RefusalCountLog : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultPeriodMs = 60 * 1000;

    RefusalCountLog(QString title, std::function<void(const QString&)> write,
                    int periodMs = DefaultPeriodMs, QObject* parent = nullptr);

    void Refuse(const QString& peer, const QString& reason);
    // A refusal the caller has logged itself in its own words: it opens the peer's period when
    // the peer was quiet (no line now), else it is counted like any other.
    void RefuseLogged(const QString& peer, const QString& reason);
    // Writes every count not written yet.
    void Flush();
    // The language of the title and the reasons (given in French) in the lines: that of the
    // log they go to (the process language without).
    void SetLogWords(LogWords words) { words_ = std::move(words); }

private:
    struct Peer {
        qint64 lastLineMs = -1; // on clock_, -1 before the first line
        std::vector<std::pair<QString, int>> pending;
    };
    void Count(const QString& peer, const QString& reason, bool logged);
    void WriteLine(const QString& peer, Peer& state);
    void WriteDue();

    QString title_;
    std::function<void(const QString&)> write_;
    LogWords words_;
    int periodMs_;
    QElapsedTimer clock_;
    QHash<QString, Peer> peers_;
    QTimer due_;
};

} // namespace tess
