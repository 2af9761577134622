#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace tess {

// The guessing brake of a server: an address (or a claim made from it) that fails `limit` times
// within `windowMs` (a wrong site code, a wrong key) is held for `blockMs` from its last failure;
// what holding means is the server's. While held, `Judge` lets `heldJudgements` tries a window
// through (the right one included, so that the answer tells nothing but that rate); a failure
// among them holds it again. A guesser then learns from `limit` tries, then `heldJudgements` a
// window at most, and every try is counted in the log.
//
// The tries judged while held are spread over the window: it is cut into `heldJudgements`
// places, each opening at a moment drawn at random within the first half of its part, and the
// first try after a place opens takes it; the tries before, and after it is taken, are turned
// away. So a peer that tries at least twice a part (a controller reconnecting every few
// seconds) never misses a place, and gets its turn against another that tries a few times a
// window, whenever the latter tries; only one that tries all the time takes nearly every place.
//
// A hold is told: `DueHolds` gives each hold a window after it was last told, and each that
// ended, with the tries turned away and judged since. The clock and the drawing of the places
// are seams: tests move the clock by hand and may fix the draws.
class AddressThrottle {
public:
    static constexpr int DefaultLimit = 5;
    static constexpr qint64 DefaultWindowMs = 60 * 1000;
    static constexpr qint64 DefaultBlockMs = 15 * 60 * 1000;
    static constexpr int DefaultHeldJudgements = 3;

    // A number drawn in [0, bound).
    using Draw = std::function<qint64(qint64 bound)>;

    explicit AddressThrottle(int limit = DefaultLimit, qint64 windowMs = DefaultWindowMs,
                             qint64 blockMs = DefaultBlockMs, std::function<qint64()> clock = {},
                             int heldJudgements = DefaultHeldJudgements);

    // Notes a failure of the address; true when the address is held from now on.
    bool Fail(const QString& address) { return FailKey(address, address, NoClaim); }
    // True while the address is held.
    bool IsBlocked(const QString& address) const;
    // True when a try of the address may be judged now: always while it is not held; while
    // held, for the try that takes a place (above), the others are to be turned away unjudged.
    bool Judge(const QString& address);
    // The same for what a peer claims to be at the address (a controller number): one
    // claim's failures refuse that claim alone, so that the others behind the same address
    // (a shared address, address translation) go on.
    bool Fail(const QString& address, int claimed) {
        return FailKey(Key(address, claimed), address, claimed);
    }
    bool IsBlocked(const QString& address, int claimed) const {
        return IsBlocked(Key(address, claimed));
    }
    bool Judge(const QString& address, int claimed) { return Judge(Key(address, claimed)); }
    // True while that claim is held from some address.
    bool IsClaimBlocked(int claimed) const;
    int HeldJudgements() const { return heldJudgements_; }
    qint64 WindowMs() const { return windowMs_; }

    // A hold to tell: the address, the claim (`NoClaim` for an address held as such), the tries
    // turned away unjudged and those judged since it was last told, and whether it has ended.
    static constexpr int NoClaim = -1;
    struct Hold {
        QString address;
        int claimed = NoClaim;
        int turnedAway = 0;
        int judged = 0;
        bool ended = false;
    };
    // The holds a window after they began or were last told, and those that ended since
    // (each end once); each is told from then on.
    QList<Hold> DueHolds();
    // The holds under way, ended now (a new configuration): they are given as ended, and every
    // failure and refusal is forgotten.
    QList<Hold> Clear();

    void SetClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    void SetDraw(Draw draw) { draw_ = std::move(draw); }

private:
    static QString Key(const QString& address, int claimed) {
        return address + QLatin1Char('#') + QString::number(claimed);
    }
    struct Entry {
        QString address;
        int claimed = NoClaim;
        qint64 windowStart = 0;
        int failures = 0;
        qint64 blockedFrom = -1;
        qint64 blockedUntil = -1;
        // The place of the part of the window under way: its part (counted from the hold's
        // start), the moment it opens, whether a try took it.
        qint64 part = -1;
        qint64 opensAt = 0;
        bool taken = false;
        // Since the hold was last told.
        qint64 toldAt = 0;
        int turnedAway = 0;
        int judged = 0;
    };
    bool FailKey(const QString& key, const QString& address, int claimed);
    qint64 Now() const;
    qint64 PartMs() const;
    void Prune(qint64 now);
    static Hold Told(Entry& entry, bool ended);

    int limit_;
    qint64 windowMs_;
    qint64 blockMs_;
    int heldJudgements_;
    std::function<qint64()> clock_;
    Draw draw_;
    QElapsedTimer elapsed_;
    QHash<QString, Entry> entries_;
};

} // namespace tess
