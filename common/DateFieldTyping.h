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
class DateFieldTyping : public QObject {
    Q_OBJECT
public:
    // The filter lives as a child of the field.
    static void Install(QDateTimeEdit* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DateFieldTyping(QObject* parent) : QObject(parent) {}

    // The section (index of its run of digits) the last key typed a digit into; -1 after any
    // other key.
    int lastDigitSection_ = -1;
};

} // namespace tess
