#include "common/DateFieldTyping.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>

namespace tess {

namespace {

bool StartsRun(const QString& text, int i) {
    return text.at(i).isDigit() && (i == 0 || !text.at(i - 1).isDigit());
}

// The length of the index-th run of digits of `text`; 0 when there is none.
int RunLength(const QString& text, int index) {
    int run = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (!StartsRun(text, i) || ++run != index)
            continue;
        int end = i;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        return end - i;
    }
    return 0;
}

} // namespace

void DateFieldTyping::Install(QDateTimeEdit* field) {
    if (field)
        field->installEventFilter(new DateFieldTyping(field));
}

bool DateFieldTyping::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().size() != 1 || !key->text().at(0).isDigit())
        return false;
    auto* field = qobject_cast<QDateTimeEdit*>(watched);
    auto* line = field ? field->findChild<QLineEdit*>() : nullptr;
    if (!line)
        return false;
    const QString text = line->text();
    const bool all = line->hasSelectedText() && line->selectedText() == text;
    // A section the operator selected takes the digit as it is.
    if (line->hasSelectedText() && !all)
        return false;
    int at = all ? 0 : line->cursorPosition();
    if (at >= text.size() || !text.at(at).isDigit()) {
        // The cursor just after a section (before a separator or at the end): that section.
        if (at > 0 && at <= text.size() && text.at(at - 1).isDigit())
            --at;
        else
            return false;
    }
    int start = at;
    while (start > 0 && text.at(start - 1).isDigit())
        --start;
    int end = at;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    int index = 0;
    for (int i = 0; i < start; ++i)
        index += StartsRun(text, i) ? 1 : 0;
    // A section shorter than the field shows it whole is being typed: the digit goes on.
    const QString whole = field->dateTime().toString(field->displayFormat());
    if (!all && end - start < RunLength(whole, index))
        return false;
    line->setSelection(start, end - start);
    return false;
}

} // namespace tess
