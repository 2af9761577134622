// The operator workstation: the program's parts (workstation/program) handed to its run, and the
// termination signals turned into its ordinary end.
#include "common/ProgramLanguage.h"
#include "common/QtMessageSink.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "common/platform/LocalTimeZone.h"
#include "common/platform/LogFile.h"
#include "common/platform/OpenFileLimit.h"
#include "common/platform/TerminationSignals.h"
#include "workstation/core/TessalineApplication.h"
#include "workstation/core/WorkstationApplication.h"
#include "workstation/program/WorkstationProgram.h"

int main(int argc, char** argv) {
    // A listening program: idle connections must not run it out of descriptors first.
    tess::RaiseOpenFileLimit();
    tess::SettleLocalTimeZone();
    tess::TessalineApplication app(argc, argv);
    // A refused lock folder is told in the program's language.
    tess::ProgramLanguage::SetUp();
    tess::FirebirdEnvironment::Prepare();
    tess::FirebirdEnvironment::SettleClientSignals();
    // An attachment slow to come (an engine slow to start on a busy computer) is written to the
    // log while the workstation waits for it.
    tess::DatabaseAttachment::SetProgressTold([](const QString& line) {
        tess::LogFile(tess::DataFolder() + QStringLiteral("Tessaline.log")).Append(line);
    });
    tess::QtMessageSink messages;
    app.SetMessageSink(&messages);

    tess::WorkstationProgram program(messages);
    tess::WorkstationApplication run(app, messages, program.Parts());
    program.Attach(run);

    // A logout, `kill`, `timeout` or a service manager's stop ends the run as a close of the
    // home window does, without its question.
    tess::TerminationSignals termination;
    QObject::connect(&termination, &tess::TerminationSignals::Requested, &app,
                     [&run] { run.EndOnRequest(); });
    return run.Run();
}
