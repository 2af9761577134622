#include "centralisation/DatabaseSession.h"

#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdAdmin.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/firebird/JoiningTransaction.h"
#include "common/firebird/QueryRows.h"

#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace tess {

namespace {

QString UniqueName(const char* component) {
    return QLatin1String(component) + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128);
}

QString ErrorText(const QSqlError& error) {
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// The driver detaches without looking at the result, and Firebird refuses to detach while a
// transaction is open: the attachment would stay behind. The step's transaction ends first.
void CloseConnection(QSqlDatabase db) {
    if (!db.isOpen())
        return;
    db.rollback();
    db.close();
}

} // namespace

DatabaseSession::DatabaseSession()
    : applicationName_(UniqueName("cnxApplication")), siteName_(UniqueName("IBDatabase1")) {
    // The engine's configuration must be in place before the first attachment of the process.
    FirebirdEnvironment::Prepare();
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), applicationName_)
        .setConnectOptions(QLatin1String(ApplicationConnectOptions));
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), siteName_)
        .setConnectOptions(QLatin1String(SiteConnectOptions));
    // A lost folder's detachment that must wait: nothing goes through the attachments meanwhile.
    lockFolder_.SetHalt([this] { AbortAttachments(); });
}

DatabaseSession::~DatabaseSession() {
    CloseDatabases();
    QSqlDatabase::removeDatabase(applicationName_);
    QSqlDatabase::removeDatabase(siteName_);
}

QSqlDatabase DatabaseSession::cnxApplication() const {
    return QSqlDatabase::database(applicationName_, false);
}

QSqlDatabase DatabaseSession::IBDatabase1() const {
    return QSqlDatabase::database(siteName_, false);
}

FirebirdStatementSet& DatabaseSession::SiteStatements() {
    siteStatements_.Attach(IBDatabase1());
    return siteStatements_;
}

// The statements of the site's attachment are freed (and their transaction ended) before the
// attachment closes.
void DatabaseSession::CloseSiteStatements() {
    siteStatements_.Attach(IBDatabase1());
    siteStatements_.Close();
}

void DatabaseSession::PublishAttachments() {
    applicationAttachment_.store(FirebirdStatementSet::AttachmentOf(cnxApplication()));
    siteAttachment_.store(FirebirdStatementSet::AttachmentOf(IBDatabase1()));
}

void DatabaseSession::AbortAttachments() {
    // A handle that was detached meanwhile is refused by the client as unknown: no harm.
    for (const std::atomic<isc_db_handle>* attachment :
         {&applicationAttachment_, &siteAttachment_}) {
        isc_db_handle handle = attachment->load();
        if (handle == 0)
            continue;
        ISC_STATUS_ARRAY status{};
        fb_cancel_operation(status, &handle, fb_cancel_abort);
    }
}

bool DatabaseSession::Open(QSqlDatabase db, const QString& database, const QString& user,
                           const QString& password, QString& error) {
    CloseConnection(db);
    PublishAttachments();
    // A stop since this opening was asked for: no attachment more to wait for.
    const auto cancelled = [&] {
        if (cancelledOpenings_.load() == openingTicket_)
            return false;
        error = QStringLiteral("cancelled");
        return true;
    };
    if (cancelled() || !LockFolderUsable(database, error))
        return false;
    const auto attached = [this] {
        busy_->Set(&busy_->attaching, QString());
        attaching_.store(false);
        if (attachmentEnded_)
            attachmentEnded_();
    };
    busy_->Set(&busy_->attaching, database);
    // Until the driver's open returns, its handle is unknown and nothing can end it: each
    // attachment waits at most the connect time-out (the probe's own, the driver's through the
    // client's configuration), and the watchdog leaves it be.
    attaching_.store(true);
    // The driver's opening waits minutes for a server that accepts and does not answer, unless
    // the client's configuration bounds it: a bounded attachment first tells whether it
    // answers, and why not.
    if (connectTimeoutSeconds_ > 0) {
        const FirebirdAdmin::Result probe =
            FirebirdAdmin::ProbeAttach(database, user, password, connectTimeoutSeconds_);
        if (!probe) {
            attached();
            // One line in the log: the client's messages joined as the driver joins them.
            error = probe.message.trimmed().replace(QLatin1Char('\n'), QStringLiteral(" - "));
            return false;
        }
        if (cancelled()) {
            attached();
            return false;
        }
    }
    db.setUserName(user);
    db.setPassword(password);
    db.setDatabaseName(database);
    QString refusal;
    // A listener that answered the handshake and holds the attachment's request is given up
    // within the same bound (or at once when it is another account's).
    const bool opened =
        DatabaseAttachment::Open(db, refusal, std::chrono::seconds(connectTimeoutSeconds_));
    db.setPassword(QString());
    error = opened ? QString() : !refusal.isEmpty() ? refusal : ErrorText(db.lastError());
    PublishAttachments();
    // The engine's lock files of this attachment are watched from now on; a lock table made
    // in a folder removed while the engine made it is let go at once.
    QString line;
    if (opened) {
        lockFolder_.Attached(database);
        if (LockFolderLost(line)) {
            error = line;
            attached();
            return false;
        }
    }
    attached();
    return opened;
}

bool DatabaseSession::LockFolderUsable(const QString& database, QString& error) {
    // A folder refused at the process start is judged again before each embedded attachment,
    // until the client's first call fixes the engine's: the engine never meets a folder refused,
    // and the databases are attached once it is right.
    if (LockFolderWatch::IsEmbedded(database)) {
        error = FirebirdEnvironment::JudgeRefusalAgain();
        if (!error.isEmpty())
            return false;
    }
    if (!lockFolder_.MayAttach(database, error, [this] { DetachAll(); }))
        return false;
    FirebirdEnvironment::ClientCallComing();
    return true;
}

bool DatabaseSession::LockFolderLost(QString& line) {
    return lockFolder_.Lost(line, [this] { DetachAll(); });
}

void DatabaseSession::DetachAll() {
    CloseConnection(cnxApplication());
    CloseSiteStatements();
    CloseConnection(IBDatabase1());
    PublishAttachments();
}

QString DatabaseSession::Busy::Get() const {
    QMutexLocker lock(&mutex_);
    return !attaching.isEmpty() ? attaching : !site.isEmpty() ? site : application;
}

void DatabaseSession::Busy::Set(QString* field, const QString& value) {
    QMutexLocker lock(&mutex_);
    *field = value;
}

bool DatabaseSession::OpenApplication(const QString& database, const QString& user,
                                      const QString& password, QString& error) {
    busy_->Set(&busy_->application, database);
    return Open(cnxApplication(), database, user, password, error);
}

bool DatabaseSession::OpenSite(const QString& database, const QString& user,
                               const QString& password, QString& error) {
    CloseSiteStatements();
    busy_->Set(&busy_->site, database);
    return Open(IBDatabase1(), database, user, password, error);
}

bool DatabaseSession::Answers(const QSqlDatabase& db) {
    if (!db.isOpen())
        return false;
    QSqlQuery probe(db);
    return probe.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
}

bool DatabaseSession::CommitConnection(QSqlDatabase db, QString& failure) {
    QSqlError refused;
    if (JoiningTransaction::CommitConnection(db, &refused, JoiningTransaction::AfterRefusal::Close))
        return true;
    failure = ErrorText(refused);
    // The attachment ended: its handle no longer stands for it.
    PublishAttachments();
    return false;
}

bool DatabaseSession::Reattach(const QString& siteDatabase, const QString& applicationDatabase,
                               const QString& user, const QString& password, QString& error,
                               bool* applicationBack) {
    if (applicationBack)
        *applicationBack = false;
    if (!OpenSite(siteDatabase, user, password, error))
        return false;
    // The application's attachment goes with the site's when their server went away; a quick
    // read tells. Reopened or not, the site is what the events need.
    bool application = Answers(cnxApplication());
    if (!application) {
        QString ignored;
        application = OpenApplication(applicationDatabase, user, password, ignored);
    }
    if (applicationBack)
        *applicationBack = application;
    return true;
}

bool DatabaseSession::OpenEventCatalogue(QString& error) {
    catalogue_.clear();
    catalogueOpen_ = false;
    QSqlQuery query(cnxApplication());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM T_EVENEMENTS_LIB"))) {
        error = ErrorText(query.lastError());
        return false;
    }
    const bool whole = QueryRows::Read(query, [&] {
        const QSqlRecord row = query.record();
        catalogue_.insert(row.value(QStringLiteral("LIB_EV_ID")).toInt(), row);
    });
    // A catalogue cut short would take every code it lacks for one the site does not record,
    // and those events would be acknowledged unstored: the opening fails instead.
    if (!whole) {
        catalogue_.clear();
        error = QueryRows::Error(query);
        return false;
    }
    catalogueOpen_ = true;
    return true;
}

const QSqlRecord* DatabaseSession::FindEvent(int code) const {
    if (!catalogueOpen_)
        return nullptr;
    const auto found = catalogue_.constFind(code);
    return found == catalogue_.constEnd() ? nullptr : &found.value();
}

void DatabaseSession::CloseDatabases() {
    catalogue_.clear();
    catalogueOpen_ = false;
    DetachAll();
    // The files of the databases closed are no longer this process's to watch.
    lockFolder_.Detached();
}

} // namespace tess
