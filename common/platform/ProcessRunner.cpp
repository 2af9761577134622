#include "common/platform/ProcessRunner.h"

#include <QProcess>

namespace tess {

ProcessRunner::Result ProcessRunner::RunAndWait(const QString& program,
                                                const QStringList& arguments,
                                                const QProcessEnvironment& extraEnvironment,
                                                int timeoutMs) {
    Result result;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extraEnvironment);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return result;
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

bool ProcessRunner::StartDetached(const QString& program, const QStringList& arguments,
                                  qint64* pid) {
    return QProcess::startDetached(program, arguments, QString(), pid);
}

} // namespace tess
