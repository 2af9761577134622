/*
 * Ties the titles of import columns to the fields of an import record. Two fixed tables give the
 * person and identifier titles, and the site's own free-field labels come between them, read from
 * the database on each call. One function lists the titles, one turns a title back into its field,
 * and one gives a display title for each field. A failed label read throws out of all three.
 */
#include "workstation/import/ImportColumns.h"

#include "common/firebird/QueryRows.h"
#include "common/platform/ExceptionChain.h"
#include "common/texts/TextTranslation.h"
#include "workstation/sitedb/TdmSite.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <map>

namespace tess {

namespace {

using Record = InfosImportUtilisateur;

struct Title {
    const char16_t* text;
    Record::Champs field;
};

const Title PersonTitles[] = {{u"Matricule", Record::UTI_LIBELLE},
                              {u"Nom", Record::IFU_NOM},
                              {u"Prénom", Record::IFU_PRENOM},
                              {u"Date de Validation", Record::DATE_VALIDE},
                              {u"Date d'expiration", Record::DATE_EXPIRE}};

const Title IdentifierTitles[] = {
    {u"Type Badge 1", Record::BDG_TYPE1},     {u"Statut Badge 1", Record::BDG_STATUT1},
    {u"Numéro Badge 1", Record::BDG_NUMERO1}, {u"Type Badge 2", Record::BDG_TYPE2},
    {u"Statut Badge 2", Record::BDG_STATUT2}, {u"Numéro Badge 2", Record::BDG_NUMERO2},
    {u"Type Badge 3", Record::BDG_TYPE3},     {u"Statut Badge 3", Record::BDG_STATUT3},
    {u"Numéro Badge 3", Record::BDG_NUMERO3}};

// The position here is the offset from `IFU_LIBRE1`: LIBRE03, at index 2, is field `IFU_LIBRE1 +
// 2`. Reordering the names would shift labels onto other fields.
const char* const FreeLabelColumns[] = {"LIBRE01", "LIBRE02", "LIBRE03", "LIBRE04", "LIBRE05"};

// The free-field labels of the first `SITES` row, in column order; a null value or a table
// without rows gives the empty label, and a missing column ends the list there. No labels for a
// site that is not open. A read that fails throws `TessalineError` with the database's words:
// labels cut short would move the titles after them onto other fields.
QStringList ReadFreeLabels(TdmSite& site) {
    QStringList labels;
    QSqlDatabase& db = site.ConnexionSite();
    if (!db.isOpen())
        return labels;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool first = true;
    const bool read =
        query.exec(QStringLiteral("SELECT * FROM SITES")) && QueryRows::Read(query, [&] {
            if (first) {
                first = false;
                for (const char* column : FreeLabelColumns) {
                    const int index = query.record().indexOf(QLatin1String(column));
                    // Stopping rather than skipping keeps each label's index equal to its
                    // column's; a skipped LIBRE02 would put the label of LIBRE03 on the second
                    // field.
                    if (index < 0)
                        break;
                    labels << (query.isNull(index) ? QString() : query.value(index).toString());
                }
            }
            return false; // the first row alone
        });
    if (!read)
        throw TessalineError(QStringLiteral("SITES : ") + QueryRows::Error(query));
    if (first) {
        // No row: the empty labels of the columns there are.
        for (const char* column : FreeLabelColumns) {
            if (query.record().indexOf(QLatin1String(column)) < 0)
                break;
            labels << QString();
        }
    }
    return labels;
}

} // namespace

// With five labels the list has "Aucun" at 0, person titles at 1 to 5, labels at 6 to 10 and
// identifier titles from 11. The fixed titles stay untranslated because `GetImportColumnMap` looks
// them up by this exact text.
QStringList GetImportColumnTitles(TdmSite& site) {
    QStringList titles{QStringLiteral("Aucun")};
    for (const Title& title : PersonTitles)
        titles << QString::fromUtf16(title.text);
    titles << ReadFreeLabels(site);
    for (const Title& title : IdentifierTitles)
        titles << QString::fromUtf16(title.text);
    return titles;
}

Record::Champs GetImportColumnMap(TdmSite& site, const QString& title) {
    std::map<QString, Record::Champs> map;
    for (const Title& t : PersonTitles)
        map[QString::fromUtf16(t.text)] = t.field;
    const QStringList labels = ReadFreeLabels(site);
    // Assignment overwrites, so the last of several equal titles wins: a label "Nom" takes over
    // from the person title, and several empty labels leave only the last one's field under the
    // empty text.
    for (qsizetype i = 0; i < labels.size(); ++i)
        map[labels.at(i)] = Record::Champs(Record::IFU_LIBRE1 + i);
    for (const Title& t : IdentifierTitles)
        map[QString::fromUtf16(t.text)] = t.field;
    const auto it = map.find(title);
    // A title that is not a key gives `UTI_LIBELLE`, the same field as "Matricule".
    return it == map.end() ? Record::UTI_LIBELLE : it->second;
}

std::map<Record::Champs, QString> GetImportFieldTitles(TdmSite& site) {
    std::map<Record::Champs, QString> titles;
    for (const Title& t : PersonTitles)
        titles[t.field] = TextTranslation::Localised(QString::fromUtf16(t.text));
    const QStringList labels = ReadFreeLabels(site);
    const Record names;
    // Runs over all five columns even when fewer labels were read: `value(i)` past the end is
    // empty, so that field falls back to its name in `ColumnNames`, as it does for a closed site.
    for (int i = 0; i < int(std::size(FreeLabelColumns)); ++i) {
        const auto field = Record::Champs(Record::IFU_LIBRE1 + i);
        const QString label = labels.value(i);
        titles[field] = label.isEmpty() ? names.ColumnNames.at(field) : label;
    }
    for (const Title& t : IdentifierTitles)
        titles[t.field] = TextTranslation::Localised(QString::fromUtf16(t.text));
    return titles;
}

} // namespace tess
