#include "workstation/import/ImportTitleDelegate.h"

#include "common/WindowTextTranslator.h"

#include <QComboBox>

namespace tess {

ImportTitleDelegate::ImportTitleDelegate(TitlesProvider titles, QObject* parent)
    : QStyledItemDelegate(parent), titles_(std::move(titles)) {}

QWidget* ImportTitleDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    // The items are already in the window's language; the site's free labels are its own words.
    WindowTextTranslator::KeepStoredTexts(combo);
    const QStringList titles = titles_ ? titles_() : QStringList();
    combo->addItems(titles);
    combo->setMaxVisibleItems(std::max<int>(1, titles.size()));
    const int row = index.row();
    // Signals are emitted from the editor's own event, not from this const call.
    auto* self = const_cast<ImportTitleDelegate*>(this);
    connect(combo, &QComboBox::activated, self, [self, combo, row](int item) {
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
        emit self->TitleChosen(row, item);
    });
    return combo;
}

void ImportTitleDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    // An item's index is its position in the title list.
    const QVariant position = index.data(Qt::UserRole);
    combo->setCurrentIndex(position.isValid() ? position.toInt() : -1);
}

void ImportTitleDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
    // The window writes the cell (TitleChosen): a title already taken becomes "Aucun".
}

} // namespace tess
