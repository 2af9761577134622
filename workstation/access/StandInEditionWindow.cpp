/*
 * Builds a window that shows a centred placeholder label and carries a tag and a record id, and
 * asks before it closes while its public Modified flag is set.
 */
#include "workstation/access/StandInEditionWindow.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/core/PlaceholderWindows.h"
#include "workstation/core/TfrmParentChild.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tess {

namespace {
// lstTextes 27 "Voulez-vous enregistrer les modifications ?".
constexpr int kTextSaveQuestion = 27;
} // namespace

// The QWidget parent is null, so the window is top level and the owner does not delete it. owner_
// turns null if the owner is destroyed first; messages_ is a plain pointer and must still be valid
// at close.
StandInEditionWindow::StandInEditionWindow(QWidget* owner, Session* session, qint32 recordId,
                                           MessageSink* messages, const QString& name,
                                           const QString& caption)
    : QWidget(nullptr), owner_(owner), session_(session), recordId_(recordId), messages_(messages) {
    setObjectName(name);
    setWindowTitle(caption);
    TfrmParentChild::SetTagOf(this, TfrmParentChild::EditionWindowTag);
    setProperty(EditionWindowLookup::RecordIdProperty, recordId);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(PlaceholderText, this);
    label->setObjectName(QStringLiteral("lblPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    resize(420, 300);
}

void StandInEditionWindow::closeEvent(QCloseEvent* event) {
    if (Modified && messages_) {
        const MessageAnswer answer = messages_->Question(MessageTable::Textes(kTextSaveQuestion),
                                                         MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel) {
            event->ignore();
            return;
        }
    }
    // Reached after Yes or No, and also without a sink; clearing the flag keeps a later close from
    // asking again.
    Modified = false;
    event->accept();
}

} // namespace tess
