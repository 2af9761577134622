#include "workstation/import/ImportRun.h"

#include "workstation/import/IdentifierNumberSet.h"
#include "workstation/import/ImportStatements.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

int ImportRun::Run(TdmSite& site, const QList<InfosImportUtilisateur>& records, bool replace,
                   const Progress& progress) {
    // A failed read leaves every number unverifiable: validation then refuses each record
    // that carries one, so nothing is written on an unchecked number.
    IdentifierNumberSet numbers;
    numbers.Load(site);
    // Prepared once for the whole run; each record still commits alone.
    ImportStatements statements(site.ConnexionSite(), ImportStatements::Mode::Kept);
    int count = 0;
    for (const InfosImportUtilisateur& record : records) {
        InfosImportUtilisateur copy = record;
        if (!copy.IsValid(numbers) || copy.Imported)
            continue;
        const bool written =
            replace ? copy.ReplaceExisting(site, numbers) : copy.Import(site, numbers, statements);
        if (!written)
            continue;
        ++count;
        if (count % ProgressUsers == 0 && progress)
            progress(count);
    }
    return count;
}

} // namespace tess
