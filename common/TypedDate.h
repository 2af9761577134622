#pragma once

#include <QDate>
#include <QString>
#include <array>

class QLocale;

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

    // The digits a typed date is read in: 0 to 9, not another script's ("١", "５").
    static bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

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

    // Reads a date typed as text, its month in digits or named ("lundi 15 mars 2027", "15 mars
    // 27", "15/03/2027"), into the digits of its day, month and year, as the date fields hold
    // a typing. Runs of digits and words are read in turn from part `firstPart` (0 day, 1 month,
    // 2 year: where the typing began), anything else between them separating them: a run of
    // digits is the part's (a run longer than the part is cut at its width, two digits for a day
    // or month and four for a year, its rest going on to the next part), a word is a month of
    // `locale` (its name or its abbreviation, blind to case and accents, or the beginning of
    // exactly one month name, three letters at least), and a word naming a day of the week before
    // the day is passed over (the date names its day itself). A part not reached keeps its text.
    // Only the digits 0 to 9 are read: a run of another script's digits ("١٥", "１５") has no
    // place, where read as a number it would have been 0 and refused for a day or year 0.
    // False, with `word` the run that has no place (a word no month, a run after the year),
    // when the text cannot be read as a date: nothing of it is to be taken then.
    static bool ReadText(const QString& text, int firstPart, const QLocale& locale,
                         std::array<QString, 3>& parts, QString& word);
    // "La date « 15 marz 2027 » ne se lit pas : « marz » n'est ni un jour, ni un mois, ni une
    // année.", in the language of the process; for a run of digits other than 0 to 9, that it
    // is not written with them.
    static QString TextRefusal(const QString& text, const QString& word);

    // The French text of each fault among the numbered texts (Spanish at 1000 + n); %1 is the
    // date as typed, day, month and year in digits.
    static constexpr int YearTextNumber = 137;
    static constexpr int MonthTextNumber = 138;
    static constexpr int DayTextNumber = 139;
    static constexpr int BeyondMonthTextNumber = 140;
    // %1 the date typed, %2 the first or last date taken, both day, month and year in digits.
    static constexpr int BeforeFirstTextNumber = 141;
    static constexpr int AfterLastTextNumber = 142;
    // %1 the text typed, %2 the run of it that is no part of a date.
    static constexpr int UnreadTextNumber = 152;
    // %1 the text typed, %2 its run of digits other than 0 to 9.
    static constexpr int OtherDigitsTextNumber = 153;
};

} // namespace tess
