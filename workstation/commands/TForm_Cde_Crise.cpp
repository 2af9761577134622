/*
 * Asks one controller for the crisis mode and sends the command that switches it on or off to
 * every target. The constructor starts the query, so the window opens with a dispatch under way.
 * OnDispatchDone then uses commandSent_ to tell the end of a command from the end of a query, and
 * both paths show the mode through ShowMode. queried_ remembers which controller was asked, and so
 * which slot holds its answer.
 */
#include "workstation/commands/TForm_Cde_Crise.h"

#include "common/commands/TCommandAnswer.h"
#include "common/commands/TCommandFrame.h"
#include "common/commands/TCommandTargets.h"
#include "workstation/commands/TFrameExploitation.h"
#include "workstation/core/Session.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tess {

namespace {

// ListBoxCdeCrise.
enum Text { txtExecuted, txtNormal, txtCrisis, txtNotAcknowledged };

// Journal actions, before the language offset.
constexpr int kActionActivate = 86;
constexpr int kActionDeactivate = 108;

} // namespace

// The texts stand in the order of the Text enum.
TForm_Cde_Crise::TForm_Cde_Crise(QWidget* owner, Session* session, const CommandContext& context)
    : GridlessCommandWindow(
          owner, session, context, QStringLiteral("Form_Cde_Crise"),
          {QString::fromUtf8("commande exécutée"), QStringLiteral("Fonctionnement normal"),
           QStringLiteral("Gestion de crise en cours"), QStringLiteral("Erreur acquit commande")}) {
    setWindowTitle(QStringLiteral("Commande gestion de crise."));
    setProperty("HelpContext", HelpContext);
    resize(445, 312);
    Label_Cde_Gestion_Crise->setText(QStringLiteral("Gestion de crise"));

    RadioGroup_Select_Cmde = new QGroupBox(QStringLiteral("Commande"), this);
    RadioGroup_Select_Cmde->setObjectName(QStringLiteral("RadioGroup_Select_Cmde"));
    auto* choices = new QVBoxLayout(RadioGroup_Select_Cmde);
    RadioActivate =
        new QRadioButton(QStringLiteral("Activer la gestion de crise"), RadioGroup_Select_Cmde);
    RadioDeactivate = new QRadioButton(QString::fromUtf8("Désactiver la gestion de crise"),
                                       RadioGroup_Select_Cmde);
    RadioActivate->setChecked(true);
    choices->addWidget(RadioActivate);
    choices->addWidget(RadioDeactivate);
    MainLayout()->addWidget(RadioGroup_Select_Cmde);
    MainLayout()->addWidget(Button_Valide_Commande, 0, Qt::AlignRight);
    HoldWithoutRight(RadioGroup_Select_Cmde);

    // Creation: the mode is asked of the first target.
    commandSent_ = false;
    Label_Cde_Gestion_Crise->clear();
    // Must come before the query, which asks FrameExploitation for the first of these targets.
    FrameExploitation->LoadTargets();
    SendStateQuery();
}

// When no controller is a target the query reaches none (controller 0 with no target): the
// watchdog ends the dispatch on "pas de réponse", the mode stays unknown and the command cannot
// be sent.
void TForm_Cde_Crise::SendStateQuery() {
    // Stored before sending, so that ShowQueryAnswer reads the slot of the controller really
    // asked.
    queried_ = FrameExploitation->FirstTarget();
    FrameExploitation->Send(TCommandFrame::CrisisQuery(), 0, queried_);
}

void TForm_Cde_Crise::OnDispatchDone() {
    if (commandSent_)
        ShowCommandResult();
    else
        ShowQueryAnswer();
}

void TForm_Cde_Crise::ShowMode(char letter) {
    // Any other letter, including the '\0' that stands for no letter, clears the label: an unknown
    // mode is shown as nothing rather than as normal.
    if (letter == 'N')
        ShowLabel(Text(txtNormal), palette().color(QPalette::Highlight));
    else if (letter == 'O')
        ShowLabel(Text(txtCrisis), Qt::red);
    else
        Label_Cde_Gestion_Crise->clear();
}

void TForm_Cde_Crise::ShowQueryAnswer() {
    // With no target queried_ lies outside the slots, so there is nothing to read and the button
    // is not enabled.
    if (queried_ < 1 || queried_ > MaxControllers)
        return;
    const TCommandAnswer answer(FrameExploitation->Slot(queried_));
    if (!answer.IsQueryAnswer())
        return;
    FrameExploitation->ShowStatus(Text(txtExecuted), TStatusColour::WindowText);
    const std::optional<char> letter = answer.CrisisLetter();
    // An answer without a mode letter clears the label, yet the button is still enabled, since the
    // controller did answer.
    ShowMode(letter ? *letter : '\0');
    Button_Valide_Commande->setEnabled(true);
}

void TForm_Cde_Crise::Button_Valide_CommandeClick() {
    const bool activate = RadioActivate->isChecked();
    if (!FrameExploitation->Send(TCommandFrame::CrisisCommand(activate), 0,
                                 TCommandTargets::AllTargets))
        return;
    // Set only once the send is accepted; a refused command leaves the choices enabled and writes
    // nothing to the journal.
    commandSent_ = true;
    SetCommandsEnabled(false);
    if (OwnerSession())
        OwnerSession()->WriteJournalAction((activate ? kActionActivate : kActionDeactivate) +
                                           Context().LanguageOffset());
}

// A command not acknowledged by every target leaves the label with the last known mode.
void TForm_Cde_Crise::ShowCommandResult() {
    if (FrameExploitation->AllAcknowledged()) {
        // The choice was disabled when the command left, so it still tells what was sent:
        // activation shows as 'O', deactivation as 'N'.
        ShowMode(RadioActivate->isChecked() ? 'O' : 'N');
        FrameExploitation->ShowStatus(Text(txtExecuted), TStatusColour::WindowText);
    } else {
        FrameExploitation->ShowStatus(Text(txtNotAcknowledged), TStatusColour::Red);
    }
    // Done for both outcomes, so that the operator can send again after a failure and the next
    // dispatch is not taken for this command.
    commandSent_ = false;
    SetCommandsEnabled(true);
}

void TForm_Cde_Crise::SetCommandsEnabled(bool enabled) {
    RadioGroup_Select_Cmde->setEnabled(enabled);
    Button_Valide_Commande->setEnabled(enabled);
}

} // namespace tess
