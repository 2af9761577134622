/*
 * Builds and runs one Firebird EXECUTE BLOCK that inserts a user, its details row and the
 * identifiers of its filled slots. Write finds the block's text by column list, takes the prepared
 * query from the batch and binds the values by position, so its bind order must mirror the
 * parameter order that Text lays down. One fetched row brings the identifier keys back.
 */
#include "common/records/TNewUserStatement.h"

#include "common/records/TRecordBatch.h"
#include "common/records/TUserIdentifierSync.h"

#include <QSqlQuery>

namespace tess {
namespace {

// The identifier columns a slot fills, in parameter order: the user's sectors and number go
// with each slot's number, type and status.
const char* const kIdentifierColumns[] = {"BDG_NUMERO", "BDG_TYPE", "BDG_STATUT", "BDG_SOCIETES",
                                          "UTI_ID"};

} // namespace

// Parameters follow the order of the columns, then come five per slot: with two columns and three
// slots that makes 2 + 3 * 5 = 17 question marks. NUMERO has to be among the columns because the
// details insert reads :U_NUMERO, which would otherwise be undeclared.
QString TNewUserStatement::Text(const QStringList& columns) {
    QStringList parameters;
    QStringList values;
    for (const QString& column : columns) {
        parameters << QStringLiteral("U_%1 TYPE OF COLUMN T_UTILISATEURS_UTI.%1 = ?").arg(column);
        values << QStringLiteral(":U_") + column;
    }
    QStringList returned;
    QString inserts;
    for (int slot = 1; slot <= TUserIdentifierSync::Slots; ++slot) {
        QStringList identifierColumns;
        QStringList identifierValues;
        for (const char* column : kIdentifierColumns) {
            const QString name = QString::fromLatin1(column);
            parameters
                << QStringLiteral("I%1_%2 TYPE OF COLUMN T_BADGES_BDG.%2 = ?").arg(slot).arg(name);
            identifierColumns << name;
            identifierValues << QStringLiteral(":I%1_%2").arg(slot).arg(name);
        }
        returned << QStringLiteral("ID%1 TYPE OF COLUMN T_BADGES_BDG.BDG_ID").arg(slot);
        // An empty slot skips its insert and leaves its ID output NULL, which keeps the returned
        // keys aligned with the slots.
        inserts += QStringLiteral(" IF (:I%1_BDG_NUMERO IS NOT NULL) THEN"
                                  " INSERT INTO T_BADGES_BDG (%2) VALUES (%3)"
                                  " RETURNING BDG_ID INTO :ID%1;")
                       .arg(slot)
                       .arg(identifierColumns.join(QStringLiteral(", ")),
                            identifierValues.join(QStringLiteral(", ")));
    }
    return QStringLiteral("EXECUTE BLOCK (%1) RETURNS (%2) AS BEGIN"
                          " INSERT INTO T_UTILISATEURS_UTI (%3) VALUES (%4);"
                          " INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID) VALUES (:U_NUMERO);"
                          "%5 SUSPEND; END")
        .arg(parameters.join(QStringLiteral(", ")), returned.join(QStringLiteral(", ")),
             columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), inserts);
}

std::optional<QVariantList>
TNewUserStatement::Write(TRecordBatch& batch, const QStringList& columns, const TRecordRow& row) {
    // The text depends only on the column names and their order, so users with the same list share
    // one entry.
    auto text = texts_.constFind(columns);
    if (text == texts_.cend())
        text = texts_.insert(columns, Text(columns));
    QSqlQuery* query = batch.Statement(*text);
    if (!query)
        return std::nullopt;
    int at = 0;
    for (const QString& column : columns)
        query->bindValue(at++, row.value(column));
    // Each slot binds these two again, since a positional placeholder takes a single value.
    const QVariant sectors = row.value(QStringLiteral("UTI_SOCIETE"));
    const QVariant number = row.value(QStringLiteral("NUMERO"));
    for (int slot = 1; slot <= TUserIdentifierSync::Slots; ++slot) {
        query->bindValue(at++, row.value(TUserIdentifierSync::SlotColumn("BDG_NUMERO", slot)));
        query->bindValue(at++, row.value(TUserIdentifierSync::SlotColumn("BDG_TYPE", slot)));
        query->bindValue(at++, row.value(TUserIdentifierSync::SlotColumn("BDG_STATUT", slot)));
        query->bindValue(at++, sectors);
        query->bindValue(at++, number);
    }
    // The block runs when its one row is fetched; refused there, the database undoes the
    // statement whole.
    std::optional<QVariantList> keys;
    // An empty optional means the statement failed; a NULL key inside the list only marks an empty
    // slot.
    if (query->exec() && query->next()) {
        keys.emplace();
        for (int slot = 0; slot < TUserIdentifierSync::Slots; ++slot)
            keys->append(query->value(slot));
    }
    // Still prepared for the next user.
    query->finish();
    return keys;
}

} // namespace tess
