#include "workstation/import/ImportPreviewModel.h"

#include "workstation/import/IdentifierNumberSet.h"
#include "workstation/import/ImportColumns.h"

#include <QBrush>

namespace tess {

const QColor ImportPreviewModel::ValidColour = QColor(0x00, 0x80, 0x00);
const QColor ImportPreviewModel::ExistingColour = QColor(0x00, 0x00, 0xFF);
const QColor ImportPreviewModel::InvalidColour = QColor(0xFF, 0x00, 0x00);

ImportPreviewModel::ImportPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

QString ImportPreviewModel::RefusalTitle() {
    return QStringLiteral("Motif du refus");
}

void ImportPreviewModel::Fill(TdmSite& site, const QMap<int, QString>& columns,
                              const QList<InfosImportUtilisateur>& records,
                              const Progress& progress) {
    // Nothing of an earlier fill survives; the columns show at once, the rows at the end.
    beginResetModel();
    titles_ = columns.values();
    rows_.clear();
    errorCount_ = 0;
    endResetModel();

    std::vector<InfosImportUtilisateur::Champs> fields;
    for (const QString& title : std::as_const(titles_))
        fields.push_back(GetImportColumnMap(site, title));

    std::vector<std::vector<Cell>> rows;
    int errors = 0;
    // The first record is not shown (it is imported all the same).
    if (records.size() > 1) {
        rows.reserve(records.size() - 1);
        // Read once for the whole list: the schema has no index on the identifier numbers.
        IdentifierNumberSet numbers;
        numbers.Load(site);
        for (qsizetype i = 1; i < records.size(); ++i) {
            InfosImportUtilisateur copy = records.at(i);
            copy.Validate(numbers);
            std::vector<Cell> row;
            row.reserve(fields.size());
            int matched = -1; // asked once, for the first valid cell
            for (const InfosImportUtilisateur::Champs field : fields) {
                const InfosImportUtilisateur::Field& value = copy.Fields.at(field);
                Cell cell{value.first, Valid, value.second};
                if (value.second != InfosImportUtilisateur::NoError) {
                    cell.state = Invalid;
                    ++errors;
                } else {
                    if (matched < 0)
                        matched = copy.FindExistingUser(site) ? 1 : 0;
                    cell.state = matched == 1 ? Existing : Valid;
                }
                row.push_back(std::move(cell));
            }
            rows.push_back(std::move(row));
            const int gridRow = int(i); // the header row is row 0
            if (gridRow % ProgressRows == 0 && progress)
                progress(gridRow);
        }
    }

    beginResetModel();
    rows_ = std::move(rows);
    errorCount_ = errors;
    endResetModel();
}

const ImportPreviewModel::Cell* ImportPreviewModel::CellAt(int row, int column) const {
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= int(rows_[row].size()))
        return nullptr;
    return &rows_[row][column];
}

ImportPreviewModel::CellState ImportPreviewModel::State(int row, int column) const {
    const Cell* cell = CellAt(row, column);
    return cell ? cell->state : Valid;
}

InfosImportUtilisateur::Erreurs ImportPreviewModel::Error(int row, int column) const {
    const Cell* cell = CellAt(row, column);
    return cell ? cell->error : InfosImportUtilisateur::NoError;
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const {
    // Without any associated column the grid keeps one column with an empty header.
    return parent.isValid() ? 0 : std::max(1, int(titles_.size()));
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const {
    const Cell* cell = CellAt(index.row(), index.column());
    if (!cell)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cell->text;
    case Qt::BackgroundRole:
        return QBrush(cell->state == Invalid    ? InvalidColour
                      : cell->state == Existing ? ExistingColour
                                                : ValidColour);
    case Qt::ToolTipRole:
        return cell->state == Invalid ? QVariant(ImportErrorText(cell->error)) : QVariant();
    case ErrorRole:
        return cell->state == Invalid ? QVariant(int(cell->error)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return titles_.value(section);
}

} // namespace tess
