#include "common/records/TUserIdentifierSync.h"

#include "common/records/TRecordError.h"
#include "common/records/TRecordRowSet.h"
#include "common/records/TRecordRowWriter.h"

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
    return QString::fromLatin1(column) + QString::number(slot);
}

QString TUserIdentifierSync::SnapshotQuery() {
    return QStringLiteral("SELECT BDG_ID, BDG_TYPE, BDG_NUMERO, BDG_STATUT, BDG_SOCIETES, UTI_ID"
                          " FROM T_BADGES_BDG ORDER BY BDG_ID");
}

TUserIdentifierSync::TUserIdentifierSync(QSqlDatabase db, TRecordBatch* batch)
    : db_(db), batch_(batch) {}

void TUserIdentifierSync::Open() {
    Close();
    for (const TRecordRow& row : TRecordRowSet::Read(db_, SnapshotQuery(), {}, SnapshotInfoIndex)) {
        // An exact lookup of number and type finds the first such identifier.
        const Key key(row.value(kNumber).toString(), row.value(kType).toInt());
        if (!known_.contains(key))
            known_.insert(key, row);
    }
    open_ = true;
}

void TUserIdentifierSync::Close() {
    known_.clear();
    changes_.clear();
    open_ = false;
    inserted_ = 0;
    updated_ = 0;
}

void TUserIdentifierSync::Sync(const TRecordRow& user) {
    changes_.clear();
    const int number = user.value(QStringLiteral("NUMERO")).toInt();
    const QVariant sectors = user.value(QStringLiteral("UTI_SOCIETE"));
    for (int slot = 1; slot <= Slots; ++slot) {
        const QVariant identifier = user.value(SlotColumn("BDG_NUMERO", slot));
        if (identifier.isNull())
            continue;
        const Key key(identifier.toString(), user.value(SlotColumn("BDG_TYPE", slot)).toInt());
        const int status = user.value(SlotColumn("BDG_STATUT", slot)).toInt();
        const auto known = known_.constFind(key);
        if (known == known_.cend()) {
            Insert(key, status, sectors, number);
            continue;
        }
        const bool same = !known->value(kStatus).isNull() &&
                          known->value(kStatus).toInt() == status &&
                          !known->value(kSectors).isNull() &&
                          known->value(kSectors).toLongLong() == sectors.toLongLong() &&
                          !known->value(kUser).isNull() && known->value(kUser).toInt() == number;
        if (!same)
            Update(key, status, sectors, number);
    }
}

void TUserIdentifierSync::Keep() {
    changes_.clear();
}

void TUserIdentifierSync::Discard() {
    // Latest first, so that an identifier two slots touched gets its first state back.
    for (auto it = changes_.crbegin(); it != changes_.crend(); ++it) {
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
    TRecordRow row{{kType, key.second},
                   {kNumber, key.first},
                   {kStatus, status},
                   {kSectors, sectors},
                   {kUser, user}};
    try {
        // The key comes from the sequence's trigger: it is read back in the same statement
        // (for a later update of this identifier).
        row[kId] = TRecordRowWriter(db_, InsertInfoIndex, batch_)
                       .InsertReturning(QStringLiteral("T_BADGES_BDG"),
                                        {kType, kNumber, kStatus, kSectors, kUser}, row, kId);
    } catch (const TRecordError& e) {
        throw TRecordError(InsertInfoIndex, QStringLiteral("identifier %1 (type %2) of user %3: %4")
                                                .arg(key.first)
                                                .arg(key.second)
                                                .arg(user)
                                                .arg(e.Detail()));
    }
    ++inserted_;
    changes_.append({key, std::nullopt});
    known_.insert(key, row);
}

void TUserIdentifierSync::Update(const Key& key, int status, const QVariant& sectors, int user) {
    TRecordRow& known = known_[key];
    const TRecordRow values{{kStatus, status}, {kSectors, sectors}, {kUser, user}};
    try {
        const TRecordRowWriter writer(db_, UpdateInfoIndex, batch_);
        writer.Update(QStringLiteral("T_BADGES_BDG"), {kStatus, kSectors, kUser}, values, {kId},
                      known);
    } catch (const TRecordError& e) {
        throw TRecordError(UpdateInfoIndex, QStringLiteral("identifier %1 of user %2: %3")
                                                .arg(known.value(kId).toLongLong())
                                                .arg(user)
                                                .arg(e.Detail()));
    }
    ++updated_;
    changes_.append({key, known});
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        known.insert(it.key(), it.value());
}

} // namespace tess
