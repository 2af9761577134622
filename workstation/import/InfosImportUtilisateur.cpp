/*
 * Holds one import record as a text and an error kind per field, and gives the words for error
 * kinds, identifier types and statuses. The constructor makes every field's entry, and the other
 * methods read or change those entries. Each identifier slot is three consecutive fields (type,
 * number, status), which the default methods address by offset from the type. Types and statuses
 * are recognised by comparing them with the message table, so the same table serves for reading a
 * file and for wording its errors.
 */
#include "workstation/import/InfosImportUtilisateur.h"

#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"

namespace tess {

namespace {

// lstTextes of the importable identifier types and of the statuses.
constexpr int FirstTypeText = 70;
// Covers items 70 to 72; position 0 is item 70.
constexpr int TypeTextCount = 3;
constexpr int FirstStatusText = 74;
// Covers items 74 to 78; item 73 belongs to neither range.
constexpr int StatusTextCount = 5;

// The match is exact, case and spaces included. With a first text of 70, a text equal to item 72
// gives 2.
int PositionAmong(const QString& text, int firstText, int count) {
    for (int i = 0; i < count; ++i)
        if (text == MessageTable::Textes(firstText + i))
            return i;
    return -1;
}

} // namespace

InfosImportUtilisateur::InfosImportUtilisateur() {
    // Indexed by the enumerator's value, so the names must stay in the order of `Champs`, with one
    // for each value below `NoField`.
    static const char* const names[] = {"UTI_LIBELLE", "IFU_NOM",     "IFU_PRENOM",  "IFU_LIBRE1",
                                        "IFU_LIBRE2",  "IFU_LIBRE3",  "IFU_LIBRE4",  "IFU_LIBRE5",
                                        "DATE_VALIDE", "DATE_EXPIRE", "BDG_TYPE1",   "BDG_NUMERO1",
                                        "BDG_STATUT1", "BDG_TYPE2",   "BDG_NUMERO2", "BDG_STATUT2",
                                        "BDG_TYPE3",   "BDG_NUMERO3", "BDG_STATUT3"};
    for (int i = 0; i < FieldCount; ++i)
        Fields[Champs(i)] = Field(QString(), NoError);
    for (int i = 0; i < NoField; ++i)
        ColumnNames[Champs(i)] = QString::fromLatin1(names[i]);
}

QString InfosImportUtilisateur::FieldValue(Champs field) const {
    const auto it = Fields.find(field);
    return it == Fields.end() ? QString() : it->second.first;
}

// A new text drops the error of the old one, so the record must be validated again. A field
// without an entry is ignored.
void InfosImportUtilisateur::SetFieldValue(Champs field, const QString& text) {
    const auto it = Fields.find(field);
    if (it != Fields.end())
        it->second = Field(text, NoError);
}

// Looks at the texts only, not the errors; a text made of spaces counts as text.
bool InfosImportUtilisateur::IsEmpty() const {
    for (const auto& [field, value] : Fields)
        if (!value.first.isEmpty())
            return false;
    return true;
}

void InfosImportUtilisateur::ClearExportedEmptySlots() {
    for (int n = 0; n < IdentifierCount; ++n) {
        Field& type = Fields[TypeField(n)];
        Field& status = Fields[StatusField(n)];
        // All three conditions must hold: a slot without a number but with status item 75 is kept
        // as the file gave it. This has to run before the defaults, which would take the leftover
        // type or status as a sign that the slot is used.
        if (FieldValue(NumberField(n)).isEmpty() &&
            type.first == MessageTable::Textes(FirstTypeText) &&
            status.first == MessageTable::Textes(FirstStatusText)) {
            type = Field(QString(), NoError);
            status = Field(QString(), NoError);
        }
    }
}

void InfosImportUtilisateur::ApplyDefaultBadgeType(int index) {
    // Fills the type (offset 0) and looks at the status (offset 2) to tell whether the slot is
    // used. Index 1 gives item 71.
    ApplyDefault(0, 2, FirstTypeText + index);
}

void InfosImportUtilisateur::ApplyDefaultBadgeStatus(int index) {
    // The offsets are swapped: the status is filled and the type looked at. Index 3 gives item 77.
    ApplyDefault(2, 0, FirstStatusText + index);
}

void InfosImportUtilisateur::ApplyDefault(int targetOffset, int otherOffset, int text) {
    for (int n = 0; n < IdentifierCount; ++n) {
        const Champs target = Champs(TypeField(n) + targetOffset);
        // A slot is used when its number or its other field has text. A wholly empty slot stays
        // empty, so a default alone creates no identifier, and a text from the file is not
        // replaced.
        const bool present = !FieldValue(NumberField(n)).isEmpty() ||
                             !FieldValue(Champs(TypeField(n) + otherOffset)).isEmpty();
        // Only the text changes: validation sets the field's error afterwards.
        if (present && FieldValue(target).isEmpty())
            Fields[target].first = MessageTable::Textes(text);
    }
}

SiteTextCheck::Charset InfosImportUtilisateur::StoredCharset(Champs field) {
    return field == UTI_LIBELLE ? SiteTextCheck::Charset::Ascii : SiteTextCheck::Charset::Latin1;
}

QString InfosImportUtilisateur::FieldErrorText(Champs field, const QString& title) const {
    const auto it = Fields.find(field);
    if (it == Fields.end())
        return QString();
    // A value outside a list names the list's values, in the language the records are read in.
    if (it->second.second == TypeNotImportable || it->second.second == StatusUnknown)
        return ImportErrorText(it->second.second) + QLatin1Char(' ') +
               TextTranslation::Localised(QString::fromUtf8("Valeurs acceptées : ")) +
               (it->second.second == TypeNotImportable ? ImportableTypeTexts() : StatusTexts())
                   .join(QStringLiteral(", ")) +
               QLatin1Char('.');
    if (it->second.second != NotStorable)
        return ImportErrorText(it->second.second);
    // The field stores only the error kind, so the offending character is searched for again; the
    // text must still be the one that was validated, and the charset the same.
    return SiteTextCheck::RefusalText(
        SiteTextCheck::FirstUnstorable(it->second.first, StoredCharset(field)), title);
}

QString ImportErrorText(InfosImportUtilisateur::Erreurs kind) {
    // lstInfos item of each kind, 0 to 16; -1: no text.
    static constexpr int items[] = {88, 87, 0, 1, 80, 2, 3, 4, 5, 81, 82, 83, 84, 85, 85, -1, 86};
    const int k = int(kind);
    // The bounds are tested before the table is read. Item 0 is a real text (kind 2 uses it), so
    // only a negative item means no words, as for kind 15.
    if (k < 0 || k >= int(std::size(items)) || items[k] < 0)
        return QString();
    return MessageTable::Infos(items[k]);
}

int BadgeTypeFromText(const QString& text) {
    return PositionAmong(text, FirstTypeText, TypeTextCount);
}

int BadgeStatusFromText(const QString& text) {
    return PositionAmong(text, FirstStatusText, StatusTextCount);
}

// The order is a contract: a text's place here is the index ApplyDefaultBadgeType takes and
// BadgeTypeFromText returns.
QStringList ImportableTypeTexts() {
    QStringList texts;
    for (int i = 0; i < TypeTextCount; ++i)
        texts << MessageTable::Textes(FirstTypeText + i);
    return texts;
}

// The same holds for statuses, with ApplyDefaultBadgeStatus and BadgeStatusFromText: place 4 is
// item 78.
QStringList StatusTexts() {
    QStringList texts;
    for (int i = 0; i < StatusTextCount; ++i)
        texts << MessageTable::Textes(FirstStatusText + i);
    return texts;
}

} // namespace tess
