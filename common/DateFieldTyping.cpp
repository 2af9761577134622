#include "common/DateFieldTyping.h"

#include "common/TypedDate.h"
#include "common/platform/MessageSink.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <utility>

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

// The index of the run of digits at `at`: the run holding it, else the run ending just before
// it, else the next run.
int SectionAt(const QString& text, int at) {
    if (at > 0 && at <= text.size() && text.at(at - 1).isDigit() &&
        (at == text.size() || !text.at(at).isDigit()))
        --at;
    int index = -1;
    for (int i = 0; i < text.size() && i <= at; ++i)
        index += StartsRun(text, i) ? 1 : 0;
    if (at < text.size() && text.at(at).isDigit())
        return std::max(index, 0);
    return index + 1;
}

// A character typed between sections: a point or a sign, not a digit, letter or blank control.
bool IsSeparator(QChar c) {
    return c.isPunct() || c.isSymbol() || c == QLatin1Char(' ');
}

// A key that types into the field or moves along it, as against one that does something else
// with its date (steps it, enters it, reaches a shortcut).
bool TypesOrMoves(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return true;
    default:
        break;
    }
    const bool command = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    return !command && key.text().size() == 1 &&
           (key.text().at(0).isDigit() || IsSeparator(key.text().at(0)));
}

// The part of a typed date a section holds: 0 day, 1 month, 2 year; -1 for the others.
int DatePart(QDateTimeEdit::Section section) {
    switch (section) {
    case QDateTimeEdit::DaySection:
        return 0;
    case QDateTimeEdit::MonthSection:
        return 1;
    case QDateTimeEdit::YearSection:
        return 2;
    default:
        return -1;
    }
}

} // namespace

void DateFieldTyping::Install(QDateTimeEdit* field, MessageSink* messages) {
    if (!field)
        return;
    field->installEventFilter(new DateFieldTyping(field, messages));
    // Every date whole, the longest day and month names of its language included.
    if (HasWords(field->displayFormat()))
        field->setMinimumWidth(WidestDateWidth(field));
}

QString DateFieldTyping::TypedFormat() {
    return QStringLiteral("dd/MM/yyyy");
}

bool DateFieldTyping::HasWords(const QString& format) {
    return format.contains(QLatin1String("ddd")) || format.contains(QLatin1String("MMM"));
}

int DateFieldTyping::WidestDateWidth(const QDateTimeEdit* field) {
    return WidestDateWidth(field, field->displayFormat());
}

int DateFieldTyping::WidestDateWidth(const QDateTimeEdit* field, const QString& format) {
    const QLocale locale = field->locale();
    const QFontMetrics metrics = field->fontMetrics();
    int widest = 0;
    // Every day name with every month name, on the widest day numbers.
    for (int month = 1; month <= 12; ++month)
        for (int day = 22; day <= 28; ++day)
            widest = std::max(widest, metrics.horizontalAdvance(
                                          locale.toString(QDate(2028, month, day), format)));
    QStyleOptionSpinBox option;
    option.initFrom(field);
    option.buttonSymbols = field->buttonSymbols();
    option.frame = field->hasFrame();
    // The cursor's room and the line edit's margins, as the spin box's own size hint adds.
    const QSize text(widest + 2 + 4, field->sizeHint().height());
    return field->style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, field).width() +
           (field->calendarPopup() ? field->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
}

void DateFieldTyping::StartTyping(QDateTimeEdit* field) {
    auto* line = field->findChild<QLineEdit*>();
    const bool all = line && line->hasSelectedText() && line->selectedText() == line->text();
    QDateTimeEdit::Section section = field->currentSection();
    // The day's name stands for the day.
    if (section == QDateTimeEdit::NoSection)
        section = QDateTimeEdit::DaySection;
    wordsFormat_ = field->displayFormat();
    field->setDisplayFormat(TypedFormat());
    if (all) {
        field->selectAll();
        return;
    }
    field->setCurrentSection(section);
    field->setSelectedSection(section);
}

bool DateFieldTyping::NoteTyped(QDateTimeEdit* field, int index, const QString& digits) {
    const int part = DatePart(field->sectionAt(index));
    if (part < 0)
        return false;
    if (!typing_)
        typing_ = Typing{field->date(), {}};
    typing_->parts[part] = digits;
    if (part == 2 || digits.size() < 2)
        return false;
    const int value = digits.toInt();
    if (value != 0 && value <= (part == 0 ? 31 : 12))
        return false;
    // No month has this day, no year this month: the field would drop the digit and take the
    // next one here. The digit is kept for the judgement and the typing goes on to the next
    // section, as after any section typed whole.
    if (index + 1 < field->sectionCount())
        field->setCurrentSection(field->sectionAt(index + 1));
    return true;
}

bool DateFieldTyping::ContinuesDay(QDateTimeEdit* field, int typedInto, int at,
                                   const QString& digit) {
    if (!typing_ || typedInto < 0 || at != typedInto + 1 ||
        DatePart(field->sectionAt(typedInto)) != 0)
        return false;
    QString& day = typing_->parts[0];
    if (day.size() != 1 || day.at(0) > QLatin1Char('3'))
        return false;
    day += digit;
    return true;
}

bool DateFieldTyping::Judge(QDateTimeEdit* field) {
    const std::optional<Typing> typing = std::exchange(typing_, std::nullopt);
    if (!typing)
        return true;
    const QDate before = typing->before;
    const auto part = [&typing](int index, int untyped) {
        const QString& digits = typing->parts[static_cast<std::size_t>(index)];
        return digits.isEmpty() ? untyped : digits.toInt();
    };
    const int day = part(0, before.day());
    const int month = part(1, before.month());
    int year = part(2, before.year());
    // A year of two digits is in the century of the date shown, as the field reads it.
    if (!typing->parts[2].isEmpty() && !field->displayFormat().contains(QLatin1String("yyyy")))
        year += before.year() - before.year() % 100;
    if (TypedDate::Exists(day, month, year)) {
        // The date as typed: on the way the field may have made the last day of the month shown
        // then of a day its month lacked (31 typed over a June date, then January).
        const QDate typed(year, month, day);
        if (typed != field->date() && typed >= field->minimumDate() &&
            typed <= field->maximumDate())
            field->setDate(typed);
        return true;
    }
    // The field's date from before the typing; then why, once the field shows it.
    field->setDate(before);
    if (messages_)
        messages_->Error(TypedDate::Refusal(day, month, year));
    return false;
}

bool DateFieldTyping::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QDateTimeEdit*>(watched);
    const QEvent::Type type = event->type();
    if (!field)
        return false;
    if (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::LocaleChange) {
        // The window's font, style or language came after the field was made: its width again.
        const QString words = wordsFormat_.isEmpty() ? field->displayFormat() : wordsFormat_;
        if (HasWords(words))
            field->setMinimumWidth(WidestDateWidth(field, words));
        return false;
    }
    if (type == QEvent::FocusOut) {
        // The typing ends: its date is taken or refused, then named in words again.
        Judge(field);
        if (!wordsFormat_.isEmpty())
            field->setDisplayFormat(std::exchange(wordsFormat_, QString()));
        return false;
    }
    if (type == QEvent::Wheel) {
        Judge(field);
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // A shortcut may save the window before the field loses the focus; Enter and the other
        // keys alone come as key presses.
        if (static_cast<QKeyEvent*>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            Judge(field);
        return false;
    }
    if (type != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* line = field->findChild<QLineEdit*>();
    const int typedInto = std::exchange(lastDigitSection_, -1);
    if (!TypesOrMoves(*key)) {
        // Enter on a refused date stays in the field, with the date put back and the reason.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        return !Judge(field) && enter;
    }
    if (!line || key->text().size() != 1)
        return false;
    if (key->text().at(0).isDigit() && wordsFormat_.isEmpty() && HasWords(field->displayFormat()))
        StartTyping(field);
    const QString text = line->text();
    const int cursor = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    if (key->text().at(0).isDigit() &&
        ContinuesDay(field, typedInto, SectionAt(text, cursor), key->text())) {
        lastDigitSection_ = typedInto;
        return true;
    }
    if (!key->text().at(0).isDigit()) {
        // The digits just typed filled their section and the field went on to the next one by
        // itself: the separator the operator types after them has nothing left to do.
        const bool movedOn = typedInto >= 0 && SectionAt(text, cursor) > typedInto;
        return IsSeparator(key->text().at(0)) && movedOn;
    }
    const bool all = line->hasSelectedText() && line->selectedText() == text;
    // A section the operator selected takes the digit as it is.
    if (line->hasSelectedText() && !all) {
        lastDigitSection_ = SectionAt(text, cursor);
        return NoteTyped(field, lastDigitSection_, key->text());
    }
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
    lastDigitSection_ = index;
    if (!all && end - start < RunLength(whole, index))
        return NoteTyped(field, index, text.mid(start, end - start) + key->text());
    line->setSelection(start, end - start);
    return NoteTyped(field, index, key->text());
}

} // namespace tess
