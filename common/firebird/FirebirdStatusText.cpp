#include "common/firebird/FirebirdStatusText.h"

namespace tess {

bool FirebirdFailed(const ISC_STATUS* status) {
    return status[0] == 1 && status[1] > 0;
}

QString FirebirdStatusText(const ISC_STATUS* status, const char* action) {
    if (!FirebirdFailed(status))
        return QString();
    QString text;
    char buffer[512];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor)) {
        if (!text.isEmpty())
            text += QLatin1String(" - ");
        text += QString::fromUtf8(buffer);
    }
    if (action && *action)
        text += QLatin1Char(' ') + QLatin1String(action);
    return text;
}

} // namespace tess
