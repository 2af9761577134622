// Writes this computer's database settings, as the database dialog shows them:
//   TessalineDatabaseSettings <server host> [<port>]   a shared Firebird server
//   TessalineDatabaseSettings ""                        the embedded engine (DatabaseLocal empty)
// The user comes from TESSALINE_DATABASE_USER (default SYSDBA) and the password from
// TESSALINE_DATABASE_PASSWORD: never from the command line, where any user of the machine
// could read it. TESSALINE_FIREBIRD_SERVER_ACCOUNT, when set, is written as
// DatabaseServerAccount: the account of a Firebird server of this computer other than firebird. TESSALINE_REGISTRY_DIR moves the machine settings as for every program.
#include "common/DatabaseMachineSettings.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    bool portOk = true;
    const int port = arguments.size() > 1 ? arguments.at(1).toInt(&portOk) : 0;
    // An empty host is the embedded engine, which has no port.
    const bool embedded = !arguments.isEmpty() && arguments.first().isEmpty();
    if (arguments.isEmpty() || arguments.size() > 2 || (embedded && arguments.size() > 1) ||
        !portOk || port < 0 || port > 65535) {
        std::fprintf(stderr,
                     "Usage: %s <server host> [<port>]\n"
                     "       %s \"\"   (the embedded engine: DatabaseLocal empty)\n"
                     "  TESSALINE_DATABASE_USER      database user (default SYSDBA)\n"
                     "  TESSALINE_DATABASE_PASSWORD  database password (required)\n",
                     argv[0], argv[0]);
        return 2;
    }
    const QString user = qEnvironmentVariable("TESSALINE_DATABASE_USER", QStringLiteral("SYSDBA"));
    if (!qEnvironmentVariableIsSet("TESSALINE_DATABASE_PASSWORD")) {
        std::fprintf(stderr, "TESSALINE_DATABASE_PASSWORD is not set\n");
        return 2;
    }
    const QString prefix = tess::DatabaseMachineSettings::ServerPrefix(arguments.first(), port);
    if (!tess::DatabaseMachineSettings::Write(
            prefix, user, qEnvironmentVariable("TESSALINE_DATABASE_PASSWORD"))) {
        std::fprintf(stderr, "The machine settings could not be written\n");
        return 1;
    }
    // The account of a server of this computer that is not `firebird`'s.
    const QString account = qEnvironmentVariable("TESSALINE_FIREBIRD_SERVER_ACCOUNT");
    if (!account.isEmpty() && !tess::DatabaseMachineSettings::WriteServerAccount(account)) {
        std::fprintf(stderr, "The machine settings could not be written\n");
        return 1;
    }
    std::printf("DatabaseLocal=%s DatabaseUser=%s DatabasePass=(enciphered)\n",
                prefix.toLocal8Bit().constData(), user.toLocal8Bit().constData());
    return 0;
}
