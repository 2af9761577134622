/*
 * Keeps the IDENTIFICATION table and the in-memory controller identities in step. Synchronise
 * creates the rows when the table is empty and otherwise merges each row with its identity, moving
 * addresses not yet validated into the LAN columns. LoadShown and SaveRows carry rows out of the
 * table and back, and LoadIdentities then copies the stored login values and network into the
 * identities. Each of these runs its database work through InTransaction, so it can stand alone or
 * be part of a caller's transaction.
 */
#include "workstation/link/IdentificationRows.h"
#include "common/firebird/JoiningTransaction.h"

#include "common/firebird/QueryRows.h"

#include <QSqlQuery>
#include <QVariant>

namespace tess {

namespace {

// ReadAll fetches these columns by position, 0 for NUM_CENT to 14 for ADRESSE_GPRS, so a change of
// order here must be repeated there.
constexpr const char* kColumns =
    "NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_, PORT, ADRESSE_IP, ENCRYPT, "
    "CHOIX_RESEAU, PORT_LAN, ADRESSE_LAN, PORT_WAN, ADRESSE_WAN, PORT_GPRS, ADRESSE_GPRS";

// Maps a controller number counted from 1 to its array entry; the pointer refers into the caller's
// array, so writes through it change the identities. Null means the number is out of range.
TControllerIdentity* IdentityOf(TControllerIdentities& identities, int controller) {
    if (controller < 1 || controller > MaxControllers)
        return nullptr;
    return &identities[static_cast<std::size_t>(controller - 1)];
}

// Runs the work in one transaction of its own when none is open, committing only a success, so
// that a failed merge or save leaves the table as it was.
template <typename Work> bool InTransaction(QSqlDatabase& db, Work work) {
    // A false return is taken to mean that a transaction is already open: the work then runs
    // inside it, and commit or rollback is left to whoever opened it.
    const bool own = db.transaction();
    const bool ok = work();
    if (own) {
        if (ok)
            return JoiningTransaction::CommitConnection(db);
        db.rollback();
    }
    return ok;
}

} // namespace

// Values pass both ways: filled row values first replace those of a present identity, then the row
// takes the resulting login values back. An empty row value never erases a known one. False means
// the row's number fits no controller, and neither side is changed.
bool IdentificationRows::MergeRow(Row& row, TControllerIdentities& identities) {
    TControllerIdentity* id = IdentityOf(identities, row.NUM_CENT);
    if (!id)
        return false;
    // These record that the row itself supplied the network address or port. Such a value is kept
    // as the login target and is not moved to the LAN columns below.
    bool gaveAddress = false;
    bool gavePort = false;
    if (id->present) {
        const auto take = [](QString& target, const QString& value) {
            if (!value.isEmpty())
                target = value;
        };
        take(id->COD_DISTANT, row.COD_DISTANT);
        take(id->COD_UTIL, row.COD_UTIL);
        take(id->REFERENCE, row.REFERENCE);
        take(id->VERSION_, row.VERSION_);
        take(id->ADRESSE_IP, row.ADRESSE_IP);
        take(id->ENCRYPT, row.ENCRYPT);
        if (row.PORT > 0)
            id->PORT = row.PORT;
        gaveAddress = !row.ADRESSE_IP.isEmpty();
        gavePort = row.PORT > 0;
    }
    // An absent controller's row loses its login values: they are its identity's, now empty.
    row.COD_DISTANT = id->COD_DISTANT;
    row.COD_UTIL = id->COD_UTIL;
    row.REFERENCE = id->REFERENCE;
    row.VERSION_ = id->VERSION_;
    row.ENCRYPT = id->ENCRYPT;
    // The controller's own network settings are a LAN address to validate, not a login target:
    // the identity stays incomplete for TCP until a network is validated for it.
    if (row.ADRESSE_LAN.isEmpty() && !gaveAddress) {
        row.ADRESSE_LAN = id->ADRESSE_IP;
        id->ADRESSE_IP.clear();
    }
    // With PORT and PORT_LAN both 0 in the row and 5000 in the identity, PORT_LAN becomes 5000 and
    // the identity's port 0. Had the row held PORT 4001, the identity would have taken 4001 and
    // kept it, with PORT_LAN staying 0.
    if (row.PORT_LAN == 0 && !gavePort) {
        row.PORT_LAN = id->PORT;
        id->PORT = 0;
    }
    return true;
}

// Besides building the row, this empties the identity's address and port: they move to the LAN
// columns, as in MergeRow. An out-of-range number gives a row with just its number and the LAN
// choice.
IdentificationRows::Row IdentificationRows::NewRow(int controller,
                                                   TControllerIdentities& identities) {
    Row row;
    row.NUM_CENT = controller;
    row.CHOIX_RESEAU = QStringLiteral("LAN");
    TControllerIdentity* id = IdentityOf(identities, controller);
    if (!id)
        return row;
    row.COD_DISTANT = id->COD_DISTANT;
    row.COD_UTIL = id->COD_UTIL;
    row.REFERENCE = id->REFERENCE;
    row.VERSION_ = id->VERSION_;
    row.ENCRYPT = id->ENCRYPT;
    row.ADRESSE_LAN = id->ADRESSE_IP;
    row.PORT_LAN = id->PORT;
    id->ADRESSE_IP.clear();
    id->PORT = 0;
    return row;
}

bool IdentificationRows::Synchronise(QSqlDatabase db, TControllerIdentities& identities) {
    // Worked on a copy: after an error the identities keep what CENTRALES gave.
    TControllerIdentities merged = identities;
    const bool ok = InTransaction(db, [&] {
        QList<Row> rows;
        if (!ReadAll(db, rows, false))
            return false;
        if (rows.isEmpty()) {
            // Every controller number gets a row, absent controllers included, so later saves can
            // rely on an UPDATE.
            for (int n = 1; n <= MaxControllers; ++n) {
                if (!Insert(db, NewRow(n, merged)))
                    return false;
            }
            return true;
        }
        for (Row& row : rows) {
            // A row whose number fits no controller is skipped without failing the whole run; a
            // refused update does fail it.
            if (MergeRow(row, merged) && !Update(db, row))
                return false;
        }
        return true;
    });
    // Reached after the commit, so the caller sees the merged identities once the table holds the
    // same values.
    if (ok)
        identities = merged;
    return ok;
}

bool IdentificationRows::LoadShown(QSqlDatabase db, QList<Row>& rows) {
    // ReadAll appends to the list, so old entries must go first.
    rows.clear();
    return InTransaction(db, [&] { return ReadAll(db, rows, true); });
}

bool IdentificationRows::SaveRows(QSqlDatabase db, const QList<Row>& rows) {
    return InTransaction(db, [&] {
        for (const Row& row : rows) {
            if (!Update(db, row))
                return false;
        }
        return true;
    });
}

// Unlike MergeRow, stored values replace the identity's even when empty, so a controller without a
// validated address ends with none. Absent controllers are left alone, and a failed read changes
// nothing since the rows are collected first.
bool IdentificationRows::LoadIdentities(QSqlDatabase db, TControllerIdentities& identities) {
    QList<Row> rows;
    if (!InTransaction(db, [&] { return ReadAll(db, rows, false); }))
        return false;
    for (const Row& row : rows) {
        TControllerIdentity* id = IdentityOf(identities, row.NUM_CENT);
        if (!id || !id->present)
            continue;
        id->COD_DISTANT = row.COD_DISTANT;
        id->COD_UTIL = row.COD_UTIL;
        id->REFERENCE = row.REFERENCE;
        id->VERSION_ = row.VERSION_;
        id->ADRESSE_IP = row.ADRESSE_IP;
        id->PORT = row.PORT > 0 ? row.PORT : 0;
        id->ENCRYPT = row.ENCRYPT;
    }
    return true;
}

bool IdentificationRows::ReadAll(QSqlDatabase db, QList<Row>& rows, bool shownOnly) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT ") + QLatin1String(kColumns) +
                  QStringLiteral(" FROM IDENTIFICATION");
    // SQL comparison with a null is not true, so rows with a null REFERENCE are left out as well
    // as empty ones.
    if (shownOnly)
        sql += QStringLiteral(" WHERE REFERENCE <> ''");
    sql += QStringLiteral(" ORDER BY NUM_CENT");
    if (!query.exec(sql))
        return false;
    // Cut short, the list would send or show part of the controllers as all of them.
    return QueryRows::Read(query, [&] {
        Row row;
        row.NUM_CENT = query.value(0).toInt();
        row.COD_DISTANT = query.value(1).toString();
        row.COD_UTIL = query.value(2).toString();
        row.REFERENCE = query.value(3).toString();
        row.VERSION_ = query.value(4).toString();
        row.PORT = query.value(5).toInt();
        row.ADRESSE_IP = query.value(6).toString();
        row.ENCRYPT = query.value(7).toString();
        // Trimmed so that padding spaces cannot upset a comparison with a name such as "LAN".
        row.CHOIX_RESEAU = query.value(8).toString().trimmed();
        row.PORT_LAN = query.value(9).toInt();
        row.ADRESSE_LAN = query.value(10).toString();
        row.PORT_WAN = query.value(11).toInt();
        row.ADRESSE_WAN = query.value(12).toString();
        row.PORT_GPRS = query.value(13).toInt();
        row.ADRESSE_GPRS = query.value(14).toString();
        rows << row;
    });
}

// The values are bound in placeholder order, with NUM_CENT last for the WHERE clause. The result
// tells whether the statement ran: a number without a row updates nothing and still gives true.
bool IdentificationRows::Update(QSqlDatabase db, const Row& row) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "UPDATE IDENTIFICATION SET COD_DISTANT = ?, COD_UTIL = ?, REFERENCE = ?, VERSION_ = ?,"
        " PORT = ?, ADRESSE_IP = ?, ENCRYPT = ?, CHOIX_RESEAU = ?, PORT_LAN = ?, ADRESSE_LAN = ?,"
        " PORT_WAN = ?, ADRESSE_WAN = ?, PORT_GPRS = ?, ADRESSE_GPRS = ? WHERE NUM_CENT = ?"));
    for (const QVariant& value :
         {QVariant(row.COD_DISTANT), QVariant(row.COD_UTIL), QVariant(row.REFERENCE),
          QVariant(row.VERSION_), QVariant(row.PORT), QVariant(row.ADRESSE_IP),
          QVariant(row.ENCRYPT), QVariant(row.CHOIX_RESEAU), QVariant(row.PORT_LAN),
          QVariant(row.ADRESSE_LAN), QVariant(row.PORT_WAN), QVariant(row.ADRESSE_WAN),
          QVariant(row.PORT_GPRS), QVariant(row.ADRESSE_GPRS), QVariant(row.NUM_CENT)})
        query.addBindValue(value);
    return query.exec();
}

bool IdentificationRows::Insert(QSqlDatabase db, const Row& row) {
    // The other columns keep the table's defaults (network "LAN", ports of WAN and GPRS).
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO IDENTIFICATION (NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_,"
        " ENCRYPT, ADRESSE_LAN, PORT_LAN) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // Here NUM_CENT comes first, unlike in Update, so the two value lists cannot be exchanged.
    for (const QVariant& value :
         {QVariant(row.NUM_CENT), QVariant(row.COD_DISTANT), QVariant(row.COD_UTIL),
          QVariant(row.REFERENCE), QVariant(row.VERSION_), QVariant(row.ENCRYPT),
          QVariant(row.ADRESSE_LAN), QVariant(row.PORT_LAN)})
        query.addBindValue(value);
    return query.exec();
}

} // namespace tess
