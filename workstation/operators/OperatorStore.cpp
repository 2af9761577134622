/*
 * Runs the operator administration's statements on one connection, each method being a single
 * statement or a step on top of one. Nothing is cached, so every call reads the database as it is
 * at that moment. Methods are const because they change only the database, not the object.
 * Replacing an operator's custom rights takes one DeleteOperatorRights and then one
 * InsertOperatorRight per right, and only a transaction held by the caller makes that a single
 * change.
 */
#include "workstation/operators/OperatorStore.h"

#include "common/platform/ExceptionChain.h"
#include "workstation/operators/ApplicationStatement.h"

#include <QSqlQuery>

namespace tess {

namespace {

// The first column of the first row as an integer; NULL and no row read as 0.
qint32 FirstInteger(const QList<ApplicationStatement::Row>& rows) {
    // No row is normal for LinkedSiteOf, when no operator has both the name and the id.
    if (rows.isEmpty() || rows.first().isEmpty())
        return 0;
    return rows.first().first().toInt();
}

} // namespace

qint32 OperatorStore::LargestOperatorId() const {
    try {
        // On an empty table max still returns one row, holding NULL, which FirstInteger turns into
        // 0.
        return FirstInteger(ApplicationStatement::Rows(
            db_, QStringLiteral("select max(OPR_ID) as lastoprid from T_OPERATEURS_OPR")));
    } catch (...) {
        RethrowNested(QStringLiteral("OperatorStore::LargestOperatorId"));
    }
}

qint32 OperatorStore::NextOperatorId() const {
    // With the ids 1, 2 and 5 stored this gives 6. The id is computed, not reserved: until a row
    // with it is inserted, another call gives the same one.
    return LargestOperatorId() + 1;
}

qint32 OperatorStore::CountOperators() const {
    try {
        return FirstInteger(ApplicationStatement::Rows(
            db_, QStringLiteral("select COUNT(*) as compte from T_OPERATEURS_OPR")));
    } catch (...) {
        RethrowNested(QStringLiteral("OperatorStore::CountOperators"));
    }
}

qint32 OperatorStore::LinkedSiteOf(const QString& name, qint32 operatorId) const {
    try {
        return FirstInteger(ApplicationStatement::Rows(
            db_,
            QStringLiteral("SELECT OPR_SITE FROM T_OPERATEURS_OPR WHERE OPR_NOM=? and OPR_ID=?"),
            {name, operatorId}));
    } catch (...) {
        RethrowNested(QStringLiteral("OperatorStore::LinkedSiteOf"));
    }
}

QList<QPair<qint32, QString>> OperatorStore::OperatorNames() const {
    try {
        QList<QPair<qint32, QString>> names;
        // The statement has no order by, so callers must not count on the order of the names.
        for (const ApplicationStatement::Row& row : ApplicationStatement::Rows(
                 db_, QStringLiteral("select OPR_ID, OPR_NOM from T_OPERATEURS_OPR")))
            names.append({row.at(0).toInt(), row.at(1).toString()});
        return names;
    } catch (...) {
        RethrowNested(QStringLiteral("OperatorStore::OperatorNames"));
    }
}

void OperatorStore::DeleteOperatorRights(qint32 operatorId) const {
    try {
        // The number of deleted rows is not checked, so an operator without custom rights is no
        // error.
        ApplicationStatement::Execute(db_, QStringLiteral("DELETE FROM RIGHTS where OPERATOR_ID=?"),
                                      {operatorId});
    } catch (...) {
        RethrowNested(QStringLiteral("OperatorStore::DeleteOperatorRights"));
    }
}

void OperatorStore::InsertOperatorRight(qint32 operatorId, const QString& key, qint32 value) const {
    try {
        // The value is bound first, as in the column list, although the method takes it last.
        ApplicationStatement::Execute(
            db_,
            QStringLiteral(
                "insert into RIGHTS (RIGHT_VALUE,OPERATOR_ID,RIGHT_NAME) values (?,?,?)"),
            {value, operatorId, key});
    } catch (...) {
        RethrowNested(QStringLiteral("OperatorStore::InsertOperatorRight"));
    }
}

QList<TJournalEntry> OperatorStore::ReadJournal() const {
    try {
        QList<TJournalEntry> entries;
        // Read straight into the entries: the journal may hold a hundred thousand of them.
        ApplicationStatement::ForEachRow(
            db_,
            QStringLiteral("Select DATETIME,OPR_NAME,ACTION_ID,ACTION_PARAMETERS,SITE from "
                           "JOURNAL order by DATETIME desc"),
            {}, [&entries](const QSqlQuery& row) {
                // The fields are filled by position, so the select list must keep the order of
                // TJournalEntry's members.
                entries.append({row.value(0).toDateTime(), row.value(1).toString(),
                                row.value(2).toInt(), row.value(3).toString(),
                                row.value(4).toString()});
            });
        return entries;
    } catch (...) {
        RethrowNested(QStringLiteral("OperatorStore::ReadJournal"));
    }
}

void OperatorStore::PurgeJournal() const {
    try {
        // There is no where clause: the table is emptied whatever entries the caller has on
        // display.
        ApplicationStatement::Execute(db_, QStringLiteral("DELETE FROM JOURNAL"));
    } catch (...) {
        RethrowNested(QStringLiteral("OperatorStore::PurgeJournal"));
    }
}

} // namespace tess
