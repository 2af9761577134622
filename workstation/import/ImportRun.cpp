#include "workstation/import/ImportRun.h"

#include "workstation/import/IdentifierNumberSet.h"

namespace tess {

int ImportRun::Run(TdmSite& site, const QList<InfosImportUtilisateur>& records, bool replace,
                   const Progress& progress) {
    // A failed read leaves every number unverifiable: validation then refuses each record
    // that carries one, so nothing is written on an unchecked number.
    IdentifierNumberSet numbers;
    numbers.Load(site);
    int count = 0;
    for (const InfosImportUtilisateur& record : records) {
        InfosImportUtilisateur copy = record;
        if (!copy.IsValid(numbers) || copy.Imported)
            continue;
        const bool written =
            replace ? copy.ReplaceExisting(site, numbers) : copy.Import(site, numbers);
        if (!written)
            continue;
        ++count;
        if (count % ProgressUsers == 0 && progress)
            progress(count);
    }
    return count;
}

} // namespace tess
