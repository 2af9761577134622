#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>

namespace tess {

// Whether a text fits the column that is to hold it. A site database stores its text columns
// in ISO 8859-1 (the schema's default character set) or in ASCII (labels, identifier numbers,
// addresses), while the workstation's connection sends UTF-8: a character outside a column's
// set ("œ", "ğ", "€") is refused by the engine only when the statement runs, with a message
// that names neither the field nor the character. Every writer of site text asks here first,
// so the operator reads which character cannot be kept in which field, before anything is
// written.
class SiteTextCheck {
public:
    enum class Charset { Ascii, Latin1, Unrestricted };

    // The first character of `text` (a whole code point) that `charset` cannot hold; the empty
    // text when every character fits.
    static QString FirstUnstorable(const QString& text, Charset charset);
    // "« œ » ne peut pas être enregistré dans Nom", in the language of the process; `field` is
    // the field's French caption (translated with the window texts).
    static QString RefusalText(const QString& character, const QString& field);
    // The refusal of the first character `charset` cannot hold; empty when it holds them all.
    static QString Check(const QString& text, Charset charset, const QString& field);

    // The character set of every text column of `table`, from the engine's catalogue (names
    // upper case; columns of other types are absent). Empty when the catalogue could not be
    // read. A column without a set of its own has the database's.
    static QMap<QString, Charset> ColumnCharsets(QSqlDatabase& db, const QString& table);

    // The French text and its number among the numbered texts (Spanish at 1000 + n).
    static constexpr int RefusalTextNumber = 136;
};

} // namespace tess
