/*
 * Runs the `gfix` tool as a child process to close, reopen and check a database file. The public
 * methods only choose the arguments; RunGfix sets the login variables, waits in a nested event
 * loop and turns the outcome into a bool and a text. A run counts as good when the tool exits
 * normally with code zero, and Validate asks for silence as well.
 */
#include "tests/support/DatabaseShutdown.h"

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace tess::test {

namespace {
constexpr int GfixLimitMs = 30000;
} // namespace

bool DatabaseShutdown::ShutDown(const QString& file, QString& error, const QString& password) {
    return RunGfix({QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"),
                    QStringLiteral("0"), file},
                   error, nullptr, password);
}

bool DatabaseShutdown::BringOnline(const QString& file, QString& error, const QString& password) {
    return RunGfix({QStringLiteral("-online"), file}, error, nullptr, password);
}

bool DatabaseShutdown::Validate(const QString& file, QString& report, const QString& password) {
    // `report` is passed as both error and output: after a failed run it holds the error text,
    // after a good one the trimmed output.
    if (!RunGfix({QStringLiteral("-validate"), QStringLiteral("-full"),
                  QStringLiteral("-no_update"), file},
                 report, &report, password))
        return false;
    // A clean database: gfix says nothing.
    return report.isEmpty();
}

bool DatabaseShutdown::RunGfix(const QStringList& arguments, QString& error, QString* output,
                               const QString& password) {
    QProcess gfix;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Embedded, the engine checks no password; a server does.
    environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    if (password.isEmpty())
        environment.remove(QStringLiteral("ISC_PASSWORD"));
    else
        environment.insert(QStringLiteral("ISC_PASSWORD"), password);
    gfix.setProcessEnvironment(environment);
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    // A program that cannot be started emits errorOccurred but never finished, so both signals
    // must end the loop.
    QObject::connect(&gfix, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&gfix, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(GfixLimitMs, &loop, &QEventLoop::quit);
    gfix.start(QStringLiteral("gfix"), arguments);
    // A failed start may already have been signalled inside start(); a quit before exec() is lost,
    // and the loop would then run until the timer.
    if (gfix.state() != QProcess::NotRunning)
        loop.exec();
    if (gfix.state() != QProcess::NotRunning) {
        gfix.kill();
        gfix.waitForFinished();
        error = QStringLiteral("gfix did not end");
        return false;
    }
    const QString said = QString::fromLocal8Bit(gfix.readAll()).trimmed();
    if (gfix.exitStatus() != QProcess::NormalExit || gfix.exitCode() != 0) {
        error = QStringLiteral("gfix %1: %2 %3")
                    .arg(arguments.join(QLatin1Char(' ')), gfix.errorString(), said);
        return false;
    }
    if (output)
        *output = said;
    return true;
}

} // namespace tess::test
