#include "gateway/server/RefusedFrameLog.h"

#include <QHostAddress>
#include <QStringList>

namespace tess {

QString RefusedFrameLog::ReasonText(Reason reason) {
    switch (reason) {
    case Reason::WrongKey:
        return QStringLiteral("clé erronée");
    case Reason::KeyUnreadable:
        return QStringLiteral("clé illisible");
    case Reason::BadLength:
        return QStringLiteral("longueur incorrecte");
    case Reason::CommandRunning:
        return QStringLiteral("commande en cours");
    }
    return QString();
}

RefusedFrameLog::RefusedFrameLog(std::function<void(const QString&)> write, int periodMs,
                                 QObject* parent)
    : QObject(parent), write_(std::move(write)), periodMs_(periodMs) {
    clock_.start();
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &RefusedFrameLog::WriteDue);
}

void RefusedFrameLog::Refuse(const QHostAddress& peer, Reason reason) {
    const QString name = QHostAddress(peer.toIPv4Address()).toString();
    Peer& state = peers_[name];
    ++state.pending[reason];
    const qint64 now = clock_.elapsed();
    if (state.lastLineMs < 0 || now - state.lastLineMs >= periodMs_) {
        WriteLine(name, state);
        return;
    }
    // The count goes out when the peer's period is over.
    const qint64 wait = state.lastLineMs + periodMs_ - now;
    if (!due_.isActive() || due_.remainingTime() > wait)
        due_.start(static_cast<int>(wait));
}

void RefusedFrameLog::WriteLine(const QString& peer, Peer& state) {
    int total = 0;
    QStringList parts;
    for (const auto& [reason, count] : state.pending) {
        total += count;
        parts << QStringLiteral("%1 %2").arg(ReasonText(reason)).arg(count);
    }
    state.pending.clear();
    state.lastLineMs = clock_.elapsed();
    write_(QStringLiteral("Trames supervision refusées : %1 : %2 (%3)")
               .arg(peer)
               .arg(total)
               .arg(parts.join(QStringLiteral(", "))));
}

void RefusedFrameLog::WriteDue() {
    const qint64 now = clock_.elapsed();
    qint64 next = -1;
    for (auto it = peers_.begin(); it != peers_.end();) {
        Peer& state = it.value();
        const qint64 dueAt = state.lastLineMs + periodMs_;
        if (!state.pending.empty() && dueAt <= now)
            WriteLine(it.key(), state);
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
}

void RefusedFrameLog::Flush() {
    due_.stop();
    for (auto it = peers_.begin(); it != peers_.end(); ++it)
        if (!it.value().pending.empty())
            WriteLine(it.key(), it.value());
}

} // namespace tess
