/*
 * Formats a controller's number as a label prefix.
 */
#include "common/ControllerNumberPrefix.h"

namespace tess {

QString ControllerNumberPrefix(int controller) {
    // Numbers above 99 or below 0 come out wider.
    return (controller >= 10 ? QStringLiteral("n°") : QStringLiteral("n° ")) +
           QString::number(controller) + QStringLiteral(" : ");
}

} // namespace tess
