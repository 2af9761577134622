// Named operations of the site database module on identifiers (badges, PIN codes, other
// numbers, personal codes).
#include "common/firebird/JoiningTransaction.h"
#include "workstation/sitedb/SiteOperationSteps.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

namespace {

using Support = SiteOperationSupport;

// Type of the personal codes, which belong to their user and are not handed on.
constexpr qint32 PersonalCode = 3;
// The user row keeps the numbers of this many identifiers.
constexpr int UserIdentifierColumns = 3;

} // namespace

// Adds an identifier with number and type only and hands back the key the database gave it. `id`
// is written on success alone.
bool TdmSite::InsertIdentifierReturningId(const QString& number, qint32 type, qint32& id) {
    // The driver treats an insert that returns a value like a query and would leave its
    // transaction open until the next statement: an explicit transaction commits it here and
    // reports a refused commit.
    if (!connexionSite_.isOpen() || !connexionSite_.transaction())
        return false;
    // Stays false when the insert returns no row, which counts as a failure below even if the
    // statement itself succeeded.
    bool read = false;
    qint32 given = 0;
    const int code = Support::Select(
        querySite_,
        Support::Lines({QStringLiteral("INSERT INTO T_BADGES_BDG (BDG_NUMERO,BDG_TYPE)"),
                        QStringLiteral("VALUES(?,?)"), QStringLiteral("RETURNING BDG_ID")}),
        {number, type}, [&](const QSqlQuery& row) {
            given = row.value(QStringLiteral("BDG_ID")).toInt(&read);
            return false;
        });
    // Lets go of the insert's result before the transaction ends, so no open result stands in the
    // way of the commit or the rollback.
    querySite_.clear();
    // The order of the tests matters: the commit is tried only after the insert succeeded and its
    // key was read. A refused commit takes the same way out as a refused insert and is rolled
    // back.
    if (!Support::IsSuccess(code) || !read ||
        !JoiningTransaction::CommitConnection(connexionSite_)) {
        connexionSite_.rollback();
        return false;
    }
    // Handed over only after the commit, so the caller never holds the key of a row that was taken
    // back.
    id = given;
    return true;
}

// Names neither holder nor status, so these columns take their defaults. The mask is written
// through `UnsignedMaskValue`, as in the other statements here that store `BDG_SOCIETES`.
bool TdmSite::InsertIdentifier(const QString& number, qint32 type, qint32 sectorMask) {
    return Support::IsSuccess(Support::Execute(
        querySite_,
        Support::Lines(
            {QStringLiteral("INSERT INTO T_BADGES_BDG (BDG_NUMERO,BDG_TYPE,BDG_SOCIETES)"),
             QStringLiteral("VALUES(?,?,?)")}),
        {number, type, Support::UnsignedMaskValue(sectorMask)}));
}

// Creates the identifier already held by `user`, so no `AssignIdentifier` has to follow. The
// numbers kept in the user row are not touched; `CopyIdentifierNumbersToUser` writes those.
bool TdmSite::InsertUserIdentifier(const QString& number, qint32 type, qint32 status,
                                   qint32 sectorMask, qint32 user) {
    return Support::IsSuccess(Support::Execute(
        querySite_,
        Support::Lines({QStringLiteral("INSERT INTO T_BADGES_BDG "
                                       "(BDG_NUMERO,BDG_TYPE,BDG_STATUT,BDG_SOCIETES,UTI_ID)"),
                        QStringLiteral("VALUES(?,?,?,?,?)")}),
        {number, type, status, Support::UnsignedMaskValue(sectorMask), user}));
}

// Takes pairs of number and type, the form `ListIdentifiers` produces. All rows get the same
// sector mask.
bool TdmSite::InsertIdentifierList(const TextObjectList& identifiers, qint32 sectorMask) {
    for (const auto& [number, type] : identifiers) {
        // No transaction is opened here: the first refused row ends the loop, and this method does
        // not take back the rows before it. An empty list gives true.
        if (!InsertIdentifier(number, type, sectorMask))
            return false;
    }
    return true;
}

// Deletes whether or not somebody holds the identifier; `DeleteFreeIdentifier` is the one that
// checks.
bool TdmSite::DeleteIdentifier(qint32 id) {
    return Support::IsSuccess(Support::Execute(
        querySite_, QStringLiteral("DELETE FROM T_BADGES_BDG WHERE BDG_ID=?"), {id}));
}

bool TdmSite::DeleteFreeIdentifier(qint32 id) {
    // Free: no holder, or a holder whose user row is gone (older sites hold such rows).
    int deleted = 0;
    // The test for a holder is part of the DELETE itself, so an identifier assigned after the
    // caller last looked is kept. The row count then tells the outcomes apart: 1 means deleted, 0
    // means held or not there, and the result is false.
    return Support::IsSuccess(Support::Execute(
               querySite_,
               Support::Lines({QStringLiteral("DELETE FROM T_BADGES_BDG WHERE BDG_ID=?"),
                               QStringLiteral("AND (UTI_ID IS NULL OR NOT EXISTS (SELECT 1 FROM "
                                              "T_UTILISATEURS_UTI WHERE NUMERO = "
                                              "T_BADGES_BDG.UTI_ID))")}),
               {id}, &deleted)) &&
           deleted == 1;
}

// Status 0 is what counts as active, with or without a holder.
bool TdmSite::CountActiveIdentifiers(qint32& count) {
    return Support::IsSuccess(SiteOperationSteps::ReadCount(
        querySite_,
        QStringLiteral("Select Count(*) AS NOMBRE From T_BADGES_BDG WHERE BDG_STATUT=0"), count));
}

// Number and type together identify the row: the same digits as a badge and as a PIN code are two
// identifiers.
bool TdmSite::FindIdentifier(const QString& number, qint32 type, qint32& id) {
    // Set first, so a search without a match leaves 0. The caller has to look at `id`, as the
    // result only tells whether the query ran.
    id = 0;
    return Support::IsSuccess(
        Support::Select(querySite_,
                        Support::Lines({QStringLiteral("SELECT BDG_ID FROM T_BADGES_BDG "),
                                        QStringLiteral(" WHERE BDG_NUMERO = ? AND BDG_TYPE=?")}),
                        {number, type}, [&](const QSqlQuery& row) {
                            id = row.value(QStringLiteral("BDG_ID")).toInt();
                            return false;
                        }));
}

// The type plays no part: the number counts whatever kind of identifier carries it. `owned` is
// written only when the count could be read.
bool TdmSite::IsIdentifierOwnedByOther(qint32 user, const QString& number, bool& owned) {
    QStringList lines{
        QStringLiteral("SELECT Count(*) AS NOMBRE FROM T_BADGES_BDG WHERE BDG_NUMERO = ?")};
    QVariantList values{number};
    // With a user given, SQL's comparison with NULL drops the identifiers nobody holds. If user 7
    // holds the number, asking for 7 gives false and for 9 true. With user 0 the condition is left
    // out and every row with the number counts, free ones included.
    if (user != 0) {
        lines << QStringLiteral("AND UTI_ID <> ?");
        values << user;
    }
    qint32 count = 0;
    if (!Support::IsSuccess(
            SiteOperationSteps::ReadCount(querySite_, Support::Lines(lines), count, values)))
        return false;
    owned = count != 0;
    return true;
}

// Lists the active identifiers of one type that have no holder. `user` matters only for a filtered
// operator; otherwise no sector is compared.
bool TdmSite::ListFreeIdentifiers(qint32 user, qint32 type, TextObjectList& list) {
    const SiteOperator op = SessionOperator();
    QStringList lines{QStringLiteral("select BDG_ID, BDG_NUMERO from T_BADGES_BDG "),
                      QStringLiteral(" where UTI_ID is null and BDG_STATUT=0 and BDG_TYPE = ?")};
    QVariantList values{type};
    if (Support::IsFiltered(op)) {
        // Offered only when it can work in the sectors of both the operator and the user.
        lines << QStringLiteral(" AND (BIN_AND(BDG_SOCIETES,CAST(? AS INTEGER)) !=0) ")
              << QStringLiteral(" AND (BIN_AND(BDG_SOCIETES,(SELECT UTI_SOCIETE FROM "
                                "T_UTILISATEURS_UTI WHERE NUMERO = ?)) !=0 ) ");
        // Same order as the marks, after the type. With operator mask 6, an identifier of mask 4
        // passes the first test (6 and 4 share bit 4), but for a user of mask 3 the second gives 0
        // and it is not offered. A user without a row makes the subquery NULL, and nothing is
        // listed.
        values << Support::MaskValue(op.sectorMask) << user;
    }
    return Support::IsSuccess(SiteOperationSteps::FillList(querySite_, Support::Lines(lines),
                                                           values, QStringLiteral("BDG_NUMERO"),
                                                           QStringLiteral("BDG_ID"), list));
}

// The number in each pair is the type here, not the key as in the other lists, so the result can
// go straight to `InsertIdentifierList`.
bool TdmSite::ListIdentifiers(TextObjectList& list) {
    return Support::IsSuccess(SiteOperationSteps::FillList(
        querySite_, QStringLiteral("SELECT BDG_NUMERO, BDG_TYPE FROM T_BADGES_BDG "), {},
        QStringLiteral("BDG_NUMERO"), QStringLiteral("BDG_TYPE"), list));
}

// Every status is included. `CopyIdentifierNumbersToUser` takes the keys from this list, in the
// order it has here.
bool TdmSite::ListUserIdentifiers(qint32 user, TextObjectList& list) {
    return Support::IsSuccess(SiteOperationSteps::FillList(
        querySite_,
        Support::Lines({QStringLiteral("SELECT BDG_ID, BDG_NUMERO FROM T_BADGES_BDG "),
                        QStringLiteral("WHERE UTI_ID=?")}),
        {user}, QStringLiteral("BDG_NUMERO"), QStringLiteral("BDG_ID"), list));
}

// Without a matching row the three fields keep what the caller put in them.
bool TdmSite::ReadIdentifier(qint32 id, TIdentifiant& identifier) {
    return Support::IsSuccess(Support::Select(
        querySite_,
        Support::Lines(
            {QStringLiteral("SELECT BDG_TYPE, BDG_NUMERO, BDG_STATUT FROM T_BADGES_BDG "),
             QStringLiteral("WHERE BDG_ID=?")}),
        {id}, [&](const QSqlQuery& row) {
            identifier.type = row.value(QStringLiteral("BDG_TYPE")).toUInt();
            identifier.number = row.value(QStringLiteral("BDG_NUMERO")).toString();
            identifier.status = row.value(QStringLiteral("BDG_STATUT")).toUInt();
            return false;
        }));
}

// Resetting the status together with the holder is what makes the identifier appear in
// `ListFreeIdentifiers` again, even if it was blocked before. Its sector mask stays.
bool TdmSite::ReleaseIdentifier(qint32 id) {
    return Support::IsSuccess(
        Support::Execute(querySite_,
                         Support::Lines({QStringLiteral("UPDATE T_BADGES_BDG "),
                                         QStringLiteral(" SET UTI_ID=null,BDG_STATUT=0"),
                                         QStringLiteral(" WHERE BDG_ID=?")}),
                         {id}));
}

// Like `ReleaseIdentifier`, but the holder is checked in the same statement: an identifier that
// has since gone to another user is left alone, and the row count of 0 gives false.
bool TdmSite::ReleaseIdentifierOf(qint32 id, qint32 holder) {
    int released = 0;
    return Support::IsSuccess(
               Support::Execute(querySite_,
                                Support::Lines({QStringLiteral("UPDATE T_BADGES_BDG "),
                                                QStringLiteral(" SET UTI_ID=null,BDG_STATUT=0"),
                                                QStringLiteral(" WHERE BDG_ID=? AND UTI_ID=?")}),
                                {id, holder}, &released)) &&
           released == 1;
}

// The personal codes must go first. The update clears `UTI_ID`, after which the delete could no
// longer find them and they would stay behind as free identifiers.
bool TdmSite::ReleaseUserIdentifiers(qint32 user) {
    if (!Support::IsSuccess(Support::Execute(
            querySite_,
            Support::Lines({QStringLiteral("DELETE FROM T_BADGES_BDG WHERE UTI_ID = ?"),
                            QStringLiteral(" AND BDG_TYPE=?")}),
            {user, PersonalCode})))
        return false;
    return Support::IsSuccess(
        Support::Execute(querySite_,
                         Support::Lines({QStringLiteral("UPDATE T_BADGES_BDG"),
                                         QStringLiteral("SET UTI_ID=null,BDG_STATUT=0"),
                                         QStringLiteral("WHERE UTI_ID=?")}),
                         {user}));
}

// Overwrites any earlier holder without a check and gives the identifier the mask passed in; its
// status is left as it is.
bool TdmSite::AssignIdentifier(qint32 id, qint32 user, qint32 sectorMask) {
    return Support::IsSuccess(Support::Execute(
        querySite_,
        Support::Lines({QStringLiteral("UPDATE T_BADGES_BDG"), QStringLiteral("SET UTI_ID=?,"),
                        QStringLiteral("BDG_SOCIETES=?"), QStringLiteral("WHERE BDG_ID=?")}),
        {user, Support::UnsignedMaskValue(sectorMask), id}));
}

// Changes the identifier's own row only; the status copied to the user row follows with the next
// `CopyIdentifierNumbersToUser`.
bool TdmSite::SetIdentifierStatus(qint32 id, qint32 status) {
    return Support::IsSuccess(Support::Execute(
        querySite_,
        Support::Lines({QStringLiteral("UPDATE T_BADGES_BDG"), QStringLiteral("SET BDG_STATUT=?"),
                        QStringLiteral("WHERE BDG_ID=?")}),
        {status, id}));
}

bool TdmSite::CopyIdentifierNumbersToUser(qint32 user) {
    TextObjectList identifiers;
    if (!ListUserIdentifiers(user, identifiers))
        return false;
    // A user with five identifiers gets the first three copied; one with two gets slots 1 and 2.
    // With none, nothing is written and the result is true.
    const int copied = std::min<int>(UserIdentifierColumns, identifiers.size());
    for (int k = 1; k <= copied; ++k) {
        bool found = false;
        QVariant number, type, status;
        // The list holds only key and number, so type and status are read again by key, together
        // with the number as it is now.
        if (!Support::IsSuccess(Support::Select(
                querySite_,
                QStringLiteral(
                    "Select BDG_NUMERO, BDG_TYPE, BDG_STATUT From T_BADGES_BDG Where BDG_ID = ?"),
                {identifiers[k - 1].second}, [&](const QSqlQuery& row) {
                    found = true;
                    number = row.value(QStringLiteral("BDG_NUMERO"));
                    type = row.value(QStringLiteral("BDG_TYPE"));
                    status = row.value(QStringLiteral("BDG_STATUT"));
                    return false;
                })))
            return false;
        if (!found) {
            // Gone since it was listed: the slot is emptied, its type and status kept.
            number = QVariant(QMetaType::fromType<QString>());
        }
        // The slot's type and status go with its number: the parameter transfer builds the
        // user's record from the three, and a blocked badge or a PIN code must not reach the
        // controllers as an active badge. k names the columns (1 to 3); the values are bound.
        QStringList assignments{QStringLiteral("BDG_NUMERO%1=?").arg(k)};
        // Values are added in step with the assignments, since marks are matched by position. For
        // k = 2 the statement sets `BDG_NUMERO2`, `BDG_TYPE2` and `BDG_STATUT2`, and the user
        // number comes last for the WHERE clause.
        QVariantList values{number};
        if (found) {
            assignments << QStringLiteral("BDG_TYPE%1=?").arg(k)
                        << QStringLiteral("BDG_STATUT%1=?").arg(k);
            values << type << status;
        }
        values << user;
        // One update for each slot: a failure at the second leaves the first already written,
        // unless the caller has a transaction to roll back.
        if (!Support::IsSuccess(Support::Execute(
                querySite_,
                Support::Lines({QStringLiteral("Update T_UTILISATEURS_UTI"),
                                QStringLiteral("Set ") + assignments.join(QLatin1Char(',')),
                                QStringLiteral("Where NUMERO=?")}),
                values)))
            return false;
    }
    return true;
}

} // namespace tess
