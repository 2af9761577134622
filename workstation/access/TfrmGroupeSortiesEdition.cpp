/*
 * Edits one output group in a grid that lists the site's outputs with a box for membership.
 * Loading reads labels, outputs and members in that order, merges them into one list and fills the
 * grid from it. Saving goes the other way: the rows are turned back into outputs, and those
 * checked become the member rows. The grid is thus the only store between load and save, and
 * membersLoaded_ blocks a save when it could not be filled reliably.
 */
#include "workstation/access/TfrmGroupeSortiesEdition.h"

#include "common/texts/MessageTable.h"
#include "workstation/sitedb/TdmSite.h"

#include <QScrollBar>
#include <QTableWidget>

namespace tess {

namespace {
// lstTextes 3 read error, 5 write error.
constexpr int kTextReadFailed = 3;
constexpr int kTextWriteFailed = 5;
} // namespace

TfrmGroupeSortiesEdition::TfrmGroupeSortiesEdition(QWidget* owner, Session* session,
                                                   qint32 recordId, const AccessContext& context)
    : GroupEditionWindow(owner, session, recordId, context,
                         {QStringLiteral("frmGroupeSortiesEdition"),
                          QString::fromUtf8("Paramétrage groupe de sorties"), 9006,
                          QStringLiteral("T_GRP_SORTIES_GRS"), QStringLiteral("GRS"),
                          QStringLiteral("settings_outputGroups")},
                         {QString::fromUtf8("N°"), QStringLiteral("Centrale"),
                          QStringLiteral("Bus"), QStringLiteral("Adresse"),
                          QStringLiteral("Sortie"), QString::fromUtf8("Libellé"),
                          QString::fromUtf8("Associé"), QString()}) {
    // The module id is needed when saving but is of no use to the operator, so it travels in a
    // hidden column.
    AdvStringGrid1->setColumnHidden(ColModule, true);
    int width = 0;
    // Stops before the hidden column, which must not widen the window. For example, 600 pixels of
    // columns, a ColumnCount of 8 and a 17 pixel scroll bar give 600 + 8 + 17 + 4 = 629, and a
    // window 653 wide.
    for (int column = 0; column < ColModule; ++column)
        width += AdvStringGrid1->columnWidth(column);
    width += ColumnCount + AdvStringGrid1->verticalScrollBar()->sizeHint().width() + 4;
    resize(width + 24, 560);
}

int TfrmGroupeSortiesEdition::CreateRow(qint32& id) {
    // The && binds before the ?:, so a missing site gives -1 just as a failed creation does.
    return Context().site && Context().site->CreateOutputGroup(id) ? 0 : -1;
}

bool TfrmGroupeSortiesEdition::DeleteRow(qint32 id) {
    // The group created here has no member rows yet; the operation removes both kinds.
    return Context().site && Context().site->DeleteOutputGroup(id);
}

bool TfrmGroupeSortiesEdition::ReadMembers(QList<OutputGroupMember>& members) {
    return OutputGroupOutputs::ReadMembers(Context().site->ConnexionSite(), RecordId(), members);
}

void TfrmGroupeSortiesEdition::LoadControls(const TRecordRow&) {
    TdmSite& site = *Context().site;
    QHash<qint32, QString> labels;
    // Without the labels the outputs are still listed, each with an empty label.
    if (!OutputGroupOutputs::ReadLabels(site.ConnexionSite(), labels)) {
        labels.clear();
        Error(kTextReadFailed);
    }
    QList<GroupOutput> outputs;
    // The labels go into the outputs as they are built, and the outputs must exist before
    // ApplyMembers can mark them.
    const bool modulesRead = OutputGroupOutputs::ReadOutputs(site, labels, outputs);
    QList<OutputGroupMember> members;
    const bool membersRead = ReadMembers(members);
    if (!membersRead)
        Error(kTextReadFailed);
    else
        OutputGroupOutputs::ApplyMembers(members, outputs);
    // Failed labels do not count here: they affect only the text shown, whereas modules and
    // members decide which rows a save would write.
    membersLoaded_ = modulesRead && membersRead;
    FillGrid(outputs);
}

// GridOutputs reads these cells back by column, so a value added to one of the two methods has to
// be added to the other. Numbers are stored as plain text for that reason. Repainting is held back
// until all rows are in place.
void TfrmGroupeSortiesEdition::FillGrid(const QList<GroupOutput>& outputs) {
    AdvStringGrid1->setUpdatesEnabled(false);
    AdvStringGrid1->setRowCount(static_cast<int>(outputs.size()));
    const auto cell = &GroupEditionWindow::Cell;
    for (int row = 0; row < outputs.size(); ++row) {
        const GroupOutput& output = outputs[row];
        AdvStringGrid1->setItem(row, ColNumber, cell(QString::number(output.number)));
        AdvStringGrid1->setItem(row, ColController, cell(QString::number(output.controller)));
        AdvStringGrid1->setItem(row, ColBus, cell(QString::number(output.bus)));
        AdvStringGrid1->setItem(row, ColAddress, cell(QString::number(output.address)));
        AdvStringGrid1->setItem(row, ColOutput, cell(QString::number(output.output)));
        AdvStringGrid1->setItem(row, ColLabel, cell(output.label));
        auto* box = new QTableWidgetItem();
        box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        box->setCheckState(output.member ? Qt::Checked : Qt::Unchecked);
        AdvStringGrid1->setItem(row, ColMember, box);
        AdvStringGrid1->setItem(row, ColModule, cell(QString::number(output.moduleId)));
    }
    AdvStringGrid1->setUpdatesEnabled(true);
}

bool TfrmGroupeSortiesEdition::AdvStringGrid1CanEditCell(int row, int column) const {
    return row >= 0 && row < AdvStringGrid1->rowCount() && column == ColMember;
}

// Returns every row, member or not; MembersOf picks the members in WriteMembers. Each cell must
// have an item, which FillGrid ensures by setting all columns of a row.
QList<GroupOutput> TfrmGroupeSortiesEdition::GridOutputs() const {
    QList<GroupOutput> outputs;
    outputs.reserve(AdvStringGrid1->rowCount());
    const auto number = [this](int row, int column) {
        return AdvStringGrid1->item(row, column)->text().toInt();
    };
    for (int row = 0; row < AdvStringGrid1->rowCount(); ++row) {
        GroupOutput output;
        output.number = number(row, ColNumber);
        output.controller = number(row, ColController);
        output.bus = number(row, ColBus);
        output.address = number(row, ColAddress);
        output.output = number(row, ColOutput);
        output.label = AdvStringGrid1->item(row, ColLabel)->text();
        output.member = AdvStringGrid1->item(row, ColMember)->checkState() == Qt::Checked;
        output.moduleId = number(row, ColModule);
        outputs.append(output);
    }
    return outputs;
}

bool TfrmGroupeSortiesEdition::CheckFields(QString& error, int&) {
    // A grid without the modules or the members read would empty the group.
    if (!membersLoaded_) {
        error = MessageTable::Textes(kTextWriteFailed);
        return false;
    }
    return true;
}

// Writes the members from the grid each time it is called, so an unchanged group gets the same set
// again and a grid with no box checked leaves an empty list.
bool TfrmGroupeSortiesEdition::WriteMembers() {
    return OutputGroupOutputs::WriteMembers(*Context().site, RecordId(),
                                            OutputGroupOutputs::MembersOf(GridOutputs()));
}

void TfrmGroupeSortiesEdition::closeEvent(QCloseEvent* event) {
    // No save question: only "Enregistrer" saves.
    Modified = false;
    EditionWindowBase::closeEvent(event);
}

// QDialog's accept() and reject(), and so the Escape key, end here without needing a close event.
// The flag therefore has to be cleared on this path too, before the base class acts on it.
void TfrmGroupeSortiesEdition::done(int result) {
    Modified = false;
    EditionWindowBase::done(result);
}

} // namespace tess
