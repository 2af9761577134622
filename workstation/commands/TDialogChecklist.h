#pragma once

#include "workstation/commands/CommandContext.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace tess {

class Session;
class TCommandAnswer;
class TFrameExploitation;

// "Vérification des centrales": one status check (07 15, carried inside the login) to every
// target controller, a progress bar of ten one-second steps, and the evaluation of the answers:
// the dialog closes by itself when no answer shows a defect, else it keeps a red warning and
// the button that opens the equipment diagnostic. The site opening does not run it: a caller
// shows it modally when IsCheckNeeded is true.
class TDialogChecklist : public QDialog {
    Q_OBJECT
public:
    static constexpr int Steps = 10;
    // Message table texts.
    static constexpr int TextExecuted = 247; // lstTextes
    static constexpr int InfoDefect = 64;    // lstInfos
    static constexpr int InfoNoAnswer = 65;  // lstInfos

    using DiagnosticOpener = std::function<void(QWidget* owner)>;

    TDialogChecklist(QWidget* owner, Session* session, const CommandContext& context);
    ~TDialogChecklist() override;

    // The link of the site is on and at least one controller is selected for it.
    bool IsCheckNeeded();
    // An answer of the status check that reports a defect: a byte 0 to 6 equal to the
    // pattern's byte at its place (4E 01 01 01 01 00 13), a refusal of the login in place of
    // the status ("PASSWORD", "HARDWARE", "BUSY"), or fewer than 7 bytes.
    static bool IsDefective(const TCommandAnswer& answer);

    // Starts the check (on show).
    void FormShow();
    void Timer_PatienterTimer();
    void SpeedButton_DiagnosticClick();
    void SetDiagnosticOpener(DiagnosticOpener opener) { openDiagnostic_ = std::move(opener); }

    void done(int result) override;

    QLabel* Label_Verification = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TFrameExploitation* FrameExploitation = nullptr;
    QToolButton* SpeedButton_Diagnostic = nullptr;
    QPushButton* btnFermer = nullptr;
    QTimer* Timer_Patienter = nullptr;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Evaluate();
    void ShowWarning(const QString& text);

    Session* session_;
    CommandContext context_;
    DiagnosticOpener openDiagnostic_;
    bool started_ = false;
};

} // namespace tess
