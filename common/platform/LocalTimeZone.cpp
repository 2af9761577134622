/*
 * Gives TZ a value only when the environment has none; an empty TZ counts as set.
 */
#include "common/platform/LocalTimeZone.h"

#include <QByteArray>
#include <QtGlobal>

namespace tess {

void SettleLocalTimeZone() {
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArray(":/etc/localtime"));
}

} // namespace tess
