#pragma once

#include "workstation/import/InfosImportUtilisateur.h"

#include <QList>
#include <QString>
#include <map>

namespace tess {

class IdentifierNumberCheck;

// Why the import run leaves a record out, in the words the preview and the run's report share:
// each field error under the field's title, or what the writing met.
class ImportRefusal {
public:
    // The verdict of the preview and of the run on one record: validates it against `numbers`
    // and gives why the run leaves it out, empty when the run writes it. Both go through this,
    // so that a row the preview shows as written is one the run writes.
    static QString Judge(InfosImportUtilisateur& record, IdentifierNumberCheck& numbers,
                         const std::map<InfosImportUtilisateur::Champs, QString>& titles);

    // The title of each field (`GetImportFieldTitles`).
    using Titles = std::map<InfosImportUtilisateur::Champs, QString>;

    // One record left out: its file line and why.
    struct Refused {
        int line = 0;
        QString reason;
    };

    // "title : error text" of every field error of a validated record, in field order, joined
    // by " ; "; empty for a record without error.
    static QString Reason(const InfosImportUtilisateur& validated, const Titles& titles);
    // A valid record that matches an existing user while existing users are ignored.
    static QString ExistingUserText();
    // A valid record whose matching with the existing users could not be read (`reason`, the
    // database's words): it is refused, never written as a new user.
    static QString LookupFailedText(const QString& reason);
    // A valid record whose writing the site database refused (the record wrote nothing).
    static QString WriteRefusedText();
    // The first line of the report.
    static QString ReportTitle();
    // The report: its title, then one line per reason naming the file lines that gave it
    // ("Ligne 4 : ...", "Lignes 2-5, 9 : ..."), in the order of each reason's first line.
    // Empty when nothing was refused.
    static QString Report(const QList<Refused>& refused);
};

} // namespace tess
