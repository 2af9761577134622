#include "workstation/import/ImportTitleDelegate.h"

#include <QComboBox>

namespace tess {

ImportTitleDelegate::ImportTitleDelegate(TitlesProvider titles, QObject* parent)
    : QStyledItemDelegate(parent), titles_(std::move(titles)) {}

QWidget* ImportTitleDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    const QStringList titles = titles_ ? titles_() : QStringList();
    combo->addItems(titles);
    combo->setMaxVisibleItems(std::max<int>(1, titles.size()));
    const int row = index.row();
    // Signals are emitted from the editor's own event, not from this const call.
    auto* self = const_cast<ImportTitleDelegate*>(this);
    connect(combo, &QComboBox::activated, self, [self, combo, row](int item) {
        const QString title = combo->itemText(item);
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
        emit self->TitleChosen(row, title);
    });
    return combo;
}

void ImportTitleDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    combo->setCurrentIndex(combo->findText(index.data().toString(), Qt::MatchExactly));
}

void ImportTitleDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
    // The window writes the cell (TitleChosen): a title already taken becomes "Aucun".
}

} // namespace tess
