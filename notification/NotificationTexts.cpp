/*
 * Holds the French source texts in one list and hands them out by position, translated at the
 * moment of the call. The list itself stays in French, so Text must be used for what the operator
 * reads.
 */
#include "notification/NotificationTexts.h"

#include "common/texts/TextTranslation.h"

namespace tess::NotificationTexts {

const QStringList& All() {
    // The position of a text is its only key: it must match the Index enum in the header, so a
    // text inserted in the middle shifts those after it. Controller 3, for example, is 10 + 3 - 1
    // = 12, "Centrale 3". Built at the first call and kept, so the returned reference stays valid.
    static const QStringList texts = {
        QStringLiteral("Erreur lecture identifications BD"),
        QStringLiteral("Erreur lors du décryptage du mot de passe BD"),
        QStringLiteral("Notice légale : "),
        QStringLiteral("Version :"),
        QStringLiteral("Tessaline, centralisation événements"),
        QStringLiteral("BD erreur Centrales"),
        QStringLiteral("BD erreur Connexion"),
        QStringLiteral("Erreur ouverture BD site"),
        QStringLiteral("Erreur paramètres Tessaline.ini"),
        QStringLiteral("Erreur fichier Tessaline.ini"),
        QStringLiteral("Centrale 1"),
        QStringLiteral("Centrale 2"),
        QStringLiteral("Centrale 3"),
        QStringLiteral("Centrale 4"),
        QStringLiteral("Centrale 5"),
        QStringLiteral("Centrale 6"),
        QStringLiteral("Centrale 7"),
        QStringLiteral("Centrale 8"),
        QStringLiteral("Centrale 9"),
        QStringLiteral("Centrale 10"),
        QStringLiteral("Tessaline, erreur connexion serveur centralisation"),
        QStringLiteral("Erreur connexion serveur centralisation"),
        QStringLiteral("Tessaline, serveur état arrêt"),
        QStringLiteral("perte de connexion"),
        QStringLiteral("connectée"),
        QStringLiteral("déconnectée"),
        QStringLiteral("Tessaline, perte connexion centrale(s)"),
        QStringLiteral("Perte de connexion centrale(s)"),
        QStringLiteral("Tessaline, serveur état marche"),
    };
    return texts;
}

QString Text(int index) {
    // value() gives an empty string for an index outside the list, where at() would require a
    // valid one.
    return TextTranslation::Localised(All().value(index));
}

} // namespace tess::NotificationTexts
