#pragma once

#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/EquipmentNumber.h"
#include "workstation/sitedb/SiteConnectionSettings.h"
#include "workstation/sitedb/SiteOperator.h"
#include "workstation/sitedb/SiteSchemaSettings.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <set>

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
    // The site opened by `OpenSite` and not closed since: both attachments answer
    // (`AttachmentProbe`). True while no site is open.
    bool SiteAnswers() const;
    // An open site whose attachments went with their server: both connections opened again on
    // the same file (its schema was checked at the open); true when they answer afterwards.
    // While they cannot be, the site stays open to this module, its connections closed, and
    // the next call tries again.
    bool ReattachSite();
    // Makes the open site one of the databases `outage` probes and attaches again (its server
    // asked first off the window's thread, with the open site's file, user and password); the
    // module must outlive the outage's use of it (the application module goes first).
    void JoinOutage(WorkstationOutage& outage);
    // Open, and the lock folder of the embedded engine checked just now (a folder lost closes
    // the site first): what a write asks before it goes.
    bool IsWritable();

    // Schema probe and upgrade of the connected site (see SiteSchemaUpgrade).
    bool CheckSchema();
    bool CheckVersionColumn();
    bool UpgradeSchema();
    bool CheckCommandKeyColumn();
    bool AddCommandKeyColumn();
    // Gives the service's own Firebird user (when the installer made one) what it lacks on the
    // open site, as its owner: a site made, restored or upgraded here is one the service then
    // opens. A refusal leaves the site open; the service tells its own.
    void GrantServiceUser();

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
    // The session operator whose sectors filter the lists (see SiteOperationSupport). Without
    // a provider no operator is known and the filtered lists show nothing.
    void SetOperatorProvider(SiteOperatorProvider provider) {
        operatorProvider_ = std::move(provider);
    }

    // Results: "code" operations return 0, the driver's error code or -1; "flag" operations
    // true on success. Out values are written through references and are meaningful only
    // after a successful result. Every operation needs an open site.

    // Creations: the first free number of the entity through the schema's procedure, in a
    // transaction of its own, with the default label in the site language. The out number is
    // 0 when none is free (-1 for families, numbered from 0), which is still a success.
    // Code results:
    int CreateSector(qint32& id);
    int CreateApbZone(qint32& id, qint32 highest);
    // Flag results:
    bool CreateFamily(qint32& id);
    // The new user's detail row is added in the same transaction (`AddUserInfoRow`): both
    // rows or none. False, with the number 0, when the detail row is refused or no number is
    // free.
    bool CreateUser(qint32& number);
    bool CreateUserSchedule(qint32& id);
    bool CreateAutomationSchedule(qint32& id);
    bool CreateHolidayGroup(qint32& id);
    bool CreateReaderGroup(qint32& id, qint32 highest);
    bool CreateOutputGroup(qint32& id);
    bool CreateLiftGroup(qint32& id);

    // Sectors (1 to 32; sector n is bit n - 1 of a mask) and anti-passback zones.
    int CountSectors(qint32& count);
    // The sectors the session operator sees, by id: label with the id.
    int ListSectors(TextObjectList& list);
    // Validity index 0 "O" (valid), 1 "N" (not valid), any other "E" (valid but excluded).
    // False also when no sector has that id.
    bool UpdateSector(qint32 id, const QString& label, qint32 validityIndex);
    bool DeleteSector(qint32 id);
    int CountApbZones(qint32& count);
    // Every zone by id (zones have no sector filter): label with the id.
    int ListApbZones(TextObjectList& list);
    // True when a zone exists whose validity letter is not an upper-case "N"; false when none
    // does or on any failure (an empty letter included).
    bool HasValidApbZone();
    bool DeleteApbZone(qint32 id);
    // The select of the zone rows (id, label, validity) with `op`'s reader-wise sector clause
    // (its two mask values appended to `values`), without an order.
    static QString ApbZoneRowsStatement(const SiteOperator& op, QVariantList& values);

    // Controllers.
    struct _IDCentrale {
        qint32 number = 0; // CONFIG_NUM
        QString reference; // CONFIG_REF, the model number such as "6150"
    };
    // A new controller row with its daylight-saving dates of this year (the last Sundays of
    // March and October); every other column takes its default. Code.
    int AddController(ControllerNumber number, const QString& reference);
    int AddController(ControllerNumber number, const QString& reference, const QDate& today);
    static QDate SummerTimeChange(int year);
    static QDate WinterTimeChange(int year);
    int DeleteController(ControllerNumber number);
    // Adds every controller number to `numbers` (not emptied first). Code.
    int ListControllerNumbers(std::set<qint32>& numbers);
    // Appends one record per controller by number (the list is not emptied first). Code.
    int ListControllers(QList<_IDCentrale>& list);
    // `reference` stays unchanged when there is no such controller. Code.
    int GetControllerReference(ControllerNumber number, QString& reference);
    // The readers and input/output modules that name the controller, counted together; false
    // when the count could not be read.
    bool CountControllerEquipment(ControllerNumber number, qint32& count);

    // Readers (see ComputeReaderNumber).
    bool AddReader(ReaderModuleKind kind, ControllerNumber controller, BusNumber bus,
                   ReaderNumber number, const QString& label);
    // Copies every setting of reader `source` to a new reader; true (nothing written) when the
    // source does not exist.
    bool CloneReader(ReaderNumber source, ControllerNumber controller, BusNumber bus,
                     ReaderNumber number, const QString& label);
    bool DeleteReader(ReaderNumber number);
    bool CountReaders(qint32& count);
    // The readers of one bus by number: label with kind x 1000 + reader number.
    bool ListBusReaders(ControllerNumber controller, BusNumber bus, TextObjectList& list);
    // Adds reader number div 2 of each reader of the bus to `values` (not emptied first).
    bool GetUsedReaderAddresses(ControllerNumber controller, BusNumber bus,
                                std::set<qint32>& values);

    // Input/output modules (`VXM_ID` = (controller - 1) x 64 + (bus - 1) x 16 + address) and
    // their eight outputs (module id x 8 + 1 to 8).
    // Empties `addresses`, then adds the address of each module of the bus.
    bool GetUsedVxmAddresses(ControllerNumber controller, BusNumber bus,
                             std::set<qint32>& addresses);
    // The modules of one bus by address: the address in decimal with the module id.
    bool ListBusVxmModules(ControllerNumber controller, BusNumber bus, TextObjectList& list);
    bool AddVxmModule(ControllerNumber controller, BusNumber bus, qint32 address);
    bool DeleteVxmModule(ControllerNumber controller, BusNumber bus, qint32 address);
    // The module's eight output rows, labelled "Sortie " (Spanish "Salida ") and the output
    // number; stops at the first refused row, the rows before it staying.
    bool CreateVxmOutputs(qint32 moduleId, char kindLetter);
    bool DeleteVxmOutputs(qint32 moduleId);

    // --- named operations: families, users, schedules, holiday groups, groups, identification
    // rows and identifiers (implemented in TdmSiteOperations*.cpp)
    // [named-operations-2]
    // Deleting a schedule, a holiday group, a group or a user removes the row and what belongs
    // to it in one transaction: both go, or neither does.

    // Families (0 to 99).
    bool CountFamilies(qint32& count);
    // The families whose sectors meet the session operator's and lie inside them (operator 1:
    // all), by label: label with the id.
    bool ListFamilies(TextObjectList& list);
    bool DeleteFamily(qint32 id);

    // Users (1 to 10000) and their detail rows.
    bool AddUserInfoRow(qint32 number);
    bool DeleteUser(qint32 number);
    // The user's two rows deleted, his personal codes deleted and his other identifiers freed
    // (status 0), all in one transaction: a refused step leaves the user and his identifiers
    // as they were, and no identifier keeps the number of a deleted user.
    bool DeleteUserWithIdentifiers(qint32 number);
    bool CountUsers(qint32& count);
    // Every user but `excluded` whose sectors meet `sectorMask` (for every operator, operator 1
    // too): "surname first name", or the label when there is no surname, with the number.
    bool ListOtherUsers(qint32 excluded, qint32 sectorMask, TextObjectList& list);
    // A null, invalid or day-zero (30 December 1899, midnight) date leaves its column as it is.
    bool UpdateUserLabelAndValidity(qint32 number, const QString& label, const QDateTime& validFrom,
                                    const QDateTime& expiry);
    // True when the user exists and his sectors meet `sectorMask`; false otherwise or on any
    // failure.
    bool IsUserInSectors(qint32 number, qint32 sectorMask);

    // User schedules (1 to 128) with their steps, automation schedules (1 to 100) with their
    // steps, holiday groups (1 to 100) with their periods.
    bool CountUserSchedules(qint32& count);
    // The schedules whose sectors meet the session operator's (operator 1: all), by label.
    bool ListUserSchedules(TextObjectList& list);
    bool DeleteUserSchedule(qint32 id);
    bool DeleteUserScheduleSteps(qint32 id);
    bool CountAutomationSchedules(qint32& count);
    // Every automation schedule, whatever the operator's sectors, by label.
    bool ListAutomationSchedules(TextObjectList& list);
    bool DeleteAutomationSchedule(qint32 id);
    bool DeleteAutomationScheduleSteps(qint32 id);
    bool CountHolidayGroups(qint32& count);
    // The holiday groups whose sectors meet the session operator's (operator 1: all), by label.
    bool ListHolidayGroups(TextObjectList& list);
    bool DeleteHolidayGroup(qint32 id);
    bool DeleteHolidayGroupPeriods(qint32 id);

    // Reader groups, output groups and lift groups with their members.
    bool CountReaderGroups(qint32& count);
    // The reader groups with members, each of whose readers lies within the session
    // operator's sectors (operator 1: every group with members), by id.
    bool ListReaderGroups(TextObjectList& list);
    // The select of the reader group rows (id, label, validity) with `op`'s member-wise sector
    // clause (its two mask values appended to `values`), without an order.
    static QString ReaderGroupRowsStatement(const SiteOperator& op, QVariantList& values);
    bool DeleteReaderGroup(qint32 id);
    bool DeleteReaderGroupMembers(qint32 id);
    bool CountOutputGroups(qint32& count);
    // Every output group by id (output groups have no sectors).
    bool ListOutputGroups(TextObjectList& list);
    bool DeleteOutputGroup(qint32 id);
    bool DeleteOutputGroupMembers(qint32 id);
    bool CountLiftGroups(qint32& count);
    // The lift groups with members, each of whose readers meets the session operator's
    // sectors (operator 1: every group with members), by id.
    bool ListLiftGroups(TextObjectList& list);
    bool DeleteLiftGroup(qint32 id);
    bool DeleteLiftGroupMembers(qint32 id);

    // Controller identification rows and the TCP/IP letters of `CONNEXION`. These report
    // nothing: a failure leaves the rows as they were.
    // Clears the controller's codes, identity, addresses and cipher text, network "LAN", ports
    // 0; the row stays. No row: nothing happens.
    void ClearControllerIdentification(qint32 controller);
    // Sets the controller's letter (1 to the text's length) of `CENT_TCP_IP` to "N".
    void ClearControllerTcpFlag(qint32 controller);
    // Writes `code` into `COD_UTIL` of every identification row.
    void SetControllersUserCode(const QString& code);

    // Identifiers (type 3 is the personal code; status 0 active). An identifier is free when
    // no user holds it.
    struct TIdentifiant {
        quint32 type = 0;   // BDG_TYPE
        QString number;     // BDG_NUMERO
        quint32 status = 0; // BDG_STATUT
    };
    bool InsertIdentifierReturningId(const QString& number, qint32 type, qint32& id);
    // Masks are stored by their 32 bits unsigned: all sectors is 4294967295.
    bool InsertIdentifier(const QString& number, qint32 type, qint32 sectorMask);
    bool InsertUserIdentifier(const QString& number, qint32 type, qint32 status, qint32 sectorMask,
                              qint32 user);
    // Inserts each entry (number with its type) in order; stops at the first failure, the
    // entries before it staying. True for an empty list.
    bool InsertIdentifierList(const TextObjectList& identifiers, qint32 sectorMask);
    bool DeleteIdentifier(qint32 id);
    // Deletes the identifier only while no user holds it: false when it is held (or gone), so
    // that a list read before someone got it never takes it from him.
    bool DeleteFreeIdentifier(qint32 id);
    bool CountActiveIdentifiers(qint32& count);
    // `id` becomes 0 first; it stays 0 when no identifier has that number and type.
    bool FindIdentifier(const QString& number, qint32 type, qint32& id);
    // Whether an identifier of that number belongs to a user other than `user` (user 0: any
    // identifier of that number, held or free).
    bool IsIdentifierOwnedByOther(qint32 user, const QString& number, bool& owned);
    // The free active identifiers of `type`; for other operators than operator 1 only those
    // whose sectors meet both the operator's and the user's.
    bool ListFreeIdentifiers(qint32 user, qint32 type, TextObjectList& list);
    // Every identifier: number with type.
    bool ListIdentifiers(TextObjectList& list);
    // The user's identifiers: number with id.
    bool ListUserIdentifiers(qint32 user, TextObjectList& list);
    // Leaves `identifier` unchanged when there is no such identifier (still true).
    bool ReadIdentifier(qint32 id, TIdentifiant& identifier);
    bool ReleaseIdentifier(qint32 id);
    // Releases the identifier only while `holder` holds it: false when another user (or none)
    // holds it by now, so that a view read before the change never takes it from someone else.
    bool ReleaseIdentifierOf(qint32 id, qint32 holder);
    // Deletes the user's personal codes and frees his other identifiers.
    bool ReleaseUserIdentifiers(qint32 user);
    bool AssignIdentifier(qint32 id, qint32 user, qint32 sectorMask);
    bool SetIdentifierStatus(qint32 id, qint32 status);
    // Copies the number, type and status of the user's first three identifiers into his slots
    // (`BDG_NUMERO1`, `BDG_TYPE1`, `BDG_STATUT1` to 3); the slots beyond keep their values.
    bool CopyIdentifierNumbersToUser(qint32 user);

private:
    // [named-operations-state]
    // Shared by every named operation (TdmSiteOperationsConventions.cpp).
    SiteOperatorProvider operatorProvider_;
    // The session operator, or no operator (id 0, mask 0) when none is known.
    SiteOperator SessionOperator() const;
    // 1000 when the default labels are Spanish (language "ESP"), else 0.
    int OperationLanguageOffset() const;
    bool SpanishLabels() const { return OperationLanguageOffset() == 1000; }
    // lstTextes `index` in the language of the default labels.
    QString DefaultText(int index) const;
    // Creation procedure on `ConnexionSite` (SiteOperationSupport::RunCreationProcedure).
    int RunCreation(const QString& procedure, qint32 highest, const QString& label, qint32 noneFree,
                    qint32& id, const std::function<int(qint32)>& alongside = {});

    SiteConnectionSettings Settings() const;
    SiteSchemaSettings SchemaSettings() const { return schemaSettings_; }
    // Opens `db` through the watched lock folder (`WorkstationLockFolder`).
    static bool OpenWatched(QSqlDatabase& db);
    // Both connections closed; the site stays the one opened.
    void Detach();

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
    // Opened by `OpenSite` and not closed by `CloseSite` since: what `ReattachSite` opens again.
    bool siteWanted_ = false;
};

} // namespace tess
