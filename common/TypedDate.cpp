#include "common/TypedDate.h"

#include "common/texts/StringResources.h"

#include <QCalendar>
#include <QLocale>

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

} // namespace tess
