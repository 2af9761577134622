/*
 * Puts a supervision command in a modal dialog that starts it and shows its progress. The command
 * is a member built before the widgets, so its lookups are over when the constructor body runs.
 * The first showing either reveals the button or validates at once, as the frame's confirmation
 * flag says, and the command's CloseRequested accepts the dialog. The two derived forms differ
 * only in object name and caption: what is sent depends on the frame's object class.
 */
#include "gateway/server/SupervisionCommandForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace tess {

SupervisionCommandForm::SupervisionCommandForm(const QString& objectName, const QString& caption,
                                               const SupervisionCommandFrame& frame,
                                               const SupervisionCommand::Context& context,
                                               QWidget* parent)
    : QDialog(parent), command_(frame, context) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);

    Label_Attente_Trans = new QLabel(QStringLiteral("Messages centrales"), this);
    Label_Attente_Trans->setObjectName(QStringLiteral("Label_Attente_Trans"));
    // Status lines emitted while command_ was being built had no listener yet, so the box starts
    // from the frame's current line.
    Edit_Attente_Trans = new QLineEdit(command_.Frame().StatusLine(), this);
    Edit_Attente_Trans->setObjectName(QStringLiteral("Edit_Attente_Trans"));
    Edit_Attente_Trans->setReadOnly(true);
    Edit_Attente_Trans->setMinimumWidth(400);
    Button_Valide_Commande = new QPushButton(QStringLiteral("Valider la commande"), this);
    Button_Valide_Commande->setObjectName(QStringLiteral("Button_Valide_Commande"));
    Button_Valide_Commande->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label_Attente_Trans);
    layout->addWidget(Edit_Attente_Trans);
    layout->addWidget(Button_Valide_Commande, 0, Qt::AlignHCenter);

    connect(&command_.Frame(), &gateway::TFrameExploitation::StatusChanged, this,
            &SupervisionCommandForm::ShowStatusLine);
    connect(Button_Valide_Commande, &QPushButton::clicked, this,
            &SupervisionCommandForm::Button_Valide_CommandeClick);
    connect(&command_, &SupervisionCommand::CloseRequested, this, &QDialog::accept);
}

SupervisionCommandForm::~SupervisionCommandForm() {
    // command_ is destroyed after this body but before the QObject base, which would cut the
    // connection too late: a status signal sent in between would reach a form already partly
    // destroyed.
    command_.Frame().disconnect(this);
}

void SupervisionCommandForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets another show event. The flag keeps FormShow to the
    // first, so the button does not come back after a command was sent.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void SupervisionCommandForm::FormShow() {
    // exec shows the dialog before it enters its loop, so an unconfirmed command is sent from
    // inside the show event, and its posted end is handled once a loop runs.
    if (command_.Confirmation())
        Button_Valide_Commande->setVisible(true);
    else
        Button_Valide_CommandeClick();
}

void SupervisionCommandForm::Button_Valide_CommandeClick() {
    command_.Validate();
    // Hidden whatever the outcome, as a second click would find the command already validated and
    // send nothing.
    Button_Valide_Commande->setVisible(false);
}

void SupervisionCommandForm::ShowStatusLine(const QString& line, TStatusColour colour) {
    // Green for a step, red for a failure, the window text colour for the result.
    QPalette palette = Edit_Attente_Trans->palette();
    // Read from WindowText but set on Text, the role a line edit draws with: starting from Text
    // would keep the red or green of the line before.
    QColor colourOfLine = palette.color(QPalette::WindowText);
    if (colour == TStatusColour::Green)
        colourOfLine = QColor(Qt::darkGreen);
    else if (colour == TStatusColour::Red)
        colourOfLine = QColor(Qt::red);
    palette.setColor(QPalette::Text, colourOfLine);
    Edit_Attente_Trans->setPalette(palette);
    Edit_Attente_Trans->setText(line);
}

TForm_Lecteurs::TForm_Lecteurs(const SupervisionCommandFrame& frame,
                               const SupervisionCommand::Context& context, QWidget* parent)
    : SupervisionCommandForm(QStringLiteral("Form_Lecteurs"), QStringLiteral("Commande lecteur"),
                             frame, context, parent) {}

TForm_Crise::TForm_Crise(const SupervisionCommandFrame& frame,
                         const SupervisionCommand::Context& context, QWidget* parent)
    : SupervisionCommandForm(QStringLiteral("Form_Crise"),
                             QStringLiteral("Commande gestion de crise"), frame, context, parent) {}

} // namespace tess
