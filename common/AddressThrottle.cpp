#include "common/AddressThrottle.h"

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

bool AddressThrottle::Fail(const QString& address) {
    const qint64 now = Now();
    if (entries_.size() > kSweepAbove)
        Prune(now);
    Entry& entry = entries_[address];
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
    // Held for the block's time; the failures after it count from nothing.
    entry.blockedUntil = now + blockMs_;
    entry.failures = 0;
    return true;
}

bool AddressThrottle::IsBlocked(const QString& address) const {
    const auto it = entries_.constFind(address);
    return it != entries_.cend() && it->blockedUntil > Now();
}

bool AddressThrottle::Judge(const QString& address) {
    const qint64 now = Now();
    const auto it = entries_.find(address);
    if (it == entries_.end() || it->blockedUntil <= now)
        return true;
    if (it->judged == 0 || now - it->judgedSince >= windowMs_) {
        it->judgedSince = now;
        it->judged = 0;
    }
    if (it->judged >= heldJudgements_)
        return false;
    ++it->judged;
    return true;
}

void AddressThrottle::Prune(qint64 now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        const bool quiet = it->blockedUntil <= now && now - it->windowStart >= windowMs_;
        it = quiet ? entries_.erase(it) : std::next(it);
    }
}

} // namespace tess
