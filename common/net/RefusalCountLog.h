#pragma once

#include "common/texts/LogWords.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

namespace tess {

// A log of refusals, in one of two shapes. Per peer (`Refuse`): one line per peer at most once
// a period (a minute), the title, the peer, the total and how many each reason refused, in the
// order the reasons first came; for the refusals of peers a port already admits, who are few.
// Per port (`RefuseAtPort`): one line a period for every peer together, the one way every port
// of the suite writes the refusals of peers it does not know, however many they are. Either
// way the first refusal of a quiet peer (or port) is written at once; what follows within the
// period is counted and written when the period is over, or at the closing (`Flush`). So a peer
// that tries thousands of times costs a line a minute, and the installer still sees how many.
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

    // True when a refusal of the peer now would be written at once (its period is over): a
    // caller with its own words writes them and calls `RefuseLogged`, else it calls `Refuse`.
    bool IsQuiet(const QString& peer) const;
    // The clock in milliseconds (tests move it by hand, then call `WriteDue`); the process's
    // elapsed time when empty.
    void SetClock(std::function<qint64()> clock) { now_ = std::move(clock); }
    // Writes the counts whose period is over (the period's timer calls it).
    void WriteDue();

    // The whole port in one line a period rather than one per peer, for a port that many
    // addresses or local accounts may try: a refusal counted with `RefuseAtPort` names its
    // address and, for a local peer, its account. The first refusal of a quiet port is written
    // at once; what follows within the period goes out as one line when the period is over
    // (or at `Flush`): the total, each reason's count, how many addresses and accounts, the
    // first `NamedPeers` of each named. The memory is bounded: beyond `MaxCountedPeers`
    // distinct addresses (or accounts) in a period the line says "at least" that many. So
    // thousands of addresses or accounts cost a line a minute and a few hundred kilobytes.
    static constexpr int NamedPeers = 3;
    static constexpr int MaxCountedPeers = 4096;
    void RefuseAtPort(const QString& address, const QString& account, const QString& reason);
    // `times` refusals of the same peer for the same reason at once (counted elsewhere first),
    // the first of them written at once when the port was quiet.
    void RefuseAtPort(const QString& address, const QString& account, const QString& reason,
                      int times);
    // True when a refusal at the port now would be written at once; a caller with its own words
    // for it then writes them and calls `RefuseAtPortLogged`, which opens the port's period
    // without a line of its own (else it is counted like any other).
    bool IsPortQuiet() const;
    void RefuseAtPortLogged(const QString& address, const QString& account, const QString& reason);
    void SetPeriodMs(int periodMs) { periodMs_ = periodMs; }
    int PeriodMs() const { return periodMs_; }
    // Refusals counted with `RefuseAtPort` since the log was made.
    qint64 PortRefusals() const { return portRefusals_; }

private:
    struct Peer {
        qint64 lastLineMs = -1; // on the clock, -1 before the first line
        std::vector<std::pair<QString, int>> pending;
    };
    void Count(const QString& peer, const QString& reason, bool logged);
    void WriteLine(const QString& peer, Peer& state);
    qint64 Now() const;

    QString title_;
    std::function<void(const QString&)> write_;
    LogWords words_;
    int periodMs_;
    QElapsedTimer clock_;
    QHash<QString, Peer> peers_;
    QTimer due_;
    std::function<qint64()> now_;

    // The port's line: its period, counts and the peers seen within it.
    struct Port {
        qint64 lastLineMs = -1;
        std::vector<std::pair<QString, int>> pending;
        QSet<QString> addresses;
        QSet<QString> accounts;
        QStringList namedAddresses;
        QStringList namedAccounts;
    };
    void CountAtPort(const QString& address, const QString& account, const QString& reason,
                     bool logged, int times = 1);
    void WritePortLine();
    void WritePortDue();
    Port port_;
    QTimer portDue_;
    qint64 portRefusals_ = 0;
};

} // namespace tess
