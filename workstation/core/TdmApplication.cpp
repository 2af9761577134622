#include "workstation/core/TdmApplication.h"

#include "common/DatabaseMachineSettings.h"
#include "common/LanguageSettings.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/AttachmentProbe.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdAdmin.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/firebird/JoiningTransaction.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/DataFolder.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/IniFile.h"
#include "common/platform/MessageSink.h"
#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "workstation/core/DefaultRights.h"
#include "workstation/core/Session.h"
#include "workstation/core/WorkstationLockFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <map>
#include <unistd.h>
#include <utility>

namespace tess {

namespace {

[[noreturn]] void ThrowSqlError(const QSqlError& error) {
    throw TessalineError(error.text());
}

// The driver's own code of a failure; -1 when it gives none, so that a failure never reads
// as success.
qint32 ErrorCode(const QSqlError& error) {
    bool ok = false;
    const qint32 code = error.nativeErrorCode().toInt(&ok);
    return ok && code != 0 ? code : -1;
}

QSqlQuery Prepared(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        ThrowSqlError(query.lastError());
    return query;
}

void Execute(QSqlQuery& query) {
    if (!query.exec())
        ThrowSqlError(query.lastError());
}

// Runs `writes` (which throw on a failure) in a transaction of their own whose commit is
// checked, or inside the caller's transaction when one runs on `db` (the caller commits). A
// failure undoes them; a refused commit throws with the engine's reason.
template <typename Writes> void WriteCommitted(const QSqlDatabase& db, Writes&& writes) {
    JoiningTransaction transaction(db, nullptr);
    if (!transaction.IsActive())
        throw TessalineError(transaction.ErrorText());
    writes();
    if (!transaction.Commit())
        throw TessalineError(transaction.ErrorText());
}

// Steps to the next row: false when there is none; a fetch that failed throws, never read as
// no row.
bool NextRow(QSqlQuery& query) {
    if (query.next())
        return true;
    if (query.lastError().isValid())
        ThrowSqlError(query.lastError());
    return false;
}

// Creation times are matched to the second, on the wall-clock fields alone: the stored time
// stamp carries no zone and more precision than the caller's.
bool SameSecond(const QDateTime& a, const QDateTime& b) {
    const QTime ta = a.time();
    const QTime tb = b.time();
    return a.date() == b.date() && ta.hour() == tb.hour() && ta.minute() == tb.minute() &&
           ta.second() == tb.second();
}

int NextConnectionNumber() {
    static int number = 0;
    return number++;
}

} // namespace

TdmApplication::TdmApplication(MessageSink& messages, QObject* parent)
    : QObject(parent), messages_(messages),
      programPath_(QCoreApplication::instance() ? LanguageSettings::ProgramPath() : QString()),
      outage_(messages) {
    const int number = NextConnectionNumber();
    connectionName_ = number == 0 ? QStringLiteral("FBCONNECTION")
                                  : QStringLiteral("FBCONNECTION_%1").arg(number);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName_);
    // Texts of the application database are UTF8; the names of people and sites may hold any
    // character.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    outage_.Add({[this] { return ApplicationAnswers(); }, [this] { return ReattachApplication(); },
                 [this] { return ApplicationTarget(); }, [this] { Detach(); }});
    // A lock folder lost closes the connection for good: the session tile connects it again
    // once the folder passes its checks, not the outage.
    connect(&WorkstationLockFolder::Instance(), &WorkstationLockFolder::Detaching, this,
            [this] { wanted_ = false; });
}

TdmApplication::~TdmApplication() {
    // The session journals its end on this module's connection.
    currentSession_.reset();
    CloseApplicationDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

// ------------------------------------------------------------------ settings and connection

namespace {

// Why this account cannot write its settings into the data folder, and what to do: the
// program's sentence in its language first, then the system's reason as the system words it.
QString DataFolderRefusal(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    const QString reason =
        ::access(path.constData(), W_OK) != 0
            ? QString::fromLocal8Bit(std::strerror(errno))
            : TextTranslation::Localised(QString::fromUtf8("Tessaline.ini ne peut pas être écrit"));
    return TextTranslation::Localised(
               QString::fromUtf8("Dossier de données refusé : %1 ; lancez le programme sous un "
                                 "compte qui peut y écrire, un compte du groupe tessaline une fois "
                                 "le service installé"))
               .arg(folder) +
           QLatin1Char('\n') + reason;
}

} // namespace

void TdmApplication::LoadDatabaseSettings() {
    databaseUser_.clear();
    encipheredPassword_.clear();
    databaseFolder_.clear();

    // The language of this program; without the key the previous language stays.
    if (Registry::KeyExists(Registry::Root::User, LanguageSettings::RegistryKey)) {
        languageCode_ = LanguageSettings::Read(programPath_);
        languageOffset_ = LanguageSettings::OffsetOf(languageCode_);
        // Every text of the process follows the program's language from here on.
        MessageTable::SetLanguageOffset(languageOffset_);
    }

    // The centralisation service speaks the workstation's language.
    const QString folder = DataFolder();
    // Under the file's lock: the gateway's settings program writes the same file.
    const QString iniPath = folder + QStringLiteral("Tessaline.ini");
    if (!IniFile::Update(iniPath, [this](IniFile& ini) {
            ini.WriteString(QStringLiteral("Centralisation"), QStringLiteral("StrLangue"),
                            languageCode_);
        }))
        throw DataFolderError(DataFolderRefusal(folder));

    QString serverPrefix;
    try {
        serverPrefix =
            Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseLocal");
        databaseUser_ =
            Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseUser");
        encipheredPassword_ =
            Registry::ReadString(Registry::Root::Machine, DatabaseRegistryKey, "DatabasePass");
    } catch (...) {
        // Missing or unreadable settings leave the connection to be tried without them.
    }
    // Where the databases are: the data folder, or the folder the installer named for the
    // suite's own server.
    databaseFolder_ = DatabaseMachineSettings::DatabaseLocation(serverPrefix, folder);
}

void TdmApplication::GetDatabaseSettings(QString& user, QString& encipheredPassword,
                                         QString& folder) {
    LoadDatabaseSettings();
    user = databaseUser_;
    encipheredPassword = encipheredPassword_;
    folder = databaseFolder_;
}

qint32 TdmApplication::ConnectApplicationDatabase(QString& errorText) {
    QString user;
    QString password;
    QString folder;
    connectionRefusal_.clear();
    serverAway_ = false;
    try {
        GetDatabaseSettings(user, password, folder);
    } catch (const DataFolderError& refused) {
        // Said in the window like a refused lock folder: nothing can be connected without it.
        connectionRefusal_ = refused.Message();
        errorText = refused.Message();
        return DataFolderRefused;
    }
    DecryptPassword(password);

    FirebirdEnvironment::Prepare();
    Detach();
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    const QString database = folder + QStringLiteral("Tessaline.fdb");
    WorkstationLockFolder& lockFolder = WorkstationLockFolder::Instance();
    if (!lockFolder.MayAttach(database, errorText))
        return -1;
    db.setUserName(user);
    db.setPassword(password);
    db.setDatabaseName(database);
    QString refusal;
    const bool opened = DatabaseAttachment::Open(db, refusal);
    // The clear password is not kept once the attachment is made.
    db.setPassword(QString());
    // A server port held by another account: the operator is told who holds it.
    if (!refusal.isEmpty()) {
        errorText = refusal;
        return -1;
    }
    if (!opened) {
        const QSqlError error = db.lastError();
        errorText = error.databaseText().isEmpty() ? error.text() : error.databaseText();
        // Without a server prefix the attachment went through the lock folder: once refused,
        // the engine's error names only the path standing for it, and the operator is told
        // the refusal itself.
        if (folder == DataFolder())
            connectionRefusal_ = lockRefusal_ ? lockRefusal_() : FirebirdEnvironment::Refusal();
        // A server that does not answer: the connection stays wanted, to be attached by the
        // outage once it does. The driver's error says no more than -902 for every cause.
        else if (FirebirdAdmin::ProbeAttach(database, user, password,
                                            ServerAnswerProbe::TimeoutSeconds)
                     .failure == FirebirdAdmin::Failure::ServerDown)
            serverAway_ = wanted_ = true;
        return ErrorCode(error);
    }
    lockFolder.Attached(database);
    errorText.clear();
    wanted_ = true;
    SyncGroupRights();
    return 0;
}

void TdmApplication::CloseApplicationDatabase() {
    wanted_ = false;
    Detach();
}

bool TdmApplication::ApplicationAnswers() const {
    return !wanted_ || AttachmentProbe::Answers(cnxApplication());
}

bool TdmApplication::ReattachApplication() {
    if (!wanted_)
        return true;
    QString error;
    try {
        return ConnectApplicationDatabase(error) == 0;
    } catch (const std::exception&) {
        // The rights' alignment failed on the new attachment: it is there all the same.
        return IsConnected();
    }
}

ServerAnswerProbe::Target TdmApplication::ApplicationTarget() const {
    const QSqlDatabase db = cnxApplication();
    // The clear password is not kept with the connection: deciphered for each attempt.
    QString password = encipheredPassword_;
    DecryptPassword(password);
    return {db.databaseName(), db.userName(), password};
}

void TdmApplication::Detach() {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isOpen())
        return;
    db.close();
    WorkstationLockFolder::Instance().Detached();
}

bool TdmApplication::IsWritable() {
    // A lock folder lost closes the connection here, before the write.
    return IsConnected() && !WorkstationLockFolder::Instance().CheckLost();
}

bool TdmApplication::IsConnected() const {
    return QSqlDatabase::database(connectionName_, false).isOpen();
}

QSqlDatabase TdmApplication::cnxApplication() const {
    return QSqlDatabase::database(connectionName_, false);
}

void TdmApplication::SyncGroupRights() {
    QSqlDatabase db = cnxApplication();
    std::map<std::pair<qint32, QString>, qint32> stored;
    qint64 rows = 0;
    {
        QSqlQuery query =
            Prepared(db, QStringLiteral("select * from GROUP_RIGHTS ORDER BY GROUP_ID"));
        Execute(query);
        // Cut short, the rights read would differ from the defaults and be written anew.
        if (!QueryRows::Read(query, [&] {
                ++rows;
                stored[{query.value("GROUP_ID").toInt(), query.value("RIGHT_NAME").toString()}] =
                    query.value("RIGHT_VALUE").toInt();
            }))
            ThrowSqlError(query.lastError());
    }

    // Every key and value of the three types, and nothing else: a type with no row at all,
    // a changed value and a foreign row all count as different.
    std::map<std::pair<qint32, QString>, qint32> expected;
    for (qint32 type = 1; type <= 3; ++type)
        for (const auto& [key, value] : GetDefaultRights(type))
            expected[{type, key}] = value;
    if (rows == static_cast<qint64>(expected.size()) && stored == expected)
        return;

    if (!db.transaction())
        ThrowSqlError(db.lastError());
    try {
        if (rows > 0) {
            QSqlQuery erase = Prepared(db, QStringLiteral("DELETE FROM GROUP_RIGHTS"));
            Execute(erase);
        }
        QSqlQuery insert = Prepared(db, QStringLiteral("insert into GROUP_RIGHTS "
                                                       "(GROUP_ID,RIGHT_VALUE,RIGHT_NAME) "
                                                       "values(?,?,?)"));
        for (const auto& [groupAndKey, value] : expected) {
            insert.bindValue(0, groupAndKey.first);
            insert.bindValue(1, value);
            insert.bindValue(2, groupAndKey.second);
            Execute(insert);
        }
        QSqlError refusal;
        if (!JoiningTransaction::CommitConnection(db, &refusal))
            ThrowSqlError(refusal);
    } catch (...) {
        db.rollback();
        throw;
    }
}

// ------------------------------------------------------------------ operator session

void TdmApplication::SetCurrentSession(std::unique_ptr<Session> session) {
    currentSession_.reset();
    currentSession_ = std::move(session);
}

// ------------------------------------------------------------------ password cipher

void TdmApplication::ReportCipherFailure(const QString& message) const {
    messages_.Error(message);
}

QString TdmApplication::Md5Text(const QString& text) const {
    return PasswordCipher::Md5Text(text);
}

bool TdmApplication::EncryptPassword(QString& text) const {
    return cipher_.EncryptPassword(text, [this](const QString& m) { ReportCipherFailure(m); });
}

bool TdmApplication::DecryptPassword(QString& text) const {
    return cipher_.DecryptPassword(text, [this](const QString& m) { ReportCipherFailure(m); });
}

// ------------------------------------------------------------------ operators

bool TdmApplication::ListOperators(TextObjectList& list) {
    if (!IsConnected())
        return false;
    list.clear();
    try {
        QSqlQuery query = Prepared(
            cnxApplication(),
            QStringLiteral("Select OPR_ID, OPR_NOM From T_OPERATEURS_OPR ORDER BY OPR_ID"));
        Execute(query);
        // Cut short, the list is no list: none is given.
        if (QueryRows::Read(query, [&] {
                list.append({query.value(1).toString(), query.value(0).toInt()});
            }))
            return true;
        list.clear();
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool TdmApplication::CheckOperatorLogin(const QString& name, const QString& encipheredPassword) {
    if (!IsConnected())
        return false;
    try {
        QSqlQuery query =
            Prepared(cnxApplication(), QStringLiteral("Select OPR_ID From T_OPERATEURS_OPR\n"
                                                      "Where OPR_NOM=? and OPR_MDP=?"));
        query.bindValue(0, name);
        query.bindValue(1, encipheredPassword);
        Execute(query);
        return NextRow(query);
    } catch (const std::exception&) {
        return false;
    }
}

bool TdmApplication::OperatorExists(const QString& name) {
    if (!IsConnected())
        return false;
    try {
        QSqlQuery query =
            Prepared(cnxApplication(), QStringLiteral("Select OPR_ID From T_OPERATEURS_OPR\n"
                                                      "Where OPR_NOM=?"));
        query.bindValue(0, name);
        Execute(query);
        return NextRow(query);
    } catch (const std::exception&) {
        return false;
    }
}

bool TdmApplication::LoadOperator(qint32 id, FicheOperateur& record) {
    QSqlQuery query = Prepared(cnxApplication(),
                               QStringLiteral("Select * From T_OPERATEURS_OPR where OPR_ID = ?"));
    query.bindValue(0, id);
    Execute(query);
    if (!NextRow(query))
        return false;
    record.Id = id;
    record.Name = query.value("OPR_NOM").toString();
    record.EncipheredPassword = query.value("OPR_MDP").toString();
    record.Type = query.value("OPR_GROUPE").toInt() & 15;
    record.Code = query.value("OPR_CODE").toString();
    record.SectorMask = query.value("SECTEURS").toInt();
    const QVariant site = query.value("OPR_SITE");
    record.LinkedSite = site.isNull() ? QString() : site.toString();
    return true;
}

qint32 TdmApplication::GetOperatorSectors(qint32 id) {
    QSqlQuery query = Prepared(
        cnxApplication(), QStringLiteral("Select SECTEURS from T_OPERATEURS_OPR where OPR_ID = ?"));
    query.bindValue(0, id);
    Execute(query);
    return NextRow(query) ? query.value(0).toInt() : 0;
}

bool TdmApplication::GetOperatorEvents(qint32 id, QString& text) {
    if (!IsConnected())
        return false;
    try {
        QSqlQuery query =
            Prepared(cnxApplication(),
                     QStringLiteral("Select OPR_EVENTS From T_OPERATEURS_OPR where OPR_Id=?"));
        query.bindValue(0, id);
        Execute(query);
        if (!NextRow(query))
            return false;
        text = query.value(0).toString();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TdmApplication::SetOperatorEvents(qint32 id, const QString& text) {
    if (!IsWritable())
        return false;
    try {
        WriteCommitted(cnxApplication(), [&] {
            QSqlQuery query =
                Prepared(cnxApplication(),
                         QStringLiteral("Update T_OPERATEURS_OPR Set OPR_EVENTS=? WHERE OPR_ID=?"));
            query.bindValue(0, text);
            query.bindValue(1, id);
            Execute(query);
        });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TdmApplication::DeleteOperator(qint32 id) {
    if (!IsWritable())
        return false;
    QSqlDatabase db = cnxApplication();
    if (!db.transaction())
        return false;
    try {
        // An operator is removed whole or not at all: no rights or colours left without their
        // operator, no operator left without his rights.
        for (const char* sql :
             {"DELETE FROM T_OPERATEURS_OPR WHERE OPR_ID=?",
              "DELETE FROM RIGHTS WHERE OPERATOR_ID=?", "DELETE FROM TJ_OPR_LIB where OPR_ID=?"}) {
            QSqlQuery query = Prepared(db, QString::fromLatin1(sql));
            query.bindValue(0, id);
            Execute(query);
        }
        if (!JoiningTransaction::CommitConnection(db))
            return false;
        return true;
    } catch (const std::exception&) {
        db.rollback();
        return false;
    }
}

bool TdmApplication::ClearAdministratorPassword() {
    if (!IsWritable())
        return false;
    try {
        WriteCommitted(cnxApplication(), [&] {
            QSqlQuery query =
                Prepared(cnxApplication(),
                         QStringLiteral("Update T_OPERATEURS_OPR Set OPR_MDP=NULL WHERE OPR_ID=1"));
            Execute(query);
        });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

qint32 TdmApplication::CountOperatorsWithPassword() {
    QSqlQuery query =
        Prepared(cnxApplication(), QStringLiteral("SELECT COUNT(OPR_MDP) as OPCOUNT FROM "
                                                  "T_OPERATEURS_OPR WHERE NOT OPR_MDP=''"));
    Execute(query);
    return NextRow(query) ? query.value("OPCOUNT").toInt() : 0;
}

qint32 TdmApplication::SaveOperatorEventColours(qint32 id,
                                                const QList<TEventColourEntry>& entries) {
    if (!IsWritable())
        return -1;
    QSqlDatabase db = cnxApplication();
    // A caller that holds the connection's transaction (the operator editor's save) keeps it:
    // the driver refuses a second one, and the rows are then written inside the caller's, which
    // commits or rolls back the whole save.
    const bool own = db.transaction();
    {
        // A failed delete leaves the statement, not the transaction, undone; the inserts
        // then decide.
        QSqlQuery erase(db);
        if (erase.prepare(QStringLiteral("DELETE FROM TJ_OPR_LIB where OPR_ID=?"))) {
            erase.bindValue(0, id);
            erase.exec();
        }
    }
    QSqlQuery withSound(db);
    QSqlQuery withoutSound(db);
    if (!withSound.prepare(QStringLiteral(
            "insert into TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR, OPR_LIB_SON)\n"
            "values (?,?,?,?)")) ||
        !withoutSound.prepare(
            QStringLiteral("insert into TJ_OPR_LIB (OPR_ID, LIB_EV_ID, OPR_LIB_COULEUR)\n"
                           "values (?,?,?)"))) {
        const qint32 code = ErrorCode(withSound.lastError().isValid() ? withSound.lastError()
                                                                      : withoutSound.lastError());
        if (own)
            db.rollback();
        return code;
    }
    for (const TEventColourEntry& entry : entries) {
        QSqlQuery& insert = entry.Sound.isEmpty() ? withoutSound : withSound;
        insert.bindValue(0, id);
        insert.bindValue(1, entry.EventId);
        insert.bindValue(2, entry.Colour);
        if (!entry.Sound.isEmpty())
            insert.bindValue(3, entry.Sound);
        if (!insert.exec()) {
            const qint32 code = ErrorCode(insert.lastError());
            if (own)
                db.rollback();
            return code;
        }
    }
    QSqlError refusal;
    if (own && !JoiningTransaction::CommitConnection(db, &refusal))
        return ErrorCode(refusal);
    return 0;
}

// ------------------------------------------------------------------ sites

bool TdmApplication::AddSite(const QString& name, const QString& databaseFile,
                             QDateTime& creation) {
    if (!IsWritable())
        return false;
    const bool stamped = creation.isValid();
    QDateTime stored = creation;
    // A row whose commit the engine refused names nothing: the caller hears of it, so that the
    // database it was to name is not left behind unlisted.
    WriteCommitted(cnxApplication(), [&] {
        QSqlQuery query =
            Prepared(cnxApplication(),
                     stamped ? QStringLiteral(
                                   "insert into SITES (SITE, BASE, DATE_CREATION) values (?, ?, ?) "
                                   "returning DATE_CREATION")
                             : QStringLiteral("insert into SITES (SITE, BASE) values (?, ?) "
                                              "returning DATE_CREATION"));
        query.bindValue(0, name);
        query.bindValue(1, databaseFile);
        if (stamped)
            query.bindValue(2, creation);
        Execute(query);
        if (!stamped) {
            if (!NextRow(query))
                throw TessalineError(QStringLiteral("TdmApplication::AddSite"));
            stored = query.value(0).toDateTime();
        }
    });
    creation = stored;
    return true;
}

bool TdmApplication::DeleteSite(const QString& databaseFile) {
    if (!IsWritable())
        return false;
    WriteCommitted(cnxApplication(), [&] {
        QSqlQuery query =
            Prepared(cnxApplication(), QStringLiteral("DELETE FROM SITES WHERE BASE = ?"));
        query.bindValue(0, databaseFile);
        Execute(query);
    });
    return true;
}

qint32 TdmApplication::FindSite(QString& databaseFile, const QString& name,
                                const QDateTime& creation) {
    if (!IsConnected())
        return 0;
    QSqlQuery query =
        Prepared(cnxApplication(), QStringLiteral("select * from SITES where SITE = ?"));
    query.bindValue(0, name);
    Execute(query);
    qint32 found = 0;
    const bool read = QueryRows::Read(query, [&] {
        if (!SameSecond(query.value("DATE_CREATION").toDateTime(), creation))
            return true;
        databaseFile = query.value("BASE").toString();
        found = query.value("ID_SITE").toInt();
        return false;
    });
    // A read cut short before the site's row is no site missing.
    if (!read)
        ThrowSqlError(query.lastError());
    return found;
}

qint32 TdmApplication::CountSites() {
    if (!IsConnected())
        throw TessalineError(NotConnectedText);
    QSqlQuery query =
        Prepared(cnxApplication(), QStringLiteral("Select Count(*) AS NOMBRE From SITES"));
    Execute(query);
    return NextRow(query) ? query.value("NOMBRE").toInt() : 0;
}

} // namespace tess
