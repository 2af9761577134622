#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace tess {

// True when every byte is below 0x80 (true for an empty text).
bool IsAsciiText(const QByteArray& text);
bool IsAsciiText(const QString& text);

// One line per exception of the chain, outermost first: prefix + message + line feed.
QString FormatExceptionMessages(const std::exception& e, const QString& prefix);
// FormatExceptionMessages with an empty prefix.
QString ExceptionMessages(const std::exception& e);

} // namespace tess
