/*
 * Runs a list window over one table: reading, filtering, showing, opening, adding and deleting
 * rows. FormShow and each change of the filter text call LoadRows, which reads into `read_`;
 * ShowRows then filters that into `shown_` and resets the model, which asks ItemData for each
 * value. Item indices refer to `shown_`, so they lose their meaning when it is refilled. The
 * popup, a double click and the Delete key set `SelectedIndex` before they lead to an action, and
 * the open and delete actions work on that row. Deletion ends in FormShow, which refreshes
 * everything.
 */
#include "workstation/access/ListWindowBase.h"

#include "common/PictureHelpers.h"
#include "common/link/TLoginFrame.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/ListItemDelegate.h"
#include "workstation/access/ListRowsModel.h"
#include "workstation/core/Rights.h"
#include "workstation/core/Session.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPalette>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace tess {

namespace {

// lstTextes 3 "Erreur de lecture des données", 6 "Erreur pendant la suppression",
// 172 "Recommencez, centrales non accessibles".
constexpr int kTextReadFailed = 3;
constexpr int kTextDeleteFailed = 6;
constexpr int kTextControllersBusy = 172;

} // namespace

ListWindowBase::ListWindowBase(QWidget* owner, Session* session, const AccessContext& context,
                               const ListWindowParameters& parameters)
    : TfrmParentChild(owner), session_(session), context_(context), parameters_(parameters) {
    setObjectName(parameters_.objectName);
    setWindowTitle(parameters_.caption);
    setProperty("HelpContext", parameters_.helpContext);
    // The actions must exist before the icons are set on them below.
    BuildComponents();

    // The rows are read on a connection of the window's own, with the open site's parameters.
    connection_ =
        std::make_unique<SiteWindowConnection>(QStringLiteral("ListWindow"), context_.site);

    // The pictures are named in the same order as the actions in the list below, because the two
    // are paired by index. The loop stops at the shorter of the two lists, so no index runs past
    // the end.
    for (const char* name : {"Ajouter_24x24", "Ouvrir_24x24", "Supprimer_24x24"})
        AddResourceBitmapToImageList(QString::fromLatin1(name), 24, 24, ImageList1);
    const QList<QAction*> actions{ActionNouveau, ActionOuvrir, ActionSupprimer};
    for (int i = 0; i < actions.size() && i < ImageList1.size(); ++i)
        actions[i]->setIcon(QIcon(ImageList1[i]));
}

ListWindowBase::~ListWindowBase() = default;

// Builds the widgets from top to bottom and connects them to the handlers. Each widget and action
// has the window or one of its child widgets as parent, so Qt deletes them with the window.
void ListWindowBase::BuildComponents() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ActionNouveau = new QAction(QStringLiteral("&Ajouter"), this);
    ActionNouveau->setObjectName(QStringLiteral("ActionNouveau"));
    ActionOuvrir = new QAction(QStringLiteral("Ouvrir"), this);
    ActionOuvrir->setObjectName(QStringLiteral("ActionOuvrir"));
    ActionSupprimer = new QAction(QStringLiteral("Supprimer"), this);
    ActionSupprimer->setObjectName(QStringLiteral("ActionSupprimer"));
    connect(ActionNouveau, &QAction::triggered, this, [this] { ActionNouveauExecute(); });
    connect(ActionOuvrir, &QAction::triggered, this, [this] { ActionOuvrirExecute(); });
    connect(ActionSupprimer, &QAction::triggered, this, [this] { ActionSupprimerExecute(); });

    ActionToolBar1 = new QToolBar(this);
    ActionToolBar1->setObjectName(QStringLiteral("ActionToolBar1"));
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ActionToolBar1->addAction(ActionNouveau);
    layout->addWidget(ActionToolBar1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* panelLayout = new QHBoxLayout(Panel2);
    Label_Maj_Auto =
        new QLabel(QString::fromUtf8("Mise à jour automatique vers centrales."), Panel2);
    Label_Maj_Auto->setObjectName(QStringLiteral("Label_Maj_Auto"));
    Label_Maj_Auto->setForegroundRole(QPalette::Highlight);
    // Hidden means live update off, since LiveUpdateOn reads this label's state; FormShow decides
    // whether it appears.
    Label_Maj_Auto->hide();
    panelLayout->addWidget(Label_Maj_Auto);
    layout->addWidget(Panel2);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    lblHeader = new QLabel(header);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    btnFilter = new QToolButton(header);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    btnFilter->setArrowType(Qt::DownArrow);
    btnFilter->setCheckable(true);
    // Set before the toggled signal is connected, so the handler does not run for it; the arrow
    // above is therefore set by hand to match the open state.
    btnFilter->setChecked(true);
    headerLayout->addWidget(lblHeader, 1);
    headerLayout->addWidget(btnFilter);
    layout->addWidget(header);

    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setClearButtonEnabled(true);
    layout->addWidget(edFilter);
    // The collapse button folds the filter box away; its text stays in force.
    connect(btnFilter, &QToolButton::toggled, this, [this](bool open) {
        edFilter->setVisible(open);
        btnFilter->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    connect(edFilter, &QLineEdit::textChanged, this,
            [this](const QString& text) { DBAdvSmoothListBox1FilterChange(text); });

    // The callback goes through the virtual ItemData, so a derived list can supply other values
    // without a model of its own.
    model_ = new ListRowsModel([this](int row, int role) { return ItemData(row, role); }, this);
    DBAdvSmoothListBox1 = new QListView(this);
    DBAdvSmoothListBox1->setObjectName(QStringLiteral("DBAdvSmoothListBox1"));
    DBAdvSmoothListBox1->setModel(model_);
    DBAdvSmoothListBox1->setItemDelegate(new ListItemDelegate(DBAdvSmoothListBox1));
    DBAdvSmoothListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBAdvSmoothListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the view emits customContextMenuRequested, to which the popup is connected
    // below.
    DBAdvSmoothListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the Delete key before the list box handles it.
    DBAdvSmoothListBox1->installEventFilter(this);
    layout->addWidget(DBAdvSmoothListBox1, 1);
    connect(DBAdvSmoothListBox1, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { DBAdvSmoothListBox1ItemDblClick(index.row()); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ActionNouveau);
    PopupMenu1->addAction(ActionOuvrir);
    PopupMenu1->addAction(ActionSupprimer);
    connect(DBAdvSmoothListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) {
                // The gates must be set for the clicked item before the menu appears. The position
                // is in viewport coordinates, hence the mapping through the viewport.
                PopupMenu1Popup(position);
                PopupMenu1->popup(DBAdvSmoothListBox1->viewport()->mapToGlobal(position));
            });
}

// -------------------------------------------------------------------------- reading

const FicheOperateur& ListWindowBase::OperatorRecord() const {
    // Returned by reference when there is no session, so it has to outlive the call.
    static const FicheOperateur nobody;
    return session_ ? session_->OperatorRecord() : nobody;
}

// Without an application context there is nowhere to look the right up, and the answer is no.
bool ListWindowBase::OperatorHasRight(qint32 mask) const {
    if (!context_.application)
        return false;
    return HasRight(context_.application->cnxApplication(), OperatorRecord(), parameters_.rightsKey,
                    mask);
}

bool ListWindowBase::LiveUpdateOn() const {
    // isHidden tells whether the label itself was hidden. isVisible would also be false while a
    // parent is not on screen, and live update would then seem off.
    return !Label_Maj_Auto->isHidden();
}

// Runs when the window is shown and again after a deletion, so it brings the live update label,
// the add action, the rows and the header up to date together.
void ListWindowBase::FormShow() {
    // The database server away: one plain refusal, not the failures of every read below.
    if (!context_.DatabasesAvailable()) {
        read_.clear();
        ShowRows();
        CloseAloneAtNextClose();
        // Queued, so the window closes after the current handler has returned and not in the
        // middle of its own show.
        QMetaObject::invokeMethod(this, &TfrmParentChild::CloseWindow, Qt::QueuedConnection);
        return;
    }
    TForm_Maj_Auto_Centrales* live = context_.LiveUpdate();
    // A table without a controller record (output and lift groups) reaches the controllers
    // with the next transfer only: no live update, no busy check.
    Label_Maj_Auto->setVisible(parameters_.liveUpdate && live && live->IsLinkEnabled());
    // Done before the read, so the add action is up to date even when LoadRows fails.
    UpdateAddAction();
    if (!LoadRows())
        return;
    UpdateHeaderCaption();
}

bool ListWindowBase::LoadRows() {
    const FicheOperateur& record = OperatorRecord();
    const SiteOperator op{record.Id, record.SectorMask};
    // Starts as a failure, so a connection that does not open takes the same path as a failed
    // read.
    int code = SiteOperationSupport::OtherFailure;
    {
        // The inner block ends the life of this database handle before any error is reported or
        // any row is shown.
        QSqlDatabase db = connection_->Open();
        if (db.isOpen())
            code = ListRows::Read(db, parameters_, op, read_);
        // Nothing of the site stays held between two handlers.
        db.close();
    }
    if (code != SiteOperationSupport::Success) {
        // A failed read may have left its first rows here; they are dropped so that a partial list
        // is not taken for the whole table.
        read_.clear();
        ShowRows();
        // Lists with this setting report by exception: neither the message nor the queued close
        // below happens for them.
        if (parameters_.readFailureThrows)
            throw std::runtime_error(MessageTable::Textes(kTextReadFailed).toStdString());
        if (context_.messages)
            context_.messages->Error(MessageTable::Textes(kTextReadFailed));
        // Closed once this handler is over: the show or filter event that runs it is still
        // being delivered to the window.
        QMetaObject::invokeMethod(this, &TfrmParentChild::CloseWindow, Qt::QueuedConnection);
        return false;
    }
    ShowRows();
    return true;
}

// Entry for lists that get their rows elsewhere: the rows replace `read_`, and the filter box then
// applies to them as to rows read here.
void ListWindowBase::ShowRows(const QList<ListRow>& rows) {
    read_ = rows;
    ShowRows();
}

// Called by the model whenever the view needs a value. The index counts the filtered rows, and an
// index or role without a value gives an invalid QVariant, which leaves the view to its default.
QVariant ListWindowBase::ItemData(int index, int role) const {
    const ListRow* row = RowAt(index);
    if (!row)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return row->label;
    case ListItemDelegate::IdRole:
        return row->id;
    case ListItemDelegate::InfoRole:
        return ListRows::ItemInfo(row->validity, parameters_).text;
    case ListItemDelegate::InfoColourRole:
        return ListRows::ItemInfo(row->validity, parameters_).red ? QVariant(QColor(Qt::red))
                                                                  : QVariant();
    default:
        return QVariant();
    }
}

void ListWindowBase::ShowRows() {
    // The id is remembered and not the index, because filtering and reloading move rows. -2 stands
    // for no current row. It is taken before `shown_` is replaced, as RowAt reads that list.
    const qint32 current = RowAt(DBAdvSmoothListBox1->currentIndex().row())
                               ? RowAt(DBAdvSmoothListBox1->currentIndex().row())->id
                               : -2;
    shown_ = ListRows::Filtered(read_, filterText_);
    // The view is told once per read; it asks for the items it shows.
    DBAdvSmoothListBox1->setUpdatesEnabled(false);
    // The reset makes the view drop its current item, so the selection can be restored only after
    // it. With ids 5, 8, 9 and 8 current, a filter that leaves 8 and 9 gives `keep` 0, and 8 is
    // current again.
    model_->Reset(int(shown_.size()));
    int keep = -1;
    for (int i = 0; i < shown_.size() && keep < 0; ++i)
        if (shown_[i].id == current)
            keep = i;
    // The selection stays on the same row across reloads.
    if (keep >= 0)
        DBAdvSmoothListBox1->setCurrentIndex(model_->index(keep, 0));
    DBAdvSmoothListBox1->setUpdatesEnabled(true);
}

// The pointer leads into `shown_` and is good only until the next ShowRows. Indices outside the
// list, -1 included, give null, which callers use as their test for no row.
const ListRow* ListWindowBase::RowAt(int index) const {
    return index >= 0 && index < shown_.size() ? &shown_[index] : nullptr;
}

QString ListWindowBase::HeaderCaption() const {
    return ListRows::HeaderCaption(static_cast<int>(shown_.size()), IsFiltered(), parameters_);
}

void ListWindowBase::UpdateHeaderCaption() {
    lblHeader->setText(HeaderCaption());
}

void ListWindowBase::FillHeader(const QColor& end) {
    QLinearGradient fill(0, 0, 0, 1);
    // Coordinates run from 0 to 1 over the label's box, so the gradient fits any height.
    fill.setCoordinateMode(QGradient::ObjectMode);
    fill.setColorAt(0, QColor(231, 234, 238));
    fill.setColorAt(1, end);
    QPalette palette = lblHeader->palette();
    palette.setBrush(QPalette::Window, fill);
    palette.setColor(QPalette::WindowText, QColor(27, 30, 35));
    lblHeader->setPalette(palette);
    // A label does not paint its Window brush by itself; without this the gradient would not show.
    lblHeader->setAutoFillBackground(true);
}

// Both properties are set in both branches, so an action never keeps a hidden or disabled state
// from the other gate.
void ListWindowBase::ApplyGate(QAction* action, bool allowed, ListWindowParameters::Gate gate) {
    if (gate == ListWindowParameters::Gate::Hide) {
        action->setEnabled(true);
        action->setVisible(allowed);
    } else {
        action->setVisible(true);
        action->setEnabled(allowed);
    }
}

void ListWindowBase::UpdateAddAction() {
    // A list without `roomForRow` has no limit on its rows. One that has it needs an open site to
    // ask, and without a site there is no room.
    const bool room =
        !parameters_.roomForRow || (context_.site && parameters_.roomForRow(*context_.site));
    ApplyGate(ActionNouveau, room && OperatorHasRight(RightAdd), parameters_.addGate);
}

void ListWindowBase::DBAdvSmoothListBox1FilterChange(const QString& text) {
    // Stored before the read, because ShowRows filters with this member and not with the argument.
    filterText_ = text;
    // The query runs again, with the sector clause of this moment; the filter keeps rows.
    if (!LoadRows())
        return;
    UpdateHeaderCaption();
}

// -------------------------------------------------------------------------- editors

QWidget* ListWindowBase::FindEditor(qint32 id) const {
    return EditionWindowLookup::Find(MdiAreaOf(Owner()), parameters_.editorClass, id);
}

void ListWindowBase::OpenEditor(qint32 id) {
    const QPoint position = GetNextChildPosition();
    QWidget* editor = CreateEditor(id);
    // A null editor means that the derived list chose to open nothing.
    if (!editor)
        return;
    PlaceEditor(editor, position);
}

void ListWindowBase::PlaceEditor(QWidget* editor, const QPoint& position) {
    EditionWindowLookup::Place(MdiAreaOf(Owner()), editor, position);
}

// No open editor counts as closed, so that a deletion can go on.
bool ListWindowBase::CloseEditorOf(qint32 id) {
    QWidget* editor = FindEditor(id);
    if (!editor)
        return true;
    return EditionWindowLookup::Close(editor);
}

void ListWindowBase::ActionNouveauExecute() {
    // Unlike Ouvrir, this does not look for an editor already open on the new-record id.
    OpenEditor(parameters_.newRecordId);
    // What Ajouter depends on may have changed while the new editor was shown.
    UpdateAddAction();
}

void ListWindowBase::ActionOuvrirExecute() {
    const ListRow* row = RowAt(SelectedIndex);
    if (!row)
        return;
    // A row is edited in one MDI edition window at a time.
    if (QWidget* open = FindEditor(row->id)) {
        EditionWindowLookup::BringToFront(open);
        return;
    }
    OpenEditor(row->id);
}

bool ListWindowBase::DeleteRow(qint32 id) {
    // A missing site or a list without a delete function gives false, which the caller reports as
    // a failed deletion.
    return context_.site && parameters_.deleteRow && parameters_.deleteRow(*context_.site, id);
}

// The label holds the state of the last show, while Busy is asked at the moment of the call. With
// live update off nothing is refused, since the deletion then sends nothing.
bool ListWindowBase::RefusedWhileBusy() {
    if (!LiveUpdateOn())
        return false;
    TForm_Maj_Auto_Centrales* live = context_.LiveUpdate();
    if (!live || !live->Busy)
        return false;
    if (context_.messages)
        context_.messages->Error(MessageTable::Textes(kTextControllersBusy));
    return true;
}

// Deletes the selected row in a fixed order: checks, question, editor closed, database, then
// controllers. Each step may stop the rest, and the controllers are told only once the database
// has let the row go.
void ListWindowBase::ActionSupprimerExecute() {
    const ListRow* row = RowAt(SelectedIndex);
    if (!row)
        return;
    // Copied because `row` points into `shown_`, which a reload during the question or the
    // editor's closing would replace.
    const qint32 id = row->id;
    const QString label = row->label;
    if (id == parameters_.protectedId)
        return;
    if (RefusedWhileBusy())
        return;
    if (!ConfirmDeletion(label))
        return;
    // The row's editor closes first, through its own close protocol; while it stays open
    // (Cancel at its question) the row it edits is not deleted under it.
    if (!CloseEditorOf(id))
        return;
    // Its save may have started a dispatch: a second one would clear the first one's queue.
    if (RefusedWhileBusy())
        return;
    // The default ConfirmDeletion answers no without a message sink, so with it the sink used
    // below exists.
    if (!DeleteRow(id)) {
        context_.messages->Error(MessageTable::Textes(kTextDeleteFailed));
        if (parameters_.reloadAfterFailedDeletion)
            FormShow();
        return;
    }
    // Sent before FormShow, which sets the label that LiveUpdateOn reads anew.
    if (LiveUpdateOn())
        SendDeleteRecord(id, label);
    // The deleted row's item is gone: nothing is selected any more.
    SelectedIndex = -1;
    FormShow();
}

// The label follows the question on a line of its own, in quotes. Without a message sink nobody
// can answer, which counts as No.
bool ListWindowBase::ConfirmDeletion(const QString& label) {
    return context_.messages &&
           context_.messages->Question(MessageTable::Textes(parameters_.deleteQuestion) +
                                           QLatin1Char('\n') + ListRows::QuotedLabel(label),
                                       MessageButtons::YesNo) == MessageAnswer::Yes;
}

// Uses the id and label kept by the caller, as the row is already gone from the database. A list
// without a `deleteRecord` function sends nothing.
void ListWindowBase::SendDeleteRecord(qint32 id, const QString& label) {
    TForm_Maj_Auto_Centrales* live = context_.LiveUpdate();
    if (!live || !parameters_.deleteRecord)
        return;
    live->RecordLabel = label;
    live->LoadTargets();
    live->Send(parameters_.deleteRecord(id), lmStandard, 0);
}

// -------------------------------------------------------------------------- popup and keys

void ListWindowBase::PopupMenu1Popup(const QPoint& position) {
    const QModelIndex index = DBAdvSmoothListBox1->indexAt(position);
    // A click on the empty area selects nothing; both gates below then get false, and Ajouter
    // stays as UpdateAddAction left it.
    SelectedIndex = index.isValid() ? index.row() : -1;
    const ListRow* row = RowAt(SelectedIndex);
    ApplyGate(ActionOuvrir, row && OperatorHasRight(parameters_.openRight), parameters_.popupGate);
    ApplyGate(ActionSupprimer,
              row && row->id != parameters_.protectedId &&
                  OperatorHasRight(parameters_.deleteRight),
              parameters_.popupGate);
}

void ListWindowBase::DBAdvSmoothListBox1ItemDblClick(int index) {
    // An invalid model index has row -1.
    if (index == -1)
        return;
    // No right is asked here: the edition window decides what may be changed.
    SelectedIndex = index;
    ActionOuvrirExecute();
}

void ListWindowBase::DBAdvSmoothListBox1KeyDown(int key) {
    if (key != Qt::Key_Delete)
        return;
    // Takes the list's current item, since `SelectedIndex` follows the popup and the double click
    // and may point elsewhere.
    const int index = DBAdvSmoothListBox1->currentIndex().row();
    const ListRow* row = RowAt(index);
    if (!row || row->id == parameters_.protectedId)
        return;
    // A deletion reaches every controller: the key asks the popup's right.
    if (!OperatorHasRight(parameters_.deleteRight))
        return;
    SelectedIndex = index;
    ActionSupprimerExecute();
}

// Delete is consumed here even when the handler declines it, so the list box does not see it;
// other events go on to the base class.
bool ListWindowBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBAdvSmoothListBox1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            DBAdvSmoothListBox1KeyDown(key->key());
            return true;
        }
    }
    return TfrmParentChild::eventFilter(watched, event);
}

void ListWindowBase::FormClose(CloseAction& action) {
    // Closed before the base class carries out its part of closing the window.
    connection_->Close();
    TfrmParentChild::FormClose(action);
}

} // namespace tess
