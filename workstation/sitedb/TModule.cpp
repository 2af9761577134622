/*
 * Builds a module's node text: composed from model and address for readers, taken from FirstLabel
 * otherwise.
 */
#include "workstation/sitedb/TModule.h"

namespace tess {

QString TModule::NodeText() const {
    if (IsReaderModule())
        return QStringLiteral("QRN %1 n° : %2").arg(Model).arg(Address);
    return FirstLabel;
}

QString TModule::VxmLabel(qint32 address) {
    return QStringLiteral("VXM 4390 n° : ") + QString::number(address);
}

} // namespace tess
