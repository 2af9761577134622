/*
 * Edits one time range as two pickers and a "Minuit" box, and gives it back in minutes of the day.
 * The caller sets the range first; `done` runs the close question and, for an accepted result,
 * `ValidateSlot`, which fills the minutes the caller reads. The end of the day, 1440, has no clock
 * time, so the box stands for it and the end picker is disabled meanwhile.
 */
#include "workstation/schedules/TdlgPlageHoraireEdition.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/schedules/DialogCloseQuestion.h"
#include "workstation/schedules/ScheduleModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>

namespace tess {

namespace {
// lstTextes 104 "Dates invalides".
constexpr int kTextInvalidDates = 104;

// Takes 0 to 1439: 510 gives 08:30. 1440 would ask for hour 24, which QTime holds as invalid.
QTime TimeOf(int minute) {
    return QTime(minute / 60, minute % 60);
}

int MinuteOf(const QTime& time) {
    return time.hour() * 60 + time.minute();
}

QTimeEdit* TimePicker(QWidget* parent, const char* name, int top) {
    auto* picker = new QTimeEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    picker->setGeometry(104, top, 90, 22);
    return picker;
}
} // namespace

TdlgPlageHoraireEdition::TdlgPlageHoraireEdition(QWidget* owner, MessageSink* messages)
    : QDialog(owner), messages_(messages) {
    setObjectName(QStringLiteral("dlgPlageHoraireEdition"));
    setWindowTitle(QStringLiteral("Edition de plage horaire"));
    setFixedSize(206, 138);

    auto* startLabel = new QLabel(QString::fromUtf8("Heure de début"), this);
    startLabel->setGeometry(8, 12, 92, 16);
    dtpDebut = TimePicker(this, "dtpDebut", 8);
    auto* endLabel = new QLabel(QStringLiteral("Heure de fin"), this);
    endLabel->setGeometry(8, 42, 92, 16);
    dtpFin = TimePicker(this, "dtpFin", 38);
    chkMinuit = new QCheckBox(QStringLiteral("Minuit"), this);
    chkMinuit->setObjectName(QStringLiteral("chkMinuit"));
    chkMinuit->setGeometry(104, 66, 90, 20);

    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnValider->setGeometry(24, 100, 75, 25);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnAnnuler->setGeometry(108, 100, 75, 25);

    // `clicked` comes from the operator only; `setChecked` in `SetSlotEnd` does not emit it, which
    // is why that method sets the picker's state itself.
    connect(chkMinuit, &QCheckBox::clicked, this, [this] { chkMinuitClick(); });
    connect(dtpDebut, &QTimeEdit::timeChanged, this, [this] { dateChange(); });
    connect(dtpFin, &QTimeEdit::timeChanged, this, [this] { dateChange(); });
    connect(btnValider, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { done(Annuler); });
}

void TdlgPlageHoraireEdition::SetSlotStart(int minute) {
    // Set by the caller, not a change of the operator's.
    const QSignalBlocker block(dtpDebut);
    dtpDebut->setTime(TimeOf(minute));
}

// 1440 ticks "Minuit" and shows 23:59 in the disabled picker; 1080 clears the box and shows 18:00.
// The blocker keeps `changed_` as it was.
void TdlgPlageHoraireEdition::SetSlotEnd(int minute) {
    const bool midnight = minute == ScheduleModel::EndOfLine;
    chkMinuit->setChecked(midnight);
    dtpFin->setEnabled(!midnight);
    const QSignalBlocker block(dtpFin);
    dtpFin->setTime(midnight ? QTime(23, 59) : TimeOf(minute));
}

// The disabled picker keeps its time, so clearing the box brings that time back into use.
void TdlgPlageHoraireEdition::chkMinuitClick() {
    // Ticking "Minuit" alone is no change to save.
    dtpFin->setEnabled(!chkMinuit->isChecked());
}

void TdlgPlageHoraireEdition::dateChange() {
    changed_ = true;
}

// From 22:00, a ticked "Minuit" gives 1320 to 1440 and passes; an end typed as 00:00 gives 0 and
// is refused, as is any range running past midnight. Both minutes are overwritten even on a
// refusal, and stay 0 until the first call.
bool TdlgPlageHoraireEdition::ValidateSlot() {
    start_ = MinuteOf(dtpDebut->time());
    end_ = chkMinuit->isChecked() ? ScheduleModel::EndOfLine : MinuteOf(dtpFin->time());
    if (start_ < end_)
        return true;
    if (messages_)
        messages_->Error(MessageTable::Textes(kTextInvalidDates));
    return false;
}

// The validation follows the close question, since its answer can turn a close into an acceptance.
// A refused range leaves the dialog open for correction.
void TdlgPlageHoraireEdition::done(int result) {
    const std::optional<int> asked = CloseBoxResult(messages_, changed_, result);
    if (!asked)
        return;
    result = *asked;
    if (result == QDialog::Accepted && !ValidateSlot())
        return;
    QDialog::done(result);
}

} // namespace tess
