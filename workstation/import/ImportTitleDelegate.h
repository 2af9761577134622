#pragma once

#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

namespace tess {

// The drop-down editor of the mapping grid's title column: a list that only accepts its items,
// filled anew with the titles each time it opens (as the window shows them, in its language)
// and showing all of them without scrolling. It opens on the cell's position (`Qt::UserRole`).
// A title picked is not written by the editor: `TitleChosen` hands its index in the list to the
// window, which decides what the cell keeps.
class ImportTitleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using TitlesProvider = std::function<QStringList()>;

    ImportTitleDelegate(TitlesProvider titles, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

signals:
    void TitleChosen(int row, int item);

private:
    TitlesProvider titles_;
};

} // namespace tess
