#pragma once

// The dates an operator types into a date field, shared by the tests of the windows that have
// one: a date that does not exist, or lies outside the field's first and last dates, is refused
// (the field keeps the date it showed, the window's sink holds why, once, in the process
// language), a date that exists is taken as typed, also where the field alone would have made
// the nearest day of it on the way (31 over a June date, then January); a year of one or two
// digits is in the century of the date shown. While the keys are typed, the field shows them as
// typed and keeps its date.

#include "common/TypedDate.h"
#include "common/platform/MessageSink.h"
#include "common/texts/TextLanguage.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace tess::test {

enum class Typed {
    Taken,      // the date becomes the field's
    NoSuchDate, // refused: no such day in the calendar
    OutOfRange, // refused: before the field's first date or after its last
};

struct TypedDateCase {
    const char* name;
    const char* keys;
    const char* shown; // the field's text once the keys are typed, before it is left
    Typed typed;
    int day, month, year;
};

// Typed over the whole text of a field that shows this date.
inline QDate TypedOver() {
    return QDate(2026, 6, 15);
}

inline constexpr TypedDateCase TypedDates[] = {
    {"thirty_first_of_february", "31/02/2027", "31/02/2027", Typed::NoSuchDate, 31, 2, 2027},
    {"twenty_ninth_of_february_in_a_common_year", "29022027", "29/02/2027", Typed::NoSuchDate, 29,
     2, 2027},
    {"thirty_first_of_april", "31/04/2027", "31/04/2027", Typed::NoSuchDate, 31, 4, 2027},
    {"month_13", "15/13/2027", "15/13/2027", Typed::NoSuchDate, 15, 13, 2027},
    {"month_00", "15/00/2027", "15/00/2027", Typed::NoSuchDate, 15, 0, 2027},
    {"day_00", "00/06/2027", "00/06/2027", Typed::NoSuchDate, 0, 6, 2027},
    {"day_32", "32/01/2027", "32/01/2027", Typed::NoSuchDate, 32, 1, 2027},
    {"twenty_ninth_of_february_in_a_leap_year", "29/02/2028", "29/02/2028", Typed::Taken, 29, 2,
     2028},
    {"thirty_first_of_january_over_june", "31/01/2027", "31/01/2027", Typed::Taken, 31, 1, 2027},
    {"last_of_february", "28022027", "28/02/2027", Typed::Taken, 28, 2, 2027},
    {"two_digit_year_in_the_century_shown", "15/06/27", "15/06/27", Typed::Taken, 15, 6, 2027},
    {"two_digit_year_of_a_holiday", "14/07/27", "14/07/27", Typed::Taken, 14, 7, 2027},
    {"one_digit_year", "1/1/9", "1/1/9", Typed::Taken, 1, 1, 2009},
    {"two_digit_year_of_a_date_that_does_not_exist", "31/02/27", "31/02/27", Typed::NoSuchDate, 31,
     2, 2027},
    {"before_the_first_date", "01/01/1700", "01/01/1700", Typed::OutOfRange, 1, 1, 1700},
    {"three_digit_year_before_the_first_date", "01/01/202", "01/01/202", Typed::OutOfRange, 1, 1,
     202},
};

// Selects the whole text of `field` and types `keys`.
inline void TypeOver(QDateTimeEdit* field, const char* keys) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::fromLatin1(keys));
}

// Selects the whole text of `field`, types `keys` and leaves the field.
inline void TypeOverAndLeave(QDateTimeEdit* field, const char* keys) {
    TypeOver(field, keys);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Every case of the table on `field`, in the process language. The field takes dates from
// 14/09/1752 (the first date of a date field, unless the window sets another) onwards.
inline void ExpectTypedDates(QDateTimeEdit* field, RecordingMessageSink& sink) {
    const bool spanish = TextLanguage::Offset() == TextLanguage::SpanishOffset;
    int changes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(field, &QDateTimeEdit::dateChanged, [&changes] { ++changes; });
    for (const TypedDateCase& c : TypedDates) {
        SCOPED_TRACE(c.name);
        field->setDate(TypedOver());
        sink.Clear();
        changes = 0;
        TypeOver(field, c.keys);
        // No nearest day, no date of its own while the date is typed.
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(field->date(), TypedOver());
        EXPECT_EQ(changes, 0);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
        EXPECT_EQ(field->text(), field->locale().toString(field->date(), field->displayFormat()));
        if (c.typed == Typed::Taken) {
            EXPECT_EQ(field->date(), QDate(c.year, c.month, c.day));
            EXPECT_EQ(changes, 1);
            EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join('|').toStdString();
            continue;
        }
        EXPECT_EQ(field->date(), TypedOver()) << "the date it showed, kept";
        EXPECT_EQ(changes, 0);
        ASSERT_EQ(sink.Messages().size(), 1u);
        EXPECT_EQ(sink.Messages().front().kind, MessageKind::Error);
        EXPECT_EQ(sink.Texts().front(),
                  c.typed == Typed::NoSuchDate
                      ? TypedDate::Refusal(c.day, c.month, c.year)
                      : TypedDate::RangeRefusal(QDate(c.year, c.month, c.day), field->minimumDate(),
                                                field->maximumDate()));
        EXPECT_FALSE(sink.Texts().front().isEmpty());
        EXPECT_TRUE(sink.Texts().front().startsWith(spanish ? "La fecha " : "La date "))
            << sink.Texts().front().toStdString();
    }
    QObject::disconnect(counting);
}

} // namespace tess::test
