#pragma once

#include "common/PasswordCipher.h"
#include "common/platform/ExceptionChain.h"
#include "workstation/core/FicheOperateur.h"
#include "workstation/core/WorkstationOutage.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace tess {

class MessageSink;
class Session;

// One operator's colour and sound for one event kind, as the operator editor hands them to
// `TdmApplication::SaveOperatorEventColours`.
struct TEventColourEntry {
    qint32 EventId = 0;
    qint32 Colour = 0;
    QString Sound; // empty: the row gets no sound (NULL)
};

// Labels with the integer attached to each (the row's id), in the order read.
using TextObjectList = QList<QPair<QString, qint32>>;

// The application database module: the one connection `cnxApplication` to Tessaline.fdb
// (sites, operators, rights, event colours, journal, event catalogue), the database settings
// every connection of the workstation uses, the interface language and the password cipher.
// A plain object of the user-interface thread; it shows nothing itself: cipher failures go
// to the message sink, every other failure comes back as a result or an exception.
class TdmApplication : public QObject {
    Q_OBJECT

public:
    // Raised by `CountSites` without a connection.
    static inline const QString NotConnectedText =
        QStringLiteral("Base applicative non connectée.");

    explicit TdmApplication(MessageSink& messages, QObject* parent = nullptr);
    ~TdmApplication() override;

    // --- settings and connection

    // The data folder refused: Tessaline.ini cannot be written there. Its message names the
    // folder, why, and what to do, in the program's language.
    class DataFolderError : public TessalineError {
    public:
        using TessalineError::TessalineError;
    };
    // What a connection that could not read its settings returns.
    static constexpr qint32 DataFolderRefused = -1;

    // Reads the language (and writes it as StrLangue into Tessaline.ini) and the database
    // settings of the machine. Throws DataFolderError when Tessaline.ini cannot be written.
    void LoadDatabaseSettings();
    // Reloads the settings, then gives them.
    void GetDatabaseSettings(QString& user, QString& encipheredPassword, QString& folder);
    // 0 when connected (GROUP_RIGHTS is then brought in line with the defaults), else the
    // driver's error code with its message in `errorText`.
    qint32 ConnectApplicationDatabase(QString& errorText);
    // Why the last failed connection could not be made when the cause is the machine's set-up
    // rather than the database (a refused lock folder under an embedded connection), with what
    // to do, in the operator's language; empty otherwise.
    const QString& ConnectionRefusal() const { return connectionRefusal_; }
    // The last connection failed because its server does not answer (nothing listening, the
    // connection not answered): the connection stays wanted, so that the outage (`Outage`,
    // once `WorkstationOutage::Await`) attaches it as soon as the server answers.
    bool ServerAway() const { return serverAway_; }
    // Where the refusal of the lock folder is read (the process's, FirebirdEnvironment); tests
    // stand for a refused folder through it.
    void SetLockRefusalSource(std::function<QString()> source) { lockRefusal_ = std::move(source); }
    void CloseApplicationDatabase();
    bool IsConnected() const;
    // The database server away and back: the workstation's databases probed and attached
    // again (this module's own is in it from the start; the site module adds its own).
    WorkstationOutage& Outage() { return outage_; }
    // Connected once and not closed since: its attachment answers (`AttachmentProbe`). True
    // while no connection is wanted.
    bool ApplicationAnswers() const;
    // A wanted connection whose attachment is gone opened again with the current settings;
    // true when it answers afterwards.
    bool ReattachApplication();
    // Where the outage asks the server before `ReattachApplication`: the database, user and
    // password of the last connection.
    ServerAnswerProbe::Target ApplicationTarget() const;
    // Connected, and the lock folder of the embedded engine checked just now (a folder lost
    // closes the connection first): what every write asks before it goes.
    bool IsWritable();
    // The connection, for the session, rights and catalogue reads of this thread.
    QSqlDatabase cnxApplication() const;
    // Rewrites GROUP_RIGHTS from the built-in defaults of the three types when any key or
    // value differs, in one transaction. Throws on a database failure.
    void SyncGroupRights();

    const QString& LanguageCode() const { return languageCode_; }
    qint32 LanguageOffset() const { return languageOffset_; }
    const QString& DatabaseFolder() const { return databaseFolder_; }
    // The name of this program's language value; the running program's path by default.
    void SetProgramPath(const QString& path) { programPath_ = path; }

    // --- operator session

    // The one current session, none until the first login.
    Session* CurrentSession() const { return currentSession_.get(); }
    // Ends the current session (its journal entry, its site closed) before keeping the new
    // one; null just ends it.
    void SetCurrentSession(std::unique_ptr<Session> session);

    // --- password cipher (failures are shown through the message sink; the text then stays
    // and the result is false)

    QString Md5Text(const QString& text) const;
    bool EncryptPassword(QString& text) const;
    bool DecryptPassword(QString& text) const;

    // --- operators

    bool ListOperators(TextObjectList& list);
    bool CheckOperatorLogin(const QString& name, const QString& encipheredPassword);
    bool OperatorExists(const QString& name);
    // Throws on a database failure.
    bool LoadOperator(qint32 id, FicheOperateur& record);
    // Throws on a database failure.
    qint32 GetOperatorSectors(qint32 id);
    bool GetOperatorEvents(qint32 id, QString& text);
    bool SetOperatorEvents(qint32 id, const QString& text);
    // The operator's row, rights and event colours, all or nothing.
    bool DeleteOperator(qint32 id);
    bool ClearAdministratorPassword();
    // Operators whose password is neither NULL nor empty. Throws on a database failure.
    qint32 CountOperatorsWithPassword();
    // Replaces the operator's event colours, all or nothing: 0, or the driver's error code
    // (-1 for another failure). Inside the caller's transaction when one is open on the
    // connection (the caller then commits or rolls back), else in one of its own.
    qint32 SaveOperatorEventColours(qint32 id, const QList<TEventColourEntry>& entries);

    // --- sites

    // Appends a site. A null `creation` lets the database stamp the row and receives that
    // stamp; a valid one is stored as it is. False when not connected; throws on a database
    // failure.
    bool AddSite(const QString& name, const QString& databaseFile, QDateTime& creation);
    // Removes the list's row of a site database file, committed alone (or inside the caller's
    // transaction). False when not connected; throws on a database failure, a refused commit
    // included, the row then left in place.
    bool DeleteSite(const QString& databaseFile);
    // ID_SITE of the first site of that name created at that second (and its database file
    // name), 0 when none. Throws on a database failure.
    qint32 FindSite(QString& databaseFile, const QString& name, const QDateTime& creation);
    // Throws without a connection or on a database failure.
    qint32 CountSites();

private:
    void ReportCipherFailure(const QString& message) const;
    void Detach();

    MessageSink& messages_;
    PasswordCipher cipher_;
    QString connectionName_;
    QString programPath_;

    QString databaseUser_;
    QString encipheredPassword_;
    QString databaseFolder_;
    QString languageCode_;
    qint32 languageOffset_ = 0;
    std::unique_ptr<Session> currentSession_;
    QString connectionRefusal_;
    bool serverAway_ = false;
    std::function<QString()> lockRefusal_;
    // Connected by `ConnectApplicationDatabase` and not closed by `CloseApplicationDatabase`
    // since: an outage's attachment again keeps it.
    bool wanted_ = false;
    WorkstationOutage outage_;
};

} // namespace tess
