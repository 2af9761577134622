/*
 * Validates a record and words why it is left out, then gathers such refusals into one text. Judge
 * runs the validation, which leaves an error kind in each faulty field, and Reason turns those
 * kinds into words. The fixed texts serve records that passed validation but were stopped later,
 * at matching or writing. Report works on the collected pairs of line and reason and merges those
 * whose reason text is identical. Nothing is kept between calls.
 */
#include "workstation/import/ImportRefusal.h"

#include "common/texts/TextTranslation.h"

#include <QStringList>
#include <algorithm>

namespace tess {

namespace {

// Consecutive lines as ranges: 2, 3, 4, 5, 9 gives "2-5, 9".
QString LineRanges(const QList<int>& lines) {
    QStringList ranges;
    for (qsizetype i = 0; i < lines.size();) {
        qsizetype last = i;
        // A run grows while each number is exactly one above the last, so the list must come in
        // ascending order. A repeated line breaks the run: 4, 4, 5 gives "4, 4-5".
        while (last + 1 < lines.size() && lines.at(last + 1) == lines.at(last) + 1)
            ++last;
        ranges << (last == i ? QString::number(lines.at(i))
                             : QString::number(lines.at(i)) + QLatin1Char('-') +
                                   QString::number(lines.at(last)));
        i = last + 1;
    }
    return ranges.join(QStringLiteral(", "));
}

} // namespace

QString ImportRefusal::Judge(InfosImportUtilisateur& record, IdentifierNumberCheck& numbers,
                             const Titles& titles) {
    if (record.IsValid(numbers))
        return QString();
    // Reason reads the error kinds that IsValid has just set, so it cannot run earlier. An empty
    // result would tell the caller that the record is accepted.
    const QString reason = Reason(record, titles);
    // An error kind without words still refuses the record.
    return reason.isEmpty() ? ImportErrorText(InfosImportUtilisateur::UnknownError) : reason;
}

QString ImportRefusal::Reason(const InfosImportUtilisateur& validated, const Titles& titles) {
    QStringList parts;
    for (const auto& [field, value] : validated.Fields) {
        if (value.second == InfosImportUtilisateur::NoError)
            continue;
        const auto title = titles.find(field);
        // A field without a title is named by its database column, so the error still says where
        // it lies.
        const QString name =
            title != titles.end() ? title->second : validated.ColumnNames.at(field);
        const QString text = validated.FieldErrorText(field, name);
        // A character the column cannot hold is worded with the field's name already.
        if (value.second == InfosImportUtilisateur::NotStorable)
            parts << text;
        else
            parts << (text.isEmpty() ? name : name + QStringLiteral(" : ") + text);
    }
    return parts.join(QStringLiteral(" ; "));
}

QString ImportRefusal::ExistingUserText() {
    return TextTranslation::Localised(QString::fromUtf8("Utilisateur existant, ignoré."));
}

QString ImportRefusal::LookupFailedText(const QString& reason) {
    // Only the fixed words are translated; the database's message follows as received.
    return TextTranslation::Localised(
               QString::fromUtf8("Recherche de l'utilisateur existant impossible")) +
           QStringLiteral(" : ") + reason;
}

QString ImportRefusal::WriteRefusedText() {
    return TextTranslation::Localised(
        QString::fromUtf8("Enregistrement refusé par la base de données."));
}

QString ImportRefusal::ReportTitle() {
    return TextTranslation::Localised(QString::fromUtf8("Enregistrements non importés :"));
}

QString ImportRefusal::Report(const QList<Refused>& refused) {
    if (refused.isEmpty())
        return QString();
    // Each reason with its lines, in the order the reasons first appear.
    QStringList reasons;
    // Parallel to `reasons`: the entry at an index holds the file lines refused for the reason at
    // that index, so both lists must grow together.
    QList<QList<int>> lines;
    for (const Refused& r : refused) {
        qsizetype at = reasons.indexOf(r.reason);
        if (at < 0) {
            reasons << r.reason;
            lines << QList<int>();
            at = reasons.size() - 1;
        }
        lines[at] << r.line;
    }
    QString report = ReportTitle();
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        QList<int>& group = lines[i];
        // LineRanges joins neighbours only: 5, 2, 3 must become 2, 3, 5 to give "2-3, 5".
        std::sort(group.begin(), group.end());
        report += QLatin1Char('\n') +
                  TextTranslation::Localised(
                      QString::fromUtf8(group.size() == 1 ? "Ligne " : "Lignes ")) +
                  LineRanges(group) + QStringLiteral(" : ") + reasons.at(i);
    }
    return report;
}

} // namespace tess
