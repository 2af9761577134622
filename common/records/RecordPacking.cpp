/*
 * Turns column text into the binary bytes of a record body. Every packer first checks and clears
 * its area, then strips separators where the text has them, and converts digit pairs to numbers.
 * Dates and times are converted in full before the first byte is stored, so a text that is too
 * short throws with the area left zeroed.
 */
#include "common/records/RecordPacking.h"

#include <algorithm>
#include <stdexcept>

namespace tess {

namespace {

// Clears the area after checking that it lies inside the body.
void ClearArea(QByteArray& body, int offset, int length) {
    if (offset < 0 || length < 0 || offset + length > body.size())
        throw std::out_of_range("packing area outside the record body");
    for (int i = 0; i < length; ++i)
        body[offset + i] = '\0';
}

// Does not check that the character is a digit; callers get a plain difference from '0'.
int DigitValue(char c) {
    return static_cast<unsigned char>(c) - 0x30;
}

// Tens × 10 + units of two characters, kept to one byte as the controllers store it.
char TwoDigits(const QByteArray& text, int at) {
    if (at + 1 >= text.size())
        throw std::out_of_range("date or time text too short");
    return static_cast<char>((DigitValue(text[at]) * 10 + DigitValue(text[at + 1])) & 0xFF);
}

// Removes `count` characters from the one-based position, as far as the text reaches.
void RemoveAt(QByteArray& text, int position, int count) {
    if (position - 1 < text.size())
        text.remove(position - 1, count);
}

} // namespace

// Example: "105" into 2 bytes gives 0x1A 0x50, the last half staying zero because the count is
// odd.
void RecordPacking::PackDigits(const QByteArray& digits, QByteArray& body, int offset, int length) {
    ClearArea(body, offset, length);
    const int count = std::min<int>(static_cast<int>(digits.size()), 2 * length);
    for (int i = 0; i < count; ++i) {
        int value = DigitValue(digits[i]);
        if (value == 0)
            value = 0x0A;
        value &= 0x0F;
        const int at = offset + i / 2;
        const int current = static_cast<unsigned char>(body[at]);
        // OR is enough to join the two halves because the area was cleared beforehand.
        body[at] = static_cast<char>(i % 2 == 0 ? current | (value << 4) : current | value);
    }
}

void RecordPacking::EncodeDateTime5(const QByteArray& text, QByteArray& body, int offset) {
    ClearArea(body, offset, DateTime5Size);
    if (text.isEmpty())
        return;
    QByteArray digits = text;
    // Separators go from right to left, so each removal leaves the positions still to come
    // unchanged: "25/12/2024 08:30" ends as "2512240830".
    RemoveAt(digits, 14, 1); // the colon
    RemoveAt(digits, 11, 1); // the space
    RemoveAt(digits, 6, 3);  // the slash and the century
    RemoveAt(digits, 3, 1);  // the slash
    if (digits.size() < 10)
        throw std::out_of_range("date and time text too short");
    char bytes[DateTime5Size];
    for (int i = 0; i < DateTime5Size; ++i)
        bytes[i] = TwoDigits(digits, 2 * i);
    // The date is stored year first, so the example gives 24, 12, 25, 8, 30.
    body[offset] = bytes[2];
    body[offset + 1] = bytes[1];
    body[offset + 2] = bytes[0];
    body[offset + 3] = bytes[3];
    body[offset + 4] = bytes[4];
}

void RecordPacking::ParseHolidayDate(const QByteArray& text, QByteArray& body, int offset) {
    ClearArea(body, offset, HolidayDateSize);
    if (text.isEmpty())
        return;
    QByteArray digits = text;
    // The later position goes first here too: "25/12/2024" becomes "251224", stored as 24, 12, 25.
    RemoveAt(digits, 6, 3);
    RemoveAt(digits, 3, 1);
    const char day = TwoDigits(digits, 0);
    const char month = TwoDigits(digits, 2);
    const char year = TwoDigits(digits, 4);
    body[offset] = year;
    body[offset + 1] = month;
    body[offset + 2] = day;
}

void RecordPacking::ParseStepTime(const QByteArray& text, QByteArray& body, int offset) {
    ClearArea(body, offset, StepTimeSize);
    if (text.isEmpty())
        return;
    QByteArray digits = text;
    // "08:30:15" becomes "0830:15"; only the first four characters are read, giving 8 and 30.
    RemoveAt(digits, 3, 1);
    const char hours = TwoDigits(digits, 0);
    const char minutes = TwoDigits(digits, 2);
    body[offset] = hours;
    body[offset + 1] = minutes;
}

} // namespace tess
