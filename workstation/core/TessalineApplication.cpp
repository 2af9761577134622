/*
 * Qt hands events to their receivers through notify, so one catch here covers handlers that do not
 * guard themselves; a throw that is no std::exception has no text and gets a fixed one.
 */
#include "workstation/core/TessalineApplication.h"

#include "common/TextHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"

namespace tess {

TessalineApplication::TessalineApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Tessaline"));
}

bool TessalineApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (messages_)
            messages_->Error(ExceptionMessages(e));
    } catch (...) {
        if (messages_)
            messages_->Error(MessageTable::Infos(8));
    }
    // A failed event counts as not handled.
    return false;
}

} // namespace tess
