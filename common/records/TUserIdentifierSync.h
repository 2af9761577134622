#pragma once

#include "common/records/TRecordRow.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace tess {

class TRecordBatch;

// Brings the identifier table T_BADGES_BDG in line with the three identifier slots of a user
// read back from a controller: an identifier (number and type) not yet known is inserted for the
// user with the user's sectors; a known one whose status, sectors or user differ is updated;
// one already right is left alone. Identifiers the user no longer carries stay as they are.
// The table is read once, when the read of users begins; the identifiers this read inserts or
// updates are kept in that snapshot, so that an identifier two users carry is inserted once.
// A user's identifier statements belong to the transaction of the user's rows: Keep or Discard
// tells the snapshot whether they were committed or rolled back.
class TUserIdentifierSync {
public:
    static constexpr int Slots = 3;
    // `lstInfos` 44 "BD erreur badges", 45 "BD erreur modification badges",
    // 46 "BD erreur ajout badges".
    static constexpr int SnapshotInfoIndex = 44;
    static constexpr int UpdateInfoIndex = 45;
    static constexpr int InsertInfoIndex = 46;

    static QString SnapshotQuery();
    // The user column of identifier slot 1 to 3: "BDG_NUMERO" and 2 give "BDG_NUMERO2".
    static QString SlotColumn(const char* column, int slot);

    // `db` runs the identifier statements, on the connection and in the transaction of the
    // user's rows; in `batch`, when it runs, with statements prepared once per batch.
    explicit TUserIdentifierSync(QSqlDatabase db, TRecordBatch* batch = nullptr);

    // Reads the identifier snapshot, with room for `carried` more identifiers; throws
    // TRecordError (lstInfos 44).
    void Open(int carried = 0);
    void Close();
    bool IsOpen() const { return open_; }

    // Reconciles the slots of a user row as stored (NUMERO, UTI_SOCIETE and, for k = 1 to 3,
    // BDG_NUMEROk, BDG_TYPEk, BDG_STATUTk; a NULL number is an empty slot). A statement that
    // fails throws TRecordError (lstInfos 45 or 46) naming the identifier and the user: the
    // caller rolls the user's rows back and calls Discard.
    void Sync(const TRecordRow& user);
    // The number of the identifier whose statement failed in the last Sync; empty when none did.
    const QString& Refused() const { return refused_; }
    // Whether Sync of `user` would insert every identifier the user carries: none of them is in
    // the snapshot and none is carried twice.
    bool CarriesOnlyNew(const TRecordRow& user) const;
    // The identifiers `user` carries were inserted by the caller's own statement, which gave them
    // the keys `keys` (by slot): the snapshot and the counts take them as Sync's inserts.
    void Inserted(const TRecordRow& user, const QVariantList& keys);

    // The user's rows are committed: the snapshot keeps what the last Sync wrote.
    void Keep();
    // The user's rows are rolled back: the snapshot and the counts forget what the last Sync
    // wrote, so that a later user inserts such an identifier again.
    void Discard();

    // Statements run by the last Sync calls since Open: inserts and updates.
    int Inserted() const { return inserted_; }
    int Updated() const { return updated_; }

private:
    using Key = QPair<QString, int>;

    // What the snapshot keeps of an identifier row (NULL where the row holds NULL).
    struct Known {
        QVariant id; // BDG_ID
        QVariant status;
        QVariant sectors;
        QVariant user;
    };
    // A snapshot entry as it was before the last Sync changed it; none for an insert.
    struct Change {
        Key key;
        std::optional<Known> before;
    };

    // An identifier a user row carries: its number and type, its status, its slot (1 to 3).
    struct Carried {
        Key key;
        int status;
        int slot;
    };
    // The identifiers of the user row's slots, empty slots (NULL number) left out.
    static QList<Carried> CarriedBy(const TRecordRow& user);
    void Insert(const Key& key, int status, const QVariant& sectors, int user);
    void Remember(const Key& key, const Known& known);
    void Update(const Key& key, int status, const QVariant& sectors, int user);

    QSqlDatabase db_;
    TRecordBatch* batch_;
    bool open_ = false;
    QHash<Key, Known> known_;
    int inserted_ = 0;
    int updated_ = 0;
    QList<Change> changes_;
    QString refused_;
};

} // namespace tess
