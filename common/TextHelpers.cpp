/*
 * Scans text for the first byte or UTF-16 unit outside ASCII, and flattens an exception chain into
 * lines. The last message ends in a line feed too, so "a" and "b" give "a\nb\n".
 */
#include "common/TextHelpers.h"

#include "common/platform/ExceptionChain.h"

namespace tess {

bool IsAsciiText(const QByteArray& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool IsAsciiText(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QString FormatExceptionMessages(const std::exception& e, const QString& prefix) {
    QString text;
    for (const QString& message : ExceptionChain(e))
        text += prefix + message + '\n';
    return text;
}

QString ExceptionMessages(const std::exception& e) {
    return FormatExceptionMessages(e, QString());
}

} // namespace tess
