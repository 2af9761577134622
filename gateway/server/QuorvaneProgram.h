#pragma once

#include "common/platform/SingleInstance.h"
#include "gateway/server/TForm_Quorvane.h"

#include <QObject>
#include <memory>

namespace tess {

class MessageSink;
class TerminationSignals;

// The run of QuorvaneTessaline: one instance per user ("KORVAL_QUORVANE_TESSALINE"; a second
// start shows text 300 and ends), the hidden main form, the message loop, and the end: a
// termination signal (logout, `kill`, a service manager's stop) closes the form as its ordinary
// close does and leaves the loop.
class QuorvaneProgram : public QObject {
    Q_OBJECT
public:
    static constexpr char InstanceName[] = "KORVAL_QUORVANE_TESSALINE";
    static constexpr char Caption[] = "QuorvaneTessaline";

    QuorvaneProgram(MessageSink& messages, TForm_Quorvane::Options options = {});
    ~QuorvaneProgram() override;

    // False when another instance runs: text 300 was shown (always, whatever SupervMesg says,
    // as no setting is read yet) and nothing was made. False too when the gateway refuses to
    // start: no safe folder for its instance lock, or no supervision port (the reason goes to
    // standard error, with or without a desktop, and the exit code is 1). Else the form is
    // made and created.
    bool Start();
    // The termination handler, then Start and the message loop until the form is closed; the
    // exit code: 0 after a run or a second start, 1 when the gateway refused to start or an
    // error ended it. A termination signal ends the run at any point after the handler is in
    // place, while the box of a second start is shown too.
    int Run();
    // The form's closing (when it was made) and the release of the instance name.
    void Finish();

    TForm_Quorvane* Form() const { return form_.get(); }

private:
    void InstallTerminationHandler();
    // A start refused: its reason on standard error, exit code 1.
    void RefuseStart(const QString& reason);

    MessageSink& messages_;
    TForm_Quorvane::Options options_;
    SingleInstance instance_;
    int exitCode_ = 0;
    std::unique_ptr<TForm_Quorvane> form_;
    std::unique_ptr<TerminationSignals> termination_;
};

} // namespace tess
