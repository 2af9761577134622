#pragma once

#include "common/records/TRecordReport.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tess {

// What a transfer left aside, worded for the operator at its end: one line per note, naming the
// record (user number, identifier, group and member, schedule, module) and the reason (the
// table's message), in the language of the process. A transfer that otherwise succeeded gets a
// heading of its own, never the plain success text.
class TransferFailureList {
public:
    // The text above the list: the end text of a transfer that failed, else "Transfert
    // paramétrage terminé avec des erreurs".
    static QString Heading(const QString& endText, bool success);
    // The record a note is about ("Utilisateur n° 12"); empty when it names none.
    static QString Subject(const TRecordSubject& subject);
    // "Utilisateur n° 12 : BD erreur ajout infos utilisateurs"; the reason alone for a note
    // that names no record.
    static QString Line(const TRecordReport::Note& note);
    static QStringList Lines(const QList<TRecordReport::Note>& notes);
};

} // namespace tess
