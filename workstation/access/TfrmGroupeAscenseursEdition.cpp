/*
 * Edits which readers belong to one lift group and which output group goes with each. LoadControls
 * makes one grid row per reader, then ticks the rows of the members. From then on the grid itself
 * holds the state: the check box is the membership, and the output group cell carries the group id
 * beside its text. Ticks and drop-down choices update those cells and raise MembersChanged and
 * Modified, and WriteMembers passes on the ticked rows as a complete list. Two flags guard this:
 * filling_ silences the check box handler during loading, and gridLoaded_ blocks saving member
 * changes after an incomplete load.
 */
#include "workstation/access/TfrmGroupeAscenseursEdition.h"

#include "common/texts/MessageTable.h"
#include "workstation/access/TfrmGroupeSortiesEdition.h"
#include "workstation/sitedb/TdmSite.h"

#include <QComboBox>
#include <QStyle>
#include <QTableWidget>

namespace tess {

namespace {
// lstTextes 3 read error, 5 write error, 25 "Aucun".
constexpr int kTextReadFailed = 3;
constexpr int kTextWriteFailed = 5;
constexpr int kTextNone = 25;
// Role under which the output group cell keeps the group id, 0 for none; the visible text is only
// the label.
constexpr int kGroupRole = Qt::UserRole;
} // namespace

TfrmGroupeAscenseursEdition::TfrmGroupeAscenseursEdition(QWidget* owner, Session* session,
                                                         qint32 recordId,
                                                         const AccessContext& context)
    : GroupEditionWindow(owner, session, recordId, context,
                         {QStringLiteral("frmGroupeAscenseursEdition"),
                          QString::fromUtf8("Paramétrage groupe d'ascenseurs"), 9007,
                          QStringLiteral("T_GRP_ASCENSEURS_GRA"), QStringLiteral("GRA"),
                          // Saving a lift group is a right of the equipment; no sector test.
                          QStringLiteral("connection_equipment")},
                         {QString::fromUtf8("N°"), QStringLiteral("Cent."), QStringLiteral("Bus"),
                          QStringLiteral("Adr."), QStringLiteral("Lect."),
                          QString::fromUtf8("Libellé"), QString::fromUtf8("Associé"),
                          QStringLiteral("Groupe de sortie"), QStringLiteral("Visu")}) {
    const QFontMetrics metrics = AdvStringGrid1->fontMetrics();
    AdvStringGrid1->setColumnWidth(ColLabel, metrics.horizontalAdvance(QString(20, 'X')));
    AdvStringGrid1->setColumnWidth(ColOutputGroup, metrics.horizontalAdvance(QString(16, 'X')));
    resize(760, 560);

    // itemChanged also fires for changes made by code. filling_ stops the load from counting as an
    // edit, and the column test ignores the texts and icons the handlers set themselves.
    connect(AdvStringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == ColMember)
            AdvStringGrid1CheckBoxChange(item->row(), item->checkState() == Qt::Checked);
    });
    connect(AdvStringGrid1, &QTableWidget::cellClicked, this,
            [this](int row, int column) { AdvStringGrid1ClickCell(row, column); });
}

// Takes the session from the application in the context, or null when there is no application.
TfrmGroupeAscenseursEdition::TfrmGroupeAscenseursEdition(QWidget* owner, qint32 recordId,
                                                         const AccessContext& context)
    : TfrmGroupeAscenseursEdition(
          owner, context.application ? context.application->CurrentSession() : nullptr, recordId,
          context) {}

int TfrmGroupeAscenseursEdition::CreateRow(qint32& id) {
    return Context().site && Context().site->CreateLiftGroup(id) ? 0 : -1;
}

bool TfrmGroupeAscenseursEdition::DeleteRow(qint32 id) {
    return Context().site && Context().site->DeleteLiftGroup(id);
}

void TfrmGroupeAscenseursEdition::LoadControls(const TRecordRow&) {
    TdmSite& site = *Context().site;
    outputGroups_.clear();
    site.ListOutputGroups(outputGroups_);
    // "Aucun" must stay first with id 0: ShowOutputGroup treats index 0 as no group, and ticking a
    // reader selects id 0.
    outputGroups_.prepend({MessageTable::Textes(kTextNone), 0});

    QList<LiftReader> readers;
    const bool readersRead = LiftGroupReaders::ReadReaders(site.ConnexionSite(), readers);
    if (!readersRead)
        Error(kTextReadFailed);
    filling_ = true;
    AdvStringGrid1->setRowCount(static_cast<int>(readers.size()));
    const auto cell = &GroupEditionWindow::Cell;
    // Every column gets an item, even the empty ones, because the code below and the accessors
    // dereference item() without a null test.
    for (int row = 0; row < readers.size(); ++row) {
        const LiftReader& reader = readers[row];
        AdvStringGrid1->setItem(row, ColNumber, cell(QString::number(reader.number)));
        AdvStringGrid1->setItem(row, ColController, cell(QString::number(reader.controller)));
        AdvStringGrid1->setItem(row, ColBus, cell(QString::number(reader.bus)));
        AdvStringGrid1->setItem(row, ColAddress, cell(QString::number(reader.Address())));
        AdvStringGrid1->setItem(row, ColReader, cell(QString::number(reader.ReaderOfModule())));
        AdvStringGrid1->setItem(row, ColLabel, cell(reader.label));
        auto* box = new QTableWidgetItem();
        box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        box->setCheckState(Qt::Unchecked);
        AdvStringGrid1->setItem(row, ColMember, box);
        AdvStringGrid1->setItem(row, ColOutputGroup, cell(QString()));
        AdvStringGrid1->setItem(row, ColView, cell(QString()));
    }

    QList<LiftGroupMember> members;
    const bool membersRead =
        LiftGroupReaders::ReadMembers(site.ConnexionSite(), RecordId(), members);
    if (!membersRead)
        Error(kTextReadFailed);
    for (const LiftGroupMember& member : members) {
        const int row = RowOf(member.reader);
        if (row < 0)
            continue; // a reader that left LECTEURS
        AdvStringGrid1->item(row, ColMember)->setCheckState(Qt::Checked);
        // Id 0 counts as known through the "Aucun" entry, so a member without an output group
        // shows "Aucun" and not an empty cell.
        bool known = false;
        for (const auto& entry : outputGroups_)
            known = known || entry.second == member.outputGroup;
        ShowOutputGroup(row, member.outputGroup, known);
    }
    filling_ = false;
    // Both reads must succeed before member changes may be saved. MembersChanged is cleared last,
    // as loading is not an edit.
    gridLoaded_ = readersRead && membersRead;
    MembersChanged = false;
}

// Brings the text, stored id, view icon and drop-down of one row into line. With the entries
// (Aucun, 0), (A, 4), (B, 9), group 9 gives index 2, text B and an icon; group 0 gives index 0,
// "Aucun" and no icon; a group 7 passed as unknown gives index -1, no text and a stored 0.
void TfrmGroupeAscenseursEdition::ShowOutputGroup(int row, qint32 outputGroup, bool known) {
    QTableWidgetItem* item = AdvStringGrid1->item(row, ColOutputGroup);
    QTableWidgetItem* view = AdvStringGrid1->item(row, ColView);
    QString text;
    int index = -1;
    for (int i = 0; known && i < outputGroups_.size(); ++i)
        if (outputGroups_[i].second == outputGroup) {
            index = i;
            text = outputGroups_[i].first;
            break;
        }
    // A group that no longer exists shows an empty cell and is stored as none.
    item->setText(text);
    item->setData(kGroupRole, index >= 0 ? outputGroup : 0);
    view->setIcon(index > 0 ? style()->standardIcon(QStyle::SP_FileDialogContentsView) : QIcon());

    // The drop-down is created the first time a row is shown as a member and reused after that, so
    // rows that were never ticked have none.
    auto* combo = qobject_cast<QComboBox*>(AdvStringGrid1->cellWidget(row, ColOutputGroup));
    if (!combo) {
        combo = new QComboBox(AdvStringGrid1);
        for (const auto& [label, id] : outputGroups_)
            combo->addItem(label, id);
        AdvStringGrid1->setCellWidget(row, ColOutputGroup, combo);
        // The row is looked up when a choice is made, by finding the cell that holds this
        // drop-down, so no row number is stored in the connection.
        connect(combo, &QComboBox::activated, this, [this, combo](int entry) {
            for (int r = 0; r < AdvStringGrid1->rowCount(); ++r)
                if (AdvStringGrid1->cellWidget(r, ColOutputGroup) == combo)
                    AdvStringGrid1ComboChange(r, entry);
        });
    }
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

// Compares the text of the number column, which must therefore stay the plain decimal form of the
// reader number. Gives -1 when no row matches.
int TfrmGroupeAscenseursEdition::RowOf(qint32 number) const {
    const QString text = QString::number(number);
    for (int row = 0; row < AdvStringGrid1->rowCount(); ++row)
        if (AdvStringGrid1->item(row, ColNumber)->text() == text)
            return row;
    return -1;
}

bool TfrmGroupeAscenseursEdition::IsMember(int row) const {
    return AdvStringGrid1->item(row, ColMember)->checkState() == Qt::Checked;
}

qint32 TfrmGroupeAscenseursEdition::OutputGroupOf(int row) const {
    return AdvStringGrid1->item(row, ColOutputGroup)->data(kGroupRole).toInt();
}

bool TfrmGroupeAscenseursEdition::HasViewPicture(int row) const {
    return !AdvStringGrid1->item(row, ColView)->icon().isNull();
}

// The check box can be changed on any existing row, the output group only while the reader is a
// member.
bool TfrmGroupeAscenseursEdition::AdvStringGrid1CanEditCell(int row, int column) const {
    if (row < 0 || row >= AdvStringGrid1->rowCount())
        return false;
    return column == ColMember || (column == ColOutputGroup && IsMember(row));
}

// A newly ticked reader starts at "Aucun"; the group it had before being unticked is not restored,
// since unticking resets the stored id to 0.
void TfrmGroupeAscenseursEdition::AdvStringGrid1CheckBoxChange(int row, bool checked) {
    if (checked) {
        ShowOutputGroup(row, 0, true); // "Aucun"
    } else {
        AdvStringGrid1->item(row, ColOutputGroup)->setText(QString());
        AdvStringGrid1->item(row, ColOutputGroup)->setData(kGroupRole, 0);
        AdvStringGrid1->item(row, ColView)->setIcon(QIcon());
        // The drop-down goes with the membership.
        AdvStringGrid1->removeCellWidget(row, ColOutputGroup);
    }
    MembersChanged = true;
    Modified = true;
}

// The drop-down was filled from outputGroups_ in order, so the chosen entry is also the index into
// that list.
void TfrmGroupeAscenseursEdition::AdvStringGrid1ComboChange(int row, int entry) {
    if (!AdvStringGrid1CanEditCell(row, ColOutputGroup) || entry < 0 ||
        entry >= outputGroups_.size())
        return;
    ShowOutputGroup(row, outputGroups_[entry].second, true);
    MembersChanged = true;
    Modified = true;
}

void TfrmGroupeAscenseursEdition::AdvStringGrid1ClickCell(int row, int column) {
    if (column != ColView || row < 0 || row >= AdvStringGrid1->rowCount() || !IsMember(row))
        return;
    const qint32 group = OutputGroupOf(row);
    // A stored 0 means "Aucun" or a group that no longer exists, so there is nothing to open.
    if (group > 0)
        OpenOutputGroup(group);
}

void TfrmGroupeAscenseursEdition::OpenOutputGroup(qint32 outputGroup) {
    TfrmGroupeSortiesEdition dialog(this, OwnerSession(), outputGroup, Context());
    dialog.exec();
}

// Collects the ticked rows only, reading the reader number back from its cell. Reader 3 ticked
// with group 9 and reader 5 unticked give the single pair (3, 9).
QList<LiftGroupMember> TfrmGroupeAscenseursEdition::GridMembers() const {
    QList<LiftGroupMember> members;
    for (int row = 0; row < AdvStringGrid1->rowCount(); ++row)
        if (IsMember(row))
            members.append(
                {AdvStringGrid1->item(row, ColNumber)->text().toInt(), OutputGroupOf(row)});
    return members;
}

bool TfrmGroupeAscenseursEdition::CheckFields(QString& error, int&) {
    // A grid that failed to load would rewrite the members from what it lacks.
    if (MembersChanged && !gridLoaded_) {
        error = MessageTable::Textes(kTextWriteFailed);
        return false;
    }
    return true;
}

// Untouched members count as success without a write. Otherwise the whole list is passed, and a
// member whose reader has no row in the grid is not in it.
bool TfrmGroupeAscenseursEdition::WriteMembers() {
    if (!MembersChanged)
        return true;
    return LiftGroupReaders::WriteMembers(*Context().site, RecordId(), GridMembers());
}

} // namespace tess
