// Writing an import record: a new user with its label, dates, details and identifiers.
#include "common/firebird/JoiningTransaction.h"
#include "common/texts/MessageTable.h"
#include "workstation/import/IdentifierNumberCheck.h"
#include "workstation/import/ImportDate.h"
#include "workstation/import/ImportStatements.h"
#include "workstation/import/InfosImportUtilisateur.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

namespace {

using Support = SiteOperationSupport;

// lstTextes: the stem of a default user label.
constexpr int TextUser = 21;
// Imported identifiers work in the first sector only.
constexpr qint32 ImportedSectorMask = 1;
// User 1 comes with the site and is never replaced.
constexpr qint32 FirstUser = 1;
// Users are numbered up to this (the creation procedure's limit).
constexpr qint32 HighestUser = 10000;

// A validity without a time starts one minute after midnight; an expiry without a time ends
// one second before midnight.
const QString ValidityCompletion = QStringLiteral("00:01:00");
const QString ExpiryCompletion = QStringLiteral("23:59:59");

// A date to bind: NULL for none, else to the second, as dates were always written.
QVariant DateValue(const QDateTime& date) {
    if (!date.isValid())
        return QVariant(QMetaType::fromType<QDateTime>());
    const QTime time = date.time();
    return QDateTime(date.date(), QTime(time.hour(), time.minute(), time.second()));
}

} // namespace

bool InfosImportUtilisateur::Import(TdmSite& site, IdentifierNumberCheck& numbers) {
    // A single record: through the driver, inside the caller's transaction when one runs.
    ImportStatements statements(site.ConnexionSite(), ImportStatements::Mode::Joined);
    return Import(site, numbers, statements);
}

bool InfosImportUtilisateur::Import(TdmSite& site, IdentifierNumberCheck& numbers,
                                    ImportStatements& statements) {
    Imported = false;
    if (!IsValidAndNew(site, numbers))
        return false;
    // The label and dates written back name a user that exists only if the record is stored.
    const std::map<Champs, Field> before = Fields;
    QStringList stored;
    if (!statements.Begin() || !WriteUser(statements, stored) || !statements.Commit()) {
        // A refused step undoes everything the record wrote.
        statements.Rollback();
        Fields = before;
        return false;
    }
    for (const QString& number : stored)
        numbers.Add(number);
    Imported = true;
    return true;
}

bool InfosImportUtilisateur::WriteUser(ImportStatements& statements, QStringList& stored) {
    // The statements' texts are fixed (the details columns come from the record's own map), so
    // that kept statements are prepared once for a whole import. One unit: a refused step
    // leaves no user, details row or identifier of the record behind (rows of an earlier slot
    // would otherwise stay on a number the next user is given).
    qint32 user = 0;
    if (!CreateUser(statements, user))
        return false;

    QString validText = FieldValue(DATE_VALIDE);
    QString expiryText = FieldValue(DATE_EXPIRE);
    const QDateTime validFrom = CompleteImportDate(validText, ValidityCompletion);
    const QDateTime expiry = CompleteImportDate(expiryText, ExpiryCompletion);
    SetFieldValue(DATE_VALIDE, validText);
    SetFieldValue(DATE_EXPIRE, expiryText);

    QString label = FieldValue(UTI_LIBELLE);
    if (label.isEmpty()) {
        // Past user 9999 the default label outgrows the 16 characters of the column and the
        // record is refused with it.
        label = MessageTable::Textes(TextUser) + QLatin1Char(' ') + QString::number(user);
        SetFieldValue(UTI_LIBELLE, label);
    }
    // A date that could not be read leaves its column as the creation left it.
    if (!statements.Exec(QStringLiteral("UPDATE T_UTILISATEURS_UTI SET UTI_LIBELLE = ?, "
                                        "DATE_VALIDE = COALESCE(?, DATE_VALIDE), "
                                        "DATE_EXPIRE = COALESCE(?, DATE_EXPIRE) WHERE NUMERO = ?"),
                         {label, DateValue(validFrom), DateValue(expiry), user}))
        return false;

    for (int n = 0; n < IdentifierCount; ++n) {
        // Slots are independent: slot 3 may be used with slot 2 empty.
        if (FieldValue(TypeField(n)).isEmpty())
            continue;
        const QString number = FieldValue(NumberField(n));
        if (!statements.Exec(QStringLiteral("INSERT INTO T_BADGES_BDG "
                                            "(BDG_NUMERO, BDG_TYPE, BDG_STATUT, BDG_SOCIETES, "
                                            "UTI_ID) VALUES (?, ?, ?, ?, ?)"),
                             {number, BadgeTypeFromText(FieldValue(TypeField(n))),
                              BadgeStatusFromText(FieldValue(StatusField(n))),
                              Support::UnsignedMaskValue(ImportedSectorMask), user}))
            return false;
        stored << number;
    }
    // Once after the last slot: copying after each slot would end with the same columns.
    return stored.isEmpty() || CopyIdentifiersToUser(statements, user);
}

bool InfosImportUtilisateur::CreateUser(ImportStatements& statements, qint32& user) {
    // The first free number from the creation procedure (its label is replaced at once), and
    // the user's details row with the record's non-empty details: a user without that row would
    // never be listed.
    bool given = false;
    if (!statements.Select(QStringLiteral("SELECT P_ID FROM SP_CREE_UTILISATEUR(?, ?)"),
                           {HighestUser, (MessageTable::Textes(TextUser) + QLatin1Char(' '))
                                             .left(SiteOperationSupport::LabelLength)},
                           [&](const QVariantList& row) {
                               user = row.value(0).toInt(&given);
                               return false;
                           }) ||
        !given || user == 0)
        return false;

    static constexpr Champs details[] = {IFU_NOM,    IFU_PRENOM, IFU_LIBRE1, IFU_LIBRE2,
                                         IFU_LIBRE3, IFU_LIBRE4, IFU_LIBRE5};
    // Column names come from the record's own table only; the texts are bound, an empty one
    // as NULL (the column as a row holding only the user number has it).
    QStringList columns{QStringLiteral("UTI_ID")};
    QStringList marks{QStringLiteral("?")};
    QVariantList values{user};
    for (const Champs field : details) {
        const QString text = FieldValue(field);
        columns << ColumnNames.at(field);
        marks << QStringLiteral("?");
        values << (text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text));
    }
    return statements.Exec(
        QStringLiteral("INSERT INTO T_INFOS_UTILISATEURS_IFU (%1) VALUES (%2)")
            .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
}

bool InfosImportUtilisateur::CopyIdentifiersToUser(ImportStatements& statements, qint32 user) {
    // The number, type and status of the user's first three identifiers go to his slots: the
    // parameter transfer sends the user's record from them, so a number alone would send a
    // blocked badge or a PIN code as an active badge. The slots beyond keep their values.
    // The user's few rows are found by the user index and sorted: ordering by the bare key
    // would let the engine walk the key's index over the whole table instead, a cost that
    // grows with every identifier of the site ("+ 0" keeps that index out of the ordering).
    QStringList assignments;
    QVariantList values;
    if (!statements.Select(QStringLiteral("SELECT BDG_NUMERO, BDG_TYPE, BDG_STATUT FROM "
                                          "T_BADGES_BDG WHERE UTI_ID = ? ORDER BY BDG_ID + 0"),
                           {user}, [&](const QVariantList& row) {
                               const int slot = int(values.size() / 3) + 1;
                               assignments << QStringLiteral("BDG_NUMERO%1 = ?").arg(slot)
                                           << QStringLiteral("BDG_TYPE%1 = ?").arg(slot)
                                           << QStringLiteral("BDG_STATUT%1 = ?").arg(slot);
                               values << row.value(0) << row.value(1) << row.value(2);
                               return slot < IdentifierCount;
                           }))
        return false;
    if (assignments.isEmpty())
        return true;
    values << user;
    return statements.Exec(QStringLiteral("UPDATE T_UTILISATEURS_UTI SET %1 WHERE NUMERO = ?")
                               .arg(assignments.join(QStringLiteral(", "))),
                           values);
}

bool InfosImportUtilisateur::ReplaceExisting(TdmSite& site, IdentifierNumberCheck& numbers) {
    // The deletion and the import are one unit: a record that is not written after all (a
    // second user matching its keys, a refused row) leaves the user it would have replaced.
    JoiningTransaction transaction(site.ConnexionSite(), "TESS_IMPORT_REPLACE");
    if (!transaction.IsActive())
        return false;
    FindExistingUser(site);
    // A lookup that failed names no user to replace: the record is refused, not added.
    if (ExistingUser == FirstUser || ExistingUser < 0)
        return false;
    if (ExistingUser > 0 && !site.DeleteUserWithIdentifiers(ExistingUser))
        return false;
    if (!Import(site, numbers))
        return false;
    if (!transaction.Commit()) {
        Imported = false;
        return false;
    }
    return true;
}

} // namespace tess
