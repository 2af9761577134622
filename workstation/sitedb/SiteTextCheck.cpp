/*
 * Compares a text's code points with the highest one a column's character set can hold, and finds
 * that set in Firebird's catalogue. ColumnCharsets maps each text column of a table to a Charset;
 * a caller passes one of these to Check, which returns either a refusal naming the character or an
 * empty text. Nothing is cached, so each ColumnCharsets call queries the catalogue twice.
 */
#include "workstation/sitedb/SiteTextCheck.h"

#include "common/texts/StringResources.h"
#include "common/texts/TextTranslation.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <QSqlQuery>

namespace tess {

namespace {

// Firebird's numbers of the character sets a site schema uses.
constexpr int FirebirdNone = 0;
constexpr int FirebirdOctets = 1;
constexpr int FirebirdAscii = 2;
constexpr int FirebirdLatin1 = 21;
// RDB$FIELD_TYPE of CHAR, VARCHAR and CSTRING.
constexpr int TypeChar = 14;
constexpr int TypeVarchar = 37;
constexpr int TypeCstring = 40;

SiteTextCheck::Charset FromFirebird(int id) {
    switch (id) {
    case FirebirdAscii:
        return SiteTextCheck::Charset::Ascii;
    case FirebirdLatin1:
        return SiteTextCheck::Charset::Latin1;
    case FirebirdNone:
    case FirebirdOctets:
    default:
        // Sets that take any byte, or that hold every character (UTF8).
        return SiteTextCheck::Charset::Unrestricted;
    }
}

// One upper bound is enough because ASCII and ISO 8859-1 are the first 128 and 256 code points of
// Unicode. With Latin1, "é" (233) passes and "œ" (339) exceeds 255; with Ascii, "é" already
// exceeds 127.
char32_t Limit(SiteTextCheck::Charset charset) {
    switch (charset) {
    case SiteTextCheck::Charset::Ascii:
        return 0x7F;
    case SiteTextCheck::Charset::Latin1:
        return 0xFF;
    case SiteTextCheck::Charset::Unrestricted:
        break;
    }
    return 0x10FFFF;
}

} // namespace

QString SiteTextCheck::FirstUnstorable(const QString& text, Charset charset) {
    const char32_t limit = Limit(charset);
    // Converting to UCS-4 joins surrogate pairs, so a character beyond U+FFFF is compared and
    // returned whole, not as half a pair.
    for (const char32_t c : text.toUcs4())
        if (c > limit)
            return QString::fromUcs4(&c, 1);
    return {};
}

QString SiteTextCheck::RefusalText(const QString& character, const QString& field) {
    return StringResources::Localised(RefusalTextNumber)
        .arg(character, TextTranslation::Localised(field));
}

QString SiteTextCheck::Check(const QString& text, Charset charset, const QString& field) {
    const QString character = FirstUnstorable(text, charset);
    return character.isEmpty() ? QString() : RefusalText(character, field);
}

QMap<QString, SiteTextCheck::Charset> SiteTextCheck::ColumnCharsets(QSqlDatabase& db,
                                                                    const QString& table) {
    QMap<QString, Charset> charsets;
    int fallback = FirebirdNone;
    QSqlQuery query(db);
    // The database row holds the default set's name while columns hold a number, hence the join.
    // Without a matching row the fallback stays FirebirdNone, which means no restriction.
    int code = SiteOperationSupport::Select(
        query,
        QStringLiteral("SELECT C.RDB$CHARACTER_SET_ID FROM RDB$DATABASE D "
                       "JOIN RDB$CHARACTER_SETS C "
                       "ON C.RDB$CHARACTER_SET_NAME = D.RDB$CHARACTER_SET_NAME"),
        {}, [&fallback](const QSqlQuery& row) {
            fallback = row.value(0).toInt();
            return false;
        });
    if (!SiteOperationSupport::IsSuccess(code))
        return {};
    code = SiteOperationSupport::Select(
        query,
        QStringLiteral("SELECT TRIM(R.RDB$FIELD_NAME), F.RDB$CHARACTER_SET_ID "
                       "FROM RDB$RELATION_FIELDS R "
                       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                       "WHERE R.RDB$RELATION_NAME = ? AND F.RDB$FIELD_TYPE IN (?, ?, ?)"),
        {table.toUpper(), TypeChar, TypeVarchar, TypeCstring},
        [&charsets, fallback](const QSqlQuery& row) {
            const int id = row.value(1).isNull() ? fallback : row.value(1).toInt();
            // Catalogue names are padded with blanks; trimmed and in upper case they serve as
            // keys, so look a column up by its upper-case name.
            charsets.insert(row.value(0).toString().trimmed().toUpper(), FromFirebird(id));
            return true;
        });
    // A table without text columns also gives an empty map, so the caller cannot tell that case
    // from a failed read.
    if (!SiteOperationSupport::IsSuccess(code))
        return {};
    return charsets;
}

} // namespace tess
