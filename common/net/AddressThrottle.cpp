#include "common/net/AddressThrottle.h"

#include <QRandomGenerator>

#include <algorithm>

namespace tess {

namespace {
// Entries kept before the expired ones are swept out.
constexpr int kSweepAbove = 256;
} // namespace

AddressThrottle::AddressThrottle(int limit, qint64 windowMs, qint64 blockMs,
                                 std::function<qint64()> clock, int heldJudgements)
    : limit_(limit), windowMs_(windowMs), blockMs_(blockMs), heldJudgements_(heldJudgements),
      clock_(std::move(clock)) {
    elapsed_.start();
}

qint64 AddressThrottle::Now() const {
    return clock_ ? clock_() : elapsed_.elapsed();
}

qint64 AddressThrottle::PartMs() const {
    return std::max<qint64>(1, windowMs_ / std::max(1, heldJudgements_));
}

bool AddressThrottle::FailKey(const QString& key, const QString& address, int claimed) {
    const qint64 now = Now();
    if (entries_.size() > kSweepAbove)
        Prune(now);
    Entry& entry = entries_[key];
    entry.address = address;
    entry.claimed = claimed;
    // A failure while held holds it again: the guesser must keep quiet for the whole hold.
    if (entry.blockedUntil > now) {
        entry.blockedUntil = now + blockMs_;
        return true;
    }
    if (entry.failures == 0 || now - entry.windowStart >= windowMs_) {
        entry.windowStart = now;
        entry.failures = 0;
    }
    if (++entry.failures < limit_)
        return false;
    // Held for the block's time; the failures after it count from nothing. A hold that ended
    // without being told so is told as a new one from here.
    entry.blockedUntil = now + blockMs_;
    entry.blockedFrom = now;
    entry.part = -1;
    entry.toldAt = now;
    entry.turnedAway = 0;
    entry.judged = 0;
    entry.failures = 0;
    return true;
}

bool AddressThrottle::IsBlocked(const QString& address) const {
    const auto it = entries_.constFind(address);
    return it != entries_.cend() && it->blockedUntil > Now();
}

bool AddressThrottle::IsClaimBlocked(int claimed) const {
    const qint64 now = Now();
    return std::any_of(entries_.cbegin(), entries_.cend(), [&](const Entry& entry) {
        return entry.claimed == claimed && entry.blockedUntil > now;
    });
}

bool AddressThrottle::Judge(const QString& address) {
    const qint64 now = Now();
    const auto it = entries_.find(address);
    if (it == entries_.end() || it->blockedUntil <= now)
        return true;
    if (heldJudgements_ <= 0) {
        ++it->turnedAway;
        return false;
    }
    // The place of this part of the window, drawn when the part's first try comes.
    const qint64 partMs = PartMs();
    const qint64 part = (now - it->blockedFrom) / partMs;
    if (part != it->part) {
        const qint64 half = std::max<qint64>(1, partMs / 2);
        it->part = part;
        it->taken = false;
        it->opensAt =
            it->blockedFrom + part * partMs +
            std::clamp<qint64>(draw_ ? draw_(half) : QRandomGenerator::global()->bounded(half), 0,
                               half - 1);
    }
    if (!it->taken && now >= it->opensAt) {
        it->taken = true;
        ++it->judged;
        return true;
    }
    ++it->turnedAway;
    return false;
}

AddressThrottle::Hold AddressThrottle::Told(Entry& entry, bool ended) {
    Hold hold{entry.address, entry.claimed, entry.turnedAway, entry.judged, ended};
    entry.turnedAway = 0;
    entry.judged = 0;
    if (ended)
        entry.blockedFrom = -1;
    return hold;
}

QList<AddressThrottle::Hold> AddressThrottle::DueHolds() {
    const qint64 now = Now();
    QList<Hold> due;
    for (Entry& entry : entries_) {
        if (entry.blockedFrom < 0)
            continue;
        if (entry.blockedUntil <= now) {
            due << Told(entry, true);
        } else if (now - entry.toldAt >= windowMs_) {
            entry.toldAt = now;
            due << Told(entry, false);
        }
    }
    return due;
}

QList<AddressThrottle::Hold> AddressThrottle::Clear() {
    QList<Hold> ended;
    for (Entry& entry : entries_)
        if (entry.blockedFrom >= 0)
            ended << Told(entry, true);
    entries_.clear();
    return ended;
}

void AddressThrottle::Prune(qint64 now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // A hold whose end is not told yet is kept until it is.
        const bool quiet =
            it->blockedUntil <= now && it->blockedFrom < 0 && now - it->windowStart >= windowMs_;
        it = quiet ? entries_.erase(it) : std::next(it);
    }
}

} // namespace tess
