/*
 * Passes frames to a dispatcher for the controllers and refuses further saves until the outcome
 * has been reported. Send wraps BeginBatch, QueueFrame and StartBatch for a single frame; a caller
 * with several frames uses the three in that order. The dispatcher then comes back through window
 * messages: event answers one by connecting the current controller and the other with EndDispatch,
 * which reports the result and clears Busy. Busy is the state shared between BeginBatch, which
 * sets it, and CanSave, which reads it.
 */
#include "workstation/link/TForm_Maj_Auto_Centrales.h"

#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/MessageTable.h"
#include "workstation/link/StatusLine.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QVBoxLayout>

namespace tess {

TForm_Maj_Auto_Centrales* Form_Maj_Auto_Centrales = nullptr;

namespace {

// lstTextes 172: "Recommencez, centrales non accessibles".
constexpr int kTextControllersBusy = 172;

} // namespace

TForm_Maj_Auto_Centrales::TForm_Maj_Auto_Centrales(MessageSink& sink,
                                                   std::function<QSqlDatabase()> database,
                                                   QWidget* owner)
    : QWidget(owner), sink_(sink), database_(std::move(database)) {
    setObjectName(QStringLiteral("Form_Maj_Auto_Centrales"));
    setWindowTitle(QString::fromUtf8("Mise à jour automatique des centrales"));

    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(QStringLiteral("Messages centrales"), this);
    Edit_Attente_Trans = new QLineEdit(QStringLiteral("Attente de transmission"), this);
    Edit_Attente_Trans->setObjectName(QStringLiteral("Edit_Attente_Trans"));
    Edit_Attente_Trans->setReadOnly(true);
    ListBoxMaj_Auto_Centrales = new QListWidget(this);
    ListBoxMaj_Auto_Centrales->setObjectName(QStringLiteral("ListBoxMaj_Auto_Centrales"));
    // The order must match enum Text, whose values are used as row numbers: txtUpdateDone is 3 and
    // picks the fourth entry, "Mise à jour exécutée". An entry inserted in the middle shifts the
    // texts after it.
    ListBoxMaj_Auto_Centrales->addItems({
        QStringLiteral("BD erreur centrales"),
        QStringLiteral("BD erreur identifications"),
        QStringLiteral("BD erreur Connexion"),
        QString::fromUtf8("Mise à jour exécutée"),
        QString::fromUtf8("Erreur mise à jour paramétrage"),
        QStringLiteral(" vers centrales"),
    });
    ListBoxMaj_Auto_Centrales->hide();
    layout->addWidget(label_);
    layout->addWidget(Edit_Attente_Trans);
    layout->addWidget(ListBoxMaj_Auto_Centrales);

    // Both steps of a dispatch come back to this window, after the handler that posted them.
    dispatcher_.SetMessageTargets(this, WM_NEXT_CONTROLLER_UPDATE, this, WM_UPDATE_DISPATCH_DONE);
    connect(&dispatcher_, &TControllerDispatcher::StatusChanged, this,
            &TForm_Maj_Auto_Centrales::ShowStatusLine);
    hide();
}

TForm_Maj_Auto_Centrales::~TForm_Maj_Auto_Centrales() {
    // dispatcher_ is a member, destroyed after this body has run; a status it emitted by then
    // would reach ShowStatusLine on a window already being torn down.
    dispatcher_.disconnect(this);
    if (Form_Maj_Auto_Centrales == this)
        Form_Maj_Auto_Centrales = nullptr;
}

QString TForm_Maj_Auto_Centrales::Texte(Text index) const {
    // item() gives null for a row outside the list, so an unknown index yields an empty text.
    const QListWidgetItem* item = ListBoxMaj_Auto_Centrales->item(index);
    return item ? item->text() : QString();
}

bool TForm_Maj_Auto_Centrales::IsLinkEnabled() {
    return dispatcher_.IsLinkEnabled(database_(), sink_, Texte(txtReadConnexionFailed));
}

void TForm_Maj_Auto_Centrales::LoadTargets() {
    // The connexion text goes before the identification text here, the reverse of their order in
    // enum Text.
    dispatcher_.LoadTargets(database_(), sink_, Texte(txtReadCentralesFailed),
                            Texte(txtReadConnexionFailed), Texte(txtReadIdentificationFailed));
}

bool TForm_Maj_Auto_Centrales::Send(const QByteArray& frame, int loginMode, int controller) {
    if (!BeginBatch())
        return false;
    // BeginBatch has already set Busy, and without StartBatch no end message would clear it, so a
    // refused frame must release it here or CanSave would keep refusing.
    if (!QueueFrame(frame, loginMode, controller)) {
        Busy = false;
        return false;
    }
    StartBatch();
    return true;
}

bool TForm_Maj_Auto_Centrales::BeginBatch() {
    // A second dispatch would clear the queue and the answers of the one under way.
    if (Busy || dispatcher_.IsDispatching())
        return false;
    Busy = true;
    return dispatcher_.BeginDispatch();
}

bool TForm_Maj_Auto_Centrales::QueueFrame(const QByteArray& frame, int loginMode, int controller) {
    return dispatcher_.QueueFrame(frame, loginMode, controller);
}

void TForm_Maj_Auto_Centrales::StartBatch() {
    dispatcher_.StartDispatch();
}

bool TForm_Maj_Auto_Centrales::CanSave() {
    if (!Busy)
        return true;
    sink_.Information(MessageTable::Textes(kTextControllersBusy));
    return false;
}

void TForm_Maj_Auto_Centrales::ShowStatusLine(const QString& line, TStatusColour colour) {
    // The tess:: prefix is needed: inside the class the plain name finds this two-argument method,
    // which hides the free function.
    tess::ShowStatusLine(Edit_Attente_Trans, line, colour);
}

void TForm_Maj_Auto_Centrales::EndDispatch() {
    if (dispatcher_.AllAcknowledged()) {
        dispatcher_.ShowStatus(Texte(txtUpdateDone), TStatusColour::WindowText);
    } else {
        // The parts are joined without added spaces, so " vers centrales" brings its own. The
        // second line is whatever status the dispatcher last showed, read back from the edit
        // field.
        sink_.Information(Texte(txtFailureBoxFirst) + RecordLabel + Texte(txtFailureBoxSecond) +
                          QLatin1Char('\n') + Edit_Attente_Trans->text());
    }
    // Kept on until here, not cleared at the failure itself: a save accepted between the
    // failure and this message would start a dispatch that this message then ended.
    Busy = false;
}

bool TForm_Maj_Auto_Centrales::event(QEvent* event) {
    switch (WindowMessageEvent::MessageOf(event)) {
    case WM_NEXT_CONTROLLER_UPDATE:
        dispatcher_.ConnectCurrent();
        return true;
    case WM_UPDATE_DISPATCH_DONE:
        EndDispatch();
        return true;
    default:
        return QWidget::event(event);
    }
}

} // namespace tess
