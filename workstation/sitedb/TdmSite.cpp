/*
 * Holds the workstation's two connections to one site database, the query and table model that
 * work on the first, and the access to its SITES row. OpenSite attaches the first connection,
 * checks the schema, then attaches the second; a failure on the way closes both again. The
 * attachments and detachments are reported in pairs to the WorkstationLockFolder, whose loss
 * closes the site. The user, password and path of the last attempt are kept so that ReattachSite
 * can attach again after an outage, and siteWanted_ tells a site lost that way from one closed on
 * purpose.
 */
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/SiteAttachFailure.h"

#include "common/VersionInfo.h"
#include "common/firebird/AttachmentProbe.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/firebird/JoiningTransaction.h"
#include "common/firebird/ServiceUserGrants.h"
#include "common/platform/ExceptionChain.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/WorkstationLockFolder.h"
#include "workstation/sitedb/SiteDatabaseFiles.h"
#include "workstation/sitedb/SiteSchemaUpgrade.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QUuid>

namespace tess {

namespace {

// `lstTextes` texts of the labels of the five free user fields ("Société" ... "Téléphone").
constexpr int FirstFreeFieldLabel = 268;
// Must match the LIBRE01 to LIBRE05 placeholders of the INSERT in InsertSiteRecord.
constexpr int FreeFieldCount = 5;

QSqlDatabase NewConnection(const QString& name) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setConnectOptions(QLatin1String(TdmSite::ConnectOptions));
    return db;
}

// Qt keeps connection names for the whole process, and adding a name twice replaces the earlier
// connection. The 32 hexadecimal digits of the identifier keep several TdmSite objects apart.
QString UniqueName(const char* component) {
    return QLatin1String(component) + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

TdmSite::TdmSite(QObject* parent)
    : TdmSite(SettingsProvider(), SiteSchemaSettings::FromRegistry(), parent) {}

TdmSite::TdmSite(SettingsProvider settings, const SiteSchemaSettings& schemaSettings,
                 QObject* parent)
    : QObject(parent), settings_(std::move(settings)), schemaSettings_(schemaSettings),
      connexionSiteName_(UniqueName("ConnexionSite")), ibDatabase1Name_(UniqueName("IBDatabase1")) {
    // The engine's configuration must be in place before the first attachment of the process.
    FirebirdEnvironment::Prepare();
    connexionSite_ = NewConnection(connexionSiteName_);
    ibDatabase1_ = NewConnection(ibDatabase1Name_);
    // A lock folder lost: the site's queries and model go before every connection closes.
    connect(&WorkstationLockFolder::Instance(), &WorkstationLockFolder::Detaching, this,
            [this] { CloseSite(); });
}

TdmSite::~TdmSite() {
    // Every user of a connection goes before the connection is removed.
    cdsSite_.reset();
    querySite_ = QSqlQuery();
    CloseSite();
    // A QSqlDatabase is a shared handle: the member must let go of it, or removeDatabase finds the
    // connection still in use.
    connexionSite_ = QSqlDatabase();
    ibDatabase1_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connexionSiteName_);
    QSqlDatabase::removeDatabase(ibDatabase1Name_);
}

// Asked anew by each operation, so changed settings count from the next one on. Without a provider
// the default settings apply.
SiteConnectionSettings TdmSite::Settings() const {
    return settings_ ? settings_() : SiteConnectionSettings();
}

// ------------------------------------------------------------------ the open site

int TdmSite::OpenSite(const QString& fileName) {
    const SiteConnectionSettings settings = Settings();
    // The former site is closed before the new name is checked, so a refused name also leaves no
    // site open.
    CloseSite();
    // Emptied first, so that a text found after a failure belongs to this attempt. OpenWatched
    // fills it; a refused file name leaves it empty.
    SiteAttachFailure::Record(QString());

    // The name comes from the application database's `SITES.BASE`: a row holding a path or a
    // server prefix must not lead the workstation into another database.
    if (!SiteDatabaseFiles::IsValidSiteFileName(fileName) || settings.location.isEmpty())
        return 0;
    const QString path = SiteDatabaseFiles::SitePath(settings.location, fileName);

    user_ = settings.user;
    password_ = settings.password;
    database_ = path;
    connexionSite_.setUserName(user_);
    connexionSite_.setPassword(password_);
    connexionSite_.setDatabaseName(database_);
    if (!OpenWatched(connexionSite_)) {
        CloseSite();
        return 0;
    }
    querySite_ = QSqlQuery(connexionSite_);

    // A site that fails its check, or whose second connection cannot attach, is not half
    // opened: the live update and the command frame would fail on it later, far from here.
    if (!CheckSchema() || !AttachAdminConnection(path, user_, password_)) {
        CloseSite();
        return 0;
    }
    GrantServiceUser();
    // Set last: a site that did not open completely is neither probed nor attached again by the
    // outage callbacks.
    siteWanted_ = true;
    return 1;
}

// Differs from Detach by clearing siteWanted_, which stops ReattachSite from bringing the site
// back. Calling it with nothing open is harmless and also returns 1.
int TdmSite::CloseSite() {
    siteWanted_ = false;
    Detach();
    return 1;
}

bool TdmSite::SiteAnswers() const {
    if (!siteWanted_)
        return true;
    // Both asked: a connection to a server taken as away is closed by its probe, so that
    // detaching it afterwards does not wait for that server.
    const bool site = AttachmentProbe::Answers(connexionSite_);
    const bool admin = AttachmentProbe::Answers(ibDatabase1_);
    return site && admin;
}

// A failure leaves siteWanted_ set, so a later call tries again with the same path and user. The
// schema check and the grants of OpenSite are not repeated.
bool TdmSite::ReattachSite() {
    if (!siteWanted_)
        return true;
    Detach();
    if (!OpenWatched(connexionSite_))
        return false;
    querySite_ = QSqlQuery(connexionSite_);
    if (!AttachAdminConnection(database_, user_, password_)) {
        // Both connections or none: the first is given up when the second cannot attach.
        Detach();
        return false;
    }
    return true;
}

// The callbacks hold a bare pointer to this object, so the outage may call them only while it
// lives. The target is built at each call and so follows the site that was opened last.
void TdmSite::JoinOutage(WorkstationOutage& outage) {
    outage.Add({[this] { return SiteAnswers(); }, [this] { return ReattachSite(); },
                [this] {
                    return ServerAnswerProbe::Target{database_, user_, password_};
                },
                [this] { Detach(); }});
}

// The model and the query let go of their statements before the connection under them closes.
// Clearing the model also empties its table name, which makes cdsSite() bind the table again
// later.
void TdmSite::Detach() {
    if (cdsSite_)
        cdsSite_->clear();
    querySite_ = QSqlQuery();
    // Taken before closing, because Detached must be reported once for a connection that was open
    // and not at all otherwise. The second connection reports its own.
    const bool open = connexionSite_.isOpen();
    if (open)
        connexionSite_.close();
    CloseAdminConnection();
    if (open)
        WorkstationLockFolder::Instance().Detached();
}

// The lock folder is asked first, and its refusal means the engine is not tried at all.
bool TdmSite::OpenWatched(QSqlDatabase& db) {
    WorkstationLockFolder& lockFolder = WorkstationLockFolder::Instance();
    QString refusal;
    if (!lockFolder.MayAttach(db.databaseName(), refusal) ||
        !DatabaseAttachment::Open(db, refusal)) {
        // The refusal text goes before the driver's error, and simplified() folds line breaks into
        // single spaces.
        SiteAttachFailure::Record(
            (!refusal.isEmpty() ? refusal : db.lastError().text()).simplified());
        return false;
    }
    // Counted only after success, so a failed attempt needs no Detached.
    lockFolder.Attached(db.databaseName());
    return true;
}

bool TdmSite::IsWritable() {
    // A lock folder lost closes the connection here, before the write.
    return connexionSite_.isOpen() && !WorkstationLockFolder::Instance().CheckLost();
}

bool TdmSite::IsSiteOpen() const {
    return connexionSite_.isOpen();
}

bool TdmSite::CheckSchema() {
    return SiteSchemaUpgrade(connexionSite_, schemaSettings_,
                             GetVersionInfoValue(QStringLiteral("ProductVersion")))
        .CheckSchema();
}

bool TdmSite::CheckVersionColumn() {
    return SiteSchemaUpgrade(connexionSite_, schemaSettings_,
                             GetVersionInfoValue(QStringLiteral("ProductVersion")))
        .CheckVersionColumn();
}

bool TdmSite::UpgradeSchema() {
    const bool upgraded = SiteSchemaUpgrade(connexionSite_, schemaSettings_,
                                            GetVersionInfoValue(QStringLiteral("ProductVersion")))
                              .UpgradeSchema();
    // Done after the upgrade so that the grants apply to the schema as it then stands, and also
    // when the upgrade failed.
    GrantServiceUser();
    return upgraded;
}

void TdmSite::GrantServiceUser() {
    const QString service = ServiceUserGrants::ServiceUser();
    if (!service.isEmpty() && connexionSite_.isOpen())
        ServiceUserGrants::Grant(connexionSite_, service);
}

bool TdmSite::CheckCommandKeyColumn() {
    return SiteSchemaUpgrade(connexionSite_, schemaSettings_, QString()).CheckCommandKeyColumn();
}

bool TdmSite::AddCommandKeyColumn() {
    return SiteSchemaUpgrade(connexionSite_, schemaSettings_, QString()).AddCommandKeyColumn();
}

bool TdmSite::AttachAdminConnection(const QString& path, const QString& user,
                                    const QString& password) {
    // Connection parameters take effect at the next open only, so an attached connection has to be
    // closed before they are set.
    CloseAdminConnection();
    ibDatabase1_.setUserName(user);
    ibDatabase1_.setPassword(password);
    ibDatabase1_.setDatabaseName(path);
    if (OpenWatched(ibDatabase1_))
        return true;
    CloseAdminConnection();
    return false;
}

void TdmSite::CloseAdminConnection() {
    if (!ibDatabase1_.isOpen())
        return;
    ibDatabase1_.close();
    WorkstationLockFolder::Instance().Detached();
}

// Hands over the parameters, not an attachment: the caller opens the target itself. They remain
// those of the last attempt even after CloseSite.
bool TdmSite::CopyConnectionParams(QSqlDatabase& target) const {
    if (!target.isValid())
        return false;
    target.setUserName(user_);
    target.setPassword(password_);
    target.setDatabaseName(database_);
    return true;
}

// The connection comes back closed and without user or path, which CopyConnectionParams can
// supply.
QSqlDatabase TdmSite::AddSiteConnection(const QString& connectionName) {
    FirebirdEnvironment::Prepare();
    return NewConnection(connectionName);
}

// ------------------------------------------------------------------ site files

bool TdmSite::DrawNewSiteFileName(QString& path) {
    const SiteConnectionSettings settings = Settings();
    CloseSite();
    return SiteDatabaseFiles::DrawNewSiteFileName(settings.location, settings.user,
                                                  settings.password, path);
}

bool TdmSite::CreateSiteDatabase(QString& fileName) {
    const SiteConnectionSettings settings = Settings();
    CloseSite();
    // A new database is made and attached through the engine like any other.
    WorkstationLockFolder& lockFolder = WorkstationLockFolder::Instance();
    QString refusal;
    if (!lockFolder.MayAttach(SiteDatabaseFiles::SitePath(settings.location, QString()), refusal))
        return false;
    QString drawn;
    const bool created = SiteDatabaseFiles::CreateSiteDatabase(
        connexionSite_, settings.location, settings.user, settings.password,
        settings.languageOffset, drawn, schemaSettings_);
    // Without a drawn name the caller's fileName and the kept parameters stay untouched. With one,
    // they are set even when the creation failed, so the caller knows which file was concerned.
    if (drawn.isEmpty())
        return false;
    fileName = drawn;
    user_ = settings.user;
    password_ = settings.password;
    database_ = SiteDatabaseFiles::SitePath(settings.location, drawn);
    // This attachment did not pass through OpenWatched, so it is reported here; Detach will later
    // report its end. The second connection stays closed and siteWanted_ false until OpenSite
    // runs.
    if (connexionSite_.isOpen()) {
        lockFolder.Attached(database_);
        querySite_ = QSqlQuery(connexionSite_);
    }
    return created;
}

int TdmSite::DropSiteDatabase(const QString& fileName, int& connected) {
    const SiteConnectionSettings settings = Settings();
    // The object's own attachments would otherwise keep the database in use while it is being
    // dropped.
    CloseSite();
    return SiteDatabaseFiles::DropSiteDatabase(settings.location, fileName, settings.user,
                                               settings.password, connected);
}

// ------------------------------------------------------------------ the SITES row

int TdmSite::InsertSiteRecord(const QString& siteName, const QDateTime& creation) {
    const int languageOffset = Settings().languageOffset;
    if (!IsWritable())
        return 0;
    // Its own transaction, whose commit is checked (begun before the statement is prepared).
    JoiningTransaction unit(connexionSite_, nullptr);
    QSqlQuery query(connexionSite_);
    if (!query.prepare(QStringLiteral("INSERT INTO SITES (SITE, DATE_CREATION, LIBRE01, LIBRE02, "
                                      "LIBRE03, LIBRE04, LIBRE05, VERSION) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")))
        return 0;
    // The values are bound by position and must follow the column list of the statement.
    query.addBindValue(siteName);
    query.addBindValue(creation);
    // LIBRE01 gets text 268 and LIBRE05 text 272, in the language of the settings.
    for (int i = 0; i < FreeFieldCount; ++i)
        query.addBindValue(MessageTable::Textes(FirstFreeFieldLabel + i, languageOffset));
    query.addBindValue(GetVersionInfoValue(QStringLiteral("ProductVersion")));
    // A refused row (a second row with the same time stamp, a name too long) is a failure:
    // the caller would otherwise go on with a site database that has no SITES row.
    if (!query.exec() || query.numRowsAffected() != 1)
        return 0;
    // Releases the statement before the transaction commits.
    query.finish();
    return unit.Commit() ? 1 : 0;
}

// Reads the first row only. Without a row, or when the query fails, it returns 0 and leaves both
// arguments as they were.
int TdmSite::ReadSiteRecord(QString& siteName, QDateTime& creation) {
    QSqlQuery query(connexionSite_);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT SITE, DATE_CREATION FROM SITES")) || !query.next())
        return 0;
    siteName = query.value(0).toString();
    creation = query.value(1).toDateTime();
    return 1;
}

// An empty result means no row or no sound stored; a database error is thrown instead, so the two
// cannot be confused.
QString TdmSite::GetEventSound() {
    QSqlQuery query(connexionSite_);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select EVENT_SOUND from SITES")))
        throw TessalineError(query.lastError().text());
    if (query.next())
        return query.value(0).toString();
    // next() returns false at the end of the rows and also when fetching fails; only the error
    // tells which.
    if (query.lastError().isValid())
        throw TessalineError(query.lastError().text());
    return QString();
}

QSqlTableModel& TdmSite::cdsSite() {
    if (!cdsSite_) {
        cdsSite_ = std::make_unique<QSqlTableModel>(nullptr, connexionSite_);
        // Edits stay in the model until the caller submits them.
        cdsSite_->setEditStrategy(QSqlTableModel::OnManualSubmit);
    }
    // The name is empty in a new model and after Detach. The table is bound only on an open
    // connection, since setTable reads the columns from the database; the rows still need a
    // select() by the caller.
    if (cdsSite_->tableName().isEmpty() && connexionSite_.isOpen())
        cdsSite_->setTable(QStringLiteral("SITES"));
    return *cdsSite_;
}

} // namespace tess
