#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <functional>

namespace tess {

// The guessing brake of a server: an address (or a claim made from it) that fails `limit` times
// within `windowMs` (a wrong site code, a wrong key) is held for `blockMs` from its last failure;
// what holding means is the server's (the controller event server answers a held claim's wrong
// codes as if they were right, so that they teach nothing, and never refuses its right one). A
// guesser then learns from `limit` tries per `blockMs` at most: a four-digit code takes weeks,
// and every try is counted in the log. The clock is a seam: tests move it by hand.
class AddressThrottle {
public:
    static constexpr int DefaultLimit = 5;
    static constexpr qint64 DefaultWindowMs = 60 * 1000;
    static constexpr qint64 DefaultBlockMs = 15 * 60 * 1000;

    explicit AddressThrottle(int limit = DefaultLimit, qint64 windowMs = DefaultWindowMs,
                             qint64 blockMs = DefaultBlockMs, std::function<qint64()> clock = {});

    // Notes a failure of the address; true when the address is held from now on.
    bool Fail(const QString& address);
    // True while the address is held.
    bool IsBlocked(const QString& address) const;
    // The same for what a peer claims to be at the address (a controller number): one
    // claim's failures refuse that claim alone, so that the others behind the same address
    // (a shared address, address translation) go on.
    bool Fail(const QString& address, int claimed) { return Fail(Key(address, claimed)); }
    bool IsBlocked(const QString& address, int claimed) const {
        return IsBlocked(Key(address, claimed));
    }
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
    };
    qint64 Now() const;
    void Prune(qint64 now);

    int limit_;
    qint64 windowMs_;
    qint64 blockMs_;
    std::function<qint64()> clock_;
    QElapsedTimer elapsed_;
    QHash<QString, Entry> entries_;
};

} // namespace tess
