/*
 * Asks for the start and end date of one period and accepts it only with the start before the end.
 * The constructor fills both pickers before connecting them, so that only later changes reach the
 * modified flag. Until an end is given or changed, each change of the start moves it to the day
 * after. The buttons and the close box end in `done`, which asks, checks and then closes; the
 * caller reads the dates afterwards.
 */
#include "workstation/schedules/TdlgJoursFeries.h"

#include "common/DateFieldTyping.h"
#include "common/WindowTitleWidth.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/schedules/DialogCloseQuestion.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace tess {

namespace {
// lstTextes 103 "Saisie des dates incorrecte (Début>=Fin)".
constexpr int kTextDatesInverted = 103;

QDateEdit* DatePicker(QWidget* parent, const char* name, MessageSink* messages) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    picker->setCalendarPopup(true);
    // Typed digits go into the day, month or year at the cursor; a date that does not exist is
    // refused there.
    DateFieldTyping::Install(picker, messages);
    return picker;
}
} // namespace

TdlgJoursFeries::TdlgJoursFeries(QWidget* owner, std::optional<QDate> start,
                                 std::optional<QDate> end, MessageSink* messages)
    : QDialog(owner), messages_(messages) {
    setObjectName(QStringLiteral("dlgJoursFeries"));
    setWindowTitle(QStringLiteral("Paramétrage jours fériés"));
    setProperty("HelpContext", 7006);

    auto* layout = new QGridLayout(this);
    dtpDebut = DatePicker(this, "dtpDebut", messages_);
    dtpFin = DatePicker(this, "dtpFin", messages_);
    layout->addWidget(new QLabel(QString::fromUtf8("Début"), this), 0, 0);
    layout->addWidget(dtpDebut, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Fin"), this), 1, 0);
    layout->addWidget(dtpFin, 1, 1);
    auto* buttons = new QHBoxLayout;
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    buttons->addWidget(btnValider);
    buttons->addWidget(btnAnnuler);
    layout->addLayout(buttons, 2, 0, 1, 2);
    // The title whole in its bar, in either language.
    FitWidthToTitle(*this);

    // Both dates are set before the signals are connected below, so filling the pickers leaves
    // `modified_` false.
    const QDate today = QDate::currentDate();
    dtpDebut->setDate(start.value_or(today));
    // A given end counts as already chosen: `StartChanged` then leaves it alone.
    endChanged_ = end.has_value();
    dtpFin->setDate(end.value_or(today.addDays(1)));

    connect(dtpDebut, &QDateEdit::dateChanged, this, [this] { StartChanged(); });
    connect(dtpFin, &QDateEdit::dateChanged, this, [this] { EndChangedByUser(); });
    connect(btnValider, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // `Annuler` is 8 and not Rejected (0), so `done` can pass on which of the two ended the
    // dialog.
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { done(Annuler); });
}

QDate TdlgJoursFeries::Start() const {
    return dtpDebut->date();
}

QDate TdlgJoursFeries::End() const {
    return dtpFin->date();
}

// Moving the start to the 24th puts the end on the 25th. Without the blocker the move would run
// `EndChangedByUser`, and the end would stop following after the first change.
void TdlgJoursFeries::StartChanged() {
    if (!endChanged_) {
        // The end follows the start; that move is not a change of the operator's.
        const QSignalBlocker block(dtpFin);
        dtpFin->setDate(dtpDebut->date().addDays(1));
    }
    modified_ = true;
}

void TdlgJoursFeries::EndChangedByUser() {
    endChanged_ = true;
    modified_ = true;
}

// Equal dates are refused too. Without a message sink the refusal is silent, but the result is
// still false.
bool TdlgJoursFeries::CheckDates() {
    if (Start() < End())
        return true;
    if (messages_)
        messages_->Error(MessageTable::Textes(kTextDatesInverted));
    return false;
}

// An empty answer from `CloseBoxResult` keeps the dialog open. The answer replaces `result` before
// the date check, because a close can come back as Accepted and must then pass the same check as
// "Valider".
void TdlgJoursFeries::done(int result) {
    const std::optional<int> asked = CloseBoxResult(messages_, modified_, result);
    if (!asked)
        return;
    result = *asked;
    // An inverted period is refused on every path that accepts it.
    if (result == QDialog::Accepted && !CheckDates())
        return;
    QDialog::done(result);
}

} // namespace tess
