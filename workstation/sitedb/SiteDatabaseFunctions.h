#pragma once

#include <QString>
#include <QtGlobal>

namespace tess {

// The one-character text of an 8-bit letter as the site tables keep it (a module kind, an
// event letter).
QString LetterToString(char letter);

// Reader number of the first reader of the reader module at `address` (0 to 7). Callers pass
// the controller number - 1 and the bus number - 1; the module's second reader is this + 1.
constexpr qint32 ComputeReaderNumber(qint32 controllerIndex, qint32 busIndex, qint32 address) {
    return controllerIndex * 64 + busIndex * 16 + address * 2;
}

} // namespace tess
