#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace tess {

// One row of a site table as the record builders and parsers see it: column name (upper case,
// as the statements name it) to value. A column missing from the map reads as NULL, so a
// builder handed an empty row behaves as one reading a NULL column.
using TRecordRow = QVariantMap;
using TRecordRows = QList<TRecordRow>;

} // namespace tess
