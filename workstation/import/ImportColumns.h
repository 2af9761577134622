#pragma once

#include "workstation/import/InfosImportUtilisateur.h"

#include <QString>
#include <QStringList>
#include <map>

namespace tess {

class TdmSite;

// The titles the mapping page offers for a file column, in order: "Aucun" (no field), the
// person and date titles, the five free-field labels of the site (`LIBRE01`-`LIBRE05` of the
// first `SITES` row, read at every call) and the nine identifier titles (type, status, number of
// each): 20 titles. A table without a free-label column leaves it and the columns after it out;
// a site that is not open gives no labels. A read of the row that fails throws `TessalineError`
// with its reason (this, and the two below): titles cut short would put the titles after them
// at other places, and a column chosen there would fill another field.
QStringList GetImportColumnTitles(TdmSite& site);

// The record field a column with this title fills, titles compared exactly. Of equal titles the
// one further down the title list wins (a free label "Nom" takes `IFU_LIBRE2` from `IFU_NOM`, a
// free label "Type Badge 1" stays `BDG_TYPE1`); an unknown title, "Aucun" included, gives
// `UTI_LIBELLE`.
InfosImportUtilisateur::Champs GetImportColumnMap(TdmSite& site, const QString& title);

// The title of each of the fields 0 to 18, as the mapping page shows them (the fixed titles in
// the window's language, a free field by the site's label, or by its column name when the label
// is empty, missing or the site not open).
std::map<InfosImportUtilisateur::Champs, QString> GetImportFieldTitles(TdmSite& site);

} // namespace tess
