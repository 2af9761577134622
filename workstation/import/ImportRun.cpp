#include "workstation/import/ImportRun.h"

#include "workstation/import/IdentifierNumberSet.h"
#include "workstation/import/ImportColumns.h"
#include "workstation/import/ImportStatements.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

int ImportRun::Run(TdmSite& site, const QList<InfosImportUtilisateur>& records, bool replace,
                   const Progress& progress, QList<ImportRefusal::Refused>* refused) {
    // A failed read leaves every number unverifiable: validation then refuses each record
    // that carries one, so nothing is written on an unchecked number.
    IdentifierNumberSet numbers;
    numbers.Load(site);
    const ImportRefusal::Titles titles = GetImportFieldTitles(site);
    // Prepared once for the whole run; each record still commits alone.
    ImportStatements statements(site.ConnexionSite(), ImportStatements::Mode::Kept);
    int count = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        InfosImportUtilisateur copy = records.at(i);
        // A record made otherwise than from a file line is named by its place in the list.
        const int line = copy.Line > 0 ? copy.Line : int(i) + 1;
        const QString reason = ImportRefusal::Judge(copy, numbers, titles);
        if (!reason.isEmpty()) {
            if (refused)
                refused->append({line, reason});
            continue;
        }
        if (copy.Imported)
            continue;
        const bool written =
            replace ? copy.ReplaceExisting(site, numbers) : copy.Import(site, numbers, statements);
        if (!written) {
            // Valid, but matching a user while existing users are ignored, or refused by the
            // site database (the record wrote nothing).
            if (refused)
                refused->append({line, copy.ExistingUser < 0
                                           ? ImportRefusal::LookupFailedText(copy.LookupFailure)
                                       : !replace && copy.ExistingUser > 0
                                           ? ImportRefusal::ExistingUserText()
                                           : ImportRefusal::WriteRefusedText()});
            continue;
        }
        ++count;
        if (count % ProgressUsers == 0 && progress)
            progress(count);
    }
    return count;
}

} // namespace tess
