/*
 * Builds the select behind the identifier list, reads its result into rows and derives from those
 * rows what the list box shows. A statement is a list of text lines and a list of values that grow
 * together, and `Read` binds the values by position, so their order has to follow the '?' marks.
 * The typed filter and the item texts work on the rows in memory and do not go back to the
 * database. The select's column order is shared between `Build` and `Read`.
 */
#include "workstation/users/IdentifierListQuery.h"

#include "common/firebird/QueryRows.h"
#include "workstation/access/ListItemDelegate.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/users/IdentifierTexts.h"

#include <QColor>
#include <QSqlError>
#include <QSqlQuery>

namespace tess {

namespace {

using Support = SiteOperationSupport;

// Statuses up to "Perdu" show the type before the status.
constexpr int kLastStatusWithType = 2;

} // namespace

// The fixed part ends with the where line, so whatever follows it has to start with "and", and the
// order line has to come last. A caller that wants to append conditions of its own passes a sort
// such as -1, which gives no order line.
IdentifierListQuery::Statement IdentifierListQuery::Build(int sort, int filter,
                                                          const SiteOperator& op) {
    Statement s;
    s.lines = {QStringLiteral("select"),
               QStringLiteral("T_BADGES_BDG.BDG_ID,"),
               QStringLiteral("T_BADGES_BDG.BDG_NUMERO,"),
               QStringLiteral("T_BADGES_BDG.BDG_STATUT,"),
               QStringLiteral("T_BADGES_BDG.BDG_DATE_CREATION,"),
               QStringLiteral("T_BADGES_BDG.BDG_TYPE,"),
               QStringLiteral("T_BADGES_BDG.UTI_ID,"),
               QStringLiteral("T_UTILISATEURS_UTI.UTI_LIBELLE,"),
               QStringLiteral("T_INFOS_UTILISATEURS_IFU.IFU_NOM,"),
               QStringLiteral("T_INFOS_UTILISATEURS_IFU.IFU_PRENOM"),
               QStringLiteral("from T_BADGES_BDG"),
               QStringLiteral("left outer join T_UTILISATEURS_UTI on (T_BADGES_BDG.UTI_ID = "
                              "T_UTILISATEURS_UTI.NUMERO)"),
               QStringLiteral("left outer join T_INFOS_UTILISATEURS_IFU on "
                              "(T_INFOS_UTILISATEURS_IFU.UTI_ID = T_BADGES_BDG.UTI_ID)"),
               QStringLiteral("where (T_BADGES_BDG.BDG_TYPE<>3)")};
    // `SectorLine` returns the text and appends its values to `s.values` in the same call; using
    // one without the other would leave marks and values out of step.
    const QString sectors = SectorLine(op, s.values);
    if (!sectors.isEmpty())
        s.lines << sectors;
    const QString filterLine = FilterLine(filter);
    if (!filterLine.isEmpty())
        s.lines << filterLine;
    const QString order = OrderLine(sort);
    if (!order.isEmpty())
        s.lines << order;
    return s;
}

// Sort -1, filter 0 and operator 1 add no line, so the last line is the where line and can be
// swapped for the id condition. The type condition goes with it: a personal code is found by its
// id too. If `Build` came to add a line for these arguments, that line would be replaced instead.
IdentifierListQuery::Statement IdentifierListQuery::One(qint32 id) {
    Statement s = Build(-1, 0, SiteOperator{1, -1});
    s.lines.last() = QStringLiteral("where (T_BADGES_BDG.BDG_ID = ?)");
    s.values = {id};
    return s;
}

// Condition `a` asks that the identifier shares a sector with the mask, `b` that its holder does,
// and `c` that the holder has no sector outside it. With mask 6, a holder with sectors 2 passes
// both `b` (2 and 6 is 2) and `c` (nothing left over), while a holder with sectors 3 passes `b`
// but fails `c`, since bit 0 lies outside the mask.
QString IdentifierListQuery::SectorLine(const SiteOperator& op, QVariantList& values) {
    if (!Support::IsFiltered(op))
        return QString();
    const QString a =
        QStringLiteral(" (BIN_AND(T_BADGES_BDG.BDG_SOCIETES,CAST(? AS INTEGER)) !=0) ");
    const QString b =
        QStringLiteral(" (BIN_AND(T_UTILISATEURS_UTI.UTI_SOCIETE,CAST(? AS INTEGER)) != 0) ");
    const QString c = QStringLiteral(
        " (BIN_AND(T_UTILISATEURS_UTI.UTI_SOCIETE,BIN_NOT(CAST(? AS INTEGER))) = 0) ");
    // `a` stands twice in the text, `b` and `c` once each: four marks, all bound to the same mask.
    for (int i = 0; i < 4; ++i)
        values << Support::MaskValue(op.sectorMask);
    return QStringLiteral(" AND ( (") + a +
           QStringLiteral(" AND T_BADGES_BDG.UTI_ID IS NULL ) OR "
                          " ( T_BADGES_BDG.UTI_ID IS NOT NULL AND ") +
           b + QStringLiteral(" AND ") + c + QStringLiteral(" AND ") + a + QStringLiteral(" ) )");
}

// Filter 1 wants no holder and status 0 together, so an identifier without a holder but with
// status 2 is listed under filter 2 and not under 1.
QString IdentifierListQuery::FilterLine(int filter) {
    switch (filter) {
    case 1:
        return QStringLiteral(
            "and (T_BADGES_BDG.UTI_ID IS NULL) AND (T_BADGES_BDG.BDG_STATUT = 0)");
    case 2:
        return QStringLiteral("and (T_BADGES_BDG.BDG_STATUT > 1)");
    case 3:
        return QStringLiteral("and (T_BADGES_BDG.UTI_ID IS NOT NULL)");
    default:
        return QString();
    }
}

QString IdentifierListQuery::OrderLine(int sort) {
    switch (sort) {
    case 0:
        return QStringLiteral("ORDER BY T_BADGES_BDG.BDG_DATE_CREATION DESC");
    case 1:
        return QStringLiteral("ORDER BY T_BADGES_BDG.BDG_DATE_CREATION ASC");
    case 2:
        return QStringLiteral("ORDER BY T_BADGES_BDG.BDG_NUMERO ASC");
    default:
        return QString();
    }
}

int IdentifierListQuery::Read(QSqlDatabase& db, const Statement& statement,
                              QList<IdentifierRow>& rows) {
    // Cleared before the first check, so a read that fails early leaves an empty list and not the
    // rows of the previous one.
    rows.clear();
    // Forward only, set after the helper's own clear would have reset it: a site may hold tens
    // of thousands of identifiers, and a scrollable result set of that size breaks off part-way.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!db.isOpen() || !query.prepare(Support::Lines(statement.lines)))
        return Support::FailureCode(query.lastError());
    for (const QVariant& value : statement.values)
        query.addBindValue(value);
    if (!query.exec())
        return Support::FailureCode(query.lastError());
    const bool whole = QueryRows::Read(query, [&] {
        IdentifierRow row;
        // The positions follow the select list in `Build`, from 0 for BDG_ID to 8 for IFU_PRENOM.
        // A column added or moved there has to be followed here, or fields are filled from the
        // wrong column without an error.
        row.id = query.value(0).toInt();
        row.number = query.value(1).toString();
        row.status = query.value(2).toInt();
        row.created = query.value(3).toDateTime();
        row.type = query.value(4).toInt();
        row.holder = query.value(5).isNull() ? 0 : query.value(5).toInt();
        // UTI_LIBELLE is never null in a user row: null here means the row is gone.
        row.holderMissing = row.holder != 0 && query.value(6).isNull();
        row.holderLabel = query.value(6).toString();
        row.surname = query.value(7).toString();
        row.firstName = query.value(8).toString();
        rows.append(row);
    });
    // The code is taken before `finish()`, which resets the query's last error.
    const int code = whole ? Support::Success : Support::FailureCode(query.lastError());
    query.finish();
    return code;
}

// Type 0 with status 0 gives "Badge Actif", not red; type 0 with status 4 gives "Hors d'usage"
// alone, in red.
IdentifierItemInfo IdentifierListQuery::ItemInfo(int type, int status) {
    IdentifierItemInfo info;
    info.text = status <= kLastStatusWithType ? IdentifierTexts::TypeText(type) + QLatin1Char(' ') +
                                                    IdentifierTexts::StatusText(status)
                                              : IdentifierTexts::StatusText(status);
    info.red = status != 0;
    return info;
}

// A free identifier joins no user, so surname and label are both empty and so are its notes.
QString IdentifierListQuery::Notes(const IdentifierRow& row) {
    if (row.surname.isEmpty())
        return row.holderLabel;
    return row.surname + QLatin1Char(' ') + row.firstName;
}

// The range is compared by hand because `QChar::isDigit` also accepts the digits of other scripts.
// "12 34-A" becomes "1234".
QString IdentifierListQuery::Digits(const QString& typed) {
    QString digits;
    digits.reserve(typed.size());
    for (const QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

// Returns positions in `rows`, in list order, so the result holds only as long as `rows` is
// neither changed nor read again. The comparison is from the start of the number: "12" finds
// "1234" but not "3412".
QList<int> IdentifierListQuery::Matching(const QList<IdentifierRow>& rows, const QString& digits) {
    const QString prefix = digits.left(FilterDigits);
    QList<int> matching;
    matching.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        if (prefix.isEmpty() || rows[i].number.startsWith(prefix))
            matching.append(i);
    return matching;
}

QVariant IdentifierListQuery::ItemData(const IdentifierRow& row, int role) {
    switch (role) {
    case Qt::DisplayRole:
        return row.number;
    case ListItemDelegate::IdRole:
        return row.id;
    case ListItemDelegate::InfoRole:
        return ItemInfo(row.type, row.status).text;
    case ListItemDelegate::InfoColourRole:
        // Status 0 answers with an invalid variant, which means no colour is given, rather than
        // with a colour of its own.
        return ItemInfo(row.type, row.status).red ? QVariant(QColor(Qt::red)) : QVariant();
    case ListItemDelegate::NotesRole:
        return Notes(row);
    default:
        return QVariant();
    }
}

} // namespace tess
