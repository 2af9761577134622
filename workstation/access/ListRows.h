#pragma once

#include "workstation/access/ListWindowParameters.h"
#include "workstation/sitedb/SiteOperator.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace tess {

// One row of a list window as read: label, id and validity letter.
struct ListRow {
    QString label;
    qint32 id = 0;
    QString validity;
};

// What a row's info line shows for its validity letter.
struct ListItemInfo {
    QString text;
    bool red = false;
};

// The rules of the list windows without a screen: the statement for the operator, the read,
// the filter box, the header and the info line of an item.
class ListRows {
public:
    // How many typed characters the filter box keeps; typing more does not narrow the list.
    static constexpr int FilterLength = 3;

    // The list's statement: the select, the sector clause for an operator other than operator 1
    // (one '?' for his mask, appended to `values`), the order.
    static QString Statement(const ListWindowParameters& parameters, const SiteOperator& op,
                             QVariantList& values);
    // Reads the rows on `db` (opened by the caller); `rows` holds what was read before a
    // failure. 0 or the failure code of SiteOperationSupport.
    static int Read(QSqlDatabase& db, const ListWindowParameters& parameters,
                    const SiteOperator& op, QList<ListRow>& rows);

    // The rows whose label starts with the first three typed characters, in any case; every
    // row for an empty text. The typed text is matched as it is, never handed to SQL.
    static QList<ListRow> Filtered(const QList<ListRow>& rows, const QString& typed);

    // "<count> <noun>", the singular up to 1, then " (filtre)" while the filter is on.
    static QString HeaderCaption(int count, bool filtered, const ListWindowParameters& parameters);

    // "E" excluded in red, "O" "Valide", another single letter nothing; an empty or longer
    // text is shown as it is. Case-sensitive. The driver's padding blanks are ignored.
    static ListItemInfo ItemInfo(const QString& letter, const ListWindowParameters& parameters);

    // The label as an SQL string literal, the way the delete question quotes it.
    static QString QuotedLabel(const QString& label);
};

} // namespace tess
