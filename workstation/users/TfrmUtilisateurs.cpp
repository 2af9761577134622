/*
 * Lists the users of the open site and starts the work done on them: sorting, import, export,
 * printing, editing and deletion. Showing the window reads the settings, and LoadUsers turns them
 * and the operator's sectors into a statement, then fills users_, the base class's rows and the
 * picture numbers. These three share one order, so an item's index addresses them all, and they
 * must be replaced together. Sorting and importing end in another LoadUsers, while the printed
 * list is built from the settings and not from the users read.
 */
#include "workstation/users/TfrmUtilisateurs.h"

#include "common/link/TLoginFrame.h"
#include "common/platform/MessageSink.h"
#include "common/records/TUserRecord.h"
#include "common/texts/MessageTable.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/ListItemDelegate.h"
#include "workstation/core/Rights.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/TFormUtilisateurExport.h"
#include "workstation/users/TdlgUtilisateurTri.h"
#include "workstation/users/TfrmUtilisateurEditionM.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>

namespace tess {

namespace {

// lstTextes 115 "utilisateur", 116 "utilisateurs", 122 "Veuillez fermer toutes les fenêtres de
// paramétrage utilisateur".
constexpr int kTextUser = 115;
// Used for two users or more; zero and one take the singular.
constexpr int kTextUsers = 116;
constexpr int kTextCloseUserEditors = 122;
constexpr int kItemHeight = 78;
// Compared with the class name found on open windows, so it must stay equal to the editor's class
// name, or open editors are no longer recognised.
const QString kEditorClass = QStringLiteral("TfrmUtilisateurEditionM");

// Gathers what the shared list window needs to handle users: texts, rights key, protected record,
// editor class and the way a row is deleted.
ListWindowParameters UserListParameters() {
    ListWindowParameters p;
    p.objectName = QStringLiteral("frmUtilisateurs");
    p.caption = QString::fromUtf8("Paramétrage utilisateurs");
    p.helpContext = 7002;
    p.singularText = kTextUser;
    p.pluralText = kTextUsers;
    p.rightsKey = QStringLiteral("settings_users");
    p.protectedId = 1; // the built-in administrator user
    p.newRecordId = 0;
    p.editorClass = kEditorClass;
    // The user's rows, his personal codes and the ownership of his other identifiers go in one
    // transaction.
    p.deleteRow = [](TdmSite& site, qint32 number) {
        return site.DeleteUserWithIdentifiers(number);
    };
    // A refused deletion leaves the list as it was.
    p.reloadAfterFailedDeletion = false;
    return p;
}

// Restores the cursor whatever ends the load.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; tying them to a
    // scope covers early returns too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Adapts the base class's list and toolbar to users and creates the extra actions. Nothing is read
// from the site here; that waits for FormShow.
TfrmUtilisateurs::TfrmUtilisateurs(QWidget* owner, Session* session, const UsersContext& context)
    : ListWindowBase(owner, session, context.access, UserListParameters()), usersContext_(context) {
    SetDesignedClientSize(QSize(324, 612));
    // The object name differs from the member's name, so a search by object name must ask for
    // "DBAdvSmoothListBox2".
    DBAdvSmoothListBox1->setObjectName(QStringLiteral("DBAdvSmoothListBox2"));
    DBAdvSmoothListBox1->setItemDelegate(new ListItemDelegate(DBAdvSmoothListBox1, kItemHeight));
    ActionNouveau->setObjectName(QStringLiteral("ActionUtilisateurAjouter"));
    // Read once, at construction, and passed on to the item texts and the reports. Without an
    // application module it is false.
    spanish_ = context.access.application &&
               context.access.application->LanguageCode() == QLatin1String("ESP");

    // The window is the parent of each action and frees it. The object name is set from the same
    // text as the member's name.
    const auto makeAction = [this](const char* name, const QString& text, auto handler) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    ActionUtilisateurTrier = makeAction("ActionUtilisateurTrier", QStringLiteral("Trier"),
                                        [this] { ActionUtilisateurTrierExecute(); });
    ActionUtilisateurImporter = makeAction("ActionUtilisateurImporter", QStringLiteral("Importer"),
                                           [this] { ActionUtilisateurImporterExecute(); });
    ImprimerAction = makeAction("ImprimerAction", QStringLiteral("Imprimer"),
                                [this] { ImprimerActionExecute(); });
    Outils = makeAction("Outils", QStringLiteral("&Outils"), [this] { OutilsExecute(); });
    Exporter = makeAction("Exporter", QStringLiteral("Exporter"), [this] { Exporter1Click(); });
    I1 = makeAction("I1", QStringLiteral("Imprimer"), [this] { I1Click(); });
    // The toolbar gets only "Outils", which opens PopupMenu2 with the sort, import, print and
    // export actions. I1 goes to PopupMenu1 because it prints the sheet of the selected user.
    ActionToolBar1->addAction(Outils);
    PopupMenu1->addAction(I1);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addActions(
        {ActionUtilisateurTrier, ActionUtilisateurImporter, ImprimerAction, Exporter});

    connect(DBAdvSmoothListBox1, &QListView::clicked, this,
            [this](const QModelIndex& index) { DBAdvSmoothListBox2ItemClick(index.row()); });
}

// -------------------------------------------------------------------------- show and load

void TfrmUtilisateurs::FormShow() {
    // The database server away: one plain refusal, as every list (ListWindowBase::FormShow).
    if (!Context().DatabasesAvailable()) {
        CloseAloneAtNextClose();
        // Queued, so that the window closes from the event loop after FormShow has returned, not
        // in the middle of being shown.
        QMetaObject::invokeMethod(this, &TfrmParentChild::CloseWindow, Qt::QueuedConnection);
        return;
    }
    TForm_Maj_Auto_Centrales* live = Context().LiveUpdate();
    Label_Maj_Auto->setVisible(live && live->IsLinkEnabled());
    // Must come before LoadUsers, which builds its statement from these settings.
    Settings.Read();
    LoadUsers();
    UpdateAddAction();
}

// Reads the users and replaces the rows, picture numbers and header. The display is refreshed even
// after a failure; only the result, true for a complete read, tells the caller.
bool TfrmUtilisateurs::LoadUsers() {
    WaitCursor wait;
    filtered_ = false;
    const FicheOperateur& record = OperatorRecord();
    // The operator's id and sector mask go into the statement along with the sort and filter.
    statement_ = UserListQuery::Build(Settings, SiteOperator{record.Id, record.SectorMask});
    // Starts as a failure, so that a missing site module or a closed connection also returns
    // false.
    int code = SiteOperationSupport::OtherFailure;
    if (Context().site) {
        QSqlDatabase& db = Context().site->IBDatabase1();
        if (db.isOpen())
            code = UserListQuery::Read(db, statement_, users_);
        else
            users_.clear();
    }
    filtered_ = statement_.filtered;
    // A failed read is silent: the list shows what was read before the failure.
    QList<ListRow> rows;
    // Filled in the order of users_, because ItemData asks for a picture by the item's index and
    // not by user number.
    QList<qint32> numbers;
    rows.reserve(users_.size());
    numbers.reserve(users_.size());
    for (const UserRow& user : users_) {
        rows.append({UserListQuery::Caption(user), user.number, QString()});
        numbers.append(user.number);
    }
    // Photos are read again: one may have changed since the last load.
    pictures_.Reset(std::move(numbers));
    // Comes after the picture reset: the items painted from here on ask for pictures by their new
    // index.
    ShowRows(rows);
    UpdateHeaderCaption();
    return code == SiteOperationSupport::Success;
}

// Called for each item the view paints, so a picture is read only when it is asked for. An index
// outside users_ is left to the base class.
QVariant TfrmUtilisateurs::ItemData(int index, int role) const {
    // The caption of the item is the one listed (`Rows()`), the rest comes from the user read.
    if (role == Qt::DisplayRole || index < 0 || index >= users_.size())
        return ListWindowBase::ItemData(index, role);
    if (role == ListItemDelegate::PictureRole) {
        if (!Context().site || !Context().site->IBDatabase1().isOpen())
            return QVariant();
        const QPixmap picture = pictures_.Picture(Context().site->IBDatabase1(), index);
        // A user without a picture gives an empty value instead of a null pixmap.
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    return UserListQuery::ItemData(users_[index], role, spanish_);
}

void TfrmUtilisateurs::FormClose(CloseAction& action) {
    // The pictures' statement is freed while the site's connection is still open.
    if (Context().site)
        pictures_.Close(Context().site->IBDatabase1());
    ListWindowBase::FormClose(action);
}

// The singular covers zero as well: 0 and 1 give "utilisateur", 2 gives "utilisateurs". A filtered
// list gets one more text after the count.
QString TfrmUtilisateurs::HeaderCaption() const {
    const int count = static_cast<int>(Rows().size());
    QString text = QString::number(count) + QLatin1Char(' ') +
                   MessageTable::Textes(count < 2 ? kTextUser : kTextUsers);
    if (filtered_)
        text += QLatin1Char(' ') + MessageTable::Textes(9);
    return text;
}

void TfrmUtilisateurs::UpdateHeaderCaption() {
    lblHeader->setText(HeaderCaption());
    // The header's fill runs down to orange while the list is filtered.
    FillHeader(filtered_ ? QColor(255, 165, 0) : QColor(231, 234, 238));
}

// Asks the site for the number of users instead of counting the rows, which a filter can shorten.
// With 9999 users adding and importing are still offered, with 10000 they are not. Each action
// also needs its own right, and the export does not depend on the count.
void TfrmUtilisateurs::UpdateAddAction() {
    qint32 count = 0;
    // An unknown count offers neither: the capacity cannot be vouched for.
    const bool room = Context().site && Context().site->CountUsers(count) && count < UserCapacity;
    ActionNouveau->setVisible(room && OperatorHasRight(RightAdd));
    ActionUtilisateurImporter->setVisible(room && OperatorHasRight(RightImportExport));
    // The export writes every listed user's personal data to a file.
    Exporter->setVisible(OperatorHasRight(RightImportExport));
}

// -------------------------------------------------------------------------- items

void TfrmUtilisateurs::DBAdvSmoothListBox1FilterChange(const QString& text) {
    // Selects the first item whose caption holds the text; nothing is filtered or read again.
    if (text.isEmpty())
        return;
    // Case does not matter and the text may stand anywhere in the caption. Without a match the
    // selection stays where it is.
    for (int i = 0; i < Rows().size(); ++i) {
        if (Rows()[i].label.contains(text, Qt::CaseInsensitive)) {
            DBAdvSmoothListBox1->setCurrentIndex(DBAdvSmoothListBox1->model()->index(i, 0));
            return;
        }
    }
}

// A click only brings forward an editor already open for this user; it does not open one.
void TfrmUtilisateurs::DBAdvSmoothListBox2ItemClick(int index) {
    const ListRow* row = RowAt(index);
    if (!row)
        return;
    if (QWidget* editor = FindEditor(row->id))
        EditionWindowLookup::BringToFront(editor);
}

QWidget* TfrmUtilisateurs::CreateEditor(qint32 id) {
    return new TfrmUtilisateurEditionM(this, OwnerSession(), id, Context());
}

// Looks at the MDI children of the home window, whichever user they show. Without an MDI area the
// answer is no.
bool TfrmUtilisateurs::AnyUserEditorOpen() const {
    QMdiArea* area = MdiAreaOf(Owner());
    if (!area)
        return false;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->widget() && EditionWindowLookup::ClassNameOf(sub->widget()) == kEditorClass)
            return true;
    return false;
}

// -------------------------------------------------------------------------- deletion

bool TfrmUtilisateurs::ConfirmDeletion(const QString&) {
    // Without a message sink the question cannot be asked, and the answer counts as no.
    return Context().messages && Context().messages->Question(
                                     QString::fromUtf8("Voulez-vous supprimer cet utilisateur ?"),
                                     MessageButtons::YesNo) == MessageAnswer::Yes;
}

// Tells the controllers that the user is gone. The label and the targets are set on the live
// update before Send; without a live update nothing is sent.
void TfrmUtilisateurs::SendDeleteRecord(qint32 id, const QString& label) {
    TForm_Maj_Auto_Centrales* live = Context().LiveUpdate();
    if (!live)
        return;
    // The live update names the user by his label, not by the caption of his item.
    QString recordLabel = label;
    // If the number is not among the users last read, the label passed in is kept.
    for (const UserRow& user : users_)
        if (user.number == id)
            recordLabel = user.label;
    live->RecordLabel = recordLabel;
    live->LoadTargets();
    live->Send(TUserRecord::DeleteFrame(id), lmUserDelete, 0);
}

// -------------------------------------------------------------------------- tools

void TfrmUtilisateurs::ActionUtilisateurTrierExecute() {
    TdlgUtilisateurTri dialog(Owner(), Context().site);
    // The dialog works on a copy, so cancelling leaves the current sort and filter as they were.
    dialog.Settings = Settings;
    if (dialog.exec() != QDialog::Accepted)
        return;
    Settings = dialog.Settings;
    // Kept for the next show only when they gave a list.
    if (LoadUsers())
        Settings.Write();
}

// Refused while any user editor is open, whichever user it shows.
void TfrmUtilisateurs::ActionUtilisateurImporterExecute() {
    if (AnyUserEditorOpen()) {
        if (Context().messages)
            Context().messages->Information(MessageTable::Textes(kTextCloseUserEditors));
        return;
    }
    if (usersContext_.importWizard) {
        if (QDialog* wizard = usersContext_.importWizard(Owner())) {
            wizard->exec();
            // The factory hands the wizard over to this method, which must delete it; a null
            // result means there is nothing to run.
            delete wizard;
        }
    }
    // Runs whatever the wizard's result, so that users it may have added appear in the list.
    LoadUsers();
}

void TfrmUtilisateurs::ImprimerActionExecute() {
    if (!Context().site)
        return;
    const FicheOperateur& record = OperatorRecord();
    // Passes the settings and the operator's sectors instead of the rows, so the report makes its
    // own selection.
    Reports.PrintList(Context().site->ConnexionSite(), Settings,
                      SiteOperator{record.Id, record.SectorMask}, spanish_, Owner());
}

// Prints the sheet of the selected user; without a selected row or a site module it does nothing.
void TfrmUtilisateurs::I1Click() {
    const ListRow* row = RowAt(SelectedIndex);
    if (!row || !Context().site)
        return;
    const FicheOperateur& record = OperatorRecord();
    Reports.PrintSheet(Context().site->ConnexionSite(), row->id,
                       SiteOperator{record.Id, record.SectorMask}, spanish_, Owner());
}

// For a home window at (100, 50) the menu opens at (180, 140). Without a home window the offsets
// serve as the position.
QPoint TfrmUtilisateurs::OutilsPosition() const {
    const QWidget* home = Owner();
    return home ? QPoint(home->x() + 80, home->y() + 90) : QPoint(80, 90);
}

void TfrmUtilisateurs::OutilsExecute() {
    // popup returns at once; the chosen action runs later through its own triggered signal.
    PopupMenu2->popup(OutilsPosition());
}

void TfrmUtilisateurs::Exporter1Click() {
    // Tested again here because UpdateAddAction only hides the action, and the slot can be called
    // directly.
    if (!OperatorHasRight(RightImportExport))
        return;
    TFormUtilisateurExport window(this, OwnerSession(), Context());
    window.exec();
}

} // namespace tess
