#include "common/TypedDate.h"

#include "common/texts/StringResources.h"

#include <QCalendar>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

namespace tess {

TypedDate::Fault TypedDate::Check(int day, int month, int year) {
    if (year < 1)
        return Fault::Year;
    if (month < 1 || month > 12)
        return Fault::Month;
    if (day < 1)
        return Fault::Day;
    if (day > QCalendar().daysInMonth(month, year))
        return Fault::BeyondMonth;
    return Fault::None;
}

QString TypedDate::Refusal(int day, int month, int year) {
    const QLatin1Char zero('0');
    const QString typed = QStringLiteral("%1/%2/%3")
                              .arg(day, 2, 10, zero)
                              .arg(month, 2, 10, zero)
                              .arg(year, 4, 10, zero);
    switch (Check(day, month, year)) {
    case Fault::None:
        return {};
    case Fault::Year:
        return StringResources::Localised(YearTextNumber).arg(typed);
    case Fault::Month:
        return StringResources::Localised(MonthTextNumber).arg(typed).arg(month);
    case Fault::Day:
        return StringResources::Localised(DayTextNumber).arg(typed).arg(day);
    case Fault::BeyondMonth:
        // The month named as the operator's language names it.
        return StringResources::Localised(BeyondMonthTextNumber)
            .arg(typed, QLocale().standaloneMonthName(month, QLocale::LongFormat))
            .arg(year)
            .arg(QCalendar().daysInMonth(month, year));
    }
    return {};
}

QString TypedDate::RangeRefusal(const QDate& date, const QDate& first, const QDate& last) {
    const QString format = QStringLiteral("dd/MM/yyyy");
    if (first.isValid() && date < first)
        return StringResources::Localised(BeforeFirstTextNumber)
            .arg(date.toString(format), first.toString(format));
    if (last.isValid() && date > last)
        return StringResources::Localised(AfterLastTextNumber)
            .arg(date.toString(format), last.toString(format));
    return {};
}

namespace {

// A name as it is compared: lower case, without accents and without the point of an
// abbreviation ("déc." as "dec").
QString Folded(const QString& name) {
    QString folded;
    for (const QChar c : name.normalized(QString::NormalizationForm_D))
        if (c.isLetter())
            folded += c.toLower();
    return folded;
}

// The one number of `names` (1 to n, each with its forms) that `word` names: one of its forms,
// or the beginning of exactly one of them, `shortest` letters at least.
std::optional<int> Named(const QString& word, const std::vector<QStringList>& names, int shortest) {
    const QString folded = Folded(word);
    if (folded.isEmpty())
        return std::nullopt;
    std::optional<int> found;
    for (std::size_t i = 0; i < names.size(); ++i)
        for (const QString& form : names[i])
            if (Folded(form) == folded)
                return int(i) + 1;
    if (folded.size() < shortest)
        return std::nullopt;
    for (std::size_t i = 0; i < names.size(); ++i) {
        bool begins = false;
        for (const QString& form : names[i])
            begins = begins || Folded(form).startsWith(folded);
        if (!begins)
            continue;
        if (found)
            return std::nullopt; // the beginning of two names
        found = int(i) + 1;
    }
    return found;
}

// The names of `count` months or days in the locale, each in its long and short forms, inside a
// date and standing alone.
using NameOf = QString (QLocale::*)(int, QLocale::FormatType) const;
std::vector<QStringList> Names(const QLocale& locale, int count, NameOf inDate, NameOf alone) {
    std::vector<QStringList> names;
    for (int i = 1; i <= count; ++i)
        names.push_back(
            {(locale.*inDate)(i, QLocale::LongFormat), (locale.*alone)(i, QLocale::LongFormat),
             (locale.*inDate)(i, QLocale::ShortFormat), (locale.*alone)(i, QLocale::ShortFormat)});
    return names;
}

std::vector<QStringList> MonthNames(const QLocale& locale) {
    return Names(locale, 12, &QLocale::monthName, &QLocale::standaloneMonthName);
}

std::vector<QStringList> DayNames(const QLocale& locale) {
    return Names(locale, 7, &QLocale::dayName, &QLocale::standaloneDayName);
}

const QStringList kFillers{QStringLiteral("de"), QStringLiteral("del"), QStringLiteral("le")};

// A digit of another script ("١", "５"): a digit to Unicode, but no number the dates read.
bool IsOtherDigit(QChar c) {
    return c.isDigit() && !TypedDate::IsDigit(c);
}

// The runs of digits 0 to 9, of other digits and of letters of a text, in order.
QStringList Runs(const QString& text) {
    QStringList runs;
    QString run;
    const auto kind = [](QChar c) {
        return TypedDate::IsDigit(c) ? 1 : c.isDigit() ? 3 : c.isLetter() ? 2 : 0;
    };
    for (const QChar c : text) {
        if (!run.isEmpty() && kind(c) != kind(run.back())) {
            runs << run;
            run.clear();
        }
        if (kind(c) != 0)
            run += c;
    }
    if (!run.isEmpty())
        runs << run;
    return runs;
}

} // namespace

bool TypedDate::ReadText(const QString& text, int firstPart, const QLocale& locale,
                         std::array<QString, 3>& parts, QString& word) {
    std::array<QString, 3> read = parts;
    int part = std::clamp(firstPart, 0, 2);
    bool anyPart = false;
    const QStringList runs = Runs(text);
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const QString& run = runs[i];
        if (IsOtherDigit(run.at(0))) {
            word = run;
            return false;
        }
        if (run.at(0).isLetter()) {
            // The little words of a date written out ("15 de marzo de 2027", "le 15 mars").
            if (kFillers.contains(Folded(run)))
                continue;
            // A day's name before the day's digits ("mar" before them is Tuesday, alone March).
            const bool dayFollows = i + 1 < runs.size() && runs[i + 1].at(0).isDigit();
            if (part == 0 && !anyPart && dayFollows && Named(run, DayNames(locale), 3))
                continue;
            const std::optional<int> month =
                part <= 1 ? Named(run, MonthNames(locale), 3) : std::nullopt;
            if (!month) {
                word = run;
                return false;
            }
            read[1] = QString::number(*month);
            part = 2;
            anyPart = true;
            continue;
        }
        QString digits = run;
        while (!digits.isEmpty()) {
            if (part > 2) {
                word = digits;
                return false;
            }
            const int width = part == 2 ? 4 : 2;
            read[static_cast<std::size_t>(part)] = digits.left(width);
            digits.remove(0, width);
            ++part;
            anyPart = true;
        }
    }
    parts = read;
    return true;
}

QString TypedDate::TextRefusal(const QString& text, const QString& word) {
    const bool otherDigits = !word.isEmpty() && IsOtherDigit(word.at(0));
    return StringResources::Localised(otherDigits ? OtherDigitsTextNumber : UnreadTextNumber)
        .arg(text.trimmed(), word);
}

} // namespace tess
