/*
 * Turns a rights model's default table into rows of boxes, and the boxes back into one number per
 * right key. A refresh builds the rows first and then lays the operator's stored rights over them,
 * since ApplyRights only touches rows that exist. Box changes arrive through the model's
 * itemChanged signal and cascade along the row. The filling_ flag separates writes made by the
 * code from the user's, so every bulk write must set it and clear it again.
 */
#include "workstation/operators/CustomRightsGrid.h"

#include "common/texts/MessageTable.h"
#include "workstation/core/FicheOperateur.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/operators/GroupedGridRows.h"
#include "workstation/operators/RightCatalogue.h"
#include "workstation/operators/RightsModels.h"
#include "workstation/operators/TRightsType.h"

namespace tess {

namespace {

// The cascade covers columns 2 to 6, which includes the two box columns that stay hidden.
constexpr int FirstBox = CustomRightsGrid::ColConsult;
constexpr int LastBox = CustomRightsGrid::ColImportExport;

} // namespace

CustomRightsGrid::CustomRightsGrid(QObject* parent) : QObject(parent) {
    model_.setColumnCount(ColumnCount);
    connect(&model_, &QStandardItemModel::itemChanged, this, &CustomRightsGrid::OnItemChanged);
}

std::optional<bool> CustomRightsGrid::RefreshCustomRights(qint32 type, qint32 modelItem,
                                                          bool applyStored,
                                                          TdmApplication& application,
                                                          qint32 operatorId) {
    if (!IsRightsType(type))
        return std::nullopt;
    FillCustomRightsGrid(modelItem);
    if (applyStored) {
        FicheOperateur record;
        // A new operator has no row, hence no stored rights.
        if (application.LoadOperator(operatorId, record))
            ApplyRights(FicheOperateur::GetRights(application.cnxApplication(), record));
    }
    return type == RightsTypePersonnalise;
}

void CustomRightsGrid::FillCustomRightsGrid(qint32 modelItem) {
    // While this is set, OnItemChanged ignores the signals caused by writing cells, so a fill
    // neither cascades nor marks the grid modified.
    filling_ = true;
    modelItem_ = modelItem;
    const qint32 modelNumber = RightsModelOfItem(modelItem);
    const RightsMap defaults = GetDefaultRights(modelNumber);
    const QStringList keys = ListModelRights(modelNumber);

    model_.removeRows(0, model_.rowCount());
    model_.setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Fonction"),
         modelItem == 1 ? MessageTable::Textes(248) : consultHeader_, QStringLiteral("Modifier"),
         QStringLiteral("Ajouter/Supprimer"), QStringLiteral("Supprimer"),
         QStringLiteral("Import/Export"), QStringLiteral("NAME")});

    QString heading;
    int emptyRows = 0;
    try {
        for (const QString& key : keys) {
            const auto found = defaults.find(key);
            if (found == defaults.end()) {
                ++emptyRows; // stays an empty row at the end of the grid
                continue;
            }
            const QString category = GetRightCaption(RightCategory(key));
            const QString caption = GetRightCaption(key);
            GroupedGridRows::HeadingFor(model_, category, heading);
            // A default of 3 gives ticked Consult and Modify boxes, a plain text cell under Add,
            // and unticked boxes in the hidden Delete and Import/Export columns. Consult gets a
            // box even when bit 1 is clear, while Modify and Add get one only if the default has
            // bit 2 or 4, so a permission missing there cannot be ticked.
            const qint32 v = found->second;
            QList<QStandardItem*> cells{GroupedGridRows::TextCell(QString()),
                                        GroupedGridRows::TextCell(caption),
                                        GroupedGridRows::BoxCell(QString(), v & 1)};
            cells << ((v & 2) ? GroupedGridRows::BoxCell(QString(), true)
                              : GroupedGridRows::TextCell(QString()));
            cells << ((v & 4) ? GroupedGridRows::BoxCell(QString(), true)
                              : GroupedGridRows::TextCell(QString()));
            cells << GroupedGridRows::BoxCell(QString(), v & 8)
                  << GroupedGridRows::BoxCell(QString(), v & 16) << GroupedGridRows::TextCell(key);
            model_.appendRow(cells);
        }
    } catch (...) {
        // Without this reset a failed fill would leave the grid deaf to the user's later changes.
        filling_ = false;
        throw;
    }
    // These rows carry a blank key, so ApplyRights and RightValues pass over them.
    for (int i = 0; i < emptyRows; ++i) {
        QList<QStandardItem*> cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells << GroupedGridRows::TextCell(QString());
        model_.appendRow(cells);
    }
    filling_ = false;
}

void CustomRightsGrid::ApplyRights(const RightsMap& rights) {
    filling_ = true;
    for (int row = 0; row < model_.rowCount(); ++row) {
        const auto found = rights.find(Key(row));
        if (Key(row).isEmpty() || found == rights.end())
            continue;
        // Bit i belongs to column ColConsult + i. A stored 5 ticks Consult and Add and unticks
        // Modify, where those boxes exist. With the cascade off, the stored combination shows as
        // it is, even one that clicking could not produce. Bits 8 and 16 are not applied, and rows
        // without a stored right keep their defaults.
        const qint32 bits[] = {1, 2, 4};
        for (int i = 0; i < 3; ++i)
            if (HasBox(row, ColConsult + i))
                model_.item(row, ColConsult + i)
                    ->setCheckState((found->second & bits[i]) ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

bool CustomRightsGrid::IsColumnHidden(int column) const {
    if (column >= ColDelete)
        return true;
    if (column == ColAdd)
        return modelItem_ == 0 || modelItem_ == 1;
    if (column == ColModify)
        return modelItem_ == 1;
    return false;
}

QList<int> CustomRightsGrid::HiddenColumns() const {
    // Item 0 gives columns 4 to 7, item 1 gives 3 to 7, and other items give 5 to 7.
    QList<int> hidden;
    for (int column = 0; column < ColumnCount; ++column)
        if (IsColumnHidden(column))
            hidden << column;
    return hidden;
}

QList<int> CustomRightsGrid::FittedColumns() const {
    switch (modelItem_) {
    case 0:
        return {ColFunction, ColConsult, ColModify};
    case 2:
        return {ColFunction, ColConsult, ColModify, ColAdd};
    default:
        return {ColFunction, ColConsult};
    }
}

bool CustomRightsGrid::IsHeading(int row) const {
    return GroupedGridRows::IsHeading(model_, row);
}

bool CustomRightsGrid::HasBox(int row, int column) const {
    const QStandardItem* item = model_.item(row, column);
    // The model returns a null item for a cell outside the grid, which counts as having no box.
    return item && !IsHeading(row) && (item->flags() & Qt::ItemIsUserCheckable);
}

bool CustomRightsGrid::IsChecked(int row, int column) const {
    return HasBox(row, column) && model_.item(row, column)->checkState() == Qt::Checked;
}

void CustomRightsGrid::SetChecked(int row, int column, bool checked) {
    // The model signals a real change of state, so a call from outside goes on to OnItemChanged
    // and cascades, while calls made by Cascade stop at filling_.
    if (HasBox(row, column))
        model_.item(row, column)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool CustomRightsGrid::CanEditCell(int row, int column) const {
    return HasBox(row, column);
}

QString CustomRightsGrid::Key(int row) const {
    const QStandardItem* item = model_.item(row, ColKey);
    return item && !IsHeading(row) ? item->text() : QString();
}

QList<QPair<QString, qint32>> CustomRightsGrid::RightValues() const {
    QList<QPair<QString, qint32>> values;
    for (int row = 0; row < model_.rowCount(); ++row) {
        const QString key = Key(row);
        if (key.isEmpty() || key == QLatin1String("0"))
            continue;
        // The hidden Delete and Import/Export boxes are not read: their bits follow from the
        // visible boxes and the model item. IsChecked is false where a row has no box, so such a
        // permission adds nothing.
        qint32 v = 0;
        const bool consult = IsChecked(row, ColConsult);
        switch (modelItem_) {
        case 0:
            // The Add column is hidden for this item, so Modify carries bits 2, 4 and 8: both
            // boxes ticked give 1 + 14 = 15.
            v = (consult ? 1 : 0) + (IsChecked(row, ColModify) ? 2 + 4 + 8 : 0);
            break;
        case 1:
            // The single visible box grants or removes all five bits: 1 + 2 + 4 + 8 + 16 = 31.
            v = consult ? 31 : 0;
            break;
        case 2:
            // Add brings bit 8 with it. All three boxes ticked give 1 + 2 + 12 = 15, Consult and
            // Modify alone give 3.
            v = (consult ? 1 : 0) + (IsChecked(row, ColModify) ? 2 : 0) +
                (IsChecked(row, ColAdd) ? 4 + 8 : 0);
            break;
        default:
            // With no model item the keys are still listed, each with the value 0.
            break;
        }
        values.append({key, v});
    }
    return values;
}

void CustomRightsGrid::OnItemChanged(QStandardItem* item) {
    if (filling_ || !HasBox(item->row(), item->column()))
        return;
    // Held during the cascade so that the boxes it changes do not start cascades of their own; one
    // click gives one Modified signal.
    filling_ = true;
    Cascade(item->row(), item->column(), item->checkState() == Qt::Checked);
    filling_ = false;
    modified_ = true;
    emit Modified();
}

void CustomRightsGrid::Cascade(int row, int column, bool checked) {
    // A permission implies those to its left. Ticking Add also ticks Consult and Modify; unticking
    // Modify also clears Add, Delete and Import/Export but leaves Consult. Cells without a box are
    // skipped by SetChecked.
    if (checked) {
        for (int c = FirstBox; c < column; ++c)
            SetChecked(row, c, true);
    } else {
        for (int c = column + 1; c <= LastBox; ++c)
            SetChecked(row, c, false);
    }
}

} // namespace tess
