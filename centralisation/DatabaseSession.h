#pragma once

#include "common/firebird/FirebirdStatementSet.h"
#include "common/firebird/LockFolderGuard.h"

#include <QMap>
#include <QMutex>

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace tess {

// The database side of the centralisation server, owned by its database thread: the
// application database connection `cnxApplication`, the site database connection
// `IBDatabase1` and the event catalogue `cdsTable_Even_Lib` held in memory while the databases
// are open. Only the database thread touches it (a Qt SQL connection belongs to the thread that
// made it); every other thread reaches it through `DatabaseThread`.
class DatabaseSession {
public:
    // Texts of the application database are UTF8; the site database speaks ISO 8859-1, as the
    // workstation's site module reads it.
    static constexpr const char* ApplicationConnectOptions = "ISC_DPB_LC_CTYPE=UTF8";
    static constexpr const char* SiteConnectOptions = "ISC_DPB_LC_CTYPE=ISO8859_1";

    DatabaseSession();
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    QSqlDatabase cnxApplication() const;
    QSqlDatabase IBDatabase1() const;
    // The statements of the event path on `IBDatabase1`, kept prepared across the events (the
    // driver prepares a query again in each transaction), and the event's transaction they run
    // in. Follows the connection: after it was closed or opened again, the statements are
    // prepared anew on the new attachment.
    FirebirdStatementSet& SiteStatements();

    // The longest wait of an attachment for a server that does not take its connection, in
    // seconds (0: `AttachmentWatch::UnansweredSeconds`). Each opening first attaches once
    // through the client with that bound, then opens the connection through the driver, which
    // takes no time-out of its own. Both attachments are watched while they are made
    // (`AttachmentWatch`): one whose connection no process of the server took within the bound,
    // or whose server's end is another account's, has its connection shut down and fails as
    // against a server gone; one whose connection the server took (an engine slow to start) is
    // waited for up to the client's `ConnectionTimeout` of the programs' firebird.conf
    // (resources/firebird), its wait told in the log.
    void SetConnectTimeout(int seconds) { connectTimeoutSeconds_ = seconds; }

    // An opening (`OpenApplication`, `OpenSite`, `Reattach`) is made of attachments, each
    // bounded by the connect time-out; while one is under way, its handle is not known yet, so
    // nothing can end it. `CancelOpenings` (any thread) makes every opening of a ticket taken
    // before it give up before its next attachment ("cancelled"), so that a stop waits for one
    // attachment at most. `TakeOpeningTicket` (the database thread, at the start of a step that
    // opens) names the openings that follow; `OpeningTicket` is the current one.
    quint64 OpeningTicket() const { return cancelledOpenings_.load(); }
    void TakeOpeningTicket(quint64 ticket) { openingTicket_ = ticket; }
    void CancelOpenings() { ++cancelledOpenings_; }
    // An attachment is under way (any thread): bounded by its own time-out, not by the
    // watchdog, which could not end it.
    bool IsAttaching() const { return attaching_.load(); }
    // Called on the database thread as each attachment ends (the watchdog counts anew).
    void SetAttachmentEnded(std::function<void()> ended) { attachmentEnded_ = std::move(ended); }

    // Ends both attachments from any thread, as a lost network would: a call that waits in the
    // client for a server that does not answer fails at once, and so does every later call on
    // them, until they are opened again. The connections stay open to the driver.
    void AbortAttachments();

    // Closes the connection, then opens it on `database` with the user and password; the
    // password is not kept once the attachment is made. False with the database's message.
    bool OpenApplication(const QString& database, const QString& user, const QString& password,
                         QString& error);
    bool OpenSite(const QString& database, const QString& user, const QString& password,
                  QString& error);

    // The longest wait of the event path's transactions (`SiteStatements`) for a lock held by
    // another transaction, in seconds; 0: no limit.
    void SetEventLockTimeout(int seconds) { siteStatements_.SetLockTimeout(seconds); }

    // After the site database was lost: the site connection opened again on `siteDatabase` and,
    // when the application connection is closed or no longer answers, that one too on
    // `applicationDatabase` (the event catalogue in memory stays as it is). False with the
    // site's message while the site cannot be attached. `applicationBack`: the application
    // connection answers once this is done.
    bool Reattach(const QString& siteDatabase, const QString& applicationDatabase,
                  const QString& user, const QString& password, QString& error,
                  bool* applicationBack = nullptr);

    // "SELECT * FROM T_EVENEMENTS_LIB" on the application database, every row kept by its
    // LIB_EV_ID. False with the driver's message (the catalogue then stays closed).
    bool OpenEventCatalogue(QString& error);
    bool IsEventCatalogueOpen() const { return catalogueOpen_; }
    // The catalogue row of an event code, or nullptr (also when the catalogue is closed).
    const QSqlRecord* FindEvent(int code) const;
    const QMap<int, QSqlRecord>& EventCatalogue() const { return catalogue_; }

    // The connection is open and answers a quick read (the attachment may have gone under it).
    static bool Answers(const QSqlDatabase& db);

    // Commits the driver's transaction on `db`, one of the session's connections. A refused
    // commit ends that attachment, and its transaction with it (the driver would leave it open
    // with its row locks), and leaves the connection closed: the outage's attempts open it
    // again through the lock folder's checks and with the password, which the session does not
    // keep. False with the engine's reason in `failure`.
    bool CommitConnection(QSqlDatabase db, QString& failure);

    // `CloseDatabases`: the catalogue, `cnxApplication` and `IBDatabase1`, in this order.
    void CloseDatabases();

    // The lock folder of the embedded engine, watched while a database is attached through it
    // (`LockFolderWatch`). Once it was removed or replaced: true once, with the line that tells
    // it (in the words of `SetWords`), and both connections detached at once (the catalogue in
    // memory stays); the next opening goes only through a lock folder that passes
    // `FirebirdEnvironment::CheckLockFolder`, held and watched anew. Database thread.
    bool LockFolderLost(QString& line);
    // Told on the database thread: the line of a lock folder lost, and that of a folder refused
    // when the next opening found it unfit (once for refusals alike).
    void SetLockFolderTold(std::function<void(const QString& line)> told) {
        lockFolder_.SetTold(std::move(told));
    }
    const LockFolderWatch& LockFolder() const { return lockFolder_.Watch(); }
    // The database the session waits on, readable from any thread (also once the session is
    // gone): the one an opening attaches now, else the site's last opened, else the
    // application's.
    class Busy {
    public:
        QString Get() const;
        void Set(QString* field, const QString& value);
        QString attaching;
        QString site;
        QString application;

    private:
        mutable QMutex mutex_;
    };
    std::shared_ptr<Busy> BusyRecord() const { return busy_; }
    // Left to itself by a stop that could not wait for it (any thread): a step that returns
    // after that touches nothing of the server that handed it over, which may be gone.
    void Abandon() { abandoned_.store(true); }
    bool IsAbandoned() const { return abandoned_.load(); }
    // The translation of the session's own lines (the service log's language).
    void SetWords(std::function<QString(const QString&)> words) {
        lockFolder_.SetWords(std::move(words));
    }

private:
    void CloseSiteStatements();
    bool Open(QSqlDatabase db, const QString& database, const QString& user,
              const QString& password, QString& error);
    // The attachments that `AbortAttachments` ends, kept as they open and close.
    void PublishAttachments();
    // Both connections closed, the catalogue kept.
    void DetachAll();
    // Before an attachment: a lock folder refused at the process start judged again (while the
    // client was never called), a lock folder lost let go once nothing is attached through it,
    // and the folder at its path taken only when it passes the checks.
    bool LockFolderUsable(const QString& database, QString& error);

    QString applicationName_;
    QString siteName_;
    FirebirdStatementSet siteStatements_;
    QMap<int, QSqlRecord> catalogue_;
    bool catalogueOpen_ = false;
    int connectTimeoutSeconds_ = 0;
    std::atomic<quint64> cancelledOpenings_{0};
    quint64 openingTicket_ = 0;
    std::atomic<bool> attaching_{false};
    std::function<void()> attachmentEnded_;
    std::atomic<isc_db_handle> applicationAttachment_{0};
    std::atomic<isc_db_handle> siteAttachment_{0};
    LockFolderGuard lockFolder_;
    std::shared_ptr<Busy> busy_ = std::make_shared<Busy>();
    std::atomic<bool> abandoned_{false};
};

} // namespace tess
