#pragma once

#include "workstation/sitedb/SiteTextCheck.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>

namespace tess {

class IdentifierNumberCheck;
class ImportStatements;
class TdmSite;

// One line of a user import file: for every field a user can receive from a file, the text read
// for it and the error found in it, with the site-database column each field goes to. A plain
// value: copies are complete and independent. Identifier types and statuses are held as the
// display texts of lstTextes (types 70 to 72, statuses 74 to 78) and become numbers only when
// the record is written (`BadgeTypeFromText`, `BadgeStatusFromText`).
class InfosImportUtilisateur {
public:
    // Target fields, named by their column names; 19 names no field.
    enum Champs : int {
        UTI_LIBELLE = 0,
        IFU_NOM = 1,
        IFU_PRENOM = 2,
        IFU_LIBRE1 = 3,
        IFU_LIBRE2 = 4,
        IFU_LIBRE3 = 5,
        IFU_LIBRE4 = 6,
        IFU_LIBRE5 = 7,
        DATE_VALIDE = 8,
        DATE_EXPIRE = 9,
        BDG_TYPE1 = 10,
        BDG_NUMERO1 = 11,
        BDG_STATUT1 = 12,
        BDG_TYPE2 = 13,
        BDG_NUMERO2 = 14,
        BDG_STATUT2 = 15,
        BDG_TYPE3 = 16,
        BDG_NUMERO3 = 17,
        BDG_STATUT3 = 18,
        NoField = 19,
    };
    static constexpr int FieldCount = 20;
    // Identifier n (1 to 3) has its type at FirstIdentifier + 3 (n - 1), its number one above
    // and its status two above.
    static constexpr int FirstIdentifier = BDG_TYPE1;
    static constexpr int IdentifierCount = 3;

    // Error kinds of one field; the texts are `ImportErrorText`'s.
    enum Erreurs : int {
        NoError = 0,
        UnknownError = 1,
        EmptyLabel = 2,
        LongerThan16 = 3,
        LongerThan32 = 4,
        LongerThan40 = 5,
        LongerThan64 = 6,
        NotADate = 7,
        DatesOutOfOrder = 8,
        NotAnInteger = 9,
        TypeMissing = 10,
        StatusMissing = 11,
        NumberMissing = 12,
        TypeNotImportable = 13,
        StatusUnknown = 14,
        NoMeaning = 15,
        NumberExists = 16,
        // A character the site column cannot hold (`SiteTextCheck`); its text names the
        // character and the field (`FieldErrorText`).
        NotStorable = 17,
    };

    using Field = std::pair<QString, Erreurs>;

    InfosImportUtilisateur();

    // Every one of the 20 fields, from construction on: (text, error).
    std::map<Champs, Field> Fields;
    // The fields an existing user is matched on, in order; the file import adds none.
    QList<Champs> KeyFields;
    // The column names of fields 0 to 18; never changes.
    std::map<Champs, QString> ColumnNames;
    // Number of the matching existing user: 0 none, -1 the matching query failed.
    qint32 ExistingUser = 0;
    // Why the matching query failed (`ExistingUser` -1), in the database's words.
    QString LookupFailure;
    // Set by the writer on the record it stored.
    bool Imported = false;
    // The file line (from 1) the record was read from; 0 for a record made otherwise.
    int Line = 0;

    QString FieldValue(Champs field) const;
    // Stores the text unchanged and clears the field's error.
    void SetFieldValue(Champs field, const QString& text);
    // True when every text is empty; errors play no part.
    bool IsEmpty() const;
    // Clears the type and status of every identifier slot that has no number and the first
    // type and status ("Badge", "Actif"): what the user export writes for a slot without an
    // identifier (its columns' defaults), which names no identifier to import. Any other text of
    // a slot without a number stays, and validation refuses it.
    void ClearExportedEmptySlots();

    // --- validation (InfosImportUtilisateurValidation.cpp)
    // Each runs the whole validation again; `numbers` answers whether a number exists.
    void Validate(IdentifierNumberCheck& numbers);
    Erreurs FieldError(Champs field, IdentifierNumberCheck& numbers);
    bool IsValid(IdentifierNumberCheck& numbers);

    // The text of the field's error as the preview and the run's report give it: the character
    // and the field's title (`title`) for `NotStorable`, `ImportErrorText` followed by the
    // accepted values for a type or status outside its list, `ImportErrorText` for the others.
    QString FieldErrorText(Champs field, const QString& title) const;
    // The character set of the site column a text field goes to: the label's (`UTI_LIBELLE`,
    // the ASCII label domain), the details row's for the names and free fields (ISO 8859-1).
    // The other fields are judged by their own rules (dates, lists, digits).
    static SiteTextCheck::Charset StoredCharset(Champs field);

    // --- matching and defaults (InfosImportUtilisateurMatching.cpp)
    // True when a user whose columns equal the key fields exists; sets `ExistingUser` (0 when
    // none matches or there is no key field, -1 when the query failed). The key texts are bound
    // values, so any text (a quote included) is compared as it is.
    bool FindExistingUser(TdmSite& site);
    // Valid, and no existing user matches (matching runs only for a valid record); false too
    // when the matching query failed.
    bool IsValidAndNew(TdmSite& site, IdentifierNumberCheck& numbers);
    // An identifier that has a number, or else a status (a type), but no type (status) gets
    // lstTextes 70 + index (74 + index); a text already there stays.
    void ApplyDefaultBadgeType(int index);
    void ApplyDefaultBadgeStatus(int index);

    // --- writing (InfosImportUtilisateurWriting.cpp)
    // Stores a valid new record as a user in one unit of work (a savepoint when the caller holds
    // a transaction on the site connection): the user and its details row, its label (the
    // default "Utilisateur <n>" written back into the record when empty) and completed dates
    // (written back too), its non-empty details, each identifier whose type is given (sector 1)
    // and the copy of their numbers into the user row. Any refused step undoes everything the
    // record wrote, gives the record back the texts it had and returns false; nothing is shown
    // and nothing is thrown. `Imported` is cleared on entry and set on success, and `numbers`
    // is told of every identifier number stored.
    bool Import(TdmSite& site, IdentifierNumberCheck& numbers);
    // The same through `statements`: an import run passes the same kept statements for every
    // record, so that each is prepared once (each record still in a transaction of its own).
    bool Import(TdmSite& site, IdentifierNumberCheck& numbers, ImportStatements& statements);
    // Deletes the existing user the record matches (with its personal codes; its other
    // identifiers are freed), then imports the record. User 1 is never replaced (false, nothing
    // changes); without a match (0, or -1 when the matching failed) nothing is deleted.
    bool ReplaceExisting(TdmSite& site, IdentifierNumberCheck& numbers);

    static Champs TypeField(int identifier) { return Champs(FirstIdentifier + 3 * identifier); }
    static Champs NumberField(int identifier) { return Champs(TypeField(identifier) + 1); }
    static Champs StatusField(int identifier) { return Champs(TypeField(identifier) + 2); }

private:
    // The writes of `Import`, inside its unit of work; `stored` receives the identifier numbers.
    bool WriteUser(ImportStatements& statements, QStringList& stored);
    // The user row (first free number) and his details row with the record's details.
    bool CreateUser(ImportStatements& statements, qint32& user);
    bool CopyIdentifiersToUser(ImportStatements& statements, qint32 user);
    // Offsets within an identifier's triple: 0 type, 2 status.
    void ApplyDefault(int targetOffset, int otherOffset, int text);
};

// The message of an error kind (lstInfos, read at each call); empty for 15, 17 (its text needs
// the field, `FieldErrorText`) and any unknown kind.
QString ImportErrorText(InfosImportUtilisateur::Erreurs kind);

// The number stored in `BDG_TYPE` for an importable type text ("Badge" 0, "Code PIN" 1,
// "Autre" 2) and in `BDG_STATUT` for a status text ("Actif" 0 ... "Hors d'usage" 4), compared
// exactly with lstTextes; -1 for any other text (validation refuses those).
int BadgeTypeFromText(const QString& text);
int BadgeStatusFromText(const QString& text);

// Those texts in their order ("Badge", "Code PIN", "Autre"; "Actif" ... "Hors d'usage"), as the
// wizard offers them for the default type and status.
QStringList ImportableTypeTexts();
QStringList StatusTexts();

} // namespace tess
