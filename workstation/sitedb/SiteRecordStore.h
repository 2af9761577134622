#pragma once

#include "workstation/sitedb/SiteRecord.h"

#include <QString>
#include <optional>

namespace tess {

class TdmApplication;
class TdmSite;

// Reads and writes a site's record in both databases that hold it: the row of the open (or
// just created) site database's `SITES`, and the site's row in the application database's
// list of sites. Every write is all or nothing across the two databases: a refused write
// leaves both as they were, so a site never has a name in the list that its own database does
// not have, and no file or list row is left behind by a failed addition. Shows nothing.
class SiteRecordStore {
public:
    // A value longer than its column holds.
    struct TooLongField {
        int index = 0;  // into Columns()
        QString column; // e.g. "SITE"
        int limit = 0;  // characters the column holds
    };
    struct Column {
        const char* name;
        int limit;
    };
    // The written columns with their widths in the site schema, in the order of TooLongField
    // indexes: SITE, NOM_CLIENT, ADRESSE1, ADRESSE2, CODE_POSTAL, VILLE, TELEPHONE, MEL,
    // LIBRE01 to LIBRE05, EVENT_SOUND.
    static const std::array<Column, 14>& Columns();

    SiteRecordStore(TdmApplication& application, TdmSite& site)
        : application_(application), site_(site) {}

    // The first value (in column order) that its column cannot hold, if any. The site database
    // would refuse it; checked before anything is written so the operator learns which field.
    static std::optional<TooLongField> FirstTooLongField(const SiteRecord& record);
    // A value holding a character its column's set (ISO 8859-1) cannot hold.
    struct UnstorableField {
        int index = 0;     // into Columns()
        QString character; // the first such character
    };
    // The first value (in column order) with such a character, if any; checked with the lengths.
    static std::optional<UnstorableField> FirstUnstorableField(const SiteRecord& record);

    // The first row of the open site's `SITES`. False when it cannot be read or there is none.
    bool Read(SiteRecord& record);

    // A new site: a new site database, its row in the list of sites (the application database
    // stamps its creation time, which `record.CreationTimeStamp` receives and the site row
    // repeats), then the site row. True with `fileName` set when all three were made; false
    // when any failed, and then whatever was made before is undone (the list row deleted, the
    // new file dropped) and `fileName` is left alone. The site module stays connected to the
    // new database after a success.
    bool Add(SiteRecord& record, QString& fileName);

    // The open site `fileName`: its name in the list of sites and its whole site row, both in
    // one pair of transactions that commit only when both statements succeeded.
    bool Modify(const SiteRecord& record, const QString& fileName);

    // The error text of the last refused step, for the log of the caller.
    const QString& LastError() const { return lastError_; }

private:
    // Writes the row inside the site connection's open transaction: updates the table's one
    // row, or inserts it when there is none (a new database).
    bool WriteSiteRow(const SiteRecord& record);
    void UndoAddition(const QString& fileName, bool listed);

    TdmApplication& application_;
    TdmSite& site_;
    QString lastError_;
};

} // namespace tess
