#pragma once

#include <QString>
#include <map>

namespace tess {

// A rights map: right key -> bit mask, ordered by the keys' UTF-16 code units.
using RightsMap = std::map<QString, qint32>;

// The built-in rights of the operator types 1 "Administrateur", 2 "Maintenance" and
// 3 "Standard" (27, 17 and 22 keys); an empty map for any other type. Nothing is read: the
// workstation writes these values into GROUP_RIGHTS whenever the table differs from them.
RightsMap GetDefaultRights(qint32 operatorType);

} // namespace tess
