#include "centralisation/OutageCause.h"

#include <QStringList>

#include <array>

namespace tess {

namespace {

struct Cause {
    // Any of these (lower case) in the message.
    QStringList keys;
    const char* french;
};

// In order: a message that names several causes takes the first. A read-only database before
// a shut-down one: "attempt to write a read-only database" is not a shutdown.
const std::array<Cause, 7>& Causes() {
    static const std::array<Cause, 7> causes{{
        {{QStringLiteral("read-only"), QStringLiteral("read only")},
         "base de données en lecture seule"},
        {{QStringLiteral("shutdown")}, "base de données arrêtée"},
        {{QStringLiteral("lock time-out"), QStringLiteral("deadlock"),
          QStringLiteral("update conflict"), QStringLiteral("lock conflict")},
         "verrou tenu par un autre programme"},
        {{QStringLiteral("no space left"), QStringLiteral("disk full"), QStringLiteral("i/o error"),
          QStringLiteral("error while trying to write")},
         "erreur d'écriture du disque"},
        {{QStringLiteral("lock manager")}, "erreur du gestionnaire de verrous"},
        {{QStringLiteral("network"), QStringLiteral("connection lost"),
          QStringLiteral("error reading data"), QStringLiteral("error writing data"),
          QStringLiteral("connection rejected"), QStringLiteral("failed to establish")},
         "connexion au serveur de bases de données perdue"},
        {{QStringLiteral("could not start transaction"), QStringLiteral("unable to commit"),
          QStringLiteral("invalid transaction handle"), QStringLiteral("invalid database handle")},
         "base de données injoignable"},
    }};
    return causes;
}

} // namespace

QString OutageCause::French(const QString& message) {
    const QString lower = message.toLower();
    for (const Cause& cause : Causes())
        for (const QString& key : cause.keys)
            if (lower.contains(key))
                return QString::fromUtf8(cause.french);
    return QStringLiteral("base de données en erreur");
}

} // namespace tess
