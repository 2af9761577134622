#include "workstation/events/HistoryRows.h"

#include "common/platform/ExceptionChain.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QColor>
#include <QPalette>
#include <QSqlQuery>
#include <QToolTip>

namespace tess {

const QStringList HistoryRows::Headers{
    QString::fromUtf8("Date de réception"), QString::fromUtf8("Date évènement"),
    QString::fromUtf8("Evènements"),        QStringLiteral("Utilisateurs"),
    QString::fromUtf8("Points accès"),      QStringLiteral("Autres"),
    QStringLiteral("Identifiants"),         QStringLiteral("Centrales"),
    QString::fromUtf8("N° récept.")};

QString HistoryRows::TimeText(const QDateTime& value) {
    return value.isValid() ? value.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
}

QList<QStringList> HistoryRows::Read(QSqlDatabase& db, const HistoryQuery::Statement& statement) {
    QList<QStringList> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const int code = SiteOperationSupport::Select(
        query, statement.Text(), statement.values, [&rows](const QSqlQuery& q) {
            QStringList cells;
            cells.reserve(ColumnCount);
            cells << TimeText(q.value(0).toDateTime()) << TimeText(q.value(1).toDateTime());
            for (int column = 2; column < ColumnCount; ++column)
                cells << q.value(column).toString();
            rows.append(cells);
            return true;
        });
    if (code != SiteOperationSupport::Success) {
        const QString message = query.lastError().text().trimmed();
        throw TessalineError(message.isEmpty() ? QStringLiteral("T_EVENEMENTS_EVEN") : message);
    }
    return rows;
}

void HistoryTableModel::SetRows(QList<QStringList> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void HistoryTableModel::SetHighlight(const QString& text, Qt::CaseSensitivity sensitivity) {
    highlight_ = text;
    sensitivity_ = sensitivity;
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, HistoryRows::ColumnCount - 1),
                         {Qt::BackgroundRole});
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : HistoryRows::ColumnCount;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return rows_[index.row()].value(index.column());
    if (role == Qt::BackgroundRole && !highlight_.isEmpty() &&
        rows_[index.row()].value(index.column()).contains(highlight_, sensitivity_))
        return QColor(Qt::yellow);
    // Grid row = data row + 1 (the header is row 0): odd grid rows are the even data rows.
    if (role == Qt::BackgroundRole && index.row() % 2 == 0)
        return QToolTip::palette().color(QPalette::ToolTipBase);
    return QVariant();
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return HistoryRows::Headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace tess
