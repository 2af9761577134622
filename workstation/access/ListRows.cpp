/*
 * Builds and runs the query behind a list window, then prepares its rows for display: prefix
 * filter, count caption and validity text. Read takes both the SQL and its bound values from
 * Statement, so the two must stay in step. The display helpers work on rows already read and do
 * not touch the database.
 */
#include "workstation/access/ListRows.h"

#include "common/texts/MessageTable.h"
#include "workstation/sitedb/SiteOperationSupport.h"

namespace tess {

namespace {
// lstTextes 9 "(filtre)", 10 "Valide".
constexpr int kTextFiltered = 9;
constexpr int kTextValid = 10;
} // namespace

QString ListRows::Statement(const ListWindowParameters& parameters, const SiteOperator& op,
                            QVariantList& values) {
    // A window with its own statement builder also adds its own bound values; the sector mask
    // below is then not applied.
    if (parameters.rowsStatement)
        return parameters.rowsStatement(op, values) + parameters.orderClause;
    QString sql = parameters.selectClause;
    // The condition is added as a new WHERE, so selectClause must not contain one at its outer
    // level. The mask value bound below belongs to this condition.
    if (SiteOperationSupport::IsFiltered(op) && !parameters.rowMaskExpression.isEmpty()) {
        sql += QStringLiteral(" WHERE (") +
               SiteOperationSupport::MeetsCondition(parameters.rowMaskExpression) +
               QStringLiteral(") ");
        values << SiteOperationSupport::MaskValue(op.sectorMask);
    }
    return sql + parameters.orderClause;
}

int ListRows::Read(QSqlDatabase& db, const ListWindowParameters& parameters, const SiteOperator& op,
                   QList<ListRow>& rows) {
    rows.clear();
    QVariantList values;
    const QString sql = Statement(parameters, op, values);
    QSqlQuery query(db);
    const ListWindowParameters::Columns& at = parameters.columns;
    // The column positions come from the parameters, so they must follow the column order of the
    // statement.
    return SiteOperationSupport::Select(query, sql, values, [&rows, &at](const QSqlQuery& row) {
        // The validity letter is CHAR(1): the driver pads it.
        rows.append({row.value(at.label).toString(), row.value(at.id).toInt(),
                     SiteOperationSupport::TrimmedChar(row.value(at.validity))});
        return true;
    });
}

QList<ListRow> ListRows::Filtered(const QList<ListRow>& rows, const QString& typed) {
    if (typed.isEmpty())
        return rows;
    // Characters typed beyond FilterLength are ignored, so a longer entry still matches on its
    // beginning.
    const QString prefix = typed.left(FilterLength);
    QList<ListRow> kept;
    for (const ListRow& row : rows)
        if (row.label.startsWith(prefix, Qt::CaseInsensitive))
            kept.append(row);
    return kept;
}

QString ListRows::HeaderCaption(int count, bool filtered, const ListWindowParameters& parameters) {
    QString text =
        QString::number(count) + QLatin1Char(' ') +
        MessageTable::Textes(count < 2 ? parameters.singularText : parameters.pluralText);
    if (filtered)
        text += QLatin1Char(' ') + MessageTable::Textes(kTextFiltered);
    return text;
}

// The flag in the result is true for "E" alone. Text that is not a single character is shown as it
// came, and any other single letter gives an empty info line.
ListItemInfo ListRows::ItemInfo(const QString& letter, const ListWindowParameters& parameters) {
    const QString trimmed = SiteOperationSupport::TrimmedChar(letter);
    if (trimmed.size() != 1)
        return {letter, false};
    if (trimmed == QLatin1String("E"))
        return {MessageTable::Textes(parameters.excludedText), true};
    if (trimmed == QLatin1String("O"))
        return {MessageTable::Textes(kTextValid), false};
    return {};
}

// Doubles each apostrophe inside the label and adds the outer quotes: l'accueil becomes
// 'l''accueil'.
QString ListRows::QuotedLabel(const QString& label) {
    QString quoted = label;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace tess
