/*
 * Gives the search window's texts by index from a constant UTF-8 table.
 */
#include "workstation/commands/FindCentralesTexts.h"

namespace tess {

QString FindCentralesTexts(int index) {
    // The entries follow the order of the enum in the header: index 11 must stay "OUI". A new text
    // needs its constant before the count and its entry at the same place.
    static const char* const texts[FindCentralesTextCount] = {
        "Erreur BD Centrales :",
        "Erreur BD identification :",
        "Erreur BD Connexion :",
        "Voulez-vous activer la centralisation des événements ?",
        "Attention le modèle est différent\\n de celui de la base de données",
        "Attention, un numéro JXR\\nest identique sur plusieurs centrales.",
        "Veuillez patienter, recherche des centrales en cours.",
        "Modification impossible,\\nla centrale n'est pas en configuration usine",
        "Centralisation adresse du PC :",
        "Configuration de la centrale en cours.",
        "Tessaline centrale ?",
        "OUI",
        "NON",
    };
    // A negative index, or 13 and above, gives an empty string.
    return index >= 0 && index < FindCentralesTextCount ? QString::fromUtf8(texts[index])
                                                        : QString();
}

} // namespace tess
