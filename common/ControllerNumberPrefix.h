#pragma once

#include <QString>

namespace tess {

// The prefix that numbers a controller before its label in every controller list: "n° 1 : " to
// "n° 9 : ", and "n°10 : " without the blank after the sign, so that every prefix has the same
// width.
QString ControllerNumberPrefix(int controller);

} // namespace tess
