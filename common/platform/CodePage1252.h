#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

namespace tess {

// Windows code page 1252, the 8-bit text of settings written by hand or carried over from
// Windows machines and of the spreadsheets' files. The five bytes the page leaves unassigned
// keep their own code point, as the Windows conversion does, so every byte reads as one
// character and that character writes back as the same byte.
class CodePage1252 {
public:
    static QChar ToChar(unsigned char byte);
    // The page's byte for `c`; false when the page does not hold it.
    static bool FromChar(QChar c, char& byte);

    static QString Decode(const QByteArray& bytes);
    // The text in the page; false when a character is not in it.
    static bool Encode(const QString& text, QByteArray& bytes);
};

} // namespace tess
