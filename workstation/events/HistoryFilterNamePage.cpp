/*
 * Runs one page in three modes: typing a new name, renaming a saved filter, or checking filters
 * for deletion. The edit field holds the working name in the first two, and rememberedRow_ tells
 * which list row that name came from, with -1 meaning none. Changes to the edit, the in-place
 * editor, the selection and the boxes arrive as Qt signals and end in showing or hiding the next
 * or delete button. ShowFilters fills the list, and tsNomFiltreShow must then be called with the
 * mode, since the selection handler depends on it.
 */
#include "workstation/events/HistoryFilterNamePage.h"

#include "workstation/events/HistoryFilterGrid.h"
#include "workstation/events/HistoryFilterSteps.h"
#include "workstation/events/HistoryFilterTexts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace tess {

namespace {

// The in-place editor of a name: at most the 40 characters of the column, each change
// reported while it is typed.
class NameDelegate : public QStyledItemDelegate {
public:
    NameDelegate(std::function<void(const QString&)> changed, QObject* parent)
        : QStyledItemDelegate(parent), changed_(std::move(changed)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setMaxLength(THistoryFilter::MaxNameLength);
        // textEdited fires for typing but not when the delegate loads the cell's text, so opening
        // the editor reports nothing. With the editor as context object, the connection ends when
        // the editor is destroyed.
        QObject::connect(editor, &QLineEdit::textEdited, editor, changed_);
        return editor;
    }

private:
    std::function<void(const QString&)> changed_;
};

} // namespace

HistoryFilterNamePage::HistoryFilterNamePage(QPushButton* nextButton, QWidget* parent)
    : QWidget(parent), next_(nextButton) {
    auto* layout = new QVBoxLayout(this);
    Title = new QLabel(HistoryFilterTexts::Text(1), this);
    layout->addWidget(Title);
    NameLabel = new QLabel(HistoryFilterTexts::Text(1), this);
    edNomFiltre = new QLineEdit(this);
    edNomFiltre->setMaxLength(THistoryFilter::MaxNameLength);
    NameLabel->setBuddy(edNomFiltre);
    layout->addWidget(NameLabel);
    layout->addWidget(edNomFiltre);
    AdvStringGrid_NomFiltres = new QTableWidget(this);
    HistoryFilterGrid::Setup(AdvStringGrid_NomFiltres,
                             {QStringLiteral("Numéro"), QStringLiteral("Nom du filtre"),
                              QStringLiteral("Date de création"), QStringLiteral("Sélection")});
    // Setup has just switched editing off, so this must follow it. Triggers alone open no editor:
    // the item also needs the editable flag, which ShowFilters gives to the name cells only.
    AdvStringGrid_NomFiltres->setEditTriggers(QAbstractItemView::DoubleClicked |
                                              QAbstractItemView::EditKeyPressed |
                                              QAbstractItemView::AnyKeyPressed);
    // The view does not take ownership of a delegate, so the grid is passed as its parent to have
    // it deleted with the grid.
    AdvStringGrid_NomFiltres->setItemDelegateForColumn(
        ColumnName,
        new NameDelegate([this](const QString& text) { AdvStringGrid_NomFiltresEditChange(text); },
                         AdvStringGrid_NomFiltres));
    layout->addWidget(AdvStringGrid_NomFiltres, 1);
    ButtonNomFiltreSupp =
        new QPushButton(QStringLiteral("Supprimer les filtres sélectionnés"), this);
    ButtonNomFiltreSupp->hide();
    layout->addWidget(ButtonNomFiltreSupp);

    // textChanged also fires on setText and clear, so loading a name from the list updates the
    // next button just as typing does.
    connect(edNomFiltre, &QLineEdit::textChanged, this, [this] { edNomFiltreChange(); });
    connect(AdvStringGrid_NomFiltres, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int previousRow) {
                AdvStringGrid_NomFiltresSelectionChanged(row, column, previousRow);
            });
    connect(AdvStringGrid_NomFiltres, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) {
                // Filling or renaming cells emits this signal too; only the box column affects the
                // delete button.
                if (item->column() == ColumnSelection)
                    UpdateDeleteButton();
            });
}

void HistoryFilterNamePage::ShowFilters(const std::vector<HistoryFilterStore::Entry>& entries) {
    QTableWidget* grid = AdvStringGrid_NomFiltres;
    // Keeps the refill from running the selection and box handlers on a half-built list. Selecting
    // the first row below therefore does not copy its name into the edit; tsNomFiltreShow does
    // that in ModifyMode.
    const QSignalBlocker blocker(grid);
    HistoryFilterGrid::Reset(grid);
    for (const auto& e : entries)
        HistoryFilterGrid::AppendRow(grid, {QString::number(e.id), e.name,
                                            HistoryFilterTexts::DateCell(e.created), QString()});
    // AppendRow makes each cell plain and read-only, so the flags are adjusted afterwards. The
    // loop stops before the trailing row, which keeps no flags and gets no box.
    for (int r = 0; r < HistoryFilterGrid::DataRowCount(grid); ++r) {
        // Only the name is edited in place; the box is the only other thing to click.
        grid->item(r, ColumnName)
            ->setFlags(grid->item(r, ColumnName)->flags() | Qt::ItemIsEditable);
        QTableWidgetItem* box = grid->item(r, ColumnSelection);
        box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        box->setCheckState(Qt::Unchecked);
        box->setTextAlignment(Qt::AlignCenter);
    }
    HistoryFilterGrid::SelectFirstRow(grid);
    ButtonNomFiltreSupp->hide();
}

bool HistoryFilterNamePage::HasFilters() const {
    // Without filters, row 0 is the trailing row, whose empty text converts to 0.
    return HistoryFilterSteps::CellNumber(
               HistoryFilterGrid::Cell(AdvStringGrid_NomFiltres, 0, ColumnNumber)) != 0;
}

void HistoryFilterNamePage::tsNomFiltreShow(int mode) {
    QTableWidget* grid = AdvStringGrid_NomFiltres;
    // Stored before the switch because the code below can change the edit, and later selection
    // changes are handled according to this mode.
    mode_ = mode;
    switch (mode) {
    case AddMode:
        // A remembered row means the edit still holds a saved filter's name, which must not become
        // the name of a new one. Without a remembered row the text was typed for the new filter
        // and survives leaving and reentering the page.
        if (rememberedRow_ >= 0) {
            edNomFiltre->clear();
            rememberedRow_ = -1;
        }
        // Set explicitly because clearing an edit that is already empty emits no signal.
        SetNextVisible(!edNomFiltre->text().isEmpty());
        grid->hide();
        ButtonNomFiltreSupp->hide();
        NameLabel->show();
        edNomFiltre->show();
        break;
    case ModifyMode:
        grid->setColumnHidden(ColumnSelection, true);
        NameLabel->hide();
        edNomFiltre->hide();
        ButtonNomFiltreSupp->hide();
        grid->show();
        // The selected name is loaded only when no row is remembered, so coming back to the page
        // keeps a name already changed in the edit.
        if (rememberedRow_ < 0) {
            edNomFiltre->setText(SelectedName());
            rememberedRow_ = grid->currentRow();
        }
        // Comes after setText, whose signal would hide the button if the loaded name were empty.
        SetNextVisible(true);
        break;
    default:
        SetNextVisible(false);
        NameLabel->hide();
        edNomFiltre->hide();
        grid->setColumnHidden(ColumnSelection, false);
        grid->show();
        UpdateDeleteButton();
        break;
    }
}

void HistoryFilterNamePage::edNomFiltreChange() {
    SetNextVisible(!edNomFiltre->text().isEmpty());
}

void HistoryFilterNamePage::UpdateDeleteButton() {
    ButtonNomFiltreSupp->setVisible(!CheckedNumbers().isEmpty());
}

QList<qint32> HistoryFilterNamePage::CheckedNumbers() const {
    QList<qint32> numbers;
    const QTableWidget* grid = AdvStringGrid_NomFiltres;
    for (int r = 0; r < HistoryFilterGrid::DataRowCount(grid); ++r) {
        // Only data rows are visited, so the trailing row cannot contribute a 0 to the numbers.
        const QTableWidgetItem* box = grid->item(r, ColumnSelection);
        if (box && box->checkState() == Qt::Checked)
            numbers << HistoryFilterSteps::CellNumber(
                HistoryFilterGrid::Cell(grid, r, ColumnNumber));
    }
    return numbers;
}

qint32 HistoryFilterNamePage::SelectedNumber() const {
    return HistoryFilterSteps::CellNumber(
        HistoryFilterGrid::SelectedCell(AdvStringGrid_NomFiltres, ColumnNumber));
}

QString HistoryFilterNamePage::SelectedName() const {
    return HistoryFilterGrid::SelectedCell(AdvStringGrid_NomFiltres, ColumnName);
}

void HistoryFilterNamePage::SetChecked(int row, bool checked) {
    // The trailing row has an item in this column as well, so testing the pointer alone would let
    // it be given a check state. A real change of state emits itemChanged, which updates the
    // delete button.
    if (QTableWidgetItem* box = AdvStringGrid_NomFiltres->item(row, ColumnSelection);
        box && HistoryFilterGrid::IsDataRow(AdvStringGrid_NomFiltres, row))
        box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void HistoryFilterNamePage::AdvStringGrid_NomFiltresSelectionChanged(int row, int column,
                                                                     int previousRow) {
    QTableWidget* grid = AdvStringGrid_NomFiltres;
    // While filters are checked for deletion the name stays as it is: a name put into the
    // edit would offer "Suivant >>" and lead on to storing a new filter.
    if (mode_ == DeleteMode)
        return;
    // Moving between columns of one row changes no name, and a move into the box column is meant
    // for checking.
    if (row == previousRow || column == ColumnSelection || !HistoryFilterGrid::IsDataRow(grid, row))
        return;
    // The name edit holds the remembered row's name: an in-place edit of that row not
    // carried forward is undone.
    if (HistoryFilterGrid::IsDataRow(grid, rememberedRow_))
        grid->item(rememberedRow_, ColumnName)->setText(edNomFiltre->text());
    edNomFiltre->setText(HistoryFilterGrid::Cell(grid, row, ColumnName));
    rememberedRow_ = row;
}

void HistoryFilterNamePage::AdvStringGrid_NomFiltresEditChange(const QString& text) {
    // Only the button follows the typing; the edit field and the remembered row stay as they are.
    SetNextVisible(!text.isEmpty());
}

void HistoryFilterNamePage::SetNextVisible(bool visible) {
    next_->setVisible(visible);
}

} // namespace tess
