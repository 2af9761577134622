#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tess {

// Title of the notification program's main window, under which it registers itself.
inline const QString CentralisationServerWindowTitle =
    QStringLiteral("Tessaline serveur centralisation");

// The file name of the notification program: a process registered under the title above is a
// running notification program only when its executable bears this name.
inline const QString NotificationProgramName = QStringLiteral("NotificationTessaline");

// Ends every running notification program: the processes registered under the title above
// whose executable is our NotificationTessaline. Each is given a bounded wait; one that cannot
// be ended is left, and the function returns in every case. Returns the number ended.
int KillCentralisationServerWindows(int waitMs = 3000);

// Starts NotificationTessaline from this program's own folder, hidden, without waiting and
// without checking the result.
void StartNotificationProgram();

// Runs a program with its argument list (never a command line through a shell) and an optional
// extra environment (how secrets reach a tool), waits for its end and answers true only when it
// started and its exit code is 0.
bool RunHiddenAndWait(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment = {});

} // namespace tess
