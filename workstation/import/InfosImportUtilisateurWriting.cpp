// Writing an import record: a new user with its label, dates, details and identifiers.
#include "common/firebird/JoiningTransaction.h"
#include "common/texts/MessageTable.h"
#include "workstation/import/IdentifierNumberCheck.h"
#include "workstation/import/ImportDate.h"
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

// A validity without a time starts one minute after midnight; an expiry without a time ends
// one second before midnight.
const QString ValidityCompletion = QStringLiteral("00:01:00");
const QString ExpiryCompletion = QStringLiteral("23:59:59");

} // namespace

bool InfosImportUtilisateur::Import(TdmSite& site, IdentifierNumberCheck& numbers) {
    Imported = false;
    if (!IsValidAndNew(site, numbers))
        return false;
    // The label and dates written back name a user that exists only if the record is stored.
    const std::map<Champs, Field> before = Fields;
    QStringList stored;
    if (!WriteUser(site, stored)) {
        Fields = before;
        return false;
    }
    for (const QString& number : stored)
        numbers.Add(number);
    Imported = true;
    return true;
}

bool InfosImportUtilisateur::WriteUser(TdmSite& site, QStringList& stored) {
    // One unit: a refused step leaves no user, details row or identifier of the record behind
    // (rows of an earlier slot would otherwise stay on a number the next user is given).
    JoiningTransaction transaction(site.ConnexionSite(), "TESS_IMPORT_USER");
    if (!transaction.IsActive())
        return false;

    qint32 user = 0;
    if (!site.CreateUser(user))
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
    if (!site.UpdateUserLabelAndValidity(user, label, validFrom, expiry))
        return false;
    if (!WriteDetails(site, user))
        return false;

    for (int n = 0; n < IdentifierCount; ++n) {
        // Slots are independent: slot 3 may be used with slot 2 empty.
        if (FieldValue(TypeField(n)).isEmpty())
            continue;
        const QString number = FieldValue(NumberField(n));
        if (!site.InsertUserIdentifier(number, BadgeTypeFromText(FieldValue(TypeField(n))),
                                       BadgeStatusFromText(FieldValue(StatusField(n))),
                                       ImportedSectorMask, user))
            return false;
        stored << number;
    }
    // Once after the last slot: copying after each slot would end with the same columns.
    if (!stored.isEmpty() && !site.CopyIdentifierNumbersToUser(user))
        return false;
    return transaction.Commit();
}

bool InfosImportUtilisateur::WriteDetails(TdmSite& site, qint32 user) {
    static constexpr Champs details[] = {IFU_NOM,    IFU_PRENOM, IFU_LIBRE1, IFU_LIBRE2,
                                         IFU_LIBRE3, IFU_LIBRE4, IFU_LIBRE5};
    QStringList assignments;
    QVariantList values;
    for (const Champs field : details) {
        const QString text = FieldValue(field);
        if (text.isEmpty())
            continue;
        // Column names come from the record's own table only; the texts are bound.
        assignments << ColumnNames.at(field) + QStringLiteral(" = ?");
        values << text;
    }
    if (assignments.isEmpty())
        return true;
    values << user;
    int rows = -1;
    const int code = Support::Execute(
        site.querySite(),
        Support::Lines({QStringLiteral(" UPDATE T_INFOS_UTILISATEURS_IFU "),
                        QStringLiteral(" SET "), assignments.join(QStringLiteral(", ")),
                        QStringLiteral(" WHERE UTI_ID = ?")}),
        values, &rows);
    // Exactly the new user's one details row.
    return Support::IsSuccess(code) && rows == 1;
}

bool InfosImportUtilisateur::ReplaceExisting(TdmSite& site, IdentifierNumberCheck& numbers) {
    // The deletion and the import are one unit: a record that is not written after all (a
    // second user matching its keys, a refused row) leaves the user it would have replaced.
    JoiningTransaction transaction(site.ConnexionSite(), "TESS_IMPORT_REPLACE");
    if (!transaction.IsActive())
        return false;
    FindExistingUser(site);
    if (ExistingUser == FirstUser)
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
