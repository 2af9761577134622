/*
 * Puts together the text for a failed database connection, in a long form with the engine's error
 * and a short form without it. Both start from the same headline and let a refusal replace
 * everything else. ServerAway gives both the line about a silent server and words it by whether
 * that server is on this computer.
 */
#include "workstation/core/ApplicationConnectionError.h"

#include "common/firebird/DatabaseAttachment.h"
#include "common/net/ServerAccountGate.h"
#include "common/platform/DataFolder.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"

#include <QDir>

namespace tess {

namespace {

// lstTextes: "Echec de connexion à la base de données de l'application".
constexpr int TextApplicationDatabaseFailed = 32;

} // namespace

QString ApplicationConnectionError::Message(qint32 code, const QString& engineText,
                                            const QString& refusal, const QString& serverAway) {
    const QString headline = MessageTable::Textes(TextApplicationDatabaseFailed);
    if (!refusal.isEmpty())
        return headline + QStringLiteral("\n\n") + refusal;
    const QString away =
        serverAway.isEmpty() ? QString() : ServerAway(serverAway) + QStringLiteral("\n\n");
    // The code goes into the translated sentence before the engine's text is joined on, so a
    // percent sign in that text is not taken for a marker.
    return headline + QStringLiteral("\n\n") + away +
           TextTranslation::Localised(QString::fromUtf8("Erreur de base de données %1")).arg(code) +
           QStringLiteral("\n\n") + engineText;
}

QString ApplicationConnectionError::State(const QString& refusal, const QString& serverAway) {
    const QString headline = MessageTable::Textes(TextApplicationDatabaseFailed);
    if (!refusal.isEmpty())
        return headline + QStringLiteral("\n\n") + refusal;
    if (!serverAway.isEmpty())
        return headline + QStringLiteral("\n\n") + ServerAway(serverAway);
    return headline;
}

QString ApplicationConnectionError::ServerAway(const QString& database) {
    const std::optional<DatabaseAttachment::Server> server = DatabaseAttachment::ServerOf(database);
    // A string that yields no server is shown whole, as there is no host and port to name.
    const QString name =
        server ? QStringLiteral("%1/%2").arg(server->host).arg(server->port) : database;
    // A server whose address is unknown is treated like a remote one: the start commands are given
    // only when the address is known to be this computer's.
    if (!server || !server->address || !ServerAccountGate::IsThisComputer(*server->address))
        return TextTranslation::Localised(
                   QString::fromUtf8("Le serveur de bases de données %1 ne répond pas. Tessaline "
                                     "se connecte seul dès qu'il répond."))
            .arg(name);
    // One arg call fills both markers, so a %2 within the name would not be replaced by the
    // folder.
    return TextTranslation::Localised(
               QString::fromUtf8(
                   "Le serveur de bases de données %1 ne répond pas : l'instance Firebird de "
                   "Tessaline est peut-être arrêtée. Un administrateur la démarre par "
                   "« systemctl start tessaline-firebird.socket », ou sans systemd par "
                   "« install/install-firebird-instance.sh %2 » dans le dossier de Tessaline, en "
                   "root. Tessaline se connecte seul dès qu'il répond."))
        .arg(name, QDir::cleanPath(DataFolder()));
}

} // namespace tess
