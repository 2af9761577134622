#pragma once

#include <QByteArray>

namespace tess {

// The four packing helpers shared by the record bodies that carry codes, identifier numbers,
// dates and times. Each takes the column's text as 8-bit characters and an output area of a
// body (offset and length); each clears its area first and leaves it cleared for an empty text.
// None writes outside its area: an area that does not fit in the body, or a text too short to
// give the numbers it must hold, throws std::out_of_range (the controllers would otherwise
// receive the bytes of a neighbouring field).
class RecordPacking {
public:
    // Two decimal digits a byte, first digit in the high half; a digit 0 travels as 0xA, so a
    // zero half only marks the end of an odd count. Digits beyond 2 × length are not packed.
    static void PackDigits(const QByteArray& digits, QByteArray& body, int offset, int length);
    // "dd/mm/yyyy hh:nn" (anything after the minutes ignored) to 5 binary bytes yy, mm, dd, hh,
    // nn. A date without its time throws std::out_of_range.
    static void EncodeDateTime5(const QByteArray& text, QByteArray& body, int offset);
    // "dd/mm/yyyy" to 3 binary bytes yy, mm, dd.
    static void ParseHolidayDate(const QByteArray& text, QByteArray& body, int offset);
    // "hh:nn" (anything after the minutes ignored) to 2 binary bytes hh, nn.
    static void ParseStepTime(const QByteArray& text, QByteArray& body, int offset);

    static constexpr int DateTime5Size = 5;
    static constexpr int HolidayDateSize = 3;
    static constexpr int StepTimeSize = 2;
};

} // namespace tess
