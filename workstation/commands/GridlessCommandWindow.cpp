/*
 * Builds the common part of a command window and leaves two decisions to the derived class: what
 * the validate button does and what follows a dispatch. The right to command is read once in the
 * constructor and applied twice, by holding controls disabled and by a test on the click. The end
 * of a dispatch comes back as a window message through event().
 */
#include "workstation/commands/GridlessCommandWindow.h"

#include "common/platform/WindowMessages.h"
#include "workstation/commands/CommandRightGate.h"
#include "workstation/commands/CommandWindowLook.h"
#include "workstation/commands/TFrameExploitation.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tess {

GridlessCommandWindow::GridlessCommandWindow(QWidget* owner, Session* session,
                                             const CommandContext& context, const QString& name,
                                             const QStringList& texts)
    : QDialog(owner), session_(session), context_(context),
      mayCommand_(context.MayCommand(session)) {
    setObjectName(name);
    ApplyCommandWindowLook(*this);

    // Messages() dereferences context_.messages, so the context must carry a message sink.
    FrameExploitation = new TFrameExploitation(Messages(), context_.database, this);
    Label_Cde_Gestion_Crise = new QLabel(this);
    Label_Cde_Gestion_Crise->setObjectName(QStringLiteral("Label_Cde_Gestion_Crise"));
    Label_Cde_Gestion_Crise->setAlignment(Qt::AlignCenter);
    QFont bold = Label_Cde_Gestion_Crise->font();
    bold.setBold(true);
    bold.setPointSize(12);
    Label_Cde_Gestion_Crise->setFont(bold);
    // The button starts disabled and is not put in the layout here; MainLayout() gives derived
    // windows the layout to add to.
    Button_Valide_Commande = new QPushButton(QStringLiteral("Valider la commande"), this);
    Button_Valide_Commande->setObjectName(QStringLiteral("Button_Valide_Commande"));
    Button_Valide_Commande->setEnabled(false);
    connect(Button_Valide_Commande, &QPushButton::clicked, this, [this] {
        // Tested again on the click, so an enabled button still commands nothing without the
        // right.
        if (mayCommand_)
            Button_Valide_CommandeClick();
    });
    Texts = new QListWidget(this);
    Texts->addItems(texts);
    Texts->hide();

    mainLayout_ = new QVBoxLayout(this);
    mainLayout_->addWidget(FrameExploitation);
    mainLayout_->addWidget(Label_Cde_Gestion_Crise);
    HoldWithoutRight(Button_Valide_Commande);
}

void GridlessCommandWindow::HoldWithoutRight(QWidget* control) {
    if (mayCommand_)
        return;
    // One gate, made at the first held control, serves the whole window; with the right it stays
    // null.
    if (!gate_)
        gate_ = new CommandRightGate(this);
    gate_->Hold(control);
}

GridlessCommandWindow::~GridlessCommandWindow() = default;

QString GridlessCommandWindow::Text(int index) const {
    // An index outside the list has no item and gives an empty text.
    const QListWidgetItem* item = Texts->item(index);
    return item ? item->text() : QString();
}

void GridlessCommandWindow::ShowLabel(const QString& text, const QColor& colour) {
    QPalette labelPalette = Label_Cde_Gestion_Crise->palette();
    labelPalette.setColor(QPalette::WindowText, colour);
    Label_Cde_Gestion_Crise->setPalette(labelPalette);
    Label_Cde_Gestion_Crise->setText(text);
}

bool GridlessCommandWindow::event(QEvent* event) {
    if (WindowMessageEvent::MessageOf(event) == WM_COMMAND_DISPATCH_DONE) {
        OnDispatchDone();
        return true;
    }
    return QDialog::event(event);
}

} // namespace tess
