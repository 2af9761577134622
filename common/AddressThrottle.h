#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <functional>

namespace tess {

// The guessing brake of a server: an address (or a claim made from it) that fails `limit` times
// within `windowMs` (a wrong site code, a wrong key) is held for `blockMs` from its last failure;
// what holding means is the server's. While held, `Judge` lets `heldJudgements` tries a window
// through (the right one included, so that the answer tells nothing but that rate); a failure
// among them holds it again. A guesser then learns from `limit` tries, then `heldJudgements` a
// window at most, and every try is counted in the log. The clock is a seam: tests move it by
// hand.
class AddressThrottle {
public:
    static constexpr int DefaultLimit = 5;
    static constexpr qint64 DefaultWindowMs = 60 * 1000;
    static constexpr qint64 DefaultBlockMs = 15 * 60 * 1000;
    static constexpr int DefaultHeldJudgements = 3;

    explicit AddressThrottle(int limit = DefaultLimit, qint64 windowMs = DefaultWindowMs,
                             qint64 blockMs = DefaultBlockMs, std::function<qint64()> clock = {},
                             int heldJudgements = DefaultHeldJudgements);

    // Notes a failure of the address; true when the address is held from now on.
    bool Fail(const QString& address);
    // True while the address is held.
    bool IsBlocked(const QString& address) const;
    // True when a try of the address may be judged now: always while it is not held; while
    // held, for the first `heldJudgements` tries of each window (counted here), the others
    // are to be turned away unjudged.
    bool Judge(const QString& address);
    // The same for what a peer claims to be at the address (a controller number): one
    // claim's failures refuse that claim alone, so that the others behind the same address
    // (a shared address, address translation) go on.
    bool Fail(const QString& address, int claimed) { return Fail(Key(address, claimed)); }
    bool IsBlocked(const QString& address, int claimed) const {
        return IsBlocked(Key(address, claimed));
    }
    bool Judge(const QString& address, int claimed) { return Judge(Key(address, claimed)); }
    int HeldJudgements() const { return heldJudgements_; }
    qint64 WindowMs() const { return windowMs_; }
    // Forgets every failure and refusal (a new configuration).
    void Clear() { entries_.clear(); }
    void SetClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

private:
    static QString Key(const QString& address, int claimed) {
        return address + QLatin1Char('#') + QString::number(claimed);
    }
    struct Entry {
        qint64 windowStart = 0;
        int failures = 0;
        qint64 blockedUntil = -1;
        // The tries judged while held, in the window that began at `judgedSince`.
        qint64 judgedSince = 0;
        int judged = 0;
    };
    qint64 Now() const;
    void Prune(qint64 now);

    int limit_;
    qint64 windowMs_;
    qint64 blockMs_;
    int heldJudgements_;
    std::function<qint64()> clock_;
    QElapsedTimer elapsed_;
    QHash<QString, Entry> entries_;
};

} // namespace tess
