#pragma once

#include "gateway/server/SupervisionCommand.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tess {

// The small form of a supervision command, shown modally while the gateway's sockets keep
// running: the frame's status box and, when the client asked for a confirmation, the button
// "Valider la commande". Without a confirmation the command is sent as the form is shown.
// Closing the form before the button sends nothing.
class SupervisionCommandForm : public QDialog {
    Q_OBJECT
public:
    SupervisionCommandForm(const QString& objectName, const QString& caption,
                           const SupervisionCommandFrame& frame,
                           const SupervisionCommand::Context& context, QWidget* parent = nullptr);
    ~SupervisionCommandForm() override;

    SupervisionCommand& Command() { return command_; }

    QLabel* Label_Attente_Trans = nullptr;
    QLineEdit* Edit_Attente_Trans = nullptr;
    QPushButton* Button_Valide_Commande = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Button_Valide_CommandeClick();
    void ShowStatusLine(const QString& line, TStatusColour colour);

    SupervisionCommand command_;
    bool shown_ = false;
};

// The reader command form.
class TForm_Lecteurs : public SupervisionCommandForm {
    Q_OBJECT
public:
    TForm_Lecteurs(const SupervisionCommandFrame& frame, const SupervisionCommand::Context& context,
                   QWidget* parent = nullptr);
};

// The crisis-mode command form.
class TForm_Crise : public SupervisionCommandForm {
    Q_OBJECT
public:
    TForm_Crise(const SupervisionCommandFrame& frame, const SupervisionCommand::Context& context,
                QWidget* parent = nullptr);
};

} // namespace tess
