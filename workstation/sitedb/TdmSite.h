#pragma once

#include "workstation/sitedb/SiteConnectionSettings.h"
#include "workstation/sitedb/SiteSchemaSettings.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>

class QSqlTableModel;

namespace tess {

// The site database module: the one open site database of the workstation. It holds two
// connections to the same file, `ConnexionSite` (every statement of the site subsystem and of
// the named operations) and `IBDatabase1` (the statements of the live update, the command frame
// and the equipment diagnostic), opens and closes them for the operator session, probes and
// upgrades the schema at every open, reads and writes the `SITES` row, and creates and drops
// site database files. Nothing here shows a message: every operation reports by its result.
//
// A Qt connection belongs to the thread that opened it: another thread opens its own
// connection and takes the site's parameters through `CopyConnectionParams`.
class TdmSite : public QObject {
    Q_OBJECT

public:
    // Asked at every open, creation and drop, so that the current settings apply.
    using SettingsProvider = std::function<SiteConnectionSettings()>;

    // The connect options of every connection to a site database: site texts are ISO 8859-1.
    static constexpr const char* ConnectOptions = "ISC_DPB_LC_CTYPE=ISO8859_1";

    explicit TdmSite(QObject* parent = nullptr);
    TdmSite(SettingsProvider settings, const SiteSchemaSettings& schemaSettings,
            QObject* parent = nullptr);
    ~TdmSite() override;

    // The module is created before the application database module, which hands over its
    // settings afterwards.
    void SetSettingsProvider(SettingsProvider settings) { settings_ = std::move(settings); }
    // Controller key, access codes and first command key of new sites and of the upgrade.
    void SetSchemaSettings(const SiteSchemaSettings& settings) { schemaSettings_ = settings; }

    // --- the open site

    // Closes the open site, then connects both connections to the named site file of the data
    // folder and checks (and upgrades) its schema. 1 when the site is open; 0 otherwise, and
    // then no site is open: a name that is not a bare site file name, a connection or schema
    // failure, or a second connection that cannot attach.
    int OpenSite(const QString& fileName);
    // Closes both connections. Always 1.
    int CloseSite();
    bool IsSiteOpen() const;

    // Schema probe and upgrade of the connected site (see SiteSchemaUpgrade).
    bool CheckSchema();
    bool CheckVersionColumn();
    bool UpgradeSchema();
    bool CheckCommandKeyColumn();
    bool AddCommandKeyColumn();

    // Attaches `IBDatabase1` to the database `ConnexionSite` names; false (and closed) when it
    // cannot.
    bool AttachAdminConnection(const QString& path, const QString& user, const QString& password);
    void CloseAdminConnection();

    // Gives `target` the user name, password and database of the site connection; its other
    // parameters stay. The caller opens it. False when `target` is not a usable connection.
    bool CopyConnectionParams(QSqlDatabase& target) const;
    // A new connection of the calling thread with the site's connect options, for windows and
    // threads that keep a connection of their own (remove it with QSqlDatabase::removeDatabase).
    static QSqlDatabase AddSiteConnection(const QString& connectionName);

    // --- site files (the settings' location, user and password)

    // A full path no database answers to. Closes the open site.
    bool DrawNewSiteFileName(QString& path);
    // A new site database with its whole schema; `fileName` receives the bare name once one was
    // drawn. `ConnexionSite` stays connected to the new database.
    bool CreateSiteDatabase(QString& fileName);
    // 1 when dropped; `connected` 1 when the file could be attached. Closes the open site.
    int DropSiteDatabase(const QString& fileName, int& connected);

    // --- the SITES row of the database `ConnexionSite` is connected to

    // Appends the one row: name, creation time stamp (the one the application database keeps
    // for this site), the five free-field labels in the site's language and the product
    // version. 1 when written, 0 otherwise (a refused row included).
    int InsertSiteRecord(const QString& siteName, const QDateTime& creation);
    // The first row's name and creation time stamp. 1 when read, 0 otherwise (no row included).
    int ReadSiteRecord(QString& siteName, QDateTime& creation);
    // `EVENT_SOUND` of the first row. Throws TessalineError on a database failure.
    QString GetEventSound();

    // --- components other modules use directly

    QSqlDatabase& ConnexionSite() { return connexionSite_; }
    QSqlDatabase& IBDatabase1() { return ibDatabase1_; }
    // A query on `ConnexionSite`, renewed at every open.
    QSqlQuery& querySite() { return querySite_; }
    // The `SITES` table of `ConnexionSite` for the site dialog; closed (cleared) after each use
    // by this module.
    QSqlTableModel& cdsSite();

    // --- named operations: conventions, creations, sectors, zones, controllers, readers, modules
    // (implemented in TdmSiteOperations*.cpp)
    // [named-operations-1]

    // --- named operations: families, users, schedules, holiday groups, groups, identification
    // rows and identifiers (implemented in TdmSiteOperations*.cpp)
    // [named-operations-2]

private:
    // [named-operations-state]

    SiteConnectionSettings Settings() const;
    SiteSchemaSettings SchemaSettings() const { return schemaSettings_; }

    SettingsProvider settings_;
    SiteSchemaSettings schemaSettings_;
    QString connexionSiteName_;
    QString ibDatabase1Name_;
    QSqlDatabase connexionSite_;
    QSqlDatabase ibDatabase1_;
    QSqlQuery querySite_;
    std::unique_ptr<QSqlTableModel> cdsSite_;
    // What `CopyConnectionParams` hands on, kept apart from the connection objects so that
    // reading them never touches a connection.
    QString user_;
    QString password_;
    QString database_;
};

} // namespace tess
