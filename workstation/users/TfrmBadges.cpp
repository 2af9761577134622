/*
 * Shows the site's identifiers as a list and runs sorting, typed filtering, enrolment, management,
 * deletion and recycling on it. A load turns the stored sort and filter choice and the operator's
 * sectors into a statement, reads the rows into `identifiers_`, then narrows them by the typed
 * digits into `shownRows_`, the index list that the items, the header count and the handlers work
 * from. Item positions therefore have to go through `IdentifierAt`, and a row pointer it gives
 * holds only until the next load. Recycling changes the database first and tells the controllers
 * after that, then the window is refreshed as at show.
 */
#include "workstation/users/TfrmBadges.h"

#include "common/PictureHelpers.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/link/TLoginFrame.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/ListItemDelegate.h"
#include "workstation/access/LiveUpdateSend.h"
#include "workstation/core/Rights.h"
#include "workstation/core/Session.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/IdentifierRecycling.h"
#include "workstation/users/TDialogIdentifiantGestion.h"
#include "workstation/users/TdlgBadgeEnrolement.h"
#include "workstation/users/TdlgBadgeTri.h"
#include "workstation/users/TfrmBadgeEdition.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>

namespace tess {

namespace {

// lstTextes 68 "identifiant", 69 "identifiants", 79 the delete question, 80 the recycle
// question, 82 the recycle error.
constexpr int kTextIdentifier = 68;
constexpr int kTextIdentifiers = 69;
constexpr int kTextDeleteQuestion = 79;
constexpr int kTextRecycleQuestion = 80;
constexpr int kTextRecycleFailed = 82;
constexpr int kItemHeight = 40;
const QString kRightsKey = QStringLiteral("settings_IDs");

ListWindowParameters IdentifierListParameters() {
    ListWindowParameters p;
    p.objectName = QStringLiteral("frmBadges");
    p.caption = QString::fromUtf8("Paramétrage identifiants");
    p.helpContext = 7001;
    p.singularText = kTextIdentifier;
    p.pluralText = kTextIdentifiers;
    p.rightsKey = kRightsKey;
    p.popupGate = ListWindowParameters::Gate::Disable;
    p.protectedId = -1; // every free identifier may go
    p.editorClass = QStringLiteral("TfrmBadgeEdition");
    // A free identifier is known to the controllers only through users: nothing is sent. One
    // given to a user since the list was read (from a user editor) stays his: the deletion is
    // refused and the reload shows its holder.
    p.deleteRow = [](TdmSite& site, qint32 id) { return site.DeleteFreeIdentifier(id); };
    return p;
}

} // namespace

TfrmBadges::TfrmBadges(QWidget* owner, Session* session, const AccessContext& context)
    : ListWindowBase(owner, session, context, IdentifierListParameters()) {
    SetDesignedClientSize(QSize(258, 428));
    // A view takes no ownership of its delegate, so the list is passed to the delegate's
    // constructor as well.
    DBAdvSmoothListBox1->setItemDelegate(new ListItemDelegate(DBAdvSmoothListBox1, kItemHeight));
    // Identifiers are created by the enrolment dialog only.
    ActionNouveau->setVisible(false);
    // Hiding the action is not the whole job: it is also taken out of both the bar and the menu
    // that hold it.
    ActionToolBar1->removeAction(ActionNouveau);
    PopupMenu1->removeAction(ActionNouveau);

    ImageList1.clear();
    for (const char* name : {"Trier_24x24", "Ajouter_24x24", "Enroler_24x24", "Supprimer_24x24",
                             "Ouvrir_24x24", "Recycler_24x24"})
        AddResourceBitmapToImageList(QString::fromLatin1(name), 24, 24, ImageList1);
    // Loads one picture through a list of its own, so an action's icon doesn't depend on positions
    // in `ImageList1`. A picture that can't be loaded gives an empty icon, and the action keeps
    // its text.
    const auto icon = [this](const char* name) {
        QPixmap picture;
        QList<QPixmap> one;
        if (AddResourceBitmapToImageList(QString::fromLatin1(name), 24, 24, one))
            picture = one.first();
        return QIcon(picture);
    };
    // The window is both parent of the action and context of the connection, so the handler, which
    // captures `this`, can't be called once the window is gone.
    const auto makeAction = [this](const char* name, const QString& text, auto handler) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    ActionUtilisateurTrier = makeAction("ActionUtilisateurTrier", QStringLiteral("Trier"),
                                        [this] { ActionUtilisateurTrierExecute(); });
    actionEnroler = makeAction("actionEnroler", QString::fromUtf8("Enrôler"),
                               [this] { actionEnrolerExecute(); });
    gestion = makeAction("gestion", QString::fromUtf8("Gérer"), [this] { gestionExecute(); });
    ActionRecycler = makeAction("ActionRecycler", QStringLiteral("Recycler"),
                                [this] { ActionRecyclerExecute(); });
    ActionUtilisateurTrier->setIcon(icon("Trier_24x24"));
    actionEnroler->setIcon(icon("Enroler_24x24"));
    gestion->setIcon(icon("Supprimer_24x24"));
    ActionRecycler->setIcon(icon("Recycler_24x24"));
    ActionToolBar1->addActions({ActionUtilisateurTrier, actionEnroler, gestion});
    // Inserted before "Supprimer", so the two entries that `PopupMenu1Popup` enables by holder
    // stand next to each other.
    PopupMenu1->insertAction(ActionSupprimer, ActionRecycler);

    edFilter->setMaxLength(64);
    connect(DBAdvSmoothListBox1, &QListView::clicked, this,
            [this](const QModelIndex& index) { DBAdvSmoothListBox1ItemClick(index.row()); });
}

// -------------------------------------------------------------------------- show and load

void TfrmBadges::FormShow() {
    // Runs at show and again after a recycling attempt. `Settings.Read` has to come before the
    // load, because the statement is built from `Tri` and `Filtre`; it also replaces a choice that
    // was kept in memory but not written.
    TForm_Maj_Auto_Centrales* live = Context().LiveUpdate();
    Label_Maj_Auto->setVisible(live && live->IsLinkEnabled());
    UpdateAddAction();
    Settings.Read();
    LoadIdentifiers();
}

// The limit itself still allows enrolment: with 19999 active identifiers "Enrôler" is enabled,
// with 20000 it is disabled. The right to add is needed in both cases, and "Gérer" follows the
// delete right whatever the count gives.
void TfrmBadges::UpdateAddAction() {
    qint32 active = 0;
    // An unknown count leaves "Enrôler" as it was.
    if (Context().site && Context().site->CountActiveIdentifiers(active))
        actionEnroler->setEnabled(active <= EnrolLimit && OperatorHasRight(RightAdd));
    gestion->setEnabled(OperatorHasRight(RightDelete));
}

bool TfrmBadges::LoadIdentifiers() {
    const FicheOperateur& record = OperatorRecord();
    const IdentifierListQuery::Statement statement = IdentifierListQuery::Build(
        Settings.Tri, Settings.Filtre, SiteOperator{record.Id, record.SectorMask});
    // Starts as a failure, so a missing site or a connection that won't open ends in the same
    // branch as a failed read.
    int code = SiteOperationSupport::OtherFailure;
    {
        // `false` keeps Qt from opening the connection by itself; the next test opens it when
        // needed, and the close below applies even if it was already open on entry.
        QSqlDatabase db = QSqlDatabase::database(ConnectionName(), false);
        QString refusal;
        if (Context().site && (db.isOpen() || DatabaseAttachment::Open(db, refusal)))
            code = IdentifierListQuery::Read(db, statement, identifiers_);
        // Nothing of the site stays held between two handlers.
        db.close();
    }
    // A failed load is silent and leaves the list empty.
    if (code != SiteOperationSupport::Success)
        identifiers_.clear();
    // Runs after a failure too: `shownRows_` holds indexes into the previous rows and must be
    // rebuilt once `identifiers_` is emptied.
    ShowIdentifiers();
    UpdateHeaderCaption();
    return code == SiteOperationSupport::Success;
}

// Rebuilds the shown rows from those in memory, without a query. If three identifiers are loaded
// and the first and third match, `shownRows_` is {0, 2} and list item 1 stands for
// `identifiers_[2]`.
void TfrmBadges::ShowIdentifiers() {
    shownRows_ = IdentifierListQuery::Matching(identifiers_, typed_);
    QList<ListRow> rows;
    rows.reserve(shownRows_.size());
    for (const int i : shownRows_)
        rows.append({identifiers_[i].number, identifiers_[i].id, QString()});
    ShowRows(rows);
}

// Turns a list position into its identifier. A position of -1 (nothing selected) or past the end
// gives null, which callers must test.
const IdentifierRow* TfrmBadges::IdentifierAt(int index) const {
    return index >= 0 && index < shownRows_.size() ? &identifiers_[shownRows_[index]] : nullptr;
}

QVariant TfrmBadges::ItemData(int index, int role) const {
    const IdentifierRow* row = IdentifierAt(index);
    return row ? IdentifierListQuery::ItemData(*row, role) : QVariant();
}

// Counts the shown rows, not the loaded ones, so `ShowIdentifiers` must have run before. 0 and 1
// take the singular text, 2 and more the plural; text 9 is added while a stored filter or typed
// digits narrow the list.
QString TfrmBadges::HeaderCaption() const {
    const int count = static_cast<int>(shownRows_.size());
    QString text = QString::number(count) + QLatin1Char(' ') +
                   MessageTable::Textes(count < 2 ? kTextIdentifier : kTextIdentifiers);
    if (IsFiltered())
        text += QLatin1Char(' ') + MessageTable::Textes(9);
    return text;
}

void TfrmBadges::UpdateHeaderCaption() {
    lblHeader->setText(HeaderCaption());
    // The header's fill runs down to orange while filtered, to silver otherwise.
    FillHeader(IsFiltered() ? QColor(255, 165, 0) : QColor(192, 192, 192));
}

void TfrmBadges::DBAdvSmoothListBox1FilterChange(const QString& text) {
    const QString digits = IdentifierListQuery::Digits(text);
    if (digits != text) {
        // The field shows the digits only.
        const QSignalBlocker quiet(edFilter);
        edFilter->setText(digits);
    }
    // The field accepts 64 characters, but just the first `FilterDigits` digits take part in the
    // match; further ones stay visible without effect.
    typed_ = digits.left(IdentifierListQuery::FilterDigits);
    ShowIdentifiers();
    UpdateHeaderCaption();
}

// -------------------------------------------------------------------------- items

void TfrmBadges::DBAdvSmoothListBox1ItemClick(int index) {
    const IdentifierRow* row = IdentifierAt(index);
    if (!row)
        return;
    // A click brings forward an editor already open for this identifier; it doesn't create one.
    if (QWidget* editor = FindEditor(row->id))
        EditionWindowLookup::BringToFront(editor);
}

QWidget* TfrmBadges::CreateEditor(qint32 id) {
    return new TfrmBadgeEdition(this, OwnerSession(), id, Context());
}

void TfrmBadges::PopupMenu1Popup(const QPoint& position) {
    ListWindowBase::PopupMenu1Popup(position);
    const IdentifierRow* row = IdentifierAt(SelectedIndex);
    // "Recycler" for an assigned identifier, "Supprimer" for a free one, each with its right.
    // One whose user row is gone is both: recycling releases it, and it may go.
    ActionRecycler->setEnabled(row && row->holder != 0 && OperatorHasRight(RightModify));
    ActionSupprimer->setEnabled(row && !row->HasHolder() && OperatorHasRight(RightDelete));
}

// Delete does what the holder calls for: recycle if there is one, delete otherwise. An identifier
// whose user row is gone counts as free here, so the key deletes it, although the menu offers both
// actions.
void TfrmBadges::DBAdvSmoothListBox1KeyDown(int key) {
    if (key != Qt::Key_Delete)
        return;
    const int index = DBAdvSmoothListBox1->currentIndex().row();
    const IdentifierRow* row = IdentifierAt(index);
    if (!row)
        return;
    // The recycle action reads `SelectedIndex`, not the list's current item, so the two are
    // aligned before it is called.
    SelectedIndex = index;
    if (row->HasHolder()) {
        if (OperatorHasRight(RightModify))
            ActionRecyclerExecute();
    } else if (OperatorHasRight(RightDelete)) {
        ActionSupprimerExecute();
    }
}

// The question is a fixed text, so the label passed in isn't used. Without a message sink nobody
// can answer, and the deletion counts as refused.
bool TfrmBadges::ConfirmDeletion(const QString&) {
    return Context().messages &&
           Context().messages->Question(MessageTable::Textes(kTextDeleteQuestion),
                                        MessageButtons::YesNo) == MessageAnswer::Yes;
}

// -------------------------------------------------------------------------- recycle

void TfrmBadges::ActionRecyclerExecute() {
    const IdentifierRow* current = IdentifierAt(SelectedIndex);
    if (!current || current->holder == 0 || !Context().site)
        return;
    // A copy, because `current` points into `identifiers_`, which a reload during the question
    // would replace, and because the command to the controllers still needs the former holder
    // after the recycling.
    const IdentifierRow row = *current;
    if (RefusedWhileBusy())
        return;
    if (!Context().messages ||
        Context().messages->Question(MessageTable::Textes(kTextRecycleQuestion),
                                     MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    if (!IdentifierRecycling::Recycle(*Context().site, row.id, row.holder)) {
        Context().messages->Error(MessageTable::Textes(kTextRecycleFailed));
    } else if (LiveUpdateOn() && row.HasHolder()) {
        // A user row that is gone has nothing on the controllers to take it from.
        SendIdentifierCommand(row);
    }
    // Reloads after success and failure alike, so the list shows what the table now holds; a
    // refused question has already returned without a reload.
    FormShow();
}

// Takes the row as it was before recycling: its holder, type and number address the command, while
// the status sent is `RecycledStatus`.
void TfrmBadges::SendIdentifierCommand(const IdentifierRow& row) {
    TForm_Maj_Auto_Centrales* live = Context().LiveUpdate();
    if (!live)
        return;
    // The lambda captures locals by reference, so it must have run before this method returns. The
    // label and the targets are set ahead of `Send`.
    HandOverToLiveUpdate(*live, Context().messages, [&] {
        live->RecordLabel = row.holderLabel;
        live->LoadTargets();
        return live->Send(IdentifierRecycling::Command(row.type,
                                                       IdentifierRecycling::RecycledStatus,
                                                       row.holder, row.number),
                          lmStandard, 0);
    });
}

// -------------------------------------------------------------------------- tools

void TfrmBadges::ActionUtilisateurTrierExecute() {
    TdlgBadgeTri dialog(Owner());
    dialog.SetFiltre(Settings.Filtre);
    dialog.SetTri(Settings.Tri);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The choice applies to this window at once, even if the load then fails; in that case the
    // stored one comes back at the next show.
    Settings.Tri = dialog.Tri();
    Settings.Filtre = dialog.Filtre();
    // Kept for the next show only when they gave a list.
    if (LoadIdentifiers())
        Settings.Write();
}

// The inner block destroys the dialog before the refresh. How it was closed isn't tested:
// identifiers may have been enrolled anyway, so the limit is checked again and the list reloaded.
void TfrmBadges::actionEnrolerExecute() {
    {
        TdlgBadgeEnrolement dialog(Owner(), OwnerSession(), Context(), EnrolmentSeams);
        dialog.exec();
    }
    UpdateAddAction();
    LoadIdentifiers();
}

void TfrmBadges::gestionExecute() {
    if (OpenManagement) {
        // A function set here has to return after its dialog has closed, since the count and the
        // list are refreshed straight after the call.
        OpenManagement(Owner());
    } else {
        TDialogIdentifiantGestion dialog(Owner(), OwnerSession(), Context());
        dialog.exec();
    }
    UpdateAddAction();
    LoadIdentifiers();
}

} // namespace tess
