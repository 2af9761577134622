/*
 * Fills the ten controller slots from the site tables, by two routes. LoadTargets makes three
 * reads whose order carries the meaning: the first switches slots on, the second can only switch
 * them off, the third fills login values into slots still on, and a last pass drops the incomplete
 * ones. LoadFromCentrales takes everything from one table and drops nothing. Both hand their rows
 * to a lambda through ReadRows and find the slot through IdentityOf.
 */
#include "common/link/ControllerIdentityRows.h"

#include "common/firebird/QueryRows.h"

#include <QSqlQuery>
#include <QVariant>

namespace tess {

namespace {

// Controller n of a row, or nullptr when the number lies outside 1 to 10.
TControllerIdentity* IdentityOf(TControllerIdentities& identities, const QVariant& number) {
    // Text that is no number clears ok. The range test comes before the subtraction: 1 gives slot
    // 0, 10 gives slot 9, while 0 and 11 give nullptr.
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 1 || n > MaxControllers)
        return nullptr;
    return &identities[static_cast<std::size_t>(n - 1)];
}

// Runs one read-only statement in its own transaction, handing each row to the visitor; false
// when the statement, a fetch (a read cut short) or the visitor fails.
template <typename Visitor> bool ReadRows(QSqlDatabase& db, const QString& sql, Visitor visit) {
    // When no transaction could be begun the read still runs, but the rollback below is skipped,
    // so that one begun elsewhere on this connection is not undone.
    const bool ownTransaction = db.transaction();
    bool ok = false;
    {
        // The inner block ends the query before the rollback, so that no active statement is left
        // when the transaction ends.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        bool visited = true;
        // The visitor's verdict is kept in visited as well, so a refusal makes the result false
        // whatever Read returns for it.
        ok = query.exec(sql) && QueryRows::Read(query, [&] { return visited = visit(query); }) &&
             visited;
    }
    // A read keeps nothing: rolled back, it cannot be left open by a refused commit.
    if (ownTransaction)
        db.rollback();
    return ok;
}

} // namespace

ControllerIdentityRows::LoadResult
ControllerIdentityRows::LoadTargets(QSqlDatabase db, TControllerIdentities& identities) {
    LoadResult result;
    // Cleared before any read, so that no value of an earlier load survives a read that fails.
    for (auto& identity : identities)
        identity.Clear();

    result.centralesOk =
        ReadRows(db, QStringLiteral("SELECT CONFIG_NUM, REGL_LIBELLE FROM CENTRALES"),
                 [&](QSqlQuery& query) {
                     if (auto* identity = IdentityOf(identities, query.value(0))) {
                         identity->present = true;
                         identity->REGL_LIBELLE = query.value(1).toString();
                     }
                     return true;
                 });

    result.connexionOk = ReadRows(
        db, QStringLiteral("SELECT DEMARRAGE, CENT_TCP_IP FROM CONNEXION"), [&](QSqlQuery& query) {
            const QString demarrage = query.value(0).toString();
            const QString letters = query.value(1).toString();
            // Tested before any letter is taken, since at(i) below needs ten of them; a row
            // refused here changes no flag.
            if (letters.size() < MaxControllers)
                return false;
            // Only a capital 'N' switches off, so an empty or NULL DEMARRAGE counts as started.
            // With "O" and "ONOOOOOOOO" controller 2 alone is dropped; with "N" all ten are.
            const bool started = !demarrage.startsWith(QLatin1Char('N'));
            for (int i = 0; i < MaxControllers; ++i) {
                if (!started || letters.at(i) == QLatin1Char('N'))
                    identities[static_cast<std::size_t>(i)].present = false;
            }
            return true;
        });

    result.identificationOk = ReadRows(
        db,
        QStringLiteral("SELECT NUM_CENT, COD_DISTANT, COD_UTIL, REFERENCE, VERSION_, ADRESSE_IP, "
                       "PORT, ENCRYPT FROM IDENTIFICATION"),
        [&](QSqlQuery& query) {
            TControllerIdentity* identity = IdentityOf(identities, query.value(0));
            if (!identity || !identity->present)
                return true;
            identity->COD_DISTANT = query.value(1).toString();
            identity->COD_UTIL = query.value(2).toString();
            identity->REFERENCE = query.value(3).toString();
            identity->VERSION_ = query.value(4).toString();
            identity->ADRESSE_IP = query.value(5).toString();
            // A port that is no number becomes 0, which the completeness pass below then rejects.
            identity->PORT = query.value(6).toInt();
            identity->ENCRYPT = query.value(7).toString();
            return true;
        });

    // Runs even after a failed read: slots that got no login values are dropped here. Only the
    // flag is cleared and the texts stay, so present has to be tested before they are used.
    for (auto& identity : identities) {
        if (identity.present && !identity.IsCompleteForTcp())
            identity.present = false;
    }
    return result;
}

bool ControllerIdentityRows::LoadFromCentrales(QSqlDatabase db, const QString& operatorCode,
                                               TControllerIdentities& identities) {
    for (auto& identity : identities)
        identity.Clear();
    return ReadRows(
        db,
        QStringLiteral("SELECT CONFIG_NUM, REGL_LIBELLE, CONFIG_COD_DIST, CONFIG_REF, "
                       "CONFIG_VERSION, RES_ADR_IP, RES_PORT, SEC_ENCRYPT FROM CENTRALES"),
        [&](QSqlQuery& query) {
            TControllerIdentity* identity = IdentityOf(identities, query.value(0));
            if (!identity)
                return true;
            identity->present = true;
            identity->REGL_LIBELLE = query.value(1).toString();
            identity->COD_DISTANT = query.value(2).toString();
            identity->COD_UTIL = operatorCode;
            identity->REFERENCE = query.value(3).toString();
            identity->VERSION_ = query.value(4).toString();
            identity->ADRESSE_IP = query.value(5).toString();
            bool isNumber = false;
            // Read as text so that blanks around the number are accepted: " 1001 " gives 1001,
            // "10a" gives 0. The upper limit is not tested here; TControllerLink::Open refuses a
            // port above 65535.
            const int port = query.value(6).toString().trimmed().toInt(&isNumber);
            identity->PORT = isNumber ? port : 0;
            identity->ENCRYPT = query.value(7).toString();
            return true;
        });
}

} // namespace tess
