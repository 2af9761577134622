/*
 * Builds the grid's search bar and moves the view's current cell from match to match. Typing or
 * toggling a box only passes a new highlight to the model; the buttons and Enter start a search.
 * The view supplies the starting cell and the model the cell texts, so both must outlive the bar,
 * which does not own them.
 */
#include "workstation/events/HistoryFindBar.h"

#include "workstation/events/HistoryTableModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace tess {

HistoryFindBar::HistoryFindBar(QTableView* view, HistoryTableModel* model, QWidget* parent)
    : QWidget(parent), view_(view), model_(model) {
    setObjectName(QStringLiteral("SearchFooter"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    Edit = new QLineEdit(this);
    Next = new QPushButton(QStringLiteral("Suivant"), this);
    Previous = new QPushButton(QString::fromUtf8("Précédent"), this);
    Highlight = new QCheckBox(QStringLiteral("Surligner"), this);
    MatchCase = new QCheckBox(QStringLiteral("Respecter casse"), this);
    layout->addWidget(Edit);
    layout->addWidget(Next);
    layout->addWidget(Previous);
    layout->addWidget(Highlight);
    layout->addWidget(MatchCase);
    layout->addStretch();
    connect(Next, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(Previous, &QPushButton::clicked, this, [this] { FindNext(false); });
    connect(Edit, &QLineEdit::returnPressed, this, [this] { FindNext(true); });
    connect(Edit, &QLineEdit::textChanged, this, [this] { UpdateHighlight(); });
    connect(Highlight, &QCheckBox::toggled, this, [this] { UpdateHighlight(); });
    connect(MatchCase, &QCheckBox::toggled, this, [this] { UpdateHighlight(); });
}

void HistoryFindBar::UpdateHighlight() {
    // With "Surligner" unticked an empty text is sent in place of the typed one.
    model_->SetHighlight(Highlight->isChecked() ? Edit->text() : QString(),
                         MatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

bool HistoryFindBar::FindNext(bool forward) {
    const QString text = Edit->text();
    const int rows = model_->rowCount();
    const int columns = model_->columnCount();
    const int cells = rows * columns;
    // Leaving on an empty grid also keeps the division by `columns` below from meeting zero.
    if (text.isEmpty() || cells == 0)
        return false;
    const Qt::CaseSensitivity sensitivity =
        MatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QModelIndex current = view_->currentIndex();
    // Cells are numbered row by row: with 9 columns, row 2, column 4 is cell 22. Without a current
    // cell the start lies just outside the grid, so the first step lands on cell 0 going forward
    // or on the last cell going back.
    int at =
        current.isValid() ? current.row() * columns + current.column() : (forward ? -1 : cells);
    for (int step = 0; step < cells; ++step) {
        at = forward ? at + 1 : at - 1;
        // The search stops at either end and does not wrap around; the current cell then stays
        // where it was.
        if (at < 0 || at >= cells)
            return false;
        const QModelIndex index = model_->index(at / columns, at % columns);
        if (model_->data(index).toString().contains(text, sensitivity)) {
            view_->setCurrentIndex(index);
            view_->scrollTo(index);
            return true;
        }
    }
    return false;
}

} // namespace tess
