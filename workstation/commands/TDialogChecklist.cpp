/*
 * Runs one status check over the target controllers while a one-second timer moves the progress
 * bar. The first show starts the timer and sends the request; the end of the dispatch arrives as a
 * window message and leads to Evaluate. From there the dialog either accepts itself or stops on a
 * red warning. Without an answered slot the timer goes on and ends in the no-answer warning. Every
 * close passes through done(), which stops the timer.
 */
#include "workstation/commands/TDialogChecklist.h"

#include "common/commands/TCommandAnswer.h"
#include "common/commands/TCommandFrame.h"
#include "common/commands/TCommandTargets.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "workstation/commands/CommandWindowLook.h"
#include "workstation/commands/TForm_Diagnostic_Equipements.h"
#include "workstation/commands/TFrameExploitation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tess {

namespace {

// StatusDefectPattern: an answer byte equal to the pattern's at its place is a defect.
constexpr quint8 kDefectPattern[] = {0x4E, 0x01, 0x01, 0x01, 0x01, 0x00, 0x13};
// The pattern's size is also the shortest answer that can pass, 7 bytes.
constexpr int kPatternSize = int(sizeof(kDefectPattern));

void Colour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

TDialogChecklist::TDialogChecklist(QWidget* owner, Session* session, const CommandContext& context)
    : QDialog(owner), session_(session), context_(context) {
    setObjectName(QStringLiteral("DialogChecklist"));
    ApplyCommandWindowLook(*this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Vérification des centrales"));
    resize(564, 154);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, Steps);
    ProgressBar1->setValue(0);
    Label_Verification = new QLabel(
        QString::fromUtf8("Vérification du systéme TESSALINE, veuillez patienter S.V.P."), this);
    Label_Verification->setObjectName(QStringLiteral("Label_Verification"));
    Label_Verification->setAlignment(Qt::AlignCenter);
    Colour(Label_Verification, Qt::blue);
    FrameExploitation = new TFrameExploitation(*context_.messages, context_.database, this);
    SpeedButton_Diagnostic = new QToolButton(this);
    SpeedButton_Diagnostic->setObjectName(QStringLiteral("SpeedButton_Diagnostic"));
    SpeedButton_Diagnostic->setText(QStringLiteral("Diagnostic"));
    connect(SpeedButton_Diagnostic, &QToolButton::clicked, this,
            &TDialogChecklist::SpeedButton_DiagnosticClick);
    btnFermer = new QPushButton(QStringLiteral("Fermer"), this);
    btnFermer->setObjectName(QStringLiteral("btnFermer"));
    btnFermer->setEnabled(false);
    connect(btnFermer, &QPushButton::clicked, this, &QDialog::reject);
    Timer_Patienter = new QTimer(this);
    Timer_Patienter->setInterval(1000);
    connect(Timer_Patienter, &QTimer::timeout, this, &TDialogChecklist::Timer_PatienterTimer);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton_Diagnostic);
    buttons->addStretch();
    buttons->addWidget(btnFermer);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Label_Verification);
    layout->addWidget(FrameExploitation);
    layout->addLayout(buttons);

    // The default opener runs the diagnostic modally over this dialog; SetDiagnosticOpener
    // replaces it, and an empty function makes the button do nothing.
    openDiagnostic_ = [this](QWidget* owner) {
        TForm_Diagnostic_Equipements diagnostic(owner, session_, context_);
        diagnostic.exec();
    };

    // Loaded in the constructor, so the targets are there before IsCheckNeeded is asked or the
    // show sends.
    FrameExploitation->LoadTargets();
}

TDialogChecklist::~TDialogChecklist() = default;

bool TDialogChecklist::IsCheckNeeded() {
    return FrameExploitation->IsLinkEnabled();
}

bool TDialogChecklist::IsDefective(const TCommandAnswer& answer) {
    // With the status check inside the login, a refused login is what the slot holds.
    const QByteArray text = answer.Text();
    // "PASSWORD" and "HARDWARE" are 8 bytes long and match the pattern at no place, so without
    // this test they would pass as answers with no defect.
    if (text == "PASSWORD" || text == "HARDWARE" || text == "BUSY")
        return true;
    if (answer.ReceivedLength() < kPatternSize)
        return true;
    // One match at its own place is enough: a byte 5 of 0x00 is a defect whatever the others hold,
    // while 0x4E counts only at byte 0.
    for (int i = 0; i < kPatternSize; ++i)
        if (answer.Byte(i) == kDefectPattern[i])
            return true;
    return false;
}

void TDialogChecklist::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog hidden and shown again does not send a second check.
    if (!started_)
        FormShow();
}

void TDialogChecklist::FormShow() {
    started_ = true;
    Timer_Patienter->start();
    FrameExploitation->Send(TCommandFrame::StatusCheck(), 0, TCommandTargets::AllTargets);
}

void TDialogChecklist::Timer_PatienterTimer() {
    // The full bar is tested before the step: ticks 1 to 10 fill it, and the eleventh, about 11
    // seconds after the start, gives the warning.
    if (ProgressBar1->value() >= Steps) {
        Timer_Patienter->stop();
        ShowWarning(MessageTable::Infos(InfoNoAnswer));
        return;
    }
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    // Closing by the button becomes possible at the first tick, about one second after the show.
    btnFermer->setEnabled(true);
}

void TDialogChecklist::ShowWarning(const QString& text) {
    Colour(Label_Verification, Qt::red);
    Label_Verification->setText(text);
    btnFermer->setEnabled(true);
}

void TDialogChecklist::Evaluate() {
    bool counted = false;
    bool defective = false;
    for (const TControllerSlot& slot : FrameExploitation->Engine().Slots()) {
        if (!slot.answered)
            continue;
        counted = true;
        // One defective controller is enough; later good answers do not clear the flag.
        defective = IsDefective(TCommandAnswer(slot)) || defective;
    }
    // With no answered slot nothing is concluded here, and the timer is left running to reach its
    // warning.
    if (!counted)
        return;
    FrameExploitation->ShowStatus(MessageTable::Textes(TextExecuted), TStatusColour::WindowText);
    if (!defective) {
        accept();
        return;
    }
    // Stopped before the warning, or later ticks would fill the bar again and replace the defect
    // text with the no-answer one.
    Timer_Patienter->stop();
    ProgressBar1->setValue(0);
    ShowWarning(MessageTable::Infos(InfoDefect));
    SpeedButton_Diagnostic->show();
}

void TDialogChecklist::SpeedButton_DiagnosticClick() {
    if (openDiagnostic_)
        openDiagnostic_(this);
}

void TDialogChecklist::done(int result) {
    // accept() and reject() both end here, so no tick reaches a closed dialog.
    Timer_Patienter->stop();
    QDialog::done(result);
}

bool TDialogChecklist::event(QEvent* event) {
    if (WindowMessageEvent::MessageOf(event) == WM_COMMAND_DISPATCH_DONE) {
        Evaluate();
        return true;
    }
    return QDialog::event(event);
}

} // namespace tess
