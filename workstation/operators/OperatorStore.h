#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

namespace tess {

// One entry of the operators' journal, as the operator editor shows it.
struct TJournalEntry {
    QDateTime DateTime;
    QString OperatorName;
    qint32 ActionId = 0; // a string resource number, language offset included
    QString Parameters;  // the values of its "%s" placeholders, separated by ";"
    QString Site;
};

// The statements of the operator administration on the application connection
// (`cnxApplication`): ids, counts, the linked site of a name, custom rights and the journal.
// Every value is a bound parameter. Each statement commits by itself, unless the caller holds
// the connection's transaction, in which case it runs inside it (`ApplicationStatement`).
// Failures throw an error that names the operation, with the database's message nested.
class OperatorStore {
public:
    explicit OperatorStore(QSqlDatabase cnxApplication) : db_(cnxApplication) {}

    // The largest stored `OPR_ID`, 0 when there is no operator.
    qint32 LargestOperatorId() const;
    // The id of a new operator: the largest plus 1 (gaps are not reused; 1 for an empty table).
    qint32 NextOperatorId() const;
    // The number of operators.
    qint32 CountOperators() const;
    // `OPR_SITE` of the operator of that name (exact comparison) and that id, 0 when there is
    // none (a new operator, not stored yet) or it has no linked site. The id keeps another
    // operator of the same name from lending his site.
    qint32 LinkedSiteOf(const QString& name, qint32 operatorId) const;

    // The id and name of every operator.
    QList<QPair<qint32, QString>> OperatorNames() const;

    // Removes the operator's custom rights.
    void DeleteOperatorRights(qint32 operatorId) const;
    // Adds one custom right (a value of 0 is stored like any other).
    void InsertOperatorRight(qint32 operatorId, const QString& key, qint32 value) const;

    // Every journal entry, newest first.
    QList<TJournalEntry> ReadJournal() const;
    // Deletes every journal entry, of every operator and site.
    void PurgeJournal() const;

private:
    QSqlDatabase db_;
};

} // namespace tess
