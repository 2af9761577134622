#include "workstation/import/ImportDate.h"

#include "common/TypedDate.h"

namespace tess {

namespace {

// A cursor over the text: each part may be preceded by blanks.
class DateScanner {
public:
    explicit DateScanner(const QString& text) : text_(text) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && text_.at(pos_) == QLatin1Char(' '))
            ++pos_;
    }
    bool AtDigit() const { return pos_ < text_.size() && IsDigit(text_.at(pos_)); }
    bool AtEnd() const { return pos_ >= text_.size(); }

    // Blanks, then between `minDigits` and `maxDigits` decimal digits.
    bool Number(int minDigits, int maxDigits, int& value) {
        SkipBlanks();
        int digits = 0;
        value = 0;
        while (digits < maxDigits && AtDigit()) {
            value = value * 10 + (text_.at(pos_).unicode() - u'0');
            ++pos_;
            ++digits;
        }
        return digits >= minDigits;
    }
    // Blanks, then the separator; the cursor moves only when the separator is there.
    bool Separator(QChar separator) {
        const qsizetype start = pos_;
        SkipBlanks();
        if (AtEnd() || text_.at(pos_) != separator) {
            pos_ = start;
            return false;
        }
        ++pos_;
        return true;
    }

private:
    static bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    const QString& text_;
    qsizetype pos_ = 0;
};

} // namespace

bool ReadImportDate(const QString& text, QDateTime& result) {
    DateScanner scan(text);
    int day = 0, month = 0, year = 0;
    if (!scan.Number(1, 2, day) || !scan.Separator(QLatin1Char('/')) || !scan.Number(1, 2, month) ||
        !scan.Separator(QLatin1Char('/')) || !scan.Number(4, 4, year))
        return false;
    // A date that does not exist is refused, as where a date is typed, never made the nearest.
    if (!TypedDate::Exists(day, month, year))
        return false;
    const QDate date(year, month, day);

    QTime time(0, 0, 0);
    scan.SkipBlanks();
    if (scan.AtDigit()) {
        int hours = 0, minutes = 0, seconds = 0;
        if (!scan.Number(1, 2, hours) || !scan.Separator(QLatin1Char(':')) ||
            !scan.Number(1, 2, minutes))
            return false;
        // Seconds are optional; a ":" announces them.
        if (scan.Separator(QLatin1Char(':')) && !scan.Number(1, 2, seconds))
            return false;
        if (!QTime::isValid(hours, minutes, seconds))
            return false;
        time = QTime(hours, minutes, seconds);
    }
    scan.SkipBlanks();
    if (!scan.AtEnd())
        return false;
    result = QDateTime(date, time);
    return true;
}

namespace {

// Only the first 100 positions are looked at for the pieces of a date text.
constexpr qsizetype PieceSearchLimit = 100;

qsizetype FindPiece(const QString& text, QLatin1StringView piece) {
    const qsizetype at = text.indexOf(piece);
    return at >= 0 && at < PieceSearchLimit ? at : -1;
}

} // namespace

QDateTime CompleteImportDate(QString& text, const QString& completionTime) {
    if (FindPiece(text, QLatin1StringView("/")) < 0)
        return QDateTime();
    if (FindPiece(text, QLatin1StringView(":")) >= 0) {
        const qsizetype midnight = FindPiece(text, QLatin1StringView("00:00"));
        if (midnight >= 0)
            text.replace(midnight, 5, QStringLiteral("00:01"));
    } else {
        text += completionTime;
    }
    QDateTime date;
    return ReadImportDate(text, date) ? date : QDateTime();
}

} // namespace tess
