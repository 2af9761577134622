#pragma once

#include <QDate>
#include <QString>

namespace tess {

// Whether a day, month and year an operator typed name a day of the calendar, and if not, why.
// A date field that gave such a date the nearest day it knows (31 February as 28 February)
// would change what the operator typed without a word: every place a date is typed or read as
// digits asks here, so that the same dates are refused everywhere, each with its reason.
class TypedDate {
public:
    enum class Fault {
        None,
        Year,       // year 0: the years run from 1
        Month,      // month 0 or past 12
        Day,        // day 0
        BeyondMonth // past the last day of its month (31 April, 29 February 2027)
    };

    static Fault Check(int day, int month, int year);
    static bool Exists(int day, int month, int year) {
        return Check(day, month, year) == Fault::None;
    }

    // "La date 31/02/2027 n'existe pas : février 2027 n'a que 28 jours.", in the language of the
    // process (its texts and its month names); the empty text when the date exists.
    static QString Refusal(int day, int month, int year);

    // The refusal of a date that exists but lies before `first` or after `last`, the first and
    // last dates a field takes: "La date 01/01/2009 est avant le 01/01/2010, la première date
    // permise ici.", in the language of the process; the empty text when it lies between them.
    static QString RangeRefusal(const QDate& date, const QDate& first, const QDate& last);

    // The French text of each fault among the numbered texts (Spanish at 1000 + n); %1 is the
    // date as typed, day, month and year in digits.
    static constexpr int YearTextNumber = 137;
    static constexpr int MonthTextNumber = 138;
    static constexpr int DayTextNumber = 139;
    static constexpr int BeyondMonthTextNumber = 140;
    // %1 the date typed, %2 the first or last date taken, both day, month and year in digits.
    static constexpr int BeforeFirstTextNumber = 141;
    static constexpr int AfterLastTextNumber = 142;
};

} // namespace tess
