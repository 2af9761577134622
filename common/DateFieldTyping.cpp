#include "common/DateFieldTyping.h"

#include "common/ProgramLanguage.h"
#include "common/TypedDate.h"
#include "common/platform/MessageSink.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <utility>

namespace tess {

namespace {

bool StartsRun(const QString& text, int i) {
    return text.at(i).isDigit() && (i == 0 || !text.at(i - 1).isDigit());
}

// Where the index-th run of digits of `text` starts and ends; {-1, -1} when there is none.
std::pair<int, int> Run(const QString& text, int index) {
    int run = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (!StartsRun(text, i) || ++run != index)
            continue;
        int end = i;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        return {i, end};
    }
    return {-1, -1};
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
           (key.text().at(0).isDigit() || key.text().at(0).isLetter() ||
            IsSeparator(key.text().at(0)));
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
    // A field left at its language's short date shows the date in digits as every window does:
    // Spanish's own, "d/M/yy", would show a year of two digits.
    if (field->displayFormat() == field->locale().dateFormat(QLocale::ShortFormat))
        field->setDisplayFormat(ProgramLanguage::DateFormat(field->locale()));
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

namespace {

// The most digits a part of a date takes: two for a day or month, four for a year shown in four.
int Width(int part, const QString& format) {
    return part == 2 && format.contains(QLatin1String("yyyy")) ? 4 : 2;
}

// Whether the digits typed into a part leave no room for another: all its width, or a first
// digit no second can follow (a day from 4, a month from 2).
bool Full(int part, const QString& digits, int width) {
    if (digits.size() >= width)
        return true;
    return digits.size() == 1 && part < 2 && digits.at(0) > QLatin1Char(part == 0 ? '3' : '1');
}

// Sets the text of a field's line as it stands: neither the field (which would read it as its
// date, the nearest day it knows) nor the line's validator (which would change it so) sees it.
void SetLineText(QLineEdit* line, const QString& text) {
    if (line->text() == text)
        return;
    const QSignalBlocker blocker(line);
    const QValidator* validator = line->validator();
    line->setValidator(nullptr);
    line->setText(text);
    line->setValidator(validator);
}

// The field's own text of its date, after the typing.
void ShowDate(QDateTimeEdit* field) {
    auto* line = field->findChild<QLineEdit*>();
    if (!line)
        return;
    const int cursor = line->cursorPosition();
    SetLineText(line, field->locale().toString(field->date(), field->displayFormat()));
    line->setCursorPosition(std::min<int>(cursor, line->text().size()));
}

} // namespace

void DateFieldTyping::ShowTyping(QDateTimeEdit* field, QLineEdit* line, int index, bool select) {
    QString text = field->locale().toString(typing_->before, field->displayFormat());
    // From the last section, so that a part of another width moves none still to replace.
    for (int i = field->sectionCount() - 1; i >= 0; --i) {
        const int part = DatePart(field->sectionAt(i));
        const auto [start, end] = Run(text, i);
        if (part >= 0 && start >= 0 && !typing_->parts[static_cast<std::size_t>(part)].isEmpty())
            text.replace(start, end - start, typing_->parts[static_cast<std::size_t>(part)]);
    }
    SetLineText(line, text);
    // The field would place the cursor by the sections of its own text.
    const QSignalBlocker blocker(line);
    const auto [start, end] = Run(text, index);
    if (start < 0)
        line->setCursorPosition(text.size());
    else if (select)
        line->setSelection(start, end - start);
    else
        line->setCursorPosition(end);
}

bool DateFieldTyping::TypeDigit(QDateTimeEdit* field, QLineEdit* line, int typedInto, QChar digit) {
    const QString text = line->text();
    const bool all = line->hasSelectedText() && line->selectedText() == text;
    int index = 0;
    bool goesOn = false;
    if (!all && line->hasSelectedText()) {
        index = SectionAt(text, line->selectionStart());
    } else if (!all) {
        const int cursor = line->cursorPosition();
        index = SectionAt(text, cursor);
        // The cursor at the end of the section just typed into: the digit goes on.
        goesOn = index == typedInto && Run(text, index).second == cursor;
    }
    if (index >= field->sectionCount())
        index = field->sectionCount() - 1;
    const int part = DatePart(field->sectionAt(index));
    if (part < 0)
        return false;
    if (!typing_) {
        typing_ = Typing{};
        typing_->before = field->date();
        typing_->firstPart = part;
    }
    QString& digits = typing_->parts[static_cast<std::size_t>(part)];
    const int width = Width(part, field->displayFormat());
    lastDigitSection_ = index;
    if (goesOn && Full(part, digits, width))
        return true; // the section is full: the digit has no place, as in the field itself
    digits = goesOn ? digits + digit : QString(digit);
    // A full section moves on to the next one, selected for its digits; the last keeps the
    // cursor at its end.
    const bool next = Full(part, digits, width) && index + 1 < field->sectionCount();
    ShowTyping(field, line, next ? index + 1 : index, next);
    return true;
}

void DateFieldTyping::TypeText(QDateTimeEdit* field, QLineEdit* line, QChar typed) {
    if (!typing_) {
        // Begun over the whole text, or in the part at the cursor (a day's name is the day's).
        const bool all = line->hasSelectedText() && line->selectedText() == line->text();
        typing_ = Typing{};
        typing_->before = field->date();
        typing_->firstPart = all ? 0 : std::max(DatePart(field->currentSection()), 0);
    }
    typing_->inWords = true;
    if (!typed.isNull())
        typing_->text += typed;
    SetLineText(line, typing_->text);
    const QSignalBlocker blocker(line);
    line->setCursorPosition(int(typing_->text.size()));
}

bool DateFieldTyping::Judge(QDateTimeEdit* field) {
    const std::optional<Typing> typing = std::exchange(typing_, std::nullopt);
    if (!typing)
        return true;
    const QDate before = typing->before;
    // In words, the text typed holds the digits typed before its first letter.
    std::array<QString, 3> parts = typing->inWords ? std::array<QString, 3>{} : typing->parts;
    QString refusal;
    QString word;
    // Names in the field's language, else in the program's (a field made under another).
    const auto read = [&typing, field, &word](int firstPart, std::array<QString, 3>& into) {
        return TypedDate::ReadText(typing->text, firstPart, field->locale(), into, word) ||
               (field->locale() != QLocale() &&
                TypedDate::ReadText(typing->text, firstPart, QLocale(), into, word));
    };
    if (typing->inWords) {
        if (!read(typing->firstPart, parts))
            refusal = TypedDate::TextRefusal(typing->text, word);
    } else if (!typing->moved) {
        // Digits past the last section: a whole date typed from a later section than the day
        // (the cursor left in the month or the year), read from the day; else refused whole,
        // never a part of it dropped.
        std::array<QString, 3> fromHere;
        std::array<QString, 3> whole;
        if (!read(typing->firstPart, fromHere)) {
            if (typing->firstPart > 0 && read(0, whole))
                parts = whole;
            else
                refusal = TypedDate::TextRefusal(typing->text, word);
        }
    }
    const auto part = [&parts](int index, int untyped) {
        const QString& digits = parts[static_cast<std::size_t>(index)];
        return digits.isEmpty() ? untyped : digits.toInt();
    };
    const int day = part(0, before.day());
    const int month = part(1, before.month());
    int year = part(2, before.year());
    // A year of one or two digits is in the century of the date shown.
    const QString& yearDigits = parts[2];
    if (!yearDigits.isEmpty() && yearDigits.size() <= 2)
        year += before.year() - before.year() % 100;
    if (refusal.isEmpty())
        refusal = TypedDate::Refusal(day, month, year);
    if (refusal.isEmpty()) {
        const QDate typed(year, month, day);
        refusal = TypedDate::RangeRefusal(typed, field->minimumDate(), field->maximumDate());
        if (refusal.isEmpty()) {
            field->setDate(typed);
            ShowDate(field);
            return true;
        }
    }
    // The field's date from before the typing; then why, once the field shows it.
    field->setDate(before);
    ShowDate(field);
    if (messages_)
        messages_->Error(refusal);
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
    // The wheel and the field's own buttons (its arrows, its calendar) step or replace the date.
    if (type == QEvent::Wheel || type == QEvent::MouseButtonPress) {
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
    if (line && typing_ && typing_->inWords && key->key() == Qt::Key_Backspace) {
        // The text typed in words loses its last character, as a text does.
        typing_->text.chop(1);
        TypeText(field, line, QChar());
        return true;
    }
    if (!TypesOrMoves(*key)) {
        // Enter on a refused date stays in the field, with the date put back and the reason.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        return !Judge(field) && enter;
    }
    if (!line)
        return false;
    const int moves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End};
    if (typing_ && std::find(std::begin(moves), std::end(moves), key->key()) != std::end(moves))
        typing_->moved = true; // the cursor moved by hand: the sections say what was typed
    if (key->text().size() != 1)
        return false;
    const QChar typed = key->text().at(0);
    // Another script's digits are typed as a text is: shown as typed, and refused as such
    // (`TypedDate::ReadText`) rather than read as no digits at all.
    const bool otherDigit = typed.isDigit() && !TypedDate::IsDigit(typed);
    if (typed.isLetter() || otherDigit || (typing_ && typing_->inWords)) {
        TypeText(field, line, typed);
        return true;
    }
    if (typed.isDigit()) {
        if (wordsFormat_.isEmpty() && HasWords(field->displayFormat()))
            StartTyping(field);
        const bool taken = TypeDigit(field, line, typedInto, typed);
        if (taken && typing_)
            typing_->text += typed;
        return taken;
    }
    if (!IsSeparator(typed))
        return false;
    const QString text = line->text();
    const int cursor = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    const int at = SectionAt(text, cursor);
    // The digits just typed filled their section and the typing went on to the next one by
    // itself: the separator the operator types after them has nothing left to do.
    if (typedInto >= 0 && at > typedInto) {
        if (typing_)
            typing_->text += typed;
        return true;
    }
    if (!typing_)
        return false; // nothing typed yet: the field moves on as it does
    typing_->text += typed;
    // After a section still open, the next one, selected for its digits.
    if (at + 1 < field->sectionCount())
        ShowTyping(field, line, at + 1, true);
    return true;
}

} // namespace tess
