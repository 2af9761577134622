#pragma once

#include "workstation/import/InfosImportUtilisateur.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <vector>

namespace tess {

class TdmSite;

// The import page's preview: a column per associated file column (in file column order, titled
// with its title), a row per record (headed by its file line), each cell the text of its
// column's field on the background of its state: green valid, blue valid for a record that
// matches an existing user, red invalid, the error's text as the red cell's tool tip. When a
// record is refused, a last column gives every refused record's reason in red, its fields
// without a column included, in the words of the run's report. The records are validated on
// copies: the list stays as it is.
class ImportPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum CellState { Valid, Existing, Invalid };
    // The error kind an invalid cell carries (none on the others).
    static constexpr int ErrorRole = Qt::UserRole + 1;
    // The progress is reported at every grid row (the header row is row 0) that is a multiple
    // of this.
    static constexpr int ProgressRows = 400;
    static const QColor ValidColour;
    static const QColor ExistingColour;
    static const QColor InvalidColour;
    // The colour of a cell of that state; its text is black or white, whichever reads better.
    static const QColor& BackgroundOf(CellState state);

    // Called with the grid row just filled.
    using Progress = std::function<void(int row)>;

    explicit ImportPreviewModel(QObject* parent = nullptr);

    // The title of the last column, which gives why each refused record is refused; the
    // column is there only when a shown record is refused.
    static QString RefusalTitle();

    // A shown column: the record field it shows and its title (in the window's language).
    struct Column {
        InfosImportUtilisateur::Champs field;
        QString title;
    };

    // Empties the grid, then shows `records` under `columns` (the associated file columns in
    // file order). Each record is validated once against the
    // site's identifier numbers read once, and matched once when a cell of it is valid. The
    // rows appear together at the end. The identifier numbers of each valid record count as
    // existing for the records after it, as the run stores them: a number repeated in the file
    // is refused from its second record on, in the preview as in the run. A read of the field
    // titles that fails throws `TessalineError` (the grid stays empty).
    void Fill(TdmSite& site, const QList<Column>& columns,
              const QList<InfosImportUtilisateur>& records, const Progress& progress);

    int ShownCount() const { return int(rows_.size()); }
    // The field errors of the shown records, with a column or without.
    int ErrorCount() const { return errorCount_; }
    bool HasInvalidRows() const { return errorCount_ > 0; }
    // Whether the last column gives the reasons of refused records.
    bool HasRefusalColumn() const { return refusals_; }
    CellState State(int row, int column) const;
    InfosImportUtilisateur::Erreurs Error(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Cell {
        QString text;
        CellState state = Valid;
        InfosImportUtilisateur::Erreurs error = InfosImportUtilisateur::NoError;
        QString hint; // the error's text (an invalid cell's tool tip)
    };
    struct Row {
        int line = 0;
        std::vector<Cell> cells; // the columns', then the reason's when there is that column
    };
    const Cell* CellAt(int row, int column) const;

    QStringList titles_;
    std::vector<Row> rows_;
    int errorCount_ = 0;
    bool refusals_ = false;
};

} // namespace tess
