#pragma once

#include <QObject>

class QDateTimeEdit;

namespace tess {

// Lets a date or time field take typed digits. The field only takes a digit typed over a
// selected section: clicked into its day (the cursor between two digits, nothing selected) or
// with its whole text selected, every digit typed was refused and only the arrows and the
// calendar changed it. Installed on a field, this selects the section a typed digit goes to
// (the one at the cursor, the first one when the whole text is selected) before the field
// takes the digit, and leaves a section being typed alone, so "25062031" typed over the whole
// text gives 25/06/2031 and "2031" typed into the year gives that year. A separator typed
// after a section the field has already left by itself (its digits filled it) is dropped, so
// a date typed with its separators ("14/07/2027", "1/7/2027") gives the same date as its
// digits alone; after a section still open it moves on to the next one, as the field does.
//
// A field that names its day or month in words ("dddd d MMMM yyyy") takes no digit into them:
// the first digit typed there turns the field to its digits alone ("dd/MM/yyyy", the other date
// fields' form) at the same section, or the whole of it when the whole text was selected, so a
// date is typed the same way in every date field; the field names the date in words again
// once it loses the focus. Such a field is given the width of its widest date in its language.
class DateFieldTyping : public QObject {
    Q_OBJECT
public:
    // The filter lives as a child of the field.
    static void Install(QDateTimeEdit* field);

    // The digits-only form a field in words is typed in.
    static QString TypedFormat();
    // Whether a display format names the day or the month in words.
    static bool HasWords(const QString& format);
    // The width a field needs to show every date of its format whole, in its locale.
    static int WidestDateWidth(const QDateTimeEdit* field);
    static int WidestDateWidth(const QDateTimeEdit* field, const QString& format);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DateFieldTyping(QObject* parent) : QObject(parent) {}
    // Turns a field in words to its digits before the digit typed at its cursor.
    void StartTyping(QDateTimeEdit* field);

    // The field's own format while it shows its digits for typing; empty otherwise.
    QString wordsFormat_;

    // The section (index of its run of digits) the last key typed a digit into; -1 after any
    // other key.
    int lastDigitSection_ = -1;
};

} // namespace tess
