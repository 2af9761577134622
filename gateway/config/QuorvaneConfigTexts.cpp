/*
 * Holds the fixed texts in one list built on the first call, whose order must match the Index
 * enumeration.
 */
#include "gateway/config/QuorvaneConfigTexts.h"

namespace tess::QuorvaneConfigTexts {

const QStringList& All() {
    static const QStringList texts = {
        QStringLiteral("Erreur lors du chargement du fichier .ini :\n"),
        QStringLiteral("Erreur lors de l'écriture du port dans la base de registre :\n"),
        QStringLiteral("Etes-vous sûr(e) de vouloir activer Quorvane ?"),
        QStringLiteral("Erreur lors de la lecture du port dans la base de registre :\n"),
        QStringLiteral("Erreur lors du chargement du fichier .ini :\n"),
    };
    return texts;
}

QString Text(int index) {
    // The range is checked first because QList::at requires a valid index; -1 or 5 gives an empty
    // text.
    return index >= 0 && index < All().size() ? All().at(index) : QString();
}

} // namespace tess::QuorvaneConfigTexts
