/*
 * Runs an external program with one parameter and emits Terminated when it has ended or could not
 * start. Both cases lead to Finish, where terminated_ keeps the signal to a single emission.
 */
#include "workstation/commands/ThreadSuperviseur.h"

#include "common/platform/ProcessRunner.h"

namespace tess {

ThreadSuperviseur::ThreadSuperviseur(QString program, QString parameter, QObject* parent)
    : QObject(parent), program_(std::move(program)), parameter_(std::move(parameter)) {
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    // The supervisor outlives attachments of this program: it is handed none of its files.
    process_.setChildProcessModifier(&ProcessRunner::CloseInheritedDescriptors);
    connect(&process_, &QProcess::finished, this, &ThreadSuperviseur::Finish);
    // Qt sends no finished signal when a program fails to start, but does after a crash, so only
    // this error is handled.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Finish();
    });
}

void ThreadSuperviseur::Start() {
    process_.start(program_, {parameter_});
}

// Blocks the caller for up to twice waitMs: once after terminate, once after kill.
void ThreadSuperviseur::End(int waitMs) {
    if (!IsRunning())
        return;
    process_.terminate();
    if (!process_.waitForFinished(waitMs)) {
        process_.kill();
        process_.waitForFinished(waitMs);
    }
}

void ThreadSuperviseur::Finish() {
    if (terminated_)
        return;
    terminated_ = true;
    emit Terminated();
}

} // namespace tess
