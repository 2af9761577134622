#pragma once

#include <QHash>
#include <QString>

namespace tess {

// How one centralisation server differs from the service `Service_Tessaline`: the service
// itself (`Service()`, every field at its default) or the workstation's in-process server
// (`InProcess`), which runs the same classes with its own texts, a fixed registry read and no
// supervision updates or forwarding. Set once, before the server's threads start, and read-only
// afterwards (the database thread reads it while decoding).
struct ServerVariant {
    // The service reads `StrLangue` from its fixed language file at each `ServiceStart`; the
    // in-process server writes French only and reads no language code.
    bool readsLanguageFile = true;
    // The service reads the machine's database settings and deciphers the password at each
    // start sequence; the in-process server once, when it starts, for its whole life.
    bool readsRegistryOnce = false;
    // The service updates the supervision tables and sends the gateway its event records.
    bool forwards = true;

    // Words by service text number that replace the string resources' (log lines and labels).
    QHash<int, QString> texts;
    // Not-found labels of the label lookups, by the lookup's prefix text number: the prefix and
    // the suffix words that replace the prefix text and " erreur" (text 222).
    QHash<int, QString> notFoundPrefixes;
    QHash<int, QString> notFoundSuffixes;

    // Language of the event catalogue's labels (0 French, 1000 Spanish); -1: the log's.
    int catalogueLanguageOffset = -1;
    // The identifier type of a short frame is always named by the French `LIB_NOM_EV`.
    bool identifierTypeInFrench = false;
    // Label of a keypad module ("MOD" object of type 1): empty for the service's "Clavier "
    // without number, else this prefix followed by the module number.
    QString keypadModulePrefix;

    static ServerVariant Service() { return {}; }
    // The workstation's server: French texts, the catalogue in the workstation's language (its
    // identifier types in French), "Centrale " and the module number for a keypad module,
    // "Lect. " before the number of a reader that is not found, the registry read once, no
    // supervision updates and no forwarding. The caller adds its own words to `texts` and
    // `notFoundSuffixes`.
    static ServerVariant InProcess(int catalogueLanguageOffset);
};

} // namespace tess
