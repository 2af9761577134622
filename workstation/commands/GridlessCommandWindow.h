#pragma once

#include "workstation/commands/CommandContext.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace tess {

class CommandRightGate;
class MessageSink;
class Session;
class TFrameExploitation;

// A command window without a grid (the crisis mode, the factory commands of one controller):
// the command windows' make-up, the embedded command frame at the top, a centred label, the
// window's texts in a hidden list and "Valider la commande"; the end of every dispatch of its
// own frame (WM_COMMAND_DISPATCH_DONE) goes to OnDispatchDone.
class GridlessCommandWindow : public QDialog {
    Q_OBJECT
public:
    ~GridlessCommandWindow() override;

    Session* OwnerSession() const { return session_; }

    TFrameExploitation* FrameExploitation = nullptr;
    QLabel* Label_Cde_Gestion_Crise = nullptr;
    QPushButton* Button_Valide_Commande = nullptr;
    QListWidget* Texts = nullptr;

protected:
    GridlessCommandWindow(QWidget* owner, Session* session, const CommandContext& context,
                          const QString& name, const QStringList& texts);

    virtual void OnDispatchDone() = 0;
    virtual void Button_Valide_CommandeClick() = 0;

    // Keeps a command control disabled for an operator who may only consult the window's key
    // ("Valider la commande" is held from the start; a window holds its choices too).
    void HoldWithoutRight(QWidget* control);
    // The text of the window's hidden list at `index`.
    QString Text(int index) const;
    // The centred label in a colour of its own.
    void ShowLabel(const QString& text, const QColor& colour);
    MessageSink& Messages() const { return *context_.messages; }
    const CommandContext& Context() const { return context_; }
    QVBoxLayout* MainLayout() const { return mainLayout_; }

    bool event(QEvent* event) override;

private:
    Session* session_;
    CommandContext context_;
    QVBoxLayout* mainLayout_ = nullptr;
    // RightModify on the window's key, read as the window is made.
    bool mayCommand_ = false;
    CommandRightGate* gate_ = nullptr;
};

} // namespace tess
