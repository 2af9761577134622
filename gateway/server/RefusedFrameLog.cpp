/*
 * Words a refused command frame for the shared refusal log: the peer's address and the reason's
 * text go to RefusalCountLog, which does the counting and the pacing.
 */
#include "gateway/server/RefusedFrameLog.h"

#include "common/net/PeerAddress.h"

#include <QHostAddress>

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
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // of a reason added without its text.
    return QString();
}

RefusedFrameLog::RefusedFrameLog(std::function<void(const QString&)> write, int periodMs)
    : log_(QStringLiteral("Trames supervision refusées"), std::move(write), periodMs) {}

void RefusedFrameLog::Refuse(const QHostAddress& peer, Reason reason) {
    log_.Refuse(PeerAddress::Text(peer), ReasonText(reason));
}

} // namespace tess
