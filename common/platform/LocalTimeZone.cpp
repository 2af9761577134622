#include "common/platform/LocalTimeZone.h"

#include <QtGlobal>

namespace tess {

void SettleLocalTimeZone() {
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

} // namespace tess
