#include "workstation/import/ImportPreviewModel.h"

#include "common/TextColour.h"
#include "common/texts/TextTranslation.h"
#include "workstation/import/IdentifierNumberSet.h"
#include "workstation/import/ImportColumns.h"
#include "workstation/import/ImportRefusal.h"

#include <QBrush>

namespace tess {

const QColor ImportPreviewModel::ValidColour = QColor(0x00, 0x80, 0x00);
const QColor ImportPreviewModel::ExistingColour = QColor(0x00, 0x00, 0xFF);
const QColor ImportPreviewModel::InvalidColour = QColor(0xFF, 0x00, 0x00);

ImportPreviewModel::ImportPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

const QColor& ImportPreviewModel::BackgroundOf(CellState state) {
    return state == Invalid ? InvalidColour : state == Existing ? ExistingColour : ValidColour;
}

QString ImportPreviewModel::RefusalTitle() {
    return TextTranslation::Localised(QStringLiteral("Motif du refus"));
}

void ImportPreviewModel::Fill(TdmSite& site, const QList<Column>& columns,
                              const QList<InfosImportUtilisateur>& records,
                              const Progress& progress) {
    // Nothing of an earlier fill survives; the columns show at once, the rows at the end.
    beginResetModel();
    titles_.clear();
    std::vector<InfosImportUtilisateur::Champs> fields;
    for (const Column& column : columns) {
        titles_ << column.title;
        fields.push_back(column.field);
    }
    rows_.clear();
    errorCount_ = 0;
    refusals_ = false;
    endResetModel();

    std::vector<Row> rows;
    int errors = 0;
    bool refusals = false;
    // Every record the run takes is shown, the first one too.
    if (!records.isEmpty()) {
        rows.reserve(records.size());
        // Read once for the whole list: the schema has no index on the identifier numbers.
        IdentifierNumberSet numbers;
        numbers.Load(site);
        const ImportRefusal::Titles fieldTitles = GetImportFieldTitles(site);
        for (qsizetype i = 0; i < records.size(); ++i) {
            InfosImportUtilisateur copy = records.at(i);
            // The run's own verdict: a row is red exactly when the run leaves its record out.
            QString reason = ImportRefusal::Judge(copy, numbers, fieldTitles);
            Row row;
            row.line = copy.Line;
            row.cells.reserve(fields.size() + 1);
            int matched = -1; // asked once, for the first valid cell
            for (qsizetype c = 0; c < qsizetype(fields.size()); ++c) {
                const InfosImportUtilisateur::Champs field = fields[c];
                const InfosImportUtilisateur::Field& value = copy.Fields.at(field);
                Cell cell{value.first, Valid, value.second, QString()};
                if (value.second != InfosImportUtilisateur::NoError) {
                    cell.state = Invalid;
                    cell.hint = copy.FieldErrorText(field, titles_.at(c));
                } else {
                    if (matched < 0)
                        matched = copy.FindExistingUser(site) ? 1 : 0;
                    cell.state = matched == 1 ? Existing : Valid;
                }
                row.cells.push_back(std::move(cell));
            }
            // A lookup that failed: the run refuses the record, never writes it as new.
            if (reason.isEmpty() && copy.ExistingUser < 0)
                reason = ImportRefusal::LookupFailedText(copy.LookupFailure);
            // The run refuses the record for any field error, shown in a column or not.
            for (const auto& [field, value] : copy.Fields)
                if (value.second != InfosImportUtilisateur::NoError)
                    ++errors;
            if (!reason.isEmpty()) {
                refusals = true;
                // A refused record is red across its row, whichever field refused it, shown or
                // not; a cell of its own error keeps that error as its tip.
                for (Cell& cell : row.cells)
                    if (cell.state != Invalid) {
                        cell.state = Invalid;
                        cell.hint = reason;
                    }
                row.cells.push_back(Cell{reason, Invalid, InfosImportUtilisateur::NoError, reason});
            } else if (!copy.Imported) {
                // The run writes this record and stores its numbers: a later record that
                // carries one of them is refused as existing.
                for (int n = 0; n < InfosImportUtilisateur::IdentifierCount; ++n) {
                    const QString number = copy.FieldValue(InfosImportUtilisateur::NumberField(n));
                    if (!number.isEmpty())
                        numbers.Add(number);
                }
            }
            rows.push_back(std::move(row));
            const int gridRow = int(i) + 1; // the header row is row 0
            if (gridRow % ProgressRows == 0 && progress)
                progress(gridRow);
        }
    }

    beginResetModel();
    rows_ = std::move(rows);
    errorCount_ = errors;
    refusals_ = refusals;
    endResetModel();
}

const ImportPreviewModel::Cell* ImportPreviewModel::CellAt(int row, int column) const {
    if (row < 0 || row >= int(rows_.size()) || column < 0)
        return nullptr;
    const std::vector<Cell>& cells = rows_[row].cells;
    // The reason of a refused record stands in the last column, after the titled ones.
    if (refusals_ && column == int(titles_.size()))
        return qsizetype(cells.size()) > titles_.size() ? &cells.back() : nullptr;
    return column < int(titles_.size()) && column < int(cells.size()) ? &cells[column] : nullptr;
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
    return parent.isValid() ? 0 : std::max(1, int(titles_.size()) + (refusals_ ? 1 : 0));
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const {
    const Cell* cell = CellAt(index.row(), index.column());
    if (!cell)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cell->text;
    case Qt::BackgroundRole:
        return QBrush(BackgroundOf(cell->state));
    case Qt::ForegroundRole:
        // The text reads on its cell's colour, whatever the style's text colour.
        return QBrush(ReadableTextColour(BackgroundOf(cell->state)));
    case Qt::ToolTipRole:
        if (cell->state != Invalid)
            return QVariant();
        return cell->hint;
    case ErrorRole:
        return cell->state == Invalid && cell->error != InfosImportUtilisateur::NoError
                   ? QVariant(int(cell->error))
                   : QVariant();
    default:
        return QVariant();
    }
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Rows are headed by their file line, as the run's report names them.
    if (orientation == Qt::Vertical)
        return section >= 0 && section < int(rows_.size()) ? QVariant(rows_[section].line)
                                                           : QVariant();
    if (refusals_ && section == int(titles_.size()))
        return RefusalTitle();
    return titles_.value(section);
}

} // namespace tess
