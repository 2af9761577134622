#pragma once

#include "common/platform/ProcessLauncher.h"

#include <deque>
#include <vector>

namespace tess {

// Starts nothing: records every request (program, arguments, environment, input) in order and
// answers the scripted results in order, then "started, ended with 0".
class RecordingProcessLauncher : public ProcessLauncher {
public:
    ProcessRunner::Result Run(const ProcessRunner::Request& request) override;

    void ScriptResult(ProcessRunner::Result result) { results_.push_back(std::move(result)); }
    static ProcessRunner::Result Ended(int exitCode, const QByteArray& errorOutput = {});
    static ProcessRunner::Result NotStarted();

    const std::vector<ProcessRunner::Request>& Runs() const { return runs_; }

private:
    std::vector<ProcessRunner::Request> runs_;
    std::deque<ProcessRunner::Result> results_;
};

} // namespace tess
