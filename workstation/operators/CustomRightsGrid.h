#pragma once

#include "workstation/core/DefaultRights.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStandardItemModel>

#include <optional>

namespace tess {

class TdmApplication;

// The grid of custom rights of the operator editor ("Droits personnalisés"): one row per key of
// the chosen rights model that the model's default table holds, under a heading row per
// category, with a box per permission the default allows. A plain model that a table view
// shows; the columns are those of the grouped grid. Fills never count as changes: only a box
// the user changes marks the grid modified (and cascades to the row's other boxes).
class CustomRightsGrid : public QObject {
    Q_OBJECT
public:
    enum Column : int {
        ColEmpty = 0,
        ColFunction = 1,
        ColConsult = 2,      // bit 1
        ColModify = 3,       // bit 2, where the default has it
        ColAdd = 4,          // bit 4 "Ajouter/Supprimer", where the default has it
        ColDelete = 5,       // bit 8, never shown
        ColImportExport = 6, // bit 16, never shown
        ColKey = 7,          // the right key, never shown
        ColumnCount = 8,
    };

    explicit CustomRightsGrid(QObject* parent = nullptr);

    QStandardItemModel* Model() { return &model_; }
    const QStandardItemModel* Model() const { return &model_; }

    // The header of the first box column for items 0 and 2 (item 38 of the dialog's text list).
    void SetConsultHeader(const QString& text) { consultHeader_ = text; }

    // Rebuilds the grid for `typeItem`'s rights type and the model radio item (-1: none); with
    // `applyStored`, the operator's stored rights then go into the boxes. Returns whether the
    // tab is shown (type 4); with no type selected (0) it does nothing and returns no value,
    // so the tab keeps its state.
    // Failures (unknown key, database) throw.
    std::optional<bool> RefreshCustomRights(qint32 type, qint32 modelItem, bool applyStored,
                                            TdmApplication& application, qint32 operatorId);
    // Builds the rows from the model's default table; stored rights play no part.
    void FillCustomRightsGrid(qint32 modelItem);
    // Puts a rights map into the boxes of the rows with its keys (bits 1, 2, 4).
    void ApplyRights(const RightsMap& rights);

    qint32 ModelItem() const { return modelItem_; }
    bool IsColumnHidden(int column) const;
    // The columns the view hides, and those whose width it fits to the contents.
    QList<int> HiddenColumns() const;
    QList<int> FittedColumns() const;
    bool IsHeading(int row) const;
    bool HasBox(int row, int column) const;
    bool IsChecked(int row, int column) const;
    // A box changed as the user would: cascades and marks the grid modified.
    void SetChecked(int row, int column, bool checked);
    // Headings and cells without a box refuse edits.
    bool CanEditCell(int row, int column) const;
    QString Key(int row) const;

    // (key, RIGHT_VALUE) per filled row in grid order, as the save inserts them.
    QList<QPair<QString, qint32>> RightValues() const;

    bool IsModified() const { return modified_; }
    void ClearModified() { modified_ = false; }

signals:
    void Modified();

private:
    void OnItemChanged(QStandardItem* item);
    void Cascade(int row, int column, bool checked);

    QStandardItemModel model_;
    QString consultHeader_ = QStringLiteral("Consulter");
    qint32 modelItem_ = -1;
    bool filling_ = false;
    bool modified_ = false;
};

} // namespace tess
