/*
 * Sends one of three factory commands to the single controller given to the constructor. Clicking
 * a radio button asks a first question, and a Yes enables the send button; that button asks a
 * second question before the frame leaves. A frame that was sent is written to the journal and
 * locks the window until OnDispatchDone finds the acknowledgement in that controller's slot. No
 * state is queried when the window opens, since these commands have none to show.
 */
#include "workstation/commands/TForm_Cde_Usine.h"

#include "common/commands/TCommandAnswer.h"
#include "common/commands/TCommandFrame.h"
#include "common/platform/MessageSink.h"
#include "workstation/commands/TFrameExploitation.h"
#include "workstation/core/Session.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tess {

namespace {

// ListBoxCdeUsine.
enum Text {
    // The order is that of WindowTexts. The Ask texts belong to the first question, on the radio
    // button, and the Confirm texts to the second, on the send button.
    txtExecuted,
    txtController,
    txtConfirmRestart,
    txtConfirmErase,
    txtConfirmHistory,
    txtAskRestart,
    txtAskErase,
    txtAskHistory
};

// Journal actions, before the language offset.
constexpr int kActionRestart = 90;
constexpr int kActionErase = 117;
constexpr int kActionHistory = 135;

// Indexed by the Text enum, so entries must be added or moved in both places together.
QStringList WindowTexts() {
    return {QString::fromUtf8("commande exécutée"),
            QString::fromUtf8("Centrale n°"),
            QString::fromUtf8("Confirmer le redémarrage de la centrale ?"),
            QString::fromUtf8("Confirmer la suppression du paramétrage et de l'historique ? "
                              "Relancer la centrale pour finaliser la commande."),
            QString::fromUtf8("Confirmer la récupération de l'historique ?  Relancer la "
                              "centrale pour finaliser la commande."),
            QString::fromUtf8("Attention, voulez-vous redémarrer la centrale ?"),
            QString::fromUtf8("Attention, voulez-vous effacer tout le paramétrage et "
                              "l'historique ?  Relancer la centrale pour finaliser la commande."),
            QString::fromUtf8("Attention, voulez-vous récupérer l'historique de la centrale ?  "
                              "Relancer la centrale pour finaliser la commande.")};
}

} // namespace

TForm_Cde_Usine::TForm_Cde_Usine(QWidget* owner, Session* session, const CommandContext& context,
                                 int controller)
    : GridlessCommandWindow(owner, session, context, QStringLiteral("Form_Cde_Usine"),
                            WindowTexts()),
      controller_(controller) {
    setWindowTitle(QStringLiteral("Commandes centrale."));
    resize(445, 262);

    GroupBox_Commandes = new QGroupBox(QStringLiteral(" Commandes : "), this);
    GroupBox_Commandes->setObjectName(QStringLiteral("GroupBox_Commandes"));
    auto* choices = new QVBoxLayout(GroupBox_Commandes);
    RadioButton_Relancer =
        new QRadioButton(QStringLiteral("Relancer la centrale."), GroupBox_Commandes);
    RadioButton_Relancer->setObjectName(QStringLiteral("RadioButton_Relancer"));
    RadioButton_Raz = new QRadioButton(QStringLiteral("RAZ de la centrale."), GroupBox_Commandes);
    RadioButton_Raz->setObjectName(QStringLiteral("RadioButton_Raz"));
    RadioButton_Historique =
        new QRadioButton(QString::fromUtf8("Récupérer l'historique."), GroupBox_Commandes);
    RadioButton_Historique->setObjectName(QStringLiteral("RadioButton_Historique"));
    for (QRadioButton* radio : {RadioButton_Relancer, RadioButton_Raz, RadioButton_Historique})
        choices->addWidget(radio);
    // The clicked signal comes from the operator only; setChecked does not emit it, so clearing a
    // choice in code never brings the question up again.
    connect(RadioButton_Relancer, &QRadioButton::clicked, this,
            &TForm_Cde_Usine::RadioButton_RelancerClick);
    connect(RadioButton_Raz, &QRadioButton::clicked, this, &TForm_Cde_Usine::RadioButton_RazClick);
    connect(RadioButton_Historique, &QRadioButton::clicked, this,
            &TForm_Cde_Usine::RadioButton_HistoriqueClick);
    MainLayout()->addWidget(GroupBox_Commandes);
    MainLayout()->addWidget(Button_Valide_Commande, 0, Qt::AlignRight);
    HoldWithoutRight(GroupBox_Commandes);

    // Creation: the controller named in red; nothing chosen; no query.
    ShowLabel(Text(txtController) + QString::number(controller_), Qt::red);
    // Stays disabled until the first question gets a Yes; this is what imposes the first
    // confirmation.
    Button_Valide_Commande->setEnabled(false);
    ClearChoices();
    GroupBox_Commandes->setEnabled(true);
    FrameExploitation->LoadTargets();
}

// Leaves the window with no command chosen, a state the operator cannot reach by clicking, as an
// exclusive group keeps one button checked.
void TForm_Cde_Usine::ClearChoices() {
    // Radio buttons of one group uncheck only while they are not exclusive.
    for (QRadioButton* radio : {RadioButton_Relancer, RadioButton_Raz, RadioButton_Historique}) {
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
}

// Yes only unlocks the send button; nothing is sent from here. No unchecks this button and leaves
// the send button as it was, which is why the send step checks for itself that a choice exists.
void TForm_Cde_Usine::ConfirmChoice(QRadioButton* radio, int question) {
    if (Messages().Question(Text(question), MessageButtons::YesNo) == MessageAnswer::Yes) {
        Button_Valide_Commande->setEnabled(true);
    } else {
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        // Exclusivity is restored at once, or two commands could then be checked together.
        radio->setAutoExclusive(true);
    }
}

void TForm_Cde_Usine::RadioButton_RelancerClick() {
    ConfirmChoice(RadioButton_Relancer, txtAskRestart);
}

void TForm_Cde_Usine::RadioButton_RazClick() {
    ConfirmChoice(RadioButton_Raz, txtAskErase);
}

void TForm_Cde_Usine::RadioButton_HistoriqueClick() {
    ConfirmChoice(RadioButton_Historique, txtAskHistory);
}

void TForm_Cde_Usine::Button_Valide_CommandeClick() {
    using Action = TCommandFrame::TFactoryAction;
    // One row ties together the button, its second question, the frame's action and the journal
    // number, so that a command cannot be confirmed as one thing and sent or journalled as
    // another.
    struct Choice {
        QRadioButton* radio;
        int question;
        Action action;
        int journal;
    };
    const Choice choices[] = {
        {RadioButton_Relancer, txtConfirmRestart, Action::Restart, kActionRestart},
        {RadioButton_Raz, txtConfirmErase, Action::EraseSettings, kActionErase},
        {RadioButton_Historique, txtConfirmHistory, Action::RecoverHistory, kActionHistory},
    };
    // Stays null when nothing is checked. Otherwise it points into the local array, which lives
    // until the end of this method.
    const Choice* chosen = nullptr;
    for (const Choice& choice : choices)
        if (choice.radio->isChecked())
            chosen = &choice;
    // The null test comes first, so no question is asked without a choice. That case arises when
    // one command gets a Yes and another then gets a No: the send button is still enabled but no
    // radio button is checked. Refusing the second question also clears the choice, so the
    // operator starts again from the first.
    if (!chosen ||
        Messages().Question(Text(chosen->question), MessageButtons::YesNo) != MessageAnswer::Yes) {
        ClearChoices();
        return;
    }
    // The command reaches this controller alone, never every target.
    if (controller_ < 1 || controller_ > MaxControllers ||
        !FrameExploitation->Send(TCommandFrame::FactoryCommand(chosen->action), 0, controller_))
        return;
    // Written only once Send has returned true, so a frame that did not go out leaves no entry.
    // Without a session the command still goes, unjournalled.
    if (OwnerSession())
        OwnerSession()->WriteJournal(chosen->journal + Context().LanguageOffset(),
                                     QString::number(controller_));
    // Both are locked while the controller's answer is awaited, which prevents a second command
    // from being sent over the first.
    Button_Valide_Commande->setEnabled(false);
    GroupBox_Commandes->setEnabled(false);
}

void TForm_Cde_Usine::OnDispatchDone() {
    ShowCommandResult();
}

// Only this controller's "ACK" counts; without it the window stays disabled and shows the
// frame's failure text.
void TForm_Cde_Usine::ShowCommandResult() {
    // Slots are read for controllers 1 to MaxControllers only, the same range that is required
    // before sending.
    if (controller_ < 1 || controller_ > MaxControllers)
        return;
    if (!TCommandAnswer(FrameExploitation->Slot(controller_)).IsAcknowledged())
        return;
    FrameExploitation->ShowStatus(Text(txtExecuted), TStatusColour::WindowText);
    // Opens the choices again but not the send button, so the next command has to pass its first
    // question too.
    GroupBox_Commandes->setEnabled(true);
    ClearChoices();
}

} // namespace tess
