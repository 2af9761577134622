#pragma once

#include <QDate>
#include <QObject>
#include <array>
#include <optional>

class QDateTimeEdit;

namespace tess {

class MessageSink;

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
//
// A typed date that does not exist (31/02/2027, 29/02/2027, a month 13, a day 00) is refused:
// the field would otherwise take the nearest day it knows (28 February) or drop the digit and
// put the next one elsewhere. The day, month and year the operator types are kept as typed, the
// sections not typed keep the field's value from before the typing, and the date they name is
// judged by `TypedDate` once the typing ends: when the field loses the focus, or at a key that
// does something else than type (Enter, an arrow up or down, a shortcut), or at the wheel; a day
// or month that no calendar has (00, 32, 13) is judged at its second digit, which the field
// itself would not take. A date that exists becomes the field's date as typed (31/01 typed over
// a June date is 31 January, not the 30th the field made of the day on the way); one that does
// not gives the field back its date from before the typing and tells the operator why, in the
// process language, through the window's message sink. Enter that ends a refused date does
// nothing more, so it does not also close the window with the date put back.
class DateFieldTyping : public QObject {
    Q_OBJECT
public:
    // The filter lives as a child of the field; `messages` (the window's) tells the refusals.
    static void Install(QDateTimeEdit* field, MessageSink* messages = nullptr);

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
    DateFieldTyping(QObject* parent, MessageSink* messages)
        : QObject(parent), messages_(messages) {}
    // Turns a field in words to its digits before the digit typed at its cursor.
    void StartTyping(QDateTimeEdit* field);
    // Notes the digits of the section `index` as the operator typed them; true when they name
    // a day or month no calendar has, which is then judged at once and the key taken.
    bool NoteTyped(QDateTimeEdit* field, int index, const QString& digits);
    // The field took a day's first digit for the whole day and went on by itself (a 3 in
    // February, which has no day 30): a digit typed right after it is the day's second, as in
    // every other month, so 31 typed there is the 31st (and refused), not the 3rd of January.
    // True when the digit was taken so, into the typing only.
    bool ContinuesDay(QDateTimeEdit* field, int typedInto, int at, const QString& digit);
    // Ends the typing: the date typed becomes the field's, or is refused and told. False when
    // it was refused.
    bool Judge(QDateTimeEdit* field);

    MessageSink* messages_ = nullptr;

    // The typing under way: the field's date before it, and the day, month and year as typed
    // (empty for a section not typed).
    struct Typing {
        QDate before;
        std::array<QString, 3> parts;
    };
    std::optional<Typing> typing_;

    // The field's own format while it shows its digits for typing; empty otherwise.
    QString wordsFormat_;

    // The section (index of its run of digits) the last key typed a digit into; -1 after any
    // other key.
    int lastDigitSection_ = -1;
};

} // namespace tess
