#include "common/platform/ProcessRunner.h"

#include <QProcess>

namespace tess {

ProcessRunner::Result ProcessRunner::Run(const Request& request) {
    Result result;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(request.environment);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(request.captureErrorOutput ? QProcess::SeparateChannels
                                                             : QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    if (request.standardInput.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(request.program, request.arguments);
    if (!process.waitForStarted(-1))
        return result;
    result.started = true;
    if (!request.standardInput.isEmpty()) {
        process.write(request.standardInput);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(request.timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    if (request.captureErrorOutput)
        result.errorOutput = process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

ProcessRunner::Result ProcessRunner::RunAndWait(const QString& program,
                                                const QStringList& arguments,
                                                const QProcessEnvironment& extraEnvironment,
                                                int timeoutMs) {
    Request request;
    request.program = program;
    request.arguments = arguments;
    request.environment = extraEnvironment;
    request.timeoutMs = timeoutMs;
    return Run(request);
}

bool ProcessRunner::StartDetached(const QString& program, const QStringList& arguments,
                                  qint64* pid) {
    return QProcess::startDetached(program, arguments, QString(), pid);
}

} // namespace tess
