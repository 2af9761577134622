// Matching an import record with the users of the open site.
#include "workstation/import/InfosImportUtilisateur.h"

#include "workstation/import/ImportStatements.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

bool InfosImportUtilisateur::FindExistingUser(TdmSite& site) {
    ExistingUser = 0;
    LookupFailure.clear();
    if (KeyFields.isEmpty())
        return false;
    QString sql =
        QStringLiteral("select t_utilisateurs_uti.numero  from t_utilisateurs_uti  inner join "
                       "t_infos_utilisateurs_ifu on (t_infos_utilisateurs_ifu.uti_id = "
                       "t_utilisateurs_uti.numero)  WHERE ");
    QVariantList values;
    for (qsizetype i = 0; i < KeyFields.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(" AND ");
        // Column names come from the record's own table only; the texts are bound.
        const auto column = ColumnNames.find(KeyFields.at(i));
        sql += QLatin1Char(' ') + (column == ColumnNames.end() ? QString() : column->second) +
               QStringLiteral(" = ? ");
        values << FieldValue(KeyFields.at(i));
    }
    qint32 found = 0;
    // Through the import's own statements, which keep the database's words of a refusal.
    ImportStatements statements(site.ConnexionSite(), ImportStatements::Mode::Joined);
    if (!statements.Select(sql, values, [&found](const QVariantList& row) {
            found = row.value(0).toInt();
            return false; // the first row wins
        })) {
        // Not read is not "no such user": the record is refused, never written as new.
        ExistingUser = -1;
        LookupFailure = statements.LastError();
        return false;
    }
    ExistingUser = found;
    return found != 0;
}

bool InfosImportUtilisateur::IsValidAndNew(TdmSite& site, IdentifierNumberCheck& numbers) {
    if (!IsValid(numbers))
        return false;
    return !FindExistingUser(site) && ExistingUser == 0;
}

} // namespace tess
