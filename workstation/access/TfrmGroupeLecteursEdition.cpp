/*
 * Edits one reader group in a grid with a row per offered reader, a member box and an optional
 * schedule. Loading fills the schedule list first, then the reader rows, then marks the stored
 * members on them. The grid itself holds the edited state: checked rows and the schedule id kept
 * in each schedule cell are read back when saving. The flag filling_ separates changes made by the
 * code from those of the operator, and MembersChanged decides whether the member rows are
 * rewritten. Records for the controllers are built from the stored rows, not from the grid, so
 * they need the save to have happened first.
 */
#include "workstation/access/TfrmGroupeLecteursEdition.h"

#include "common/PictureHelpers.h"
#include "common/link/TLoginFrame.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/access/ScheduleComboDelegate.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Session.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

#include <QDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace tess {

namespace {
// lstTextes 3 read error, 5 write error, 25 "Aucun"; lstInfos 76 the last member.
constexpr int kTextReadFailed = 3;
constexpr int kTextWriteFailed = 5;
constexpr int kTextNone = 25;
constexpr int kInfoLastMember = 76;
constexpr int kControllers = 10;
constexpr int kReaderGroupCapacity = 255;
constexpr int kScheduleRole = ScheduleComboDelegate::ScheduleRole;
} // namespace

TfrmGroupeLecteursEdition::TfrmGroupeLecteursEdition(QWidget* owner, Session* session,
                                                     qint32 recordId, const AccessContext& context)
    : EditionWindowBase(owner, session, recordId, context, ReaderGroupParameters()) {
    AddResourceBitmapToImageList(QStringLiteral("Ouvrir_24x24"), 16, 16, ImageList1);
    BuildGrid();
}

EditionWindowParameters TfrmGroupeLecteursEdition::ReaderGroupParameters() {
    EditionWindowParameters p;
    p.objectName = QStringLiteral("frmGroupeLecteursEdition");
    p.caption = QStringLiteral("Paramétrage groupe de lecteurs C.A.");
    p.helpContext = 7007;
    p.table = QStringLiteral("T_GRP_LECTEURS_GRL");
    p.idColumn = QStringLiteral("GRL_ID");
    p.labelColumn = QStringLiteral("GRL_LIBELLE");
    p.validityColumn = QStringLiteral("GRL_VALIDE");
    p.excludedCaption = QStringLiteral("Exclu");
    p.newRecordId = 0;
    p.fullText = 0; // every number in use: the window closes without a message
    p.rightsKey = QStringLiteral("settings_readerGroups");
    p.saveGate = EditionWindowParameters::SaveGate::Hide;
    p.labelErrorsAtOnce = true;
    // The list shows groups by their members: it reloads when a new group is dropped too.
    p.postWhenNewDropped = true;
    return p;
}

// The grid starts without rows; FillGrid adds them at load time. Edit triggers leave out a plain
// first click, so selecting a schedule cell does not open its list.
void TfrmGroupeLecteursEdition::BuildGrid() {
    AdvStringGrid1 = new QTableWidget(0, ColumnCount, this);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("N°"), QStringLiteral("Cent."), QStringLiteral("Bus"),
         QStringLiteral("Adr."), QStringLiteral("Lect."), QStringLiteral("Libellé"),
         QStringLiteral("Associé"), QStringLiteral("Horaire"), QStringLiteral("Visu")});
    AdvStringGrid1->verticalHeader()->hide();
    AdvStringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    AdvStringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked |
                                    QAbstractItemView::SelectedClicked |
                                    QAbstractItemView::EditKeyPressed);
    // The delegate reports a choice as an index into Schedules, not as a schedule id;
    // AdvStringGrid1ComboChange turns it into the id.
    AdvStringGrid1->setItemDelegateForColumn(
        colSchedule,
        new ScheduleComboDelegate(
            Schedules, [this](int row, int entry) { AdvStringGrid1ComboChange(row, entry); },
            AdvStringGrid1));

    const QFontMetrics metrics(AdvStringGrid1->font());
    const int scrollBar = AdvStringGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    AdvStringGrid1->setColumnWidth(colLabel,
                                   metrics.horizontalAdvance(QString(20, QLatin1Char('X'))));
    AdvStringGrid1->setColumnWidth(colSchedule,
                                   metrics.horizontalAdvance(QString(16, QLatin1Char('X'))));
    AdvStringGrid1->setColumnWidth(colView,
                                   metrics.horizontalAdvance(QStringLiteral("XX")) + scrollBar);
    // Starts with one pixel per column plus the scroll bar, then adds the columns: with a 17 pixel
    // scroll bar the sum begins at 9 + 17 = 26. The label, schedule and view columns were sized
    // above and must be by now, because the loop only adds their widths.
    int width = ColumnCount + scrollBar;
    for (int column = 0; column < ColumnCount; ++column) {
        if (column != colLabel && column != colSchedule && column != colView)
            AdvStringGrid1->setColumnWidth(
                column, metrics.horizontalAdvance(
                            AdvStringGrid1->horizontalHeaderItem(column)->text() + "XX"));
        width += AdvStringGrid1->columnWidth(column);
    }
    AdvStringGrid1->setMinimumWidth(width);
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->insertWidget(1, AdvStringGrid1, 1);

    // itemChanged also fires for changes made by code, so filling_ must be set around these. The
    // column test keeps the schedule and picture updates from being taken for a changed box.
    connect(AdvStringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == colMember)
            AdvStringGrid1CheckBoxChange(item->row());
    });
    connect(AdvStringGrid1, &QTableWidget::cellClicked, this,
            [this](int row, int column) { AdvStringGrid1ClickCell(row, column); });
}

// -------------------------------------------------------------------------- rows

int TfrmGroupeLecteursEdition::CreateRow(qint32& id) {
    // A missing site and a failed creation both give -1; id is only meaningful when 0 is returned.
    if (!Context().site)
        return -1;
    return Context().site->CreateReaderGroup(id, kReaderGroupCapacity) ? 0 : -1;
}

bool TfrmGroupeLecteursEdition::DeleteRow(qint32 id) {
    return Context().site && Context().site->DeleteReaderGroup(id);
}

// -------------------------------------------------------------------------- show

void TfrmGroupeLecteursEdition::LoadControls(const TRecordRow&) {
    // Schedules must be ready before the members are shown, since ShowSchedule looks up each name
    // in that list.
    FillSchedules();
    // Each part has its own error: the window shows what it could read.
    if (!FillGrid() || !ShowMembers()) {
        // FillGrid failing skips ShowMembers, so the boxes may be blank although the group has
        // members. The flag makes CheckFields refuse a save that would store such a state.
        membersUnreliable_ = true;
        Error(kTextReadFailed);
    }
    // Loading leaves the grid equal to what was read, so only later changes by the operator may
    // cause a rewrite.
    MembersChanged = false;
}

void TfrmGroupeLecteursEdition::FillSchedules() {
    Schedules.clear();
    if (Context().site && !Context().site->ListUserSchedules(Schedules))
        Schedules.clear();
    // Entry 0 is present even when the read fails or there is no site. Code below relies on this:
    // index 0 means no schedule, and only indexes above 0 have an editor to open.
    Schedules.prepend({MessageTable::Textes(kTextNone), 0});
}

bool TfrmGroupeLecteursEdition::FillGrid() {
    QList<OfferedReader> readers;
    const int code = ReaderGroupMembers::ReadOfferedReaders(Context().site->ConnexionSite(),
                                                            Operator(), readers);
    // Setting items raises itemChanged; without the flag the fill would run the member box handler
    // and mark the group as changed.
    filling_ = true;
    // Going through 0 rows discards the old items, so no check mark or schedule id survives from
    // an earlier fill.
    AdvStringGrid1->setRowCount(0);
    AdvStringGrid1->setRowCount(static_cast<int>(readers.size()));
    for (int row = 0; row < readers.size(); ++row) {
        const OfferedReader& reader = readers[row];
        // The order has to follow the Column enum from colNumber to colLabel, because the list
        // index is used as the column.
        const QStringList texts{QString::number(reader.number),
                                QString::number(reader.controller),
                                QString::number(reader.bus),
                                QString::number(reader.ModuleAddress()),
                                QString::number(reader.ModuleReader()),
                                reader.label};
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            AdvStringGrid1->setItem(row, column, item);
        }
        auto* member = new QTableWidgetItem;
        member->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        member->setCheckState(Qt::Unchecked);
        // The member and schedule items must both exist before UpdateScheduleCell runs at the end
        // of the row: it reads the check state of one and sets the flags of the other.
        AdvStringGrid1->setItem(row, colMember, member);
        AdvStringGrid1->setItem(row, colSchedule, new QTableWidgetItem);
        auto* view = new QTableWidgetItem;
        view->setFlags(Qt::ItemIsEnabled);
        AdvStringGrid1->setItem(row, colView, view);
        UpdateScheduleCell(row);
    }
    filling_ = false;
    // The rows are filled whatever the code says, so a partial read is still displayed while the
    // caller learns of the failure.
    return code == SiteOperationSupport::Success;
}

bool TfrmGroupeLecteursEdition::ShowMembers() {
    QList<ReaderGroupMember> members;
    const int code =
        ReaderGroupMembers::ReadMembers(Context().site->ConnexionSite(), RecordId(), members);
    // Checking boxes for stored members is not an edit; the guard keeps MembersChanged and
    // Modified untouched. The schedule cell is therefore unlocked by a direct UpdateScheduleCell
    // call, which the box handler would otherwise make.
    filling_ = true;
    for (const ReaderGroupMember& member : members) {
        // A member whose reader is not offered stays aside.
        const int row = RowOfReader(member.reader);
        if (row < 0)
            continue;
        AdvStringGrid1->item(row, colMember)->setCheckState(Qt::Checked);
        ShowSchedule(row, member.schedule);
        UpdateScheduleCell(row);
    }
    filling_ = false;
    return code == SiteOperationSupport::Success;
}

// Writes the text, the id and the picture of a row together, so the three stay in step. With
// Schedules holding ids 0, 4 and 9, schedule 9 is entry 2 and gets its name and the picture; 0 is
// entry 0 and gets the name alone; 7 is not found (-1) and gets an empty text and no picture, but
// its id remains in the cell.
void TfrmGroupeLecteursEdition::ShowSchedule(int row, qint32 schedule) {
    QTableWidgetItem* cell = AdvStringGrid1->item(row, colSchedule);
    const int entry = ScheduleEntry(schedule);
    // The cell keeps the member's schedule itself: one outside the operator's list is kept,
    // unnamed, until the cell is changed.
    cell->setText(entry >= 0 ? Schedules[entry].first : QString());
    cell->setData(kScheduleRole, schedule);
    ShowViewPicture(row, entry > 0);
}

void TfrmGroupeLecteursEdition::ShowViewPicture(int row, bool shown) {
    QTableWidgetItem* view = AdvStringGrid1->item(row, colView);
    view->setData(Qt::DecorationRole,
                  shown && !ImageList1.isEmpty() ? QVariant(ImageList1[0]) : QVariant());
    view->setTextAlignment(Qt::AlignCenter);
}

// Makes the schedule editable only while the row is a member. It must be called after every change
// of the box, as the flags do not follow the check state by themselves.
void TfrmGroupeLecteursEdition::UpdateScheduleCell(int row) {
    QTableWidgetItem* cell = AdvStringGrid1->item(row, colSchedule);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (AdvStringGrid1CanEditCell(row, colSchedule))
        flags |= Qt::ItemIsEditable;
    cell->setFlags(flags);
}

int TfrmGroupeLecteursEdition::ScheduleEntry(qint32 schedule) const {
    for (int i = 0; i < Schedules.size(); ++i)
        if (Schedules[i].second == schedule)
            return i;
    return -1;
}

// Compares the number as text with the first column, so that cell must keep the plain
// QString::number form FillGrid gives it.
int TfrmGroupeLecteursEdition::RowOfReader(qint32 reader) const {
    const QString text = QString::number(reader);
    for (int row = 0; row < AdvStringGrid1->rowCount(); ++row)
        if (AdvStringGrid1->item(row, colNumber)->text() == text)
            return row;
    return -1;
}

int TfrmGroupeLecteursEdition::CheckedRows() const {
    int checked = 0;
    for (int row = 0; row < AdvStringGrid1->rowCount(); ++row)
        checked += AdvStringGrid1->item(row, colMember)->checkState() == Qt::Checked ? 1 : 0;
    return checked;
}

// -------------------------------------------------------------------------- grid editing

bool TfrmGroupeLecteursEdition::AdvStringGrid1CanEditCell(int row, int column) const {
    if (row < 0 || row >= AdvStringGrid1->rowCount())
        return false;
    if (column == colMember)
        return true;
    return column == colSchedule &&
           AdvStringGrid1->item(row, colMember)->checkState() == Qt::Checked;
}

// Runs after the box has already changed, so CheckedRows counts the new state. A count of 0 means
// the last member was just unchecked, which only an operator who sees every sector may do.
void TfrmGroupeLecteursEdition::AdvStringGrid1CheckBoxChange(int row) {
    if (CheckedRows() == 0 && !Operator().SeesEverySector()) {
        // Undone: without a member the group would leave the operator's list.
        filling_ = true;
        // Checking the box again raises itemChanged once more; the guard stops this handler from
        // calling itself.
        AdvStringGrid1->item(row, colMember)->setCheckState(Qt::Checked);
        filling_ = false;
        if (Context().messages)
            Context().messages->Information(MessageTable::Infos(kInfoLastMember));
        return;
    }
    // Unchecking locks the schedule cell but leaves its id, so checking the reader again brings
    // back the same schedule. GridMembers skips the row in the meantime.
    UpdateScheduleCell(row);
    MembersChanged = true;
    Modified = true;
}

// The entry is checked against the current Schedules before use. Entry 0 stores id 0, which
// removes the schedule and its picture while the reader stays a member.
void TfrmGroupeLecteursEdition::AdvStringGrid1ComboChange(int row, int entry) {
    if (row < 0 || row >= AdvStringGrid1->rowCount() || entry < 0 || entry >= Schedules.size())
        return;
    ShowSchedule(row, Schedules[entry].second);
    MembersChanged = true;
    Modified = true;
}

void TfrmGroupeLecteursEdition::AdvStringGrid1ClickCell(int row, int column) {
    if (column != colView || row < 0 || row >= AdvStringGrid1->rowCount())
        return;
    const QVariant schedule = AdvStringGrid1->item(row, colSchedule)->data(kScheduleRole);
    // A row that never had a schedule set holds an invalid value, entry 0 means none, and -1 is a
    // schedule the operator's list lacks; none of them opens an editor.
    if (!schedule.isValid() || ScheduleEntry(schedule.toInt()) <= 0 || !Context().windows)
        return;
    // The pointer owns the editor although it also has a parent, so it is destroyed when this call
    // ends rather than with the window. A created widget that is not a QDialog is destroyed
    // without being shown.
    std::unique_ptr<QWidget> editor(Context().windows->Create(
        QStringLiteral("TfrmHUtilEdition"), this, OwnerSession(), schedule.toInt()));
    if (auto* dialog = qobject_cast<QDialog*>(editor.get()))
        dialog->exec();
}

QList<ReaderGroupMember> TfrmGroupeLecteursEdition::GridMembers() const {
    QList<ReaderGroupMember> members;
    for (int row = 0; row < AdvStringGrid1->rowCount(); ++row) {
        if (AdvStringGrid1->item(row, colMember)->checkState() != Qt::Checked)
            continue;
        // A checked row whose schedule cell was never set gives 0, since an invalid QVariant
        // converts to 0.
        members.append({AdvStringGrid1->item(row, colNumber)->text().toInt(),
                        AdvStringGrid1->item(row, colSchedule)->data(kScheduleRole).toInt()});
    }
    return members;
}

// -------------------------------------------------------------------------- save and send

bool TfrmGroupeLecteursEdition::CheckFields(QString& error, int&) {
    // Rewriting the members from a grid that did not load would drop the members it lacks.
    if (MembersChanged && membersUnreliable_) {
        error = MessageTable::Textes(kTextWriteFailed);
        return false;
    }
    return true;
}

bool TfrmGroupeLecteursEdition::WriteMembers() {
    if (!MembersChanged)
        return true;
    return Context().site &&
           ReaderGroupMembers::Rewrite(*Context().site, RecordId(), GridMembers());
}

// Each call reads the member rows again, so the record shows what is stored. An unreadable list
// throws instead of producing a record without members. The index counts from 0 and the frame from
// 1: index 2 gives the record of controller 3.
QByteArray TfrmGroupeLecteursEdition::BuildRecord(int controllerIndex) {
    QList<ReaderGroupMember> members;
    if (ReaderGroupMembers::ReadMembers(Context().site->ConnexionSite(), RecordId(), members) !=
        SiteOperationSupport::Success)
        throw std::runtime_error("reader group members unreadable");
    return ReaderGroupMembers::Frame(Buffer().Row(), members, controllerIndex + 1);
}

bool TfrmGroupeLecteursEdition::HandOverRecord(TForm_Maj_Auto_Centrales& live) {
    // Targets are loaded before the loop asks each slot for one.
    live.LoadTargets();
    if (!live.BeginBatch())
        return false;
    // Slots without a target are skipped. With targets in slots 1 and 3, only BuildRecord(0) and
    // BuildRecord(2) are queued. A refused frame returns before StartBatch, so the batch is not
    // started with some records lacking.
    for (int i = 0; i < kControllers; ++i) {
        if (live.Dispatcher().Slot(i + 1).target &&
            !live.QueueFrame(BuildRecord(i), lmStandard, i + 1))
            return false;
    }
    live.RecordLabel = Buffer().Value(QStringLiteral("GRL_LIBELLE")).toString();
    live.StartBatch();
    return true;
}

} // namespace tess
