#include "workstation/import/ImportColumns.h"

#include "common/texts/TextTranslation.h"
#include "workstation/sitedb/TdmSite.h"

#include <QSqlRecord>
#include <QSqlTableModel>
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

const char* const FreeLabelColumns[] = {"LIBRE01", "LIBRE02", "LIBRE03", "LIBRE04", "LIBRE05"};

// The free-field labels of the first `SITES` row, in column order; a null value or a table
// without rows gives the empty label. A failure (the table cannot be read, a column is missing)
// ends the list there: the labels read before it stay. `cdsSite` is left closed.
QStringList ReadFreeLabels(TdmSite& site) {
    QSqlTableModel& cds = site.cdsSite();
    QStringList labels;
    cds.setTable(QStringLiteral("SITES"));
    if (cds.select()) {
        const QSqlRecord header = cds.record();
        const bool hasRow = cds.rowCount() > 0;
        const QSqlRecord row = hasRow ? cds.record(0) : QSqlRecord();
        for (const char* column : FreeLabelColumns) {
            const int index = header.indexOf(QLatin1String(column));
            if (index < 0)
                break;
            labels << (hasRow && !row.isNull(index) ? row.value(index).toString() : QString());
        }
    }
    cds.clear();
    return labels;
}

} // namespace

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
    for (qsizetype i = 0; i < labels.size(); ++i)
        map[labels.at(i)] = Record::Champs(Record::IFU_LIBRE1 + i);
    for (const Title& t : IdentifierTitles)
        map[QString::fromUtf16(t.text)] = t.field;
    const auto it = map.find(title);
    return it == map.end() ? Record::UTI_LIBELLE : it->second;
}

std::map<Record::Champs, QString> GetImportFieldTitles(TdmSite& site) {
    std::map<Record::Champs, QString> titles;
    for (const Title& t : PersonTitles)
        titles[t.field] = TextTranslation::Localised(QString::fromUtf16(t.text));
    const QStringList labels = ReadFreeLabels(site);
    const Record names;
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
