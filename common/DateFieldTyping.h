#pragma once

#include <QDate>
#include <QObject>
#include <array>
#include <optional>

class QDateTimeEdit;
class QLineEdit;

namespace tess {

class MessageSink;

// Lets a date field take typed digits. The field only takes a digit typed over a selected
// section: clicked into its day (the cursor between two digits, nothing selected) or with its
// whole text selected, every digit typed was refused and only the arrows and the calendar
// changed it. Installed on a field, this puts a typed digit into the section at the cursor (the
// first one when the whole text is selected) and leaves a section being typed open, so
// "25062031" typed over the whole text gives 25/06/2031 and "2031" typed into the year gives
// that year. A separator typed after a section the typing has already left by itself (its
// digits filled it) is dropped, so a date typed with its separators ("14/07/2027", "1/7/2027")
// gives the same date as its digits alone; after a section still open it moves on to the next.
//
// A field that names its day or month in words ("dddd d MMMM yyyy") takes no digit into them:
// the first digit typed there turns the field to its digits alone ("dd/MM/yyyy", the other date
// fields' form) at the same section, or the whole of it when the whole text was selected, so a
// date is typed the same way in every date field; the field names the date in words again
// once it loses the focus. Such a field is given the width of its widest date in its language.
//
// A letter is never left to the field, which would read a name typed into it as it pleases
// (a day's name typed over the whole text changed the day, a month's was dropped): from the first
// letter the filter keeps the text typed, shows it as typed, and reads it whole when the typing
// ends, a month in digits or named in the field's language and a day's name passed over
// ("lundi 15 mars 2027", "15 mars 27"), digits typed before the letter included (`TypedDate::
// ReadText`). A text with a word that names no month, or more than a date, is refused as a
// whole, with its reason: no part of it is taken. A digit of another script (Arabic-Indic,
// full-width) is typed as a letter is, and the date refused for it, naming it. Likewise digits
// typed past the year: a whole date typed after a click into the month or the year ("01/01/2027"
// with the cursor in the month) is read from the day, as typed; digits that are no date even so are
// refused whole. Once the cursor is moved by hand during a typing, its sections say what was typed.
//
// While a date is typed the field shows the digits as typed and keeps its date: the field alone
// would show the nearest day it knows (28/02 while 31/02 is typed), drop a digit it cannot
// place (the "0" of a year 2009 where its first year is 2010) and read a year of two digits
// as the year it showed. The filter takes the digits and separators itself from the first
// digit typed: each one goes into the section at the cursor (a new section starts over, the
// one being typed goes on), a day or month goes on to the next section at its second digit or
// at a first digit no second can follow (4 to 9 for a day, 2 to 9 for a month), a year at its
// last. The date is judged by `TypedDate` once the typing ends: when the field loses the
// focus, or at a key that does something else than type (Enter, an arrow up or down, a
// shortcut), at the wheel or at a click on the field's buttons. A year of one or two digits is
// in the century of the date the field showed (27 typed over 2026 is 2027). A date that exists
// and lies between the field's first and last dates becomes the field's date; one that does
// not exist, or lies outside them, gives the field back its date from before the typing and
// tells the operator why, in the process language, through the window's message sink. Enter
// that ends a refused date does nothing more, so it does not also close the window with the
// date put back.
class DateFieldTyping : public QObject {
    Q_OBJECT
public:
    // The filter lives as a child of the field; `messages` (the window's) tells the refusals.
    // A field that still shows its language's short date is given the windows' date in digits
    // (`ProgramLanguage::DateFormat`, a year in four digits).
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
    // Takes a digit typed at the cursor into the typing; false when the section there is no part
    // of a date (the field handles the key).
    bool TypeDigit(QDateTimeEdit* field, QLineEdit* line, int typedInto, QChar digit);
    // The field's text with the digits typed in place of its own; the section `index` then
    // selected, or the cursor put at its end.
    void ShowTyping(QDateTimeEdit* field, QLineEdit* line, int index, bool select);
    // Takes a letter, or any key once a letter was typed, into the text of a typing in words.
    void TypeText(QDateTimeEdit* field, QLineEdit* line, QChar typed);
    // Ends the typing: the date typed becomes the field's, or is refused and told. False when
    // it was refused.
    bool Judge(QDateTimeEdit* field);

    MessageSink* messages_ = nullptr;

    // The typing under way: the field's date before it, and the day, month and year as typed
    // (empty for a section not typed).
    struct Typing {
        QDate before;
        std::array<QString, 3> parts;
        // Every key typed, as typed, and the part where the typing began (0 day, 1 month,
        // 2 year). Once a letter is typed, the date is read from this text
        // (`TypedDate::ReadText`) and the field shows it as typed; digits that run past the
        // last section are read from it too.
        QString text;
        int firstPart = 0;
        bool inWords = false;
        // The cursor was moved by hand during the typing.
        bool moved = false;
    };
    std::optional<Typing> typing_;

    // The field's own format while it shows its digits for typing; empty otherwise.
    QString wordsFormat_;

    // The section (index of its run of digits) the last key typed a digit into; -1 after any
    // other key.
    int lastDigitSection_ = -1;
};

} // namespace tess
