/*
 * Thin wrappers that start, await and end helper programs; the process work itself is left to
 * ProcessRunner and TitledWindowRegistry.
 */
#include "common/ProcessHelpers.h"

#include "common/platform/ProcessRunner.h"
#include "common/platform/TitledWindowRegistry.h"

#include <QCoreApplication>
#include <QDir>

namespace tess {

int KillCentralisationServerWindows(int waitMs) {
    return TitledWindowRegistry::EndOwners(CentralisationServerWindowTitle,
                                           {NotificationProgramName}, waitMs);
}

void StartNotificationProgram() {
    // The path is built from this program's own folder, so neither the working directory nor PATH
    // decides which executable starts.
    const QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath(NotificationProgramName);
    ProcessRunner::StartDetached(program);
}

bool RunHiddenAndWait(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment) {
    return ProcessRunner::RunAndWait(program, arguments, environment).Succeeded();
}

} // namespace tess
