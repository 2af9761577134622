#pragma once

#include <QtGlobal>

namespace tess {

// Keeps the low bits of a badge number that the reader format carries (format 1: 24 bits,
// 2: 28, 3 and 4: 32, 5: 35, 6: 40, 7: 28); any other format keeps all 64 bits.
quint64 MaskBadgeNumber(quint64 number, int readerFormat);

} // namespace tess
