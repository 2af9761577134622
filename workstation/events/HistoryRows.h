#pragma once

#include "workstation/events/HistoryQuery.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>

namespace tess {

// The rows of a history search as the grid shows them: nine texts a row, in the statement's
// column order; time stamps as "dd/MM/yyyy hh:mm:ss".
class HistoryRows {
public:
    static constexpr int ColumnCount = 9;
    // "Date de réception", "Date évènement", "Evènements", "Utilisateurs", "Points accès",
    // "Autres", "Identifiants", "Centrales", "N° récept.".
    static const QStringList Headers;

    // Runs the statement; a refusal throws `TessalineError` with the database's message.
    static QList<QStringList> Read(QSqlDatabase& db, const HistoryQuery::Statement& statement);
    static QString TimeText(const QDateTime& value);
};

// The read-only grid model of the history rows; every other row (the first, third... data
// rows, the odd rows of a grid whose header is row 0) on the tooltip background.
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(QList<QStringList> rows);
    // Cells holding `text` get a yellow background; an empty text marks none.
    void SetHighlight(const QString& text, Qt::CaseSensitivity sensitivity);
    const QList<QStringList>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<QStringList> rows_;
    QString highlight_;
    Qt::CaseSensitivity sensitivity_ = Qt::CaseInsensitive;
};

} // namespace tess
