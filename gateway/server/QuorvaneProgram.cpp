#include "gateway/server/QuorvaneProgram.h"

#include "common/platform/ExceptionChain.h"
#include "common/platform/MessageSink.h"
#include "common/platform/TerminationSignals.h"
#include "common/texts/StringResources.h"
#include "gateway/server/ConsoleMessageSink.h"

#include <QCoreApplication>

namespace tess {

namespace {
const int AlreadyRunningText = 300;
}

QuorvaneProgram::QuorvaneProgram(MessageSink& messages, TForm_Quorvane::Options options)
    : messages_(messages), options_(std::move(options)),
      instance_(QString::fromLatin1(InstanceName)) {
    if (!options_.messages)
        options_.messages = &messages_;
}

QuorvaneProgram::~QuorvaneProgram() {
    Finish();
}

bool QuorvaneProgram::Start() {
    if (!instance_.Acquire()) {
        // No safe place for the lock is no running copy: the reason is told instead.
        if (!instance_.Problem().isEmpty()) {
            RefuseStart(instance_.Problem());
        } else {
            messages_.Information(StringResources::Localised(AlreadyRunningText));
        }
        return false;
    }
    form_ = std::make_unique<TForm_Quorvane>(options_);
    if (!form_->FormCreate()) {
        RefuseStart(form_->StartRefusal());
        return false;
    }
    return true;
}

void QuorvaneProgram::RefuseStart(const QString& reason) {
    // On standard error, never in a box: a box would wait for a button on a desktop nobody
    // may be looking at (a virtual display, a session started by a script), and the gateway
    // would seem to run on without its port. The service manager or the shell that started
    // it reads the line and the status.
    ConsoleMessageSink().Error(reason);
    exitCode_ = 1;
}

void QuorvaneProgram::InstallTerminationHandler() {
    termination_ = std::make_unique<TerminationSignals>();
    connect(termination_.get(), &TerminationSignals::Requested, this, [this] {
        if (form_)
            form_->FormClose();
        // Leaves every loop, the box of a second start included.
        QCoreApplication::exit(0);
    });
}

int QuorvaneProgram::Run() {
    // The handler comes before the instance check: a second start that shows its box must end
    // on SIGTERM too, and the database client's handler, in place by then, would keep it.
    InstallTerminationHandler();
    try {
        if (Start())
            QCoreApplication::exec();
    } catch (const std::exception& e) {
        // An error that reaches the top is shown, as the application's own error box does.
        messages_.Error(ExceptionChain(e).join('\n'));
        exitCode_ = 1;
    }
    Finish();
    return exitCode_;
}

void QuorvaneProgram::Finish() {
    if (form_)
        form_->FormClose();
    termination_.reset();
    form_.reset();
    if (instance_.IsHeld())
        instance_.Release();
}

} // namespace tess
