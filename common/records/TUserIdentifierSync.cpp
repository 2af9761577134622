/*
 * Brings the identifiers carried in a user's numbered slots into T_BADGES_BDG, comparing them with
 * an in-memory snapshot instead of querying for each one. Open loads the snapshot and must come
 * before the first user. Sync then inserts the unknown identifiers and updates the changed ones,
 * while Inserted records those the caller has stored itself. Both start a new list of changes,
 * which the caller ends with Keep or, when the user's writes are undone, with Discard. Discard
 * restores the snapshot and the counters, not the database.
 */
#include "common/records/TUserIdentifierSync.h"

#include "common/records/TRecordError.h"
#include "common/records/TRecordRowSet.h"
#include "common/records/TRecordRowWriter.h"

#include <array>

namespace tess {

namespace {

const QString kId = QStringLiteral("BDG_ID");
const QString kType = QStringLiteral("BDG_TYPE");
const QString kNumber = QStringLiteral("BDG_NUMERO");
const QString kStatus = QStringLiteral("BDG_STATUT");
const QString kSectors = QStringLiteral("BDG_SOCIETES");
const QString kUser = QStringLiteral("UTI_ID");

} // namespace

QString TUserIdentifierSync::SlotColumn(const char* column, int slot) {
    // Read for every slot of every user read or written: the nine names are made once.
    static const char* const kinds[] = {"BDG_NUMERO", "BDG_TYPE", "BDG_STATUT"};
    static const auto names = [] {
        std::array<std::array<QString, Slots>, std::size(kinds)> made;
        for (std::size_t kind = 0; kind < std::size(kinds); ++kind) {
            for (int at = 0; at < Slots; ++at)
                made[kind][at] = QString::fromLatin1(kinds[kind]) + QString::number(at + 1);
        }
        return made;
    }();
    // BDG_TYPE and slot 2 give names[1][1], "BDG_TYPE2". Another column name or a slot out of
    // range falls through to a name built on the spot.
    if (slot >= 1 && slot <= Slots) {
        for (std::size_t kind = 0; kind < std::size(kinds); ++kind) {
            if (qstrcmp(column, kinds[kind]) == 0)
                return names[kind][slot - 1];
        }
    }
    return QString::fromLatin1(column) + QString::number(slot);
}

QString TUserIdentifierSync::SnapshotQuery() {
    return QStringLiteral("SELECT BDG_ID, BDG_TYPE, BDG_NUMERO, BDG_STATUT, BDG_SOCIETES, UTI_ID"
                          " FROM T_BADGES_BDG ORDER BY BDG_ID");
}

TUserIdentifierSync::TUserIdentifierSync(QSqlDatabase db, TRecordBatch* batch)
    : db_(db), batch_(batch) {}

void TUserIdentifierSync::Open(int carried) {
    Close();
    for (const TRecordRow& row : TRecordRowSet::Read(db_, SnapshotQuery(), {}, SnapshotInfoIndex)) {
        // An exact lookup of number and type finds the first such identifier.
        const Key key(row.value(kNumber).toString(), row.value(kType).toInt());
        // The rows come in BDG_ID order, so among duplicates of number and type the lowest BDG_ID
        // is kept, and later updates go to that row.
        if (!known_.contains(key))
            known_.insert(
                key, {row.value(kId), row.value(kStatus), row.value(kSectors), row.value(kUser)});
    }
    // Room for what the read may insert, so that the snapshot is not rehashed as it grows.
    known_.reserve(known_.size() + carried);
    open_ = true;
}

void TUserIdentifierSync::Close() {
    known_.clear();
    changes_.clear();
    open_ = false;
    inserted_ = 0;
    updated_ = 0;
}

// A null number means an empty slot. The slot number is kept with each identifier because skipped
// slots make the position in this list differ from it.
QList<TUserIdentifierSync::Carried> TUserIdentifierSync::CarriedBy(const TRecordRow& user) {
    QList<Carried> carried;
    for (int slot = 1; slot <= Slots; ++slot) {
        const QVariant identifier = user.value(SlotColumn("BDG_NUMERO", slot));
        if (identifier.isNull())
            continue;
        carried.append(
            {Key(identifier.toString(), user.value(SlotColumn("BDG_TYPE", slot)).toInt()),
             user.value(SlotColumn("BDG_STATUT", slot)).toInt(), slot});
    }
    return carried;
}

// Throws at the first refused write, with the number in refused_. Identifiers handled before it
// are already in known_ and changes_, so the caller has to call Discard when it rolls the user
// back.
void TUserIdentifierSync::Sync(const TRecordRow& user) {
    changes_.clear();
    refused_.clear();
    const int number = user.value(QStringLiteral("NUMERO")).toInt();
    const QVariant sectors = user.value(QStringLiteral("UTI_SOCIETE"));
    for (const Carried& identifier : CarriedBy(user)) {
        // Looked up afresh for each slot: an identifier inserted for slot 1 is already known if
        // slot 2 repeats it, and is then updated or left alone rather than inserted twice.
        const auto known = known_.constFind(identifier.key);
        if (known == known_.cend()) {
            Insert(identifier.key, identifier.status, sectors, number);
            continue;
        }
        // A null converts to 0, so without the isNull checks a stored null status would pass for
        // status 0 and never be written.
        const bool same = !known->status.isNull() && known->status.toInt() == identifier.status &&
                          !known->sectors.isNull() &&
                          known->sectors.toLongLong() == sectors.toLongLong() &&
                          !known->user.isNull() && known->user.toInt() == number;
        if (!same)
            Update(identifier.key, identifier.status, sectors, number);
    }
}

// True when the user's identifiers can all be inserted without an update: none is in the snapshot
// and none appears in two slots. It is also true for a user who carries none.
bool TUserIdentifierSync::CarriesOnlyNew(const TRecordRow& user) const {
    const QList<Carried> carried = CarriedBy(user);
    for (qsizetype i = 0; i < carried.size(); ++i) {
        if (known_.contains(carried[i].key))
            return false;
        for (qsizetype before = 0; before < i; ++before) {
            if (carried[before].key == carried[i].key)
                return false;
        }
    }
    return true;
}

// `keys` is indexed by slot, not by carried identifier: with slot 2 empty, the key of slot 3 is
// still keys[2]. The identifiers must be new, as CarriesOnlyNew tells, because Remember notes them
// as having had no earlier state.
void TUserIdentifierSync::Inserted(const TRecordRow& user, const QVariantList& keys) {
    changes_.clear();
    const int number = user.value(QStringLiteral("NUMERO")).toInt();
    const QVariant sectors = user.value(QStringLiteral("UTI_SOCIETE"));
    for (const Carried& identifier : CarriedBy(user)) {
        Remember(identifier.key,
                 {keys.value(identifier.slot - 1), identifier.status, sectors, number});
    }
}

void TUserIdentifierSync::Keep() {
    changes_.clear();
}

void TUserIdentifierSync::Discard() {
    // Latest first, so that an identifier two slots touched gets its first state back.
    for (auto it = changes_.crbegin(); it != changes_.crend(); ++it) {
        // If slot 1 inserted an identifier and slot 2 updated it, the update is undone first and
        // the insert then removes the entry. In the other order the entry would be removed and put
        // back.
        if (it->before) {
            known_.insert(it->key, *it->before);
            --updated_;
        } else {
            known_.remove(it->key);
            --inserted_;
        }
    }
    changes_.clear();
}

void TUserIdentifierSync::Insert(const Key& key, int status, const QVariant& sectors, int user) {
    const TRecordRow row{{kType, key.second},
                         {kNumber, key.first},
                         {kStatus, status},
                         {kSectors, sectors},
                         {kUser, user}};
    QVariant id;
    try {
        // The key comes from the sequence's trigger: it is read back in the same statement
        // (for a later update of this identifier).
        id = TRecordRowWriter(db_, InsertInfoIndex, batch_)
                 .InsertReturning(QStringLiteral("T_BADGES_BDG"),
                                  {kType, kNumber, kStatus, kSectors, kUser}, row, kId);
    } catch (const TRecordError& e) {
        refused_ = key.first;
        throw TRecordError(InsertInfoIndex, QStringLiteral("identifier %1 (type %2) of user %3: %4")
                                                .arg(key.first)
                                                .arg(key.second)
                                                .arg(user)
                                                .arg(e.Detail()));
    }
    // Reached only after the insert succeeded, so a refused one leaves the snapshot and the
    // counters as they were.
    Remember(key, {id, status, sectors, user});
}

void TUserIdentifierSync::Remember(const Key& key, const Known& known) {
    ++inserted_;
    changes_.append({key, std::nullopt});
    known_.insert(key, known);
}

void TUserIdentifierSync::Update(const Key& key, int status, const QVariant& sectors, int user) {
    // The key must already be in known_, as Sync has checked: operator[] would otherwise add an
    // empty entry without an id.
    Known& known = known_[key];
    const TRecordRow values{{kStatus, status}, {kSectors, sectors}, {kUser, user}};
    try {
        const TRecordRowWriter writer(db_, UpdateInfoIndex, batch_);
        writer.Update(QStringLiteral("T_BADGES_BDG"), {kStatus, kSectors, kUser}, values, {kId},
                      {{kId, known.id}});
    } catch (const TRecordError& e) {
        refused_ = key.first;
        throw TRecordError(UpdateInfoIndex, QStringLiteral("identifier %1 of user %2: %3")
                                                .arg(known.id.toLongLong())
                                                .arg(user)
                                                .arg(e.Detail()));
    }
    ++updated_;
    // Copies the old state for Discard, so it has to come before the three assignments through the
    // reference.
    changes_.append({key, known});
    known.status = status;
    known.sectors = sectors;
    known.user = user;
}

} // namespace tess
