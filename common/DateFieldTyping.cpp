#include "common/DateFieldTyping.h"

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

} // namespace

void DateFieldTyping::Install(QDateTimeEdit* field) {
    if (!field)
        return;
    field->installEventFilter(new DateFieldTyping(field));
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

bool DateFieldTyping::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QDateTimeEdit*>(watched);
    const QEvent::Type type = event->type();
    if (field && (type == QEvent::FontChange || type == QEvent::StyleChange ||
                  type == QEvent::LocaleChange)) {
        // The window's font, style or language came after the field was made: its width again.
        const QString words = wordsFormat_.isEmpty() ? field->displayFormat() : wordsFormat_;
        if (HasWords(words))
            field->setMinimumWidth(WidestDateWidth(field, words));
        return false;
    }
    if (field && event->type() == QEvent::FocusOut && !wordsFormat_.isEmpty()) {
        // Typed: the date in words again.
        field->setDisplayFormat(std::exchange(wordsFormat_, QString()));
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* line = field ? field->findChild<QLineEdit*>() : nullptr;
    const int typedInto = std::exchange(lastDigitSection_, -1);
    if (!line || key->text().size() != 1)
        return false;
    if (key->text().at(0).isDigit() && wordsFormat_.isEmpty() && HasWords(field->displayFormat()))
        StartTyping(field);
    const QString text = line->text();
    const int cursor = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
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
        return false;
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
        return false;
    line->setSelection(start, end - start);
    return false;
}

} // namespace tess
