/*
 * Runs a search statement and turns its records into rows of nine texts. The Cursor constructor
 * prepares, binds and executes; Fetch then moves the records into a HistoryRowStore in portions,
 * and Read does the whole in one go by way of such a store. A refusal by the database at any of
 * these stages leaves through Refused as an exception.
 */
#include "workstation/events/HistoryRows.h"

#include "common/platform/ExceptionChain.h"

#include <QSqlError>

#include <limits>

namespace tess {

namespace {

// The driver's text may be blank; a fixed text then takes its place, so the exception carries a
// message in either case.
[[noreturn]] void Refused(const QSqlError& error) {
    const QString message = error.text().trimmed();
    throw TessalineError(message.isEmpty() ? QStringLiteral("T_EVENEMENTS_EVEN") : message);
}

// Two digits of `value` at `at`.
void Digits(char16_t* at, int value) {
    at[0] = char16_t(u'0' + value / 10 % 10);
    at[1] = char16_t(u'0' + value % 10);
}

} // namespace

const QStringList HistoryRows::Headers{
    QString::fromUtf8("Date de réception"), QString::fromUtf8("Date évènement"),
    QString::fromUtf8("Evènements"),        QStringLiteral("Utilisateurs"),
    QString::fromUtf8("Points accès"),      QStringLiteral("Autres"),
    QStringLiteral("Identifiants"),         QStringLiteral("Centrales"),
    QString::fromUtf8("N° récept.")};

QString HistoryRows::TimeText(const QDateTime& value) {
    if (!value.isValid())
        return QString();
    // "dd/MM/yyyy hh:mm:ss" written by hand: a search of a million rows writes two million.
    const QDate date = value.date();
    const QTime time = value.time();
    // The four digit places hold only the years 0 to 9999; others go through Qt's own formatting.
    if (date.year() < 0 || date.year() > 9999)
        return value.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    char16_t text[19] = {u'0', u'0', u'/', u'0', u'0', u'/', u'0', u'0', u'0', u'0',
                         u' ', u'0', u'0', u':', u'0', u'0', u':', u'0', u'0'};
    Digits(text, date.day());
    Digits(text + 3, date.month());
    // The year fills two pairs: 2024 gives 20 at offset 6 and 24 at offset 8.
    Digits(text + 6, date.year() / 100);
    Digits(text + 8, date.year() % 100);
    Digits(text + 11, time.hour());
    Digits(text + 14, time.minute());
    Digits(text + 17, time.second());
    return QString(reinterpret_cast<const QChar*>(text), 19);
}

QList<QStringList> HistoryRows::Read(QSqlDatabase& db, const HistoryQuery::Statement& statement) {
    HistoryRowStore store;
    Cursor cursor(db, statement);
    cursor.Fetch(store, std::numeric_limits<qsizetype>::max());
    QList<QStringList> rows;
    rows.reserve(store.Size());
    for (qsizetype row = 0; row < store.Size(); ++row)
        rows.append(store.Row(row));
    return rows;
}

HistoryRows::Cursor::Cursor(QSqlDatabase& db, const HistoryQuery::Statement& statement)
    : query_(std::make_unique<QSqlQuery>(db)) {
    query_->setForwardOnly(true);
    if (!query_->prepare(statement.Text()))
        Refused(query_->lastError());
    // Binding is by position: the values must stand in the order of the statement's placeholders.
    for (const QVariant& value : statement.values)
        query_->addBindValue(value);
    if (!query_->exec())
        Refused(query_->lastError());
}

HistoryRows::Cursor::~Cursor() = default;

// A fetch that gets exactly `most` rows does not know yet whether more follow: with 500 records
// and `most` 500, AtEnd stays false, and the next call returns 0 and sets it.
qsizetype HistoryRows::Cursor::Fetch(HistoryRowStore& store, qsizetype most) {
    qsizetype read = 0;
    QString cells[ColumnCount];
    while (!atEnd_ && read < most) {
        if (!query_->next()) {
            // Set before the error can throw, so a later Fetch returns 0 instead of using the
            // query dropped below. The error is copied out before the query goes.
            atEnd_ = true;
            // next() returning false also ends a fetch that failed half-way.
            const QSqlError error = query_->lastError();
            // The transaction of the read ends with it.
            query_.reset();
            if (error.isValid())
                Refused(error);
            break;
        }
        cells[0] = TimeText(query_->value(0).toDateTime());
        cells[1] = TimeText(query_->value(1).toDateTime());
        for (int column = 2; column < ColumnCount; ++column)
            cells[column] = query_->value(column).toString();
        store.Append(cells, ColumnCount);
        ++read;
    }
    return read;
}

} // namespace tess
