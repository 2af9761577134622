/*
 * Turns one user row into display text, for a row of the preview grid or for a tab-separated line
 * of the export file. Both ways go through Cell, which picks the text by column number, so Titles,
 * Cell and the column constants must agree on the same order. GridRow keeps all columns, while
 * HeaderLine and UserLine drop the sector column and blank the columns not chosen, then hand their
 * fields to Encode. Nothing is kept between calls.
 */
#include "workstation/users/UserExportLines.h"

#include "common/PasswordCipher.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"

namespace tess {

namespace {

// lstTextes 117 to 121 the user statuses, 70 to 73 the identifier types, 74 to 78 the
// identifier statuses, 14 "Oui", 15 "Non".
constexpr int kTextFirstUserStatus = 117;
constexpr int kTextFirstType = 70;
constexpr int kTextFirstIdentifierStatus = 74;
constexpr int kTextYes = 14;
constexpr int kTextNo = 15;
constexpr int kPersonalCode = 3;

// The text of a stored value in a table of `count` texts from `first`; another value stays
// as stored.
QString TableText(const QVariant& value, int first, int count) {
    // With first 117 and count 5, a stored 2 gives text 119, while a stored 5, a negative number
    // or a word is shown unchanged. A null value gives an empty string.
    bool ok = false;
    const int n = value.toInt(&ok);
    if (value.isNull() || !ok || n < 0 || n >= count)
        return value.toString();
    return MessageTable::Textes(first + n);
}

bool IsPersonalCode(const UserExportRow& row, int slot) {
    return !row.identifierType[slot].isNull() && row.identifierType[slot].toInt() == kPersonalCode;
}

QString NumberCell(const UserExportRow& row, int slot, const UserExportIdentifiers& identifiers) {
    // The stored value is resolved before the masking, so the asterisks count the characters of
    // the resolved number: a personal code resolved to 4821 shows four. A value that matches no
    // identifier gives an empty cell with or without the mask.
    const QString number = identifiers.Lookup(row.identifierNumber[slot]);
    // A personal code is never shown: the user editor masks it too.
    if (IsPersonalCode(row, slot))
        return QString(number.size(), QLatin1Char('*'));
    return number;
}

} // namespace

QStringList UserExportLines::Titles(const QStringList& freeFieldCaptions) {
    // In the workstation's language, in the grid and in the file alike; the site's captions
    // stand as the site names its fields.
    QStringList titles{QString::fromUtf8("Numéro"),
                       QStringLiteral("Matricule"),
                       QStringLiteral("Nom"),
                       QString::fromUtf8("Prénom"),
                       QStringLiteral("Accompagnateur"),
                       QStringLiteral("Statut"),
                       QStringLiteral("Famille"),
                       QString::fromUtf8("Date de début"),
                       QStringLiteral("Date de fin"),
                       QStringLiteral("Type de badge 1"),
                       QStringLiteral("Statut de badge 1"),
                       QString::fromUtf8("Numéro de badge 1"),
                       QStringLiteral("Type de badge 2"),
                       QStringLiteral("Statut de badge 2"),
                       QString::fromUtf8("Numéro de badge 2"),
                       QStringLiteral("Type de badge 3"),
                       QStringLiteral("Statut de badge 3"),
                       QString::fromUtf8("Numéro de badge 3")};
    titles << QString::fromUtf8("Société") << QStringLiteral("AntiPassBack");
    // The translation runs before the captions go in, so a site caption that happens to equal a
    // translatable text is left alone.
    for (QString& title : titles)
        title = TextTranslation::Localised(title);
    // The list holds 20 titles here. Five inserts from position 18 push "Société" to 23 and
    // "AntiPassBack" to 24, the columns Cell uses for them. A caption list shorter than five gives
    // empty titles, so the later columns never shift.
    for (int i = 0; i < 5; ++i)
        titles.insert(FirstFreeColumn + i, freeFieldCaptions.value(i));
    return titles;
}

QString UserExportLines::DateText(const QDateTime& value) {
    if (!value.isValid())
        return QString();
    const QString date = value.date().toString(QStringLiteral("dd/MM/yyyy"));
    // Midnight stands for a date without a time: 5 March 2024 at 00:00 gives 05/03/2024, at 08:30
    // it gives 05/03/2024 08:30:00.
    if (value.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + value.time().toString(QStringLiteral("HH:mm:ss"));
}

QString UserExportLines::Cell(const UserExportRow& row, int column,
                              const UserExportIdentifiers& identifiers, bool forFile) {
    switch (column) {
    case 0:
        return QString::number(row.number);
    case 1:
        return row.label;
    case 2:
        return row.surname;
    case 3:
        return row.firstName;
    case 4:
        return row.companion;
    case 5:
        return TableText(row.status, kTextFirstUserStatus, 5);
    case 6:
        return row.family;
    case 7:
        return DateText(row.validFrom);
    case 8:
        return DateText(row.expiry);
    case 9:
    case 12:
    case 15:
        // Columns 9 to 17 are three groups of type, status and number. Taking off the first column
        // of a kind and dividing by 3 gives the slot: column 12 is the type of slot (12 - 9) / 3 =
        // 1, the second identifier.
        return TableText(row.identifierType[(column - 9) / 3], kTextFirstType, 4);
    case 10:
    case 13:
    case 16:
        return TableText(row.identifierStatus[(column - 10) / 3], kTextFirstIdentifierStatus, 5);
    case 11:
    case 14:
    case 17:
        return NumberCell(row, (column - 11) / 3, identifiers);
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        // Columns 18 to 22 map to indexes 0 to 4, the whole of the array; a further case added
        // here would read past its end.
        return row.freeFields[column - FirstFreeColumn];
    case SectorColumn:
        return QString::number(row.sectors);
    case 24:
        if (row.antiPassback == QLatin1String("O"))
            return forFile ? TextTranslation::Localised(QStringLiteral("OUI"))
                           : MessageTable::Textes(kTextYes);
        if (row.antiPassback == QLatin1String("N"))
            return forFile ? TextTranslation::Localised(QStringLiteral("NON"))
                           : MessageTable::Textes(kTextNo);
        // A value other than O or N is shown as stored, so an empty one leaves the cell empty.
        return row.antiPassback;
    default:
        return QString();
    }
}

QStringList UserExportLines::GridRow(const UserExportRow& row,
                                     const UserExportIdentifiers& identifiers) {
    QStringList cells;
    for (int column = 0; column < ColumnCount; ++column)
        cells << Cell(row, column, identifiers, false);
    // The preview looks the numbers up only for a user with a first number.
    if (row.identifierNumber[0].isEmpty())
        cells[11] = cells[14] = cells[17] = QString();
    return cells;
}

QByteArray UserExportLines::HeaderLine(const QStringList& titles, const QList<bool>& exported) {
    QStringList fields;
    for (int column = 0; column < ColumnCount; ++column) {
        if (column == SectorColumn)
            continue;
        // A column that is not chosen still takes its place as an empty field, which keeps the
        // field count and the position of each column the same whatever the choice. UserLine
        // follows the same rule, so the titles stay above their values. A flag missing from a
        // short list counts as not chosen.
        fields << (column < FixedColumns || exported.value(column) ? titles.value(column)
                                                                   : QString());
    }
    return Encode(fields);
}

QByteArray UserExportLines::UserLine(const UserExportRow& row,
                                     const UserExportIdentifiers& identifiers,
                                     const QList<bool>& exported) {
    QStringList fields;
    for (int column = 0; column < ColumnCount; ++column) {
        if (column == SectorColumn)
            continue;
        // The blanking GridRow does for a user without a first number is not applied here: the
        // second and third numbers are written when they resolve.
        fields << (column < FixedColumns || exported.value(column)
                       ? Cell(row, column, identifiers, true)
                       : QString());
    }
    return Encode(fields);
}

QByteArray UserExportLines::Encode(const QStringList& fields) {
    const QString line = fields.join(QLatin1Char('\t'));
    QByteArray bytes;
    // Room for one byte per UTF-16 unit and the closing carriage return, so the loop need not grow
    // the buffer.
    bytes.reserve(line.size() + 1);
    for (const QChar c : line)
        bytes.append(PasswordCipher::CharToCodePage1252(c));
    bytes.append('\r');
    return bytes;
}

} // namespace tess
