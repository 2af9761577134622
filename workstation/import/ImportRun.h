#pragma once

#include "workstation/import/ImportRefusal.h"
#include "workstation/import/InfosImportUtilisateur.h"

#include <QList>
#include <functional>

namespace tess {

class TdmSite;

// The import run: every record of the list, in order and on a copy, written when it is valid
// and not yet imported; invalid records are never written. Existence is tested against the
// site's identifier numbers read once at the start and told of every number written.
class ImportRun {
public:
    // The progress is reported each time the count of written users reaches a multiple of
    // this.
    static constexpr int ProgressUsers = 200;

    // Called with the count of users written so far.
    using Progress = std::function<void(int written)>;

    // `replace`: a record that matches an existing user replaces it (`ReplaceExisting`);
    // otherwise it is imported as new (`Import`). Returns the number of users written; a record
    // whose writing fails is skipped. `refused`, when given, receives every record left out
    // with its line and why (`ImportRefusal`), in list order; a record whose matching with the
    // existing users could not be read is refused, never written as new. The field titles of
    // the refusals are read first: a read that fails throws `TessalineError`, nothing written.
    static int Run(TdmSite& site, const QList<InfosImportUtilisateur>& records, bool replace,
                   const Progress& progress, QList<ImportRefusal::Refused>* refused = nullptr);
};

} // namespace tess
