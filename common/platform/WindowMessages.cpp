/*
 * Tells window messages from other events by their C++ class, not their type number, and posts new
 * ones to Qt's queue, which then owns them.
 */
#include "common/platform/WindowMessages.h"

#include <QCoreApplication>

namespace tess {

int WindowMessageEvent::MessageOf(const QEvent* event) {
    if (const auto* own = dynamic_cast<const WindowMessageEvent*>(event))
        return own->Message();
    return 0;
}

void PostWindowMessage(QObject* receiver, int message, qint64 wParam, qint64 lParam) {
    if (receiver)
        QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wParam, lParam));
}

} // namespace tess
