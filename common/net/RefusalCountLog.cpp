/*
 * Counts refusals and turns them into log lines at a limited rate, along two paths that share the
 * clock, the period, the title and the writer. `Count` keeps one entry per peer in `peers_`, while
 * `CountAtPort` keeps everything in the single `port_`. Each path writes at once or leaves the
 * count pending and arms its own timer. When a timer fires, `WriteDue` or `WritePortDue` checks
 * the clock again before writing, and `Flush` writes what is pending without waiting.
 */
#include "common/net/RefusalCountLog.h"

#include <QStringList>

#include <algorithm>

namespace tess {

namespace {

// One more refusal for the reason, the reasons kept in the order they first came.
void AddCount(std::vector<std::pair<QString, int>>& counts, const QString& reason, int times = 1) {
    auto counted = std::find_if(counts.begin(), counts.end(),
                                [&reason](const auto& entry) { return entry.first == reason; });
    if (counted == counts.end())
        counts.emplace_back(reason, times);
    else
        counted->second += times;
}

} // namespace

RefusalCountLog::RefusalCountLog(QString title, std::function<void(const QString&)> write,
                                 int periodMs, QObject* parent)
    : QObject(parent), title_(std::move(title)), write_(std::move(write)), periodMs_(periodMs) {
    // Elapsed time starts at zero here, which is why -1 and not 0 marks a line never written.
    clock_.start();
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &RefusalCountLog::WriteDue);
    portDue_.setSingleShot(true);
    connect(&portDue_, &QTimer::timeout, this, &RefusalCountLog::WritePortDue);
}

void RefusalCountLog::Refuse(const QString& peer, const QString& reason) {
    Count(peer, reason, false);
}

void RefusalCountLog::RefuseLogged(const QString& peer, const QString& reason) {
    Count(peer, reason, true);
}

qint64 RefusalCountLog::Now() const {
    return now_ ? now_() : clock_.elapsed();
}

bool RefusalCountLog::IsQuiet(const QString& peer) const {
    const auto it = peers_.constFind(peer);
    // The lookup inserts nothing, so asking about an unknown peer adds no entry. Pending counts
    // make a peer not quiet even after its period, since they have to go out first.
    return it == peers_.cend() ||
           ((it->lastLineMs < 0 || Now() - it->lastLineMs >= periodMs_) && it->pending.empty());
}

void RefusalCountLog::Count(const QString& peer, const QString& reason, bool logged) {
    Peer& state = peers_[peer];
    const qint64 now = Now();
    if (logged && (state.lastLineMs < 0 || now - state.lastLineMs >= periodMs_) &&
        state.pending.empty()) {
        state.lastLineMs = now;
        return;
    }
    AddCount(state.pending, reason);
    if (state.lastLineMs < 0 || now - state.lastLineMs >= periodMs_) {
        WriteLine(peer, state);
        return;
    }
    // The count goes out when the peer's period is over.
    const qint64 wait = state.lastLineMs + periodMs_ - now;
    // One timer serves every peer, so it only moves to an earlier deadline. With a period of
    // 60000, a last line at 10000 and now at 25000, the wait is 45000, and a timer with 50000 left
    // is restarted.
    if (!due_.isActive() || due_.remainingTime() > wait)
        due_.start(static_cast<int>(wait));
}

void RefusalCountLog::WriteLine(const QString& peer, Peer& state) {
    int total = 0;
    QStringList parts;
    for (const auto& [reason, count] : state.pending) {
        total += count;
        parts << QStringLiteral("%1 %2").arg(InLogLanguage(words_, reason)).arg(count);
    }
    state.pending.clear();
    state.lastLineMs = Now();
    if (write_)
        write_(QStringLiteral("%1 : %2 : %3 (%4)")
                   .arg(InLogLanguage(words_, title_), peer)
                   .arg(total)
                   .arg(parts.join(QStringLiteral(", "))));
}

void RefusalCountLog::WriteDue() {
    const qint64 now = Now();
    qint64 next = -1;
    for (auto it = peers_.begin(); it != peers_.end();) {
        Peer& state = it.value();
        const qint64 dueAt = state.lastLineMs + periodMs_;
        if (!state.pending.empty() && dueAt <= now)
            WriteLine(it.key(), state);
        // A peer written just above has a fresh `lastLineMs`, so it stays for another period. An
        // entry with nothing pending does not arm the timer and goes in a later pass.
        if (state.pending.empty()) {
            // A peer quiet for a whole period is forgotten; its next refusal is written at once.
            if (now - state.lastLineMs >= periodMs_) {
                it = peers_.erase(it);
                continue;
            }
        } else if (next < 0 || dueAt - now < next) {
            next = dueAt - now;
        }
        ++it;
    }
    if (next >= 0)
        due_.start(static_cast<int>(next));
    // The port has its own timer, but a caller that moves the clock by hand calls `WriteDue`, so
    // the port is checked here too.
    WritePortDue();
}

void RefusalCountLog::Flush() {
    // Once the lines are out no count is left for the timers. The peers' entries stay, and each
    // line written starts a new period.
    due_.stop();
    for (auto it = peers_.begin(); it != peers_.end(); ++it)
        if (!it.value().pending.empty())
            WriteLine(it.key(), it.value());
    portDue_.stop();
    if (!port_.pending.empty())
        WritePortLine();
}

// One line per port --------------------------------------------------------------------------

void RefusalCountLog::RefuseAtPort(const QString& address, const QString& account,
                                   const QString& reason) {
    CountAtPort(address, account, reason, false);
}

void RefusalCountLog::RefuseAtPort(const QString& address, const QString& account,
                                   const QString& reason, int times) {
    if (times <= 0)
        return;
    // The first alone, so that a quiet port's line names that one refusal at once; the rest go
    // to the period's count.
    CountAtPort(address, account, reason, false);
    // With `times` at 5 on a quiet port, the call above writes a line for 1 and this one leaves 4
    // pending.
    if (times > 1)
        CountAtPort(address, account, reason, false, times - 1);
}

void RefusalCountLog::RefuseAtPortLogged(const QString& address, const QString& account,
                                         const QString& reason) {
    CountAtPort(address, account, reason, true);
}

bool RefusalCountLog::IsPortQuiet() const {
    return port_.pending.empty() && (port_.lastLineMs < 0 || Now() - port_.lastLineMs >= periodMs_);
}

void RefusalCountLog::CountAtPort(const QString& address, const QString& account,
                                  const QString& reason, bool logged, int times) {
    // Added before the early return, so the total includes refusals the caller logged itself.
    portRefusals_ += times;
    const qint64 now = Now();
    if (logged && IsPortQuiet()) {
        // Its own line stands for it: the period opens without a count line.
        port_.lastLineMs = now;
        return;
    }
    AddCount(port_.pending, reason, times);
    // Each distinct peer is kept until the line, up to a bound: a flood of addresses costs at
    // most that many strings a period.
    const auto note = [](QSet<QString>& seen, QStringList& named, const QString& peer) {
        // An empty account adds no peer. Once the set is full, new peers are no longer noted,
        // though their refusals still count in `pending`.
        if (peer.isEmpty() || seen.size() >= MaxCountedPeers || seen.contains(peer))
            return;
        seen.insert(peer);
        if (named.size() < NamedPeers)
            named << peer;
    };
    note(port_.addresses, port_.namedAddresses, address);
    note(port_.accounts, port_.namedAccounts, account);
    if (port_.lastLineMs < 0 || now - port_.lastLineMs >= periodMs_) {
        portDue_.stop();
        WritePortLine();
        return;
    }
    // All pending counts share the port's one deadline, so a running timer is left alone, unlike
    // in `Count`.
    if (!portDue_.isActive())
        portDue_.start(static_cast<int>(port_.lastLineMs + periodMs_ - now));
}

void RefusalCountLog::WritePortLine() {
    int total = 0;
    QStringList reasons;
    for (const auto& [reason, count] : port_.pending) {
        total += count;
        reasons << QStringLiteral("%1 %2").arg(InLogLanguage(words_, reason)).arg(count);
    }
    const auto peers = [this](const QString& kind, const QSet<QString>& seen,
                              const QStringList& named) {
        // A full set may have turned peers away, so its size is only a lower bound and is written
        // as `>= 4096`.
        const QString count = seen.size() >= MaxCountedPeers
                                  ? QStringLiteral(">= %1").arg(seen.size())
                                  : QString::number(seen.size());
        QString text = QStringLiteral("%1 %2").arg(InLogLanguage(words_, kind), count);
        if (!named.isEmpty())
            text += QStringLiteral(" : %1%2").arg(named.join(QStringLiteral(", ")),
                                                  seen.size() > named.size() ? QStringLiteral(", …")
                                                                             : QString());
        return text;
    };
    QString line =
        QStringLiteral("%1 : %2 (%3) ; %4")
            .arg(InLogLanguage(words_, title_))
            .arg(total)
            .arg(reasons.join(QStringLiteral(", ")),
                 peers(QStringLiteral("adresses"), port_.addresses, port_.namedAddresses));
    if (!port_.accounts.isEmpty())
        line += QStringLiteral(" ; ") +
                peers(QStringLiteral("comptes"), port_.accounts, port_.namedAccounts);
    // The reset also puts `lastLineMs` back to -1, which would read as a quiet port, so the time
    // is set after it. `line` must be complete by now, as it is built from the sets emptied here.
    port_ = Port{};
    port_.lastLineMs = Now();
    if (write_)
        write_(line);
}

void RefusalCountLog::WritePortDue() {
    if (port_.pending.empty())
        return;
    // A timer that fires slightly before the clock reaches the deadline leaves a positive wait,
    // and is then armed again for the remainder.
    const qint64 wait = port_.lastLineMs + periodMs_ - Now();
    if (wait <= 0) {
        portDue_.stop();
        WritePortLine();
    } else if (!portDue_.isActive()) {
        portDue_.start(static_cast<int>(wait));
    }
}

} // namespace tess
