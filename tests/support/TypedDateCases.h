#pragma once

// The dates an operator types into a date field, shared by the tests of the windows that have
// one: a date that does not exist is refused (the field keeps the date it showed, the window's
// sink holds why, once, in the process language), a date that exists is taken as typed, also
// where the field made the nearest day of it on the way (31 over a June date, then January).

#include "common/TypedDate.h"
#include "common/platform/MessageSink.h"
#include "common/texts/TextLanguage.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace tess::test {

struct TypedDateCase {
    const char* name;
    const char* keys;
    bool exists;
    int day, month, year;
};

// Typed over the whole text of a field that shows this date.
inline QDate TypedOver() {
    return QDate(2026, 6, 15);
}

inline constexpr TypedDateCase TypedDates[] = {
    {"thirty_first_of_february", "31/02/2027", false, 31, 2, 2027},
    {"twenty_ninth_of_february_in_a_common_year", "29022027", false, 29, 2, 2027},
    {"thirty_first_of_april", "31/04/2027", false, 31, 4, 2027},
    {"month_13", "15/13/2027", false, 15, 13, 2027},
    {"month_00", "15/00/2027", false, 15, 0, 2027},
    {"day_00", "00/06/2027", false, 0, 6, 2027},
    {"day_32", "32/01/2027", false, 32, 1, 2027},
    {"twenty_ninth_of_february_in_a_leap_year", "29/02/2028", true, 29, 2, 2028},
    {"thirty_first_of_january_over_june", "31/01/2027", true, 31, 1, 2027},
    {"last_of_february", "28022027", true, 28, 2, 2027},
};

// Selects the whole text of `field`, types `keys` and leaves the field.
inline void TypeOverAndLeave(QDateTimeEdit* field, const char* keys) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::fromLatin1(keys));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Every case of the table on `field`, in the process language.
inline void ExpectTypedDates(QDateTimeEdit* field, RecordingMessageSink& sink) {
    const bool spanish = TextLanguage::Offset() == TextLanguage::SpanishOffset;
    for (const TypedDateCase& c : TypedDates) {
        SCOPED_TRACE(c.name);
        field->setDate(TypedOver());
        sink.Clear();
        TypeOverAndLeave(field, c.keys);
        if (c.exists) {
            EXPECT_EQ(field->date(), QDate(c.year, c.month, c.day));
            EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join('|').toStdString();
            continue;
        }
        EXPECT_EQ(field->date(), TypedOver()) << "the date it showed, kept";
        ASSERT_EQ(sink.Messages().size(), 1u);
        EXPECT_EQ(sink.Messages().front().kind, MessageKind::Error);
        EXPECT_EQ(sink.Texts().front(), TypedDate::Refusal(c.day, c.month, c.year));
        EXPECT_TRUE(sink.Texts().front().startsWith(spanish ? "La fecha " : "La date "))
            << sink.Texts().front().toStdString();
    }
}

} // namespace tess::test
