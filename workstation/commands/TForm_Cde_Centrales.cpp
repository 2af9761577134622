/*
 * Shows the clock of each listed controller and sends them a new one. Two kinds of dispatch end in
 * OnDispatchDone, and commandSent_ tells them apart: it is set once a clock command has been
 * accepted for sending and cleared when its result is shown, so any other dispatch is taken for a
 * state query. The chosen radio button decides where the date and time come from, the pickers or
 * the workstation's clock. A one-second timer keeps the pickers on that clock until the manual
 * mode is chosen.
 */
#include "workstation/commands/TForm_Cde_Centrales.h"

#include "common/DateFieldTyping.h"
#include "common/commands/TCommandFrame.h"
#include "common/commands/TCommandTargets.h"
#include "workstation/commands/TFrameExploitation.h"
#include "workstation/core/Session.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tess {

namespace {

// ListBoxCdeCentrale.
enum Text { txtManual, txtSynchronised, txtTimeServer, txtExecuted, txtLoadFailed };

// Journal actions of the three modes, before the language offset.
constexpr int kActionSynchronised = 121;
constexpr int kActionTimeServer = 122;
constexpr int kActionManual = 123;

// Same order as the Text enum, whose values pick the entries.
QStringList WindowTexts() {
    return {QStringLiteral("Manuel"), QStringLiteral("Synchronisation PC"),
            QStringLiteral("Serveur de temps"), QString::fromUtf8("commande exécutée"),
            QStringLiteral("BD erreur centrales")};
}

// A date the controller holds: year within the century, month, day.
QString ControllerDate(int year, int month, int day) {
    // Each part is padded to two digits and the century is fixed: year 25, month 3, day 7 gives
    // "07/03/2025".
    return QStringLiteral("%1/%2/20%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year, 2, 10, QLatin1Char('0'));
}

} // namespace

// Serves both the date picker and the cells written after a command, and gives the same layout as
// ControllerDate, so that rows look alike whichever path filled them.
const QString TForm_Cde_Centrales::DateFormat = QStringLiteral("dd/MM/yyyy");
const QString TForm_Cde_Centrales::TimeFormat = QStringLiteral("HH:mm:ss");

// The picture list is empty because this grid shows text only; the state of a controller appears
// as words, date and time.
TForm_Cde_Centrales::TForm_Cde_Centrales(QWidget* owner, Session* session,
                                         const CommandContext& context)
    : CommandWindowBase(owner, session, context, QStringLiteral("Form_Cde_Centrales"),
                        {QString::fromUtf8("N°"), QString::fromUtf8("Libellé"),
                         QStringLiteral("Mode"), QStringLiteral("Date"), QStringLiteral("Heure"),
                         QStringLiteral("Prochain changement\ndate été ou hiver")},
                        {}, WindowTexts()) {
    setWindowTitle(QString::fromUtf8("Commande mise à jour heure et date centrales."));
    setProperty("HelpContext", HelpContext);
    resize(643, 344);
    Grid->setObjectName(QStringLiteral("StringGrid_Centrales"));
    Grid->verticalHeader()->setDefaultSectionSize(21);
    Grid->setShowGrid(true);
    // Narrow columns for the number, the date and the time, so that the six fit the grid at the
    // window's size and the last one's two-line title shows whole in either language.
    Grid->setColumnWidth(colNumber, 40);
    Grid->setColumnWidth(colLabel, 120);
    Grid->setColumnWidth(colMode, 120);
    Grid->setColumnWidth(colDate, 76);
    Grid->setColumnWidth(colTime, 64);

    RadioGroup_Mode_Maj = new QGroupBox(QStringLiteral("Mode de mise à jour"), GroupBox_Commande);
    RadioGroup_Mode_Maj->setObjectName(QStringLiteral("RadioGroup_Mode_Maj"));
    auto* modes = new QVBoxLayout(RadioGroup_Mode_Maj);
    RadioSynchronised = new QRadioButton(Text(txtSynchronised), RadioGroup_Mode_Maj);
    RadioTimeServer = new QRadioButton(Text(txtTimeServer), RadioGroup_Mode_Maj);
    RadioManual = new QRadioButton(Text(txtManual), RadioGroup_Mode_Maj);
    // Checked before the signals are connected: the handler uses the two pickers, which are still
    // null at this point.
    RadioSynchronised->setChecked(true);
    for (QRadioButton* radio : {RadioSynchronised, RadioTimeServer, RadioManual}) {
        modes->addWidget(radio);
        // A change of mode toggles two buttons, the one left and the one chosen, so the handler
        // runs twice; it only derives the enabled state from the current choice, so the repeat
        // does no harm.
        connect(radio, &QRadioButton::toggled, this, [this] { RadioGroup_Mode_MajClick(); });
    }

    DateTimePicker_Heure = new QTimeEdit(GroupBox_Commande);
    DateTimePicker_Heure->setObjectName(QStringLiteral("DateTimePicker_Heure"));
    DateTimePicker_Heure->setDisplayFormat(TimeFormat);
    DateTimePicker_Date = new QDateEdit(GroupBox_Commande);
    DateTimePicker_Date->setObjectName(QStringLiteral("DateTimePicker_Date"));
    DateTimePicker_Date->setDisplayFormat(DateFormat);
    DateTimePicker_Date->setMinimumDate(QDate(2010, 1, 1));
    // Typed digits, with or without separators, go into the day, month or year at the cursor.
    DateFieldTyping::Install(DateTimePicker_Date, Context().messages);
    // Set by hand to match the synchronised mode checked above, as no toggle has run the handler
    // yet.
    DateTimePicker_Heure->setEnabled(false);
    DateTimePicker_Date->setEnabled(false);

    CommandLayout()->addWidget(RadioGroup_Mode_Maj, 0, 0, 2, 1);
    CommandLayout()->addWidget(DateTimePicker_Heure, 0, 1);
    CommandLayout()->addWidget(DateTimePicker_Date, 1, 1);
    CommandLayout()->addWidget(Button_Valide_Commande, 2, 1);
    // SelectCell does nothing in this window, so the label would have no selected row to name.
    SelectedLabel->hide();

    Timer_Synchro_PC = new QTimer(this);
    Timer_Synchro_PC->setInterval(1000);
    connect(Timer_Synchro_PC, &QTimer::timeout, this, &TForm_Cde_Centrales::Timer_Synchro_PCTimer);
    // Run once directly so that the pickers show the current time at once and not after the first
    // second.
    Timer_Synchro_PCTimer();
    Timer_Synchro_PC->start();

    // Comes last, when the widgets exist and virtual calls reach this class's overrides.
    FormCreate();
}

// Every controller row, no validity or sector filter.
CommandWindowBase::RowQuery TForm_Cde_Centrales::Rows() const {
    // The empty last name stands for the validity column, which this window does not show.
    return {QStringLiteral("SELECT CONFIG_NUM, REGL_LIBELLE FROM CENTRALES"),
            {},
            QStringLiteral("CONFIG_NUM"),
            QStringLiteral("REGL_LIBELLE"),
            QString()};
}

QByteArray TForm_Cde_Centrales::StateQuery() const {
    return TCommandFrame::ClockQuery();
}

int TForm_Cde_Centrales::ControllerOfRow(int row) const {
    // Each row is one controller, so its number also selects the answer slot in ShowCommandResult.
    // Text that is not a number gives 0, which the range test there refuses.
    return CellText(row, colNumber).toInt();
}

bool TForm_Cde_Centrales::ShowRowState(int row, const TCommandAnswer& answer) {
    // Without a complete clock in the answer, the row's cells are left as they were.
    const std::optional<TCommandAnswer::TClockState> clock = answer.Clock();
    if (!clock)
        return false;
    // The letters are those Button_Valide_CommandeClick sends; an unknown one blanks the mode but
    // the date and time are still shown.
    switch (clock->mode) {
    case 'N':
        SetCell(row, colMode, Text(txtManual));
        break;
    case 'O':
        SetCell(row, colMode, Text(txtSynchronised));
        break;
    case 'S':
        SetCell(row, colMode, Text(txtTimeServer));
        break;
    default:
        SetCell(row, colMode, QString());
        break;
    }
    SetCell(row, colDate, ControllerDate(clock->year, clock->month, clock->day));
    SetCell(row, colTime,
            QStringLiteral("%1:%2:%3")
                .arg(clock->hours, 2, 10, QLatin1Char('0'))
                .arg(clock->minutes, 2, 10, QLatin1Char('0'))
                .arg(clock->seconds, 2, 10, QLatin1Char('0')));
    SetCell(row, colChange,
            ControllerDate(clock->changeYear, clock->changeMonth, clock->changeDay));
    return true;
}

// The grid only displays: an answer enables the command box alone.
void TForm_Cde_Centrales::ShowQueryAnswer() {
    if (!ShowAnswers())
        return;
    FrameExploitation->ShowStatus(Text(txtExecuted), TStatusColour::WindowText);
    GroupBox_Commande->setEnabled(true);
}

TForm_Cde_Centrales::Mode TForm_Cde_Centrales::ChosenMode() const {
    // The synchronised mode is what remains when neither of the other two buttons is checked.
    if (RadioManual->isChecked())
        return modeManual;
    return RadioTimeServer->isChecked() ? modeTimeServer : modeSynchronised;
}

void TForm_Cde_Centrales::Timer_Synchro_PCTimer() {
    // In manual mode the pickers hold the operator's entry, which a tick must not overwrite.
    if (ChosenMode() == modeManual)
        return;
    const QDateTime now = Context().Now();
    // Rebuilt from whole seconds to drop the milliseconds: 14:05:09.730 becomes 14:05:09.000.
    DateTimePicker_Heure->setTime(
        QTime(now.time().hour(), now.time().minute(), now.time().second()));
    DateTimePicker_Date->setDate(now.date());
}

void TForm_Cde_Centrales::RadioGroup_Mode_MajClick() {
    const bool manual = ChosenMode() == modeManual;
    DateTimePicker_Heure->setEnabled(manual);
    DateTimePicker_Date->setEnabled(manual);
}

// The clock command is built in full by its own validation; the base's entity path is not used.
int TForm_Cde_Centrales::BuildCommand(QByteArray& frame, int) {
    frame.clear();
    return 0;
}

void TForm_Cde_Centrales::Button_Valide_CommandeClick() {
    // The starting values are those of the synchronised mode, which is why its case below changes
    // nothing.
    char letter = 'O';
    int action = kActionSynchronised;
    switch (ChosenMode()) {
    case modeTimeServer:
        letter = 'S';
        action = kActionTimeServer;
        break;
    case modeManual:
        letter = 'N';
        action = kActionManual;
        break;
    case modeSynchronised:
        break;
    }
    QDate date;
    QTime time;
    if (ChosenMode() == modeManual) {
        date = DateTimePicker_Date->date();
        time = DateTimePicker_Heure->time();
    } else {
        // The clock is read again, as the pickers may be up to a tick behind it.
        const QDateTime now = Context().Now();
        date = now.date();
        time = now.time();
    }
    // Kept for ShowCommandResult, which writes these values on the rows after a manual command.
    sentDate_ = date;
    sentTime_ = time;
    // A refused send leaves no trace: no journal entry, no pending command, and the command box
    // stays enabled.
    if (!FrameExploitation->Send(TCommandFrame::ClockCommand(letter, date, time), 0,
                                 TCommandTargets::AllTargets))
        return;
    GroupBox_Commande->setEnabled(false);
    commandSent_ = true;
    if (Session* session = OwnerSession())
        session->WriteJournalAction(action + Context().LanguageOffset());
}

void TForm_Cde_Centrales::ShowCommandResult() {
    // Cleared first, so that the next dispatch to end is read as a query answer unless another
    // command is sent.
    commandSent_ = false;
    QDate date = sentDate_;
    QTime time = sentTime_;
    // The mode is still the one sent, because the radio buttons sit inside the command box
    // disabled since then. Outside manual mode the workstation's clock has moved on during the
    // dispatch, so the rows show the present time instead of the time sent.
    if (ChosenMode() != modeManual) {
        const QDateTime now = Context().Now();
        date = now.date();
        time = now.time();
    }
    bool updated = false;
    for (int row = 0; row < Grid->rowCount(); ++row) {
        // Only numbers from 1 to MaxControllers have a slot to read.
        const int controller = ControllerOfRow(row);
        if (controller < 1 || controller > MaxControllers)
            continue;
        // A controller that did not acknowledge keeps the date and time its row already shows.
        if (!TCommandAnswer(FrameExploitation->Slot(controller)).IsAcknowledged())
            continue;
        SetCell(row, colDate, date.toString(DateFormat));
        SetCell(row, colTime, time.toString(TimeFormat));
        updated = true;
    }
    if (!updated)
        return;
    FrameExploitation->ShowStatus(Text(txtExecuted), TStatusColour::WindowText);
    GroupBox_Commande->setEnabled(true);
}

void TForm_Cde_Centrales::OnDispatchDone() {
    if (commandSent_)
        ShowCommandResult();
    else
        ShowQueryAnswer();
}

// The grid only displays: it stays disabled; only the command box follows the dispatches.
void TForm_Cde_Centrales::SetCommandsEnabled(bool enabled) {
    GroupBox_Commande->setEnabled(enabled);
    Grid->setEnabled(false);
}

QString TForm_Cde_Centrales::ExecutedText() const {
    return Text(txtExecuted);
}

QString TForm_Cde_Centrales::DatabaseErrorText() const {
    return Text(txtLoadFailed);
}

} // namespace tess
