/*
 * Expands the "%s" placeholders of a journal format by a single left-to-right scan.
 * FormatJournalAction splits the parameters and hands them to Fill, which calls ReadNumber for the
 * index, width and precision of each placeholder. Fill gives up at the first placeholder it cannot
 * serve, and the caller then gets the raw format, not a half-filled text.
 */
#include "workstation/operators/FormatJournalAction.h"

#include <QStringList>

#include <optional>

namespace tess {

namespace {

// Reads the digits at `pos` as a number; nothing when there are none.
std::optional<int> ReadNumber(const QString& text, qsizetype& pos) {
    // At most six digits are taken, so the value stays below 1,000,000 and cannot overflow an int.
    // `pos` moves past the digits read and stays put when there are none.
    const qsizetype start = pos;
    int value = 0;
    while (pos < text.size() && text.at(pos).isDigit() && pos - start < 6) {
        value = value * 10 + text.at(pos).digitValue();
        ++pos;
    }
    if (pos == start)
        return std::nullopt;
    return value;
}

// The format filled with the arguments, or nothing when it cannot be filled.
std::optional<QString> Fill(const QString& format, const QStringList& arguments) {
    QString result;
    result.reserve(format.size() + 16);
    qsizetype next = 0; // the argument the next placeholder takes
    qsizetype pos = 0;
    while (pos < format.size()) {
        const QChar c = format.at(pos++);
        if (c != QLatin1Char('%')) {
            result += c;
            continue;
        }
        if (pos >= format.size())
            return std::nullopt;
        if (format.at(pos) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++pos;
            continue;
        }
        // "%index:" chooses the argument; the ones after it follow on from there.
        qsizetype mark = pos;
        // With the arguments a;b;c, "%1:s %s" gives "b c": the index sets `next` to 1, and the
        // second placeholder continues at 2.
        if (const auto index = ReadNumber(format, pos);
            index && pos < format.size() && format.at(pos) == QLatin1Char(':')) {
            next = *index;
            ++pos;
        } else {
            // Digits without a colon were a width, as in "%5s", so they are read again below.
            pos = mark;
        }
        bool left = false;
        if (pos < format.size() && format.at(pos) == QLatin1Char('-')) {
            left = true;
            ++pos;
        }
        const int width = ReadNumber(format, pos).value_or(0);
        std::optional<int> precision;
        if (pos < format.size() && format.at(pos) == QLatin1Char('.')) {
            ++pos;
            precision = ReadNumber(format, pos);
            if (!precision)
                return std::nullopt;
        }
        if (pos >= format.size())
            return std::nullopt;
        const QChar type = format.at(pos++).toLower();
        if (type != QLatin1Char('s') || next >= arguments.size())
            return std::nullopt;
        QString value = arguments.at(next++);
        if (precision && value.size() > *precision)
            value.truncate(*precision);
        if (value.size() < width)
            value = left ? value.leftJustified(width) : value.rightJustified(width);
        result += value;
    }
    return result;
}

} // namespace

QString FormatJournalAction(const QString& format, const QString& parameters) {
    QStringList arguments;
    // Empty parts are kept: "a;;c" gives three arguments, the second one empty.
    if (!parameters.isEmpty())
        arguments = parameters.split(QLatin1Char(';'));
    if (arguments.isEmpty())
        arguments << QStringLiteral(" ");
    return Fill(format, arguments).value_or(format);
}

} // namespace tess
