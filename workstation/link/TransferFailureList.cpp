/*
 * Turns the notes of a transfer report into translated text lines. Lines calls Line for each note,
 * in the order of the list and without merging repeats; Line joins the record worded by Subject to
 * the reason found in the message table. The functions are static and keep no state, so a line
 * depends on its note and the text tables alone.
 */
#include "workstation/link/TransferFailureList.h"

#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"

namespace tess {

QString TransferFailureList::Heading(const QString& endText, bool success) {
    // A failed transfer with an empty end text falls through to the general heading, so the text
    // above the list is not left blank.
    if (!success && !endText.isEmpty())
        return endText;
    return TextTranslation::Localised(
        QStringLiteral("Transfert paramétrage terminé avec des erreurs"));
}

QString TransferFailureList::Subject(const TRecordSubject& subject) {
    using Kind = TRecordSubject::Kind;
    switch (subject.kind) {
    case Kind::None:
        break;
    case Kind::User:
        return TextTranslation::Localised(QStringLiteral("Utilisateur n° %1")).arg(subject.number);
    // The text fills the first marker and the user number the second, the reverse of the field
    // order used by the kinds that carry an item.
    case Kind::Identifier:
        return TextTranslation::Localised(QStringLiteral("Identifiant %1 de l'utilisateur n° %2"))
            .arg(subject.text)
            .arg(subject.number);
    case Kind::Group:
        // Item 0 stands for the group itself: number 4 with item 0 gives "Groupe n° 4", with item
        // 2 "Groupe n° 4, membre 2". Schedules and holiday groups follow the same rule.
        if (subject.item == 0)
            return TextTranslation::Localised(QStringLiteral("Groupe n° %1")).arg(subject.number);
        return TextTranslation::Localised(QStringLiteral("Groupe n° %1, membre %2"))
            .arg(subject.number)
            .arg(subject.item);
    case Kind::Schedule:
        if (subject.item == 0)
            return TextTranslation::Localised(QStringLiteral("Horaire n° %1")).arg(subject.number);
        return TextTranslation::Localised(QStringLiteral("Horaire n° %1, étape %2"))
            .arg(subject.number)
            .arg(subject.item);
    case Kind::HolidayGroup:
        if (subject.item == 0)
            return TextTranslation::Localised(QStringLiteral("Groupe de jours fériés n° %1"))
                .arg(subject.number);
        return TextTranslation::Localised(
                   QStringLiteral("Groupe de jours fériés n° %1, période %2"))
            .arg(subject.number)
            .arg(subject.item);
    case Kind::Reader:
        return TextTranslation::Localised(QStringLiteral("Lecteur n° %1, bus %2"))
            .arg(subject.number)
            .arg(subject.item);
    case Kind::Module:
        return TextTranslation::Localised(QStringLiteral("Module n° %1")).arg(subject.number);
    // Here number carries the bus and item the address, while for a reader number is the reader
    // and item the bus.
    case Kind::ModuleAt:
        return TextTranslation::Localised(QStringLiteral("Module, bus %1, adresse %2"))
            .arg(subject.number)
            .arg(subject.item);
    }
    // Reached for a note that names no record; Line relies on the empty text to leave out the
    // separator.
    return {};
}

QString TransferFailureList::Line(const TRecordReport::Note& note) {
    const QString reason = MessageTable::Infos(note.infoIndex);
    const QString subject = Subject(note.subject);
    if (subject.isEmpty())
        return reason;
    // Both values go in with a single arg call, so a percent marker inside the subject is not
    // taken for a place to put the reason.
    return TextTranslation::Localised(QStringLiteral("%1 : %2")).arg(subject, reason);
}

QStringList TransferFailureList::Lines(const QList<TRecordReport::Note>& notes) {
    QStringList lines;
    lines.reserve(notes.size());
    for (const TRecordReport::Note& note : notes)
        lines << Line(note);
    return lines;
}

} // namespace tess
