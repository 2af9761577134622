/*
 * Cuts a badge number down to the low bits its reader format carries.
 */
#include "common/BadgeNumber.h"

namespace tess {

quint64 MaskBadgeNumber(quint64 number, int readerFormat) {
    int bits = 64;
    switch (readerFormat) {
    case 1:
        bits = 24;
        break;
    case 2:
        bits = 28;
        break;
    case 3:
    case 4:
        bits = 32;
        break;
    case 5:
        bits = 35;
        break;
    case 6:
        bits = 40;
        break;
    case 7:
        bits = 28;
        break;
    default:
        break;
    }
    // Shifting a 64-bit value by 64 is undefined, so that width skips the mask; 24 bits give the
    // mask 0xFFFFFF.
    return bits == 64 ? number : number & ((quint64{1} << bits) - 1);
}

} // namespace tess
