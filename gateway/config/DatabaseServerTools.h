#pragma once

#include "common/platform/ProcessRunner.h"
#include "gateway/config/AdministratorPasswordChange.h"
#include "gateway/config/DatabaseToolSettings.h"

#include <QStringList>

namespace tess {

class ProcessLauncher;

// The database server switch made on saving, three runs in this order, each waited for:
// 1. `systemctl stop <unit>` and 2. `systemctl disable <unit>`: the maker's own server instance
//    stopped and kept from starting again, run directly when this program runs as root, else
//    through the elevation helper (`pkexec /usr/bin/systemctl stop Korval`);
// 3. the administrator's password of the standard server changed on the server itself, not
//    elevated (the administrator's credentials suffice), over an attachment the Firebird
//    server's gate has checked (`AdministratorPasswordChange`): nothing is sent while another
//    account holds the server's port, no statement once the connection leads to another
//    account, and no password is ever an argument or a tool's input.
// A run that cannot start (tool or helper missing, elevation refused), or that fails, is kept
// as a failure and the next run goes on; the caller shows them together at the end.
class DatabaseServerTools {
public:
    // pkexec's codes for an elevation dismissed or not authorised.
    static constexpr int ElevationDismissed = 126;
    static constexpr int ElevationRefused = 127;

    DatabaseServerTools(
        ProcessLauncher& launcher, DatabaseToolSettings settings, bool runningAsRoot,
        AdministratorPasswordChange::Changer changer = AdministratorPasswordChange::OnServer);

    // True when this process runs as root, which needs no elevation.
    static bool RunningAsRoot();

    // Runs 1 and 2.
    void RemoveDatabaseService();
    // Run 3.
    void ChangeAdministratorPassword();

    // One text a failed run: what it was for, why it failed, and what the tool said (every
    // password in it masked).
    const QStringList& Failures() const { return failures_; }
    // The failures under one heading, empty when every run succeeded.
    QString FailureReport() const;

    // The runs as they are started (public for the tests).
    ProcessRunner::Request ServiceRequest(const QString& verb) const;
    AdministratorPasswordChange::Request PasswordRequest() const;
    // The standard server's security database: on 127.0.0.1, at the port of the settings.
    QString ServerDatabase() const;
    // A full path to an existing executable file; else why not.
    static bool ToolReady(const QString& path, QString* reason);

private:
    void RunServiceVerb(const QString& verb, const QString& purpose);
    void Fail(const QString& purpose, const QString& reason, const QString& toolOutput = {});
    QString Masked(QString text) const;

    ProcessLauncher& launcher_;
    DatabaseToolSettings settings_;
    bool runningAsRoot_;
    AdministratorPasswordChange::Changer changer_;
    QStringList failures_;
};

} // namespace tess
