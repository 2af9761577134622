// NotificationTessaline: the tray program that shows whether the centralisation service and its
// controllers are connected (notification/NotificationProgram).
#include "common/ProgramLanguage.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/DataFolder.h"
#include "notification/NotificationProgram.h"
#include "notification/SystemTrayIcon.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tess::ProgramLanguage::SetUp();
    // A second start ends at once, before anything is shown or opened.
    if (tess::NotificationProgram::AnotherInstanceRuns())
        return 0;
    tess::FirebirdEnvironment::Prepare();
    // The Firebird client takes SIGINT and SIGTERM at its first attachment; settled now, the
    // program's own handlers installed by the run stay in place.
    tess::FirebirdEnvironment::SettleClientSignals();

    tess::SystemTrayIcon tray;
    tess::TFormAccueil::Options options;
    options.dataFolder = tess::DataFolder();
    options.endEngineAfterStart = true;
    tess::NotificationProgram program(app, tray, options);
    return program.Run();
}
