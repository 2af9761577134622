#pragma once

#include "common/firebird/CentralisationSettingsStore.h"
#include "common/firebird/LockFolderGuard.h"
#include "notification/NotificationTray.h"

#include <QSqlDatabase>
#include <QString>
#include <array>
#include <functional>

namespace tess {

// What the notification program reads once at its start, without a screen: the machine's
// database settings, the site named in Tessaline.ini, the site's controllers and which of them
// report to the service. Each failure is recorded as the pending start-up error (a later one
// replaces an earlier one); the window shows it once and then never contacts the service.
class NotificationStartup {
public:
    static constexpr int ControllerCount = CentralisationSettingsStore::ControllerCount;

    struct PendingError {
        int kind = NotificationTray::BalloonNone; // or NotificationTray::BalloonError
        QString text;
    };

    // Deciphers the stored password in place; on a failure leaves it and gives the reason.
    using Decipher = std::function<bool(QString& text, QString& reason)>;

    // `dataFolder` holds Tessaline.ini. The default decipher is the programs' shared password
    // cipher.
    explicit NotificationStartup(QString dataFolder, Decipher decipher = {});
    ~NotificationStartup();
    NotificationStartup(const NotificationStartup&) = delete;
    NotificationStartup& operator=(const NotificationStartup&) = delete;

    // Machine key `Software\KORVAL\TESSALINE\Database`, read-only: `DatabaseLocal`,
    // `DatabaseUser`, `DatabasePass`, each only when present.
    void ReadDatabaseRegistry();
    void DecryptDatabasePassword();
    // Section `Centralisation` of Tessaline.ini, then CheckIniPaths.
    bool ReadIniSettings();
    // Both `DatabasePath` and `DatabaseSite` must be given.
    bool CheckIniPaths();
    bool OpenDatabase();
    void CloseDatabase();
    // The reads are over for the program's run: nothing of the embedded engine stays open (the
    // lock folder let go, the engine ended), so the program goes on beside later workstations,
    // an upgrade or a removal without holding any file of the lock folder or any database.
    // Nothing is ended while the database is still attached (a lost folder's detachment that
    // waits for a folder the engine can use). No attachment can be made afterwards.
    void EndEngine();
    // `CENTRALES`: numbers outside 1 to 10 are ignored.
    bool ReadControllerLabels();
    // `MONIT_CENT` of `CONNEXION`: letter n not "N" ticks present controller n. A site without
    // the row (a new site) ticks nothing and is no error; a text shorter than ten letters ticks
    // what it holds and is one.
    bool ReadMonitoredControllers();

    void SetPendingError(int kind, const QString& text);
    const PendingError& Pending() const { return pending_; }
    bool HasPendingError() const { return pending_.kind != NotificationTray::BalloonNone; }
    void ClearPendingError() { pending_ = {}; }

    const QString& DatabaseLocal() const { return databaseLocal_; }
    const QString& DatabaseUser() const { return databaseUser_; }
    const QString& DatabasePath() const { return databasePath_; }
    const QString& DatabaseSite() const { return databaseSite_; }
    // The database string: DatabaseLocal + the site file inside DatabasePath.
    QString DatabaseName() const;
    bool IsDatabaseOpen() const;

    const CentralisationSettingsStore::Controllers& Controllers() const { return controllers_; }
    // Controller n (1-10) is present in the site.
    bool IsPresent(int controller) const;
    // The tick of controller n's box as `MONIT_CENT` gives it.
    bool IsMonitored(int controller) const;

private:
    // The lock folder checked before each read: true once it was lost (the connection is then
    // closed, and opened again only through a folder that passes the checks).
    bool LockFolderLost();

    LockFolderGuard lockFolder_;
    QString dataFolder_;
    Decipher decipher_;
    QString connectionName_;
    QString databaseLocal_;
    QString databaseUser_;
    QString databasePass_;
    QString databasePath_;
    QString databaseSite_;
    CentralisationSettingsStore::Controllers controllers_;
    std::array<bool, ControllerCount> monitored_{};
    PendingError pending_;
};

} // namespace tess
