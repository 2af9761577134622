#pragma once

#include "common/records/TRecordReport.h"
#include "common/records/TRecordRow.h"

#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

namespace tess {

// Brings the identifier table T_BADGES_BDG in line with the three identifier slots of a user
// read back from a controller: an identifier (number and type) not yet known is inserted for the
// user with the user's sectors; a known one whose status, sectors or user differ is updated;
// one already right is left alone. Identifiers the user no longer carries stay as they are.
// The table is read once, when the read of users begins; the identifiers this read inserts or
// updates are kept in that snapshot, so that an identifier two users carry is inserted once.
class TUserIdentifierSync {
public:
    static constexpr int Slots = 3;
    // `lstInfos` 44 "BD erreur badges", 45 "BD erreur modification badges",
    // 46 "BD erreur ajout badges".
    static constexpr int SnapshotInfoIndex = 44;
    static constexpr int UpdateInfoIndex = 45;
    static constexpr int InsertInfoIndex = 46;

    static QString SnapshotQuery();

    // `db` runs the identifier statements (the site's second connection), one commit each.
    explicit TUserIdentifierSync(QSqlDatabase db);

    // Reads the identifier snapshot; throws TRecordError (lstInfos 44).
    void Open();
    void Close();
    bool IsOpen() const { return open_; }

    // Reconciles the slots of a user row as stored (NUMERO, UTI_SOCIETE and, for k = 1 to 3,
    // BDG_NUMEROk, BDG_TYPEk, BDG_STATUTk; a NULL number is an empty slot). A statement that
    // fails is noted in `report` and the next slot goes on.
    void Sync(const TRecordRow& user, TRecordReport& report);

    // Statements run by the last Sync calls since Open: inserts and updates.
    int Inserted() const { return inserted_; }
    int Updated() const { return updated_; }

private:
    using Key = QPair<QString, int>;

    void Insert(const Key& key, int status, const QVariant& sectors, int user,
                TRecordReport& report);
    void Update(TRecordRow& known, int status, const QVariant& sectors, int user,
                TRecordReport& report);

    QSqlDatabase db_;
    bool open_ = false;
    QHash<Key, TRecordRow> known_;
    int inserted_ = 0;
    int updated_ = 0;
};

} // namespace tess
