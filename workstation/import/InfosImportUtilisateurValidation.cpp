// Validation of an import record: the limits of the site schema and the identifier rules.
#include "workstation/import/IdentifierNumberCheck.h"
#include "workstation/import/ImportDate.h"
#include "workstation/import/InfosImportUtilisateur.h"

namespace tess {

namespace {

using Record = InfosImportUtilisateur;

// The length rule of a text of field 0 to 9, or `current` when it does not fire.
Record::Erreurs LengthError(Record::Champs field, const QString& text, Record::Erreurs current) {
    QDateTime date;
    switch (field) {
    case Record::UTI_LIBELLE:
        return text.size() > 16 ? Record::LongerThan16 : current;
    case Record::IFU_NOM:
    case Record::IFU_PRENOM:
        return text.size() > 32 ? Record::LongerThan32 : current;
    case Record::IFU_LIBRE1:
    case Record::IFU_LIBRE2:
    case Record::IFU_LIBRE3:
    case Record::IFU_LIBRE4:
    case Record::IFU_LIBRE5:
        return text.size() > 64 ? Record::LongerThan64 : current;
    case Record::DATE_VALIDE:
    case Record::DATE_EXPIRE:
        return !text.isEmpty() && !ReadImportDate(text, date) ? Record::NotADate : current;
    default:
        // Identifier fields start pass 3 clean; field 19 never carries an error.
        return Record::NoError;
    }
}

// Pass 1: the error a text of field 0 to 9 gets, or `current` when no rule fires. A text its
// column cannot hold is refused here, before the engine refuses the whole record.
Record::Erreurs TextError(Record::Champs field, const QString& text, Record::Erreurs current) {
    const Record::Erreurs error = LengthError(field, text, current);
    // A length rule that fires is given first, as the other limits of the schema.
    if (field > Record::IFU_LIBRE5 || LengthError(field, text, Record::NoError) != Record::NoError)
        return error;
    return SiteTextCheck::FirstUnstorable(text, Record::StoredCharset(field)).isEmpty()
               ? error
               : Record::NotStorable;
}

bool OnlyDigits(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

void InfosImportUtilisateur::Validate(IdentifierNumberCheck& numbers) {
    for (auto& [field, value] : Fields)
        value.second = TextError(field, value.first, value.second);

    // Pass 2: the validity may not come after the expiry (equal is in order).
    Field& valid = Fields[DATE_VALIDE];
    Field& expire = Fields[DATE_EXPIRE];
    if (!valid.first.isEmpty() && !expire.first.isEmpty() && valid.second != NotADate &&
        expire.second != NotADate) {
        QDateTime from, to;
        if (ReadImportDate(valid.first, from) && ReadImportDate(expire.first, to) && from > to) {
            valid.second = DatesOutOfOrder;
            expire.second = DatesOutOfOrder;
        }
    }

    // Pass 3: each identifier; a later step overwrites what an earlier one set.
    QStringList earlier; // the numbers of the identifiers before, as the engine compares them
    for (int n = 0; n < IdentifierCount; ++n) {
        Field& type = Fields[TypeField(n)];
        Field& number = Fields[NumberField(n)];
        Field& status = Fields[StatusField(n)];
        type.second = BadgeTypeFromText(type.first) < 0 ? TypeNotImportable : NoError;
        status.second = BadgeStatusFromText(status.first) < 0 ? StatusUnknown : NoError;
        number.second = NoError;
        if (number.first.size() > 16)
            number.second = LongerThan16;
        if (!OnlyDigits(number.first))
            number.second = NotAnInteger;
        if (!number.first.isEmpty()) {
            bool exists = false;
            // A number whose existence is unknown must not be written unverified.
            if (!numbers.Exists(number.first, exists))
                number.second = UnknownError;
            else if (exists)
                number.second = NumberExists;
            // The writer would store one number twice for this user.
            const QString compared = IdentifierNumberCheck::ComparedText(number.first);
            if (earlier.contains(compared))
                number.second = NumberExists;
            earlier << compared;
        }
        const bool anyText =
            !type.first.isEmpty() || !number.first.isEmpty() || !status.first.isEmpty();
        if (anyText) {
            if (type.first.isEmpty())
                type.second = TypeMissing;
            if (number.first.isEmpty())
                number.second = NumberMissing;
            if (status.first.isEmpty())
                status.second = StatusMissing;
        } else {
            type.second = number.second = status.second = NoError;
        }
    }
}

InfosImportUtilisateur::Erreurs InfosImportUtilisateur::FieldError(Champs field,
                                                                   IdentifierNumberCheck& numbers) {
    Validate(numbers);
    const auto it = Fields.find(field);
    return it == Fields.end() ? NoError : it->second.second;
}

bool InfosImportUtilisateur::IsValid(IdentifierNumberCheck& numbers) {
    Validate(numbers);
    for (const auto& [field, value] : Fields)
        if (value.second != NoError)
            return false;
    return true;
}

} // namespace tess
