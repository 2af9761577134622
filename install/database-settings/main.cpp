// Writes this computer's database settings, as the database dialog shows them:
//   TessalineDatabaseSettings <server host> [<port>]   a shared Firebird server
//   TessalineDatabaseSettings ""                        the embedded engine (DatabaseLocal empty)
// The user comes from TESSALINE_DATABASE_USER (default SYSDBA) and the password from
// TESSALINE_DATABASE_PASSWORD: never from the command line, where any user of the machine
// could read it. TESSALINE_FIREBIRD_SERVER_ACCOUNT, when set, is written as
// DatabaseServerAccount: the account of a Firebird server of this computer other than firebird.
// TESSALINE_SERVICE_DATABASE_USER, when set, is written as DatabaseServiceUser: the service's
// own Firebird user. TESSALINE_REGISTRY_DIR moves the machine settings as for every program.
//
// Two tasks of the installer, run as the service's account:
//   TessalineDatabaseSettings --service-login
//     writes the service's own login (TESSALINE_DATABASE_USER, TESSALINE_DATABASE_PASSWORD) in
//     the file only that account reads (ServiceDatabaseLogin).
//   TessalineDatabaseSettings --grant-service <database>
//     attaches <database> ("host/port:path") as TESSALINE_DATABASE_USER (its owner) and gives
//     TESSALINE_SERVICE_DATABASE_USER what the service needs on it (ServiceUserGrants). An
//     attachment the server did not answer in time is tried again (3 attempts); when none
//     went through the status is 75: nothing to mend, the step may be run again.
// And one of root's:
//   TessalineDatabaseSettings --database-folder <folder>
//     writes DatabaseFolder: the folder, as the server sees it, where every program names the
//     databases in place of the data folder (the suite's own instance keeps them in a folder of
//     its account alone); an empty <folder> leaves them in the data folder.
#include "common/DatabaseMachineSettings.h"
#include "common/ServiceDatabaseLogin.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/firebird/ServiceUserGrants.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <cstdio>
#include <ibase.h>
#include <unistd.h>

namespace {

int WriteServiceLogin() {
    const QString user = qEnvironmentVariable("TESSALINE_DATABASE_USER");
    if (!tess::ServiceUserGrants::IsPlainName(user) ||
        !qEnvironmentVariableIsSet("TESSALINE_DATABASE_PASSWORD")) {
        std::fprintf(stderr, "TESSALINE_DATABASE_USER (letters, digits and _) and "
                             "TESSALINE_DATABASE_PASSWORD are needed\n");
        return 2;
    }
    if (!tess::ServiceDatabaseLogin::Write(user,
                                           qEnvironmentVariable("TESSALINE_DATABASE_PASSWORD"))) {
        std::fprintf(stderr, "The service's login could not be written in %s\n",
                     tess::ServiceDatabaseLogin::File().toLocal8Bit().constData());
        return 1;
    }
    std::printf("Service login in %s: DatabaseUser=%s DatabasePass=(enciphered)\n",
                tess::ServiceDatabaseLogin::File().toLocal8Bit().constData(),
                user.toLocal8Bit().constData());
    return 0;
}

// Attempts of the attachment before the step stops: a busy computer's server may take longer
// than one attempt's bounds to start an engine for it.
constexpr int GrantAttempts = 3;
constexpr unsigned GrantPauseSeconds = 2;
// The status of a failure that nothing needs mending for: the server did not answer in time.
constexpr int NotAnsweredStatus = 75;

// The attachment failed as against a server that did not answer in time or whose connection
// broke: the same step may go through a moment later. Not a refusal, a wrong password or a
// missing file.
bool NotAnswered(const QString& problem, const QSqlError& error) {
    if (problem.contains(QStringLiteral("attachement non fait en")))
        return true;
    const qlonglong code = error.nativeErrorCode().toLongLong();
    for (const qlonglong transient :
         {isc_network_error, isc_net_connect_err, isc_net_read_err, isc_net_write_err,
          isc_connect_reject, isc_lost_db_connection})
        if (code == transient)
            return true;
    return false;
}

int GrantService(const QString& database) {
    const QString service = qEnvironmentVariable("TESSALINE_SERVICE_DATABASE_USER");
    if (!tess::ServiceUserGrants::IsPlainName(service)) {
        std::fprintf(stderr, "TESSALINE_SERVICE_DATABASE_USER: letters, digits and _ only\n");
        return 2;
    }
    tess::FirebirdEnvironment::Prepare();
    // An attachment slow to come (an engine slow to start) is said while it is waited for.
    tess::DatabaseAttachment::SetProgressTold(
        [](const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); });
    int status = 1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("grant-service"));
        db.setDatabaseName(database);
        db.setUserName(qEnvironmentVariable("TESSALINE_DATABASE_USER"));
        db.setPassword(qEnvironmentVariable("TESSALINE_DATABASE_PASSWORD"));
        QString problem;
        bool opened = false;
        bool notAnswered = false;
        for (int attempt = 1; attempt <= GrantAttempts && !opened; ++attempt) {
            if (attempt > 1) {
                std::fprintf(stderr, "%s: %s; attempt %d of %d in %u s\n",
                             database.toLocal8Bit().constData(), problem.toLocal8Bit().constData(),
                             attempt, GrantAttempts, GrantPauseSeconds);
                ::sleep(GrantPauseSeconds);
            }
            opened = tess::DatabaseAttachment::Open(db, problem);
            if (opened)
                break;
            notAnswered = NotAnswered(problem, db.lastError());
            if (problem.isEmpty())
                problem = db.lastError().text();
            // A refusal, a wrong password or a missing file fails the same way again.
            if (!notAnswered)
                break;
        }
        if (opened && tess::ServiceUserGrants::Grant(db, service, &problem))
            status = 0;
        else if (!opened && notAnswered)
            status = NotAnsweredStatus;
        db.close();
        if (status != 0)
            std::fprintf(stderr, "%s: the rights of %s could not be given: %s%s\n",
                         database.toLocal8Bit().constData(), service.toLocal8Bit().constData(),
                         problem.toLocal8Bit().constData(),
                         status == NotAnsweredStatus
                             ? "; the server did not answer in time, nothing to mend"
                             : "");
    }
    tess::DatabaseAttachment::SetProgressTold({});
    QSqlDatabase::removeDatabase(QStringLiteral("grant-service"));
    return status;
}

} // namespace

int WriteDatabaseFolder(const QString& folder) {
    if (!folder.isEmpty() && !folder.startsWith(QLatin1Char('/'))) {
        std::fprintf(stderr, "--database-folder: an absolute path, not %s\n",
                     folder.toLocal8Bit().constData());
        return 2;
    }
    if (!tess::DatabaseMachineSettings::WriteDatabaseFolder(folder)) {
        std::fprintf(stderr, "The machine settings could not be written\n");
        return 1;
    }
    std::printf("DatabaseFolder=%s\n", folder.toLocal8Bit().constData());
    return 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 1 && arguments.first() == QLatin1String("--service-login"))
        return WriteServiceLogin();
    if (arguments.size() == 2 && arguments.first() == QLatin1String("--grant-service"))
        return GrantService(arguments.at(1));
    if (arguments.size() == 2 && arguments.first() == QLatin1String("--database-folder"))
        return WriteDatabaseFolder(arguments.at(1));
    bool portOk = true;
    const int port = arguments.size() > 1 ? arguments.at(1).toInt(&portOk) : 0;
    // An empty host is the embedded engine, which has no port.
    const bool embedded = !arguments.isEmpty() && arguments.first().isEmpty();
    if (arguments.isEmpty() || arguments.size() > 2 || (embedded && arguments.size() > 1) ||
        !portOk || port < 0 || port > 65535) {
        std::fprintf(stderr,
                     "Usage: %s <server host> [<port>]\n"
                     "       %s \"\"   (the embedded engine: DatabaseLocal empty)\n"
                     "       %s --service-login\n"
                     "       %s --grant-service <database>\n"
                     "       %s --database-folder <folder>\n"
                     "  TESSALINE_DATABASE_USER      database user (default SYSDBA)\n"
                     "  TESSALINE_DATABASE_PASSWORD  database password (required)\n",
                     argv[0], argv[0], argv[0], argv[0], argv[0]);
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
    // The service's own Firebird user, whom the workstation gives its rights on new sites.
    const QString service = qEnvironmentVariable("TESSALINE_SERVICE_DATABASE_USER");
    if (!service.isEmpty() && !tess::DatabaseMachineSettings::WriteServiceUser(service)) {
        std::fprintf(stderr, "The machine settings could not be written\n");
        return 1;
    }
    std::printf("DatabaseLocal=%s DatabaseUser=%s DatabasePass=(enciphered)\n",
                prefix.toLocal8Bit().constData(), user.toLocal8Bit().constData());
    return 0;
}
