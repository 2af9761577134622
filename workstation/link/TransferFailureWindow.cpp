/*
 * Shows the outcome of a transfer in a dialog that can be filled again and again. The constructor
 * builds the widgets once, and Show replaces the heading and the lines through TransferFailureList
 * before bringing the window forward.
 */
#include "workstation/link/TransferFailureWindow.h"

#include "common/texts/TextTranslation.h"
#include "workstation/link/TransferFailureList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tess {

TransferFailureWindow::TransferFailureWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TransferFailureWindow"));
    setWindowTitle(TextTranslation::Localised(QStringLiteral("Éléments non transférés")));
    Label_Fin = new QLabel(this);
    Label_Fin->setWordWrap(true);
    ListBox_Echecs = new QListWidget(this);
    ListBox_Echecs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Button_Fermer = new QPushButton(TextTranslation::Localised(QStringLiteral("Fermer")), this);
    // accept hides the dialog without deleting it, so a later Show can reuse the same widgets.
    connect(Button_Fermer, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button_Fermer);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label_Fin);
    layout->addWidget(ListBox_Echecs, 1);
    layout->addLayout(buttons);
    resize(560, 320);
}

void TransferFailureWindow::Show(const QString& endText, bool success,
                                 const QList<TRecordReport::Note>& notes) {
    Label_Fin->setText(TransferFailureList::Heading(endText, success));
    // addItems appends, so the lines of the previous transfer must go first.
    ListBox_Echecs->clear();
    ListBox_Echecs->addItems(TransferFailureList::Lines(notes));
    // show returns at once and does not block the caller. On a window already open it changes
    // nothing, hence the raise and the activation after it.
    show();
    raise();
    activateWindow();
}

} // namespace tess
