/*
 * Loads the site's module outputs and schedules into a grid on the first show, lets three columns
 * be edited, and saves the changed rows on close. FormShow fills schedules_, the rows and read_,
 * the snapshot that SaveOutputs later compares with the grid. The cell delegates do not write to
 * the model: they call AdvStringGrid1CellValidate or AdvStringGrid1ComboChange, which update the
 * cell and set Modified. closeEvent first commits an open editor, then hands SaveOutputs to
 * CloseDecision and ends the dialog with the outcome.
 */
#include "workstation/access/TForm_Sorties_4390.h"

#include "common/PictureHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/access/SaveQuestion.h"
#include "workstation/access/ScheduleComboDelegate.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/sitedb/TdmSite.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace tess {

namespace {

// lstTextes 3 read error, 5 write error, 25 "Aucun".
constexpr int kTextReadFailed = 3;
constexpr int kTextWriteFailed = 5;
constexpr int kTextNoSchedule = 25;
constexpr int ScheduleRole = ScheduleComboDelegate::ScheduleRole;

// The label and delay cells: a text editor of 16 characters and a spin editor of 0 to 240,
// whose value reaches the cell only when the window accepts it.
class OutputCellDelegate : public QStyledItemDelegate {
public:
    OutputCellDelegate(TForm_Sorties_4390& window, QObject* parent)
        : QStyledItemDelegate(parent), window_(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        if (index.column() == TForm_Sorties_4390::ColDelay) {
            auto* spin = new QSpinBox(parent);
            spin->setRange(0, ModuleOutputs::LongestDelay);
            return spin;
        }
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(ModuleOutputs::LabelLength);
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data().toString();
        if (auto* spin = qobject_cast<QSpinBox*>(editor))
            spin->setValue(text.toInt());
        else
            static_cast<QLineEdit*>(editor)->setText(text);
    }
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        // A null spin means the editor is the label's line edit, since createEditor makes only
        // these two kinds. The model parameter stays unused, so a refused value leaves the cell's
        // old text in place.
        const auto* spin = qobject_cast<QSpinBox*>(editor);
        const QString value =
            spin ? QString::number(spin->value()) : static_cast<QLineEdit*>(editor)->text();
        // Leaving an editor unchanged is no entry.
        if (value != index.data().toString())
            window_.AdvStringGrid1CellValidate(index.row(), index.column(), value);
    }

private:
    TForm_Sorties_4390& window_;
};

// Without ItemIsEditable the grid's edit triggers open no editor here, while the cell stays
// enabled and its clicks still reach AdvStringGrid1ClickCell.
QTableWidgetItem* FixedCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QTableWidgetItem* EditableCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    return item;
}

} // namespace

const QStringList TForm_Sorties_4390::ListeTextes{
    QString::fromUtf8("N°"),   QStringLiteral("Centrale"), QStringLiteral("Bus"),
    QStringLiteral("Adresse"), QStringLiteral("Sortie"),   QString::fromUtf8("Libellé"),
    QStringLiteral("Tempo"),   QStringLiteral("Horaire"),  QStringLiteral("Visu")};

const QStringList TForm_Sorties_4390::ListBoxSorties{QStringLiteral("Attention"),
                                                     QStringLiteral("erreur de saisie")};

TForm_Sorties_4390::TForm_Sorties_4390(QWidget* owner, Session* session,
                                       const AccessContext& context)
    : ButtonCloseDialog(owner, SaveAnswer::Save), session_(session), context_(context) {
    setObjectName(QStringLiteral("Form_Sorties_4390"));
    setWindowTitle(QStringLiteral("Sorties VXM 4390"));
    setProperty("HelpContext", 9005);
    setModal(true);
    RunModal = [](QDialog& dialog) { return dialog.exec(); };
    // The site is looked up when the list is read, not when the window is built. Without a site
    // this gives false and leaves the list untouched.
    ReadSchedules = [this](TextObjectList& list) {
        return context_.site && context_.site->ListAutomationSchedules(list);
    };
    QList<QPixmap> pictures;
    if (AddResourceBitmapToImageList(QStringLiteral("Ouvrir_16x16"), 16, 16, pictures))
        ViewPicture = pictures.value(0);
    BuildComponents();
}

TForm_Sorties_4390::~TForm_Sorties_4390() = default;

void TForm_Sorties_4390::BuildComponents() {
    auto* layout = new QVBoxLayout(this);
    AdvStringGrid1 = new QTableWidget(0, ColumnCount, this);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setHorizontalHeaderLabels(ListeTextes);
    AdvStringGrid1->verticalHeader()->hide();
    AdvStringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    AdvStringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked |
                                    QAbstractItemView::SelectedClicked |
                                    QAbstractItemView::EditKeyPressed);
    // One delegate serves both columns; its createEditor picks the spin box or the line edit by
    // the column of the index.
    auto* cells = new OutputCellDelegate(*this, AdvStringGrid1);
    AdvStringGrid1->setItemDelegateForColumn(ColLabel, cells);
    AdvStringGrid1->setItemDelegateForColumn(ColDelay, cells);
    // The delegate keeps a reference to schedules_, which is still empty here. It reads the list
    // each time an editor opens, so FormShow can refill the same member later without building a
    // new delegate.
    AdvStringGrid1->setItemDelegateForColumn(
        ColSchedule,
        new ScheduleComboDelegate(
            schedules_, [this](int row, int entry) { AdvStringGrid1ComboChange(row, entry); },
            AdvStringGrid1));
    connect(AdvStringGrid1, &QTableWidget::cellClicked, this,
            [this](int row, int column) { AdvStringGrid1ClickCell(row, column); });

    // Column widths: 20 letters for the label column's neighbour, 16 for the schedule, the
    // picture with a scroll bar's width; the others the designed 64 pixels.
    const QFontMetrics metrics(AdvStringGrid1->font());
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < ColumnCount; ++c)
        AdvStringGrid1->setColumnWidth(c, 64);
    AdvStringGrid1->setColumnWidth(ColLabel,
                                   metrics.horizontalAdvance(QString(20, QLatin1Char('X'))));
    AdvStringGrid1->setColumnWidth(ColSchedule,
                                   metrics.horizontalAdvance(QString(16, QLatin1Char('X'))));
    AdvStringGrid1->setColumnWidth(ColView,
                                   metrics.horizontalAdvance(QStringLiteral("XX")) + scrollBar);
    // With a scroll bar of 17 pixels and columns adding up to 700, the grid needs at least 9 + 17
    // + 4 + 700 = 730 pixels, and the window is then fixed at 754.
    int width = ColumnCount + scrollBar + 4;
    for (int c = 0; c < ColumnCount; ++c)
        width += AdvStringGrid1->columnWidth(c);
    AdvStringGrid1->setMinimumWidth(width);
    layout->addWidget(AdvStringGrid1, 1);

    AddCloseButtons(layout);
    resize(width + 24, 480);
    // Only the width is fixed; the height can still be changed by the user.
    setFixedWidth(width + 24);
}

// -------------------------------------------------------------------------- show

void TForm_Sorties_4390::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    // The grid is filled on the first show only. Filling it again after a hide and show would
    // replace the edits in the cells and the snapshot in read_.
    shown_ = true;
    FormShow();
}

void TForm_Sorties_4390::FormShow() {
    TextObjectList read;
    // The result is not tested: after a failed read the list holds "Aucun" and whatever was read
    // before the failure. Rows with a schedule missing from it show a blank cell but keep their
    // id.
    ReadSchedules(read);
    schedules_.clear();
    schedules_.append({MessageTable::Textes(kTextNoSchedule), 0});
    schedules_.append(read);

    QList<ModuleOutput> outputs;
    // After the message the fill goes on with whatever outputs holds; without a site that is
    // nothing, and the grid stays empty.
    if (!context_.site || !ModuleOutputs::Read(context_.site->ConnexionSite(), outputs))
        Error(kTextReadFailed);
    AdvStringGrid1->setUpdatesEnabled(false);
    AdvStringGrid1->setRowCount(0);
    AdvStringGrid1->setRowCount(int(std::min<qsizetype>(outputs.size(), MostOutputs)));
    // read_ is cut to the same length as the grid, so index n means the same output in both: 6000
    // outputs would give 5120 rows and 5120 entries. Sorting or moving grid rows would break this
    // pairing, on which SaveOutputs depends.
    read_ = outputs.mid(0, AdvStringGrid1->rowCount());
    for (int row = 0; row < AdvStringGrid1->rowCount(); ++row) {
        const ModuleOutput& output = outputs[row];
        const qint32 n = output.number;
        AdvStringGrid1->setItem(row, ColNumber, FixedCell(QString::number(n)));
        AdvStringGrid1->setItem(row, ColController,
                                FixedCell(QString::number(ModuleOutputs::Controller(n))));
        AdvStringGrid1->setItem(row, ColBus, FixedCell(QString::number(ModuleOutputs::Bus(n))));
        AdvStringGrid1->setItem(row, ColAddress,
                                FixedCell(QString::number(ModuleOutputs::Address(n))));
        AdvStringGrid1->setItem(row, ColOutput,
                                FixedCell(QString::number(ModuleOutputs::Output(n))));
        AdvStringGrid1->setItem(row, ColLabel, EditableCell(output.label));
        AdvStringGrid1->setItem(row, ColDelay, EditableCell(output.delay));
        AdvStringGrid1->setItem(row, ColSchedule, EditableCell(QString()));
        AdvStringGrid1->setItem(row, ColView, FixedCell(QString()));
        // This must follow the setItem calls of the schedule and view columns, because
        // ShowSchedule uses both items without a null test.
        ShowSchedule(row, output.schedule);
    }
    AdvStringGrid1->setUpdatesEnabled(true);
}

void TForm_Sorties_4390::ShowSchedule(int row, const QVariant& schedule) {
    QTableWidgetItem* cell = AdvStringGrid1->item(row, ColSchedule);
    // The id is stored before the lookup, so it survives even when no entry matches.
    cell->setData(ScheduleRole, schedule);
    // A schedule the list does not name (not read, deleted) shows nothing but stays the row's.
    qsizetype entry = -1;
    if (!schedule.isNull())
        for (qsizetype i = 0; i < schedules_.size() && entry < 0; ++i)
            if (schedules_[i].second == schedule.toInt())
                entry = i;
    // With the list "Aucun" (0), A (7), B (9): schedule 9 gives entry 2, the text B and the
    // picture; 0 gives entry 0, "Aucun" and no picture; 12 or a null value leaves -1, a blank text
    // and no picture.
    cell->setText(entry >= 0 ? schedules_[entry].first : QString());
    AdvStringGrid1->item(row, ColView)
        ->setData(Qt::DecorationRole, entry > 0 ? QVariant(ViewPicture) : QVariant());
}

QList<ModuleOutput> TForm_Sorties_4390::GridOutputs() const {
    QList<ModuleOutput> outputs;
    outputs.reserve(AdvStringGrid1->rowCount());
    for (int row = 0; row < AdvStringGrid1->rowCount(); ++row) {
        ModuleOutput output;
        output.number = AdvStringGrid1->item(row, ColNumber)->text().toInt();
        output.label = AdvStringGrid1->item(row, ColLabel)->text();
        output.delay = AdvStringGrid1->item(row, ColDelay)->text();
        // Taken from the role and not from the text, as a blank cell may still hold an id. The
        // variant is passed on unconverted, so a null schedule stays null and does not become 0.
        output.schedule = AdvStringGrid1->item(row, ColSchedule)->data(ScheduleRole);
        outputs.append(output);
    }
    return outputs;
}

// -------------------------------------------------------------------------- editing

bool TForm_Sorties_4390::AdvStringGrid1CanEditCell(int row, int column) const {
    // The number column must stay out of this list: GridOutputs reads its text back as the
    // identity of the output to be written.
    return row >= 0 && row < AdvStringGrid1->rowCount() &&
           (column == ColLabel || column == ColDelay || column == ColSchedule);
}

bool TForm_Sorties_4390::AdvStringGrid1CellValidate(int row, int column, const QString& value) {
    // The schedule column is editable but refused here, since its text must change together with
    // the stored id and the picture; AdvStringGrid1ComboChange does that through ShowSchedule.
    if (!AdvStringGrid1CanEditCell(row, column) || column == ColSchedule)
        return false;
    const bool accepted =
        column == ColLabel ? ModuleOutputs::ValidLabel(value) : ModuleOutputs::ValidDelay(value);
    if (!accepted) {
        if (context_.messages)
            context_.messages->Warning(ListBoxSorties[1]);
        return false;
    }
    // Delays are rewritten in plain decimal form, so an accepted " 15 " is stored as "15"; labels
    // are kept exactly as typed.
    AdvStringGrid1->item(row, column)
        ->setText(column == ColDelay ? QString::number(value.trimmed().toInt()) : value);
    Modified = true;
    return true;
}

void TForm_Sorties_4390::AdvStringGrid1ComboChange(int row, int entry) {
    if (row < 0 || row >= AdvStringGrid1->rowCount() || entry < 0 || entry >= schedules_.size())
        return;
    // The entry is an index into schedules_, not an id. Entry 0 stores id 0 and removes the view
    // picture.
    ShowSchedule(row, schedules_[entry].second);
    Modified = true;
}

void TForm_Sorties_4390::AdvStringGrid1ClickCell(int row, int column) {
    if (column != ColView || row < 0 || row >= AdvStringGrid1->rowCount() || !context_.windows)
        return;
    // The row's own schedule, when the list names it.
    if (AdvStringGrid1->item(row, ColView)->data(Qt::DecorationRole).isNull())
        return;
    const int schedule = AdvStringGrid1->item(row, ColSchedule)->data(ScheduleRole).toInt();
    // The view is destroyed when this handler returns, after RunModal has come back. A null result
    // or a window that is not a dialog is never run.
    std::unique_ptr<QWidget> view(
        context_.windows->Create(QStringLiteral("TfrmHorAutoEdition"), this, session_, schedule));
    if (auto* dialog = qobject_cast<QDialog*>(view.get()))
        RunModal(*dialog);
}

// -------------------------------------------------------------------------- closing

bool TForm_Sorties_4390::SaveOutputs() {
    // Only the rows edited here: a row written back as it was shown would undo what another
    // workstation changed in it since.
    QList<ModuleOutput> edited;
    // The comparison goes by value and not by Modified: with rows 3 and 7 changed, two outputs are
    // written, and a cell set back to its first value drops out again.
    const QList<ModuleOutput> grid = GridOutputs();
    for (qsizetype row = 0; row < grid.size(); ++row)
        if (row >= read_.size() || !grid[row].SameValues(read_[row]))
            edited.append(grid[row]);
    int written = 0;
    if (context_.site && ModuleOutputs::Write(context_.site->ConnexionSite(), edited, written))
        return true;
    // The false result tells the caller that the save failed; the grid keeps its edits.
    Error(kTextWriteFailed);
    return false;
}

void TForm_Sorties_4390::done(int result) {
    // Enter and Escape go through the buttons, and so through the close rules; a hidden window
    // has no close to run and ends as a plain dialog.
    if (!isVisible()) {
        QDialog::done(result);
        return;
    }
    ButtonCloseDialog::done(result);
}

void TForm_Sorties_4390::CloseSelf() {
    // A modal window of its own, never in an MDI frame.
    close();
}

// Moving the focus to the button makes an open cell editor commit through its delegate, so the
// value is validated, and Modified set, before CloseDecision runs.
void TForm_Sorties_4390::closeEvent(QCloseEvent* event) {
    // A cell being edited is validated first.
    if (btnValider->isVisible())
        btnValider->setFocus();
    // The result is OK unless "Annuler" (or No at the question) closes the window.
    const SaveAnswer outcome = CloseDecision(context_.messages, [this] { return SaveOutputs(); });
    if (outcome == SaveAnswer::StayOpen) {
        // Ignoring the event keeps the window open with its edits, and no dialog result is set.
        event->ignore();
        return;
    }
    event->accept();
    // QDialog::done is called directly because the window is still visible here: this class's own
    // done would go back into ButtonCloseDialog. It ends the modal loop with the result.
    QDialog::done(outcome == SaveAnswer::Save ? QDialog::Accepted : QDialog::Rejected);
}

void TForm_Sorties_4390::Error(int text) const {
    if (context_.messages)
        context_.messages->Error(MessageTable::Textes(text));
}

} // namespace tess
