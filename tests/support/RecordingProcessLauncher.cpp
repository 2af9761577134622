/*
 * Stands in for the launcher in tests: each request is stored before a result is chosen, so it is
 * recorded whatever the answer, and scripted results are used up from the front, one for each run.
 */
#include "tests/support/RecordingProcessLauncher.h"

namespace tess {

ProcessRunner::Result RecordingProcessLauncher::Run(const ProcessRunner::Request& request) {
    runs_.push_back(request);
    if (results_.empty())
        return Ended(0);
    ProcessRunner::Result result = results_.front();
    results_.pop_front();
    return result;
}

ProcessRunner::Result RecordingProcessLauncher::Ended(int exitCode, const QByteArray& errorOutput) {
    ProcessRunner::Result result;
    result.started = true;
    result.exitCode = exitCode;
    result.errorOutput = errorOutput;
    return result;
}

ProcessRunner::Result RecordingProcessLauncher::NotStarted() {
    return ProcessRunner::Result{};
}

} // namespace tess
