#include "workstation/core/ApplicationConnectionError.h"

#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"

namespace tess {

namespace {

// lstTextes: "Echec de connexion à la base de données de l'application".
constexpr int TextApplicationDatabaseFailed = 32;

} // namespace

QString ApplicationConnectionError::Message(qint32 code, const QString& engineText,
                                            const QString& refusal) {
    const QString headline = MessageTable::Textes(TextApplicationDatabaseFailed);
    if (!refusal.isEmpty())
        return headline + QStringLiteral("\n\n") + refusal;
    return headline + QStringLiteral("\n\n") +
           TextTranslation::Localised(QString::fromUtf8("Erreur de base de données %1")).arg(code) +
           QStringLiteral("\n\n") + engineText;
}

QString ApplicationConnectionError::State(const QString& refusal) {
    const QString headline = MessageTable::Textes(TextApplicationDatabaseFailed);
    return refusal.isEmpty() ? headline : headline + QStringLiteral("\n\n") + refusal;
}

} // namespace tess
