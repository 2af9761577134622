/*
 * Builds the application database by running the installation script under `/bin/sh`, as the maker
 * function handed to `DatabaseTemplates`.
 */
#include "tests/support/ApplicationDatabaseTemplate.h"

#include "common/firebird/FirebirdEnvironment.h"
#include "tests/support/DatabaseTemplates.h"

#include <QProcess>

namespace tess::test {

QString ApplicationDatabaseTemplate(QString& error) {
    const QString script =
        QStringLiteral(TESSALINE_SOURCE_DIR "/install/install-application-database.sh");
    return DatabaseTemplates::Template(
        QStringLiteral("application"),
        [&script](const QString& folder, QString& failure) {
            QProcess process;
            // Error output joins standard output, so that `failure` below carries both.
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(QStringLiteral("/bin/sh"), {script, folder, FirebirdEnvironment::Root()});
            process.waitForFinished(60000);
            // The exit status comes first because an exit code means nothing after a crash. An
            // empty path goes back with the script's output as the reason.
            if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
                failure = QString::fromLocal8Bit(process.readAll());
                return QString();
            }
            return folder + QStringLiteral("/Tessaline.fdb");
        },
        error, {script, QStringLiteral(TESSALINE_SOURCE_DIR "/install/Tessaline.sql")});
}

} // namespace tess::test
