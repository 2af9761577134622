/*
 * Converts text to and from code page 1252 one character at a time. Only the bytes 0x80 to 0x9F
 * need the table `High`, indexed by the byte less 0x80 and searched backwards for encoding; the
 * other bytes equal their code point. Decoding cannot fail, while encoding stops at the first
 * character the page lacks.
 */
#include "common/platform/CodePage1252.h"

#include <array>

namespace tess {

namespace {

// Bytes 0x80 to 0x9F; the unassigned 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their code point.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QChar CodePage1252::ToChar(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(High[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

bool CodePage1252::FromChar(QChar c, char& byte) {
    const char16_t code = c.unicode();
    // Code points 0x80 to 0x9F go to the table instead: U+0081 is found at index 1 and gives 0x81,
    // U+0080 is not there and fails.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        byte = static_cast<char>(code);
        return true;
    }
    for (size_t i = 0; i < High.size(); ++i)
        if (High[i] == code) {
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

QString CodePage1252::Decode(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += ToChar(static_cast<unsigned char>(byte));
    return text;
}

bool CodePage1252::Encode(const QString& text, QByteArray& bytes) {
    bytes.clear();
    bytes.reserve(text.size());
    char byte = 0;
    for (const QChar c : text) {
        // On failure `bytes` keeps what was encoded before the refused character, so a caller must
        // not use it.
        if (!FromChar(c, byte))
            return false;
        bytes += byte;
    }
    return true;
}

} // namespace tess
