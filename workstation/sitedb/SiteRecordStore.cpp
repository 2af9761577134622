/*
 * Keeps a site's record in step between the site's own database and the application database's
 * list. A record is flattened into one ordered list of texts, and the length check, the character
 * check and the row writer all work by position in that list. Adding goes file, list row, site
 * row, and undoes the earlier steps when a later one fails; modifying holds a transaction open on
 * each connection until both statements have run. Failures come back as false, with the text of a
 * database refusal kept in `lastError_`, which adding and modifying clear at their start.
 */
#include "workstation/sitedb/SiteRecordStore.h"

#include "common/firebird/JoiningTransaction.h"
#include "common/platform/ExceptionChain.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/SiteTextCheck.h"
#include "workstation/sitedb/TdmSite.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace tess {

namespace {

// The values in the order of `SiteRecordStore::Columns`.
QStringList Values(const SiteRecord& record) {
    // Eight fixed texts, five free-field labels and the sound make 14 entries, indexes 0 to 13.
    // `Columns()` and both statements of `WriteSiteRow` rely on this order, so a field moved or
    // added here has to change there too.
    QStringList values{record.Site,       record.Client, record.Adresse1,  record.Adresse2,
                       record.CodePostal, record.Ville,  record.Telephone, record.Mail};
    for (const QString& label : record.Libre)
        values << label;
    values << record.EventSound;
    return values;
}

} // namespace

// The position in this table is what `TooLongField::index` and `UnstorableField::index` refer to.
const std::array<SiteRecordStore::Column, 14>& SiteRecordStore::Columns() {
    // The widths of the site schema's SITES table; the dialog lets some fields take more.
    static const std::array<Column, 14> columns{{{"SITE", 36},
                                                 {"NOM_CLIENT", 36},
                                                 {"ADRESSE1", 32},
                                                 {"ADRESSE2", 32},
                                                 {"CODE_POSTAL", 5},
                                                 {"VILLE", 32},
                                                 {"TELEPHONE", 20},
                                                 {"MEL", 32},
                                                 {"LIBRE01", 64},
                                                 {"LIBRE02", 64},
                                                 {"LIBRE03", 64},
                                                 {"LIBRE04", 64},
                                                 {"LIBRE05", 64},
                                                 {"EVENT_SOUND", 256}}};
    return columns;
}

// Walks the values and the widths in step and stops at the first value over its limit. A postal
// code of 5 characters passes; one of 6 gives index 4, column "CODE_POSTAL" and limit 5.
std::optional<SiteRecordStore::TooLongField>
SiteRecordStore::FirstTooLongField(const SiteRecord& record) {
    const QStringList values = Values(record);
    for (int i = 0; i < values.size(); ++i) {
        const Column& column = Columns()[static_cast<size_t>(i)];
        // Site texts are ISO 8859-1, one byte a character, so characters are what counts.
        if (values[i].size() > column.limit)
            return TooLongField{i, QString::fromLatin1(column.name), column.limit};
    }
    return std::nullopt;
}

// `FirstUnstorable` gives back an empty text when it finds nothing to object to, so the first
// non-empty answer ends the search and is handed on with its index.
std::optional<SiteRecordStore::UnstorableField>
SiteRecordStore::FirstUnstorableField(const SiteRecord& record) {
    const QStringList values = Values(record);
    for (int i = 0; i < values.size(); ++i) {
        // Every column of SITES takes the schema's default set.
        const QString character =
            SiteTextCheck::FirstUnstorable(values[i], SiteTextCheck::Charset::Latin1);
        if (!character.isEmpty())
            return UnstorableField{i, character};
    }
    return std::nullopt;
}

bool SiteRecordStore::Read(SiteRecord& record) {
    QSqlQuery query(site_.ConnexionSite());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT SITE, DATE_CREATION, NOM_CLIENT, ADRESSE1, ADRESSE2, "
                                   "CODE_POSTAL, VILLE, TELEPHONE, MEL, LIBRE01, LIBRE02, "
                                   "LIBRE03, LIBRE04, LIBRE05, EVENT_SOUND FROM SITES"))) {
        lastError_ = query.lastError().text();
        return false;
    }
    // An empty table and a failed fetch both end here; `record` has not been touched yet in either
    // case.
    if (!query.next()) {
        lastError_ = query.lastError().text();
        return false;
    }
    // The positions follow the select list above, where DATE_CREATION comes second. From
    // NOM_CLIENT on they are therefore one higher than the indexes of `Columns()`: LIBRE01 is 9
    // here and 8 there.
    record.Site = query.value(0).toString();
    record.CreationTimeStamp = query.value(1).toDateTime();
    record.Client = query.value(2).toString();
    record.Adresse1 = query.value(3).toString();
    record.Adresse2 = query.value(4).toString();
    record.CodePostal = query.value(5).toString();
    record.Ville = query.value(6).toString();
    record.Telephone = query.value(7).toString();
    record.Mail = query.value(8).toString();
    for (int i = 0; i < SiteRecord::FreeFieldCount; ++i)
        record.Libre[static_cast<size_t>(i)] = query.value(9 + i).toString();
    record.EventSound = query.value(14).toString();
    return true;
}

// Tries the update first and inserts only when it touched no row. It neither begins nor ends a
// transaction: the caller does both, and rolls back when this returns false with `lastError_` set.
bool SiteRecordStore::WriteSiteRow(const SiteRecord& record) {
    QSqlDatabase& connection = site_.ConnexionSite();
    const QStringList values = Values(record);

    // The table holds the site's one row; a new database has none yet and gets it here.
    QSqlQuery update(connection);
    bool done = update.prepare(QStringLiteral(
        "UPDATE SITES SET SITE = ?, DATE_CREATION = ?, NOM_CLIENT = ?, ADRESSE1 = ?, "
        "ADRESSE2 = ?, CODE_POSTAL = ?, VILLE = ?, TELEPHONE = ?, MEL = ?, LIBRE01 = ?, "
        "LIBRE02 = ?, LIBRE03 = ?, LIBRE04 = ?, LIBRE05 = ?, EVENT_SOUND = ? "
        "WHERE DATE_CREATION = (SELECT FIRST 1 DATE_CREATION FROM SITES)"));
    if (done) {
        update.addBindValue(values[0]);
        update.addBindValue(record.CreationTimeStamp);
        // The creation time is no part of `values` and its mark stands second, so it is bound
        // between entry 0 and the rest: 1 + 1 + 13 values for 15 marks.
        for (int i = 1; i < values.size(); ++i)
            update.addBindValue(values[i]);
        done = update.exec();
    }
    if (!done) {
        lastError_ = update.lastError().text();
        return false;
    }
    // On an empty table the subselect yields NULL, which equals nothing, so the update succeeds
    // with 0 rows and the insert below takes over.
    if (update.numRowsAffected() > 0)
        return true;

    QSqlQuery insert(connection);
    done = insert.prepare(QStringLiteral(
        "INSERT INTO SITES (SITE, DATE_CREATION, NOM_CLIENT, ADRESSE1, ADRESSE2, CODE_POSTAL, "
        "VILLE, TELEPHONE, MEL, LIBRE01, LIBRE02, LIBRE03, LIBRE04, LIBRE05, EVENT_SOUND) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (done) {
        insert.addBindValue(values[0]);
        insert.addBindValue(record.CreationTimeStamp);
        for (int i = 1; i < values.size(); ++i)
            insert.addBindValue(values[i]);
        done = insert.exec() && insert.numRowsAffected() == 1;
    }
    if (!done)
        lastError_ = insert.lastError().text();
    return done;
}

// The steps run in the order in which they can be undone: the file comes first because the list
// row needs its name, and the site row last because it needs the stamp that `AddSite` hands back.
bool SiteRecordStore::Add(SiteRecord& record, QString& fileName) {
    lastError_.clear();
    // Nothing has been made yet, so there is nothing to undo. `lastError_` stays empty, and the
    // caller learns the field from `FirstTooLongField`.
    if (FirstTooLongField(record))
        return false;

    QString file;
    if (!site_.CreateSiteDatabase(file)) {
        lastError_ = QStringLiteral("site database not created");
        // A script stopped halfway leaves a file that no list row names: drop it.
        if (!file.isEmpty())
            UndoAddition(file, false);
        return false;
    }

    QDateTime stamp; // null: the application database stamps the row
    bool listed = false;
    // The new file already exists, so an exception must not leave this method before the undo
    // below; it is turned into error text instead.
    try {
        listed = application_.AddSite(record.Site, file, stamp);
        if (!listed)
            lastError_ = TdmApplication::NotConnectedText;
    } catch (const std::exception& e) {
        lastError_ = ExceptionChain(e).join(QLatin1Char('\n'));
    }
    if (!listed) {
        UndoAddition(file, false);
        return false;
    }

    // Both databases keep the same creation time: a site's database and its row in the list
    // are matched by name and creation time (`TdmApplication::FindSite`).
    record.CreationTimeStamp = stamp;
    QSqlDatabase& connection = site_.ConnexionSite();
    bool written = connection.transaction();
    // Read at once, so that a refused begin keeps its own error; a refused commit overwrites it
    // further down.
    QSqlError refusal = connection.lastError();
    if (written) {
        written = WriteSiteRow(record);
        if (!written)
            connection.rollback();
        else
            written = JoiningTransaction::CommitConnection(connection, &refusal);
    }
    if (!written) {
        // A failed `WriteSiteRow` has already left its text; a refused begin or commit is known
        // only from `refusal`.
        if (lastError_.isEmpty())
            lastError_ = refusal.text();
        // A later attempt must get a fresh stamp from a fresh list row.
        record.CreationTimeStamp = QDateTime();
        UndoAddition(file, true);
        return false;
    }
    fileName = file;
    return true;
}

// Takes back what `Add` made, the list row before the file. `listed` says whether that row was
// reached. Errors met here are appended on a new line, so the cause of the failed addition stays
// first in the text.
void SiteRecordStore::UndoAddition(const QString& fileName, bool listed) {
    if (listed) {
        try {
            if (!application_.DeleteSite(fileName))
                lastError_ += QLatin1Char('\n') + TdmApplication::NotConnectedText;
        } catch (const std::exception& e) {
            lastError_ += QLatin1Char('\n') + ExceptionChain(e).join(QLatin1Char('\n'));
        }
    }
    int connected = 0;
    site_.DropSiteDatabase(fileName, connected);
}

// `fileName` only picks the row in the application database's list; the site row is written
// through whichever site connection is open.
bool SiteRecordStore::Modify(const SiteRecord& record, const QString& fileName) {
    lastError_.clear();
    if (FirstTooLongField(record))
        return false;
    QSqlDatabase& site = site_.ConnexionSite();
    // A `QSqlDatabase` is a handle, so this copy works on the application's own connection.
    QSqlDatabase application = application_.cnxApplication();
    if (!site.isOpen() || !application_.IsConnected()) {
        lastError_ = QStringLiteral("database not connected");
        return false;
    }

    // Both statements run before either transaction commits, so a refusal of either leaves
    // both databases as they were.
    if (!site.transaction()) {
        lastError_ = site.lastError().text();
        return false;
    }
    if (!WriteSiteRow(record)) {
        site.rollback();
        return false;
    }
    // The site row is already written but not committed, so each refusal from here to the site's
    // commit has to roll something back.
    if (!application.transaction()) {
        lastError_ = application.lastError().text();
        site.rollback();
        return false;
    }
    // The row is found by its file in BASE, since the name is the very value that changes.
    QSqlQuery rename(application);
    bool renamed = rename.prepare(QStringLiteral("Update SITES Set Site=? where BASE=?"));
    if (renamed) {
        rename.addBindValue(record.Site);
        rename.addBindValue(fileName);
        renamed = rename.exec();
    }
    if (!renamed) {
        lastError_ = rename.lastError().text();
        rename = QSqlQuery();
        application.rollback();
        site.rollback();
        return false;
    }
    // Drops the prepared statement before its connection's transaction ends, as the failure branch
    // above does before rolling back.
    rename = QSqlQuery();
    QSqlError refusal;
    // The site commits first: if it refuses, the new name in the list is still uncommitted and can
    // be rolled back.
    if (!JoiningTransaction::CommitConnection(site, &refusal)) {
        lastError_ = refusal.text();
        application.rollback();
        return false;
    }
    if (!JoiningTransaction::CommitConnection(application, &refusal)) {
        lastError_ = refusal.text();
        return false;
    }
    return true;
}

} // namespace tess
