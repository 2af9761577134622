#include "common/firebird/FirebirdEnvironment.h"

#include "common/firebird/LockFolderGuard.h"

#include "common/platform/DataFolder.h"
#include "common/platform/LogFile.h"
#include "common/platform/Registry.h"
#include "common/platform/SafeFolderPath.h"
#include "common/texts/TextTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ibase.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

// Where FIREBIRD_LOCK points once the lock folder is refused: a path below a file, so that the
// engine can neither find nor make a folder there, and no attachment through the embedded
// engine goes on.
constexpr char RefusedLockFolder[] = "/dev/null/tessaline-firebird-lock-refused";

// What Prepare() refused, and the folder it refused: written under Prepare()'s once flag, then
// by a judgement that takes the folder, under the lock.
std::mutex& RefusalLock() {
    static std::mutex lock;
    return lock;
}
QString& StoredRefusal() {
    static QString refusal;
    return refusal;
}
QString& RefusedFolder() {
    static QString folder;
    return folder;
}

// The client's one-time set-up waiting for a folder taken, and whether the client was called.
struct ClientState {
    std::mutex lock;
    bool called = false;
    bool deferred = false;
    std::function<void()> afterwards;
};
ClientState& Client() {
    static ClientState state;
    return state;
}

QString Text(const char* french) {
    return TextTranslation::Localised(QString::fromUtf8(french));
}

// The engine's folders serve one account alone: the suite's group is no more trusted on their
// path than any other group (several accounts share the databases through the Firebird server).
FirebirdEnvironment::Account AloneOf(FirebirdEnvironment::Account account) {
    account.inSuiteGroup = false;
    return account;
}

// A refusal ends on the way to share the databases between accounts, but a folder that could
// not be made, which is no other account's doing.
QString WithServerHint(const QString& problem) {
    return Text("%1 ; pour partager les bases entre plusieurs comptes, passez par le serveur "
                "Firebird (install/install-service-account.sh)")
        .arg(problem);
}

// Machine settings that name a server (`DatabaseLocal` "host/port:") send every database of the
// programs through it, as the installed suite does: no lock folder is needed then, unless the
// process was given one (FIREBIRD_LOCK, as tests and trial runs do).
bool EveryDatabaseOnAServer() {
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return false;
    return !Registry::ReadString(Registry::Root::Machine,
                                 QStringLiteral("Software\\KORVAL\\TESSALINE\\Database"),
                                 QStringLiteral("DatabaseLocal"))
                .trimmed()
                .isEmpty();
}

// Gives the folder just made its owner and mode, by its name in the folder above, held: that
// folder passed the check, so no other account can have put anything else under the name.
// It is the account's alone (root's stays root's).
void SetUpMadeFolder(int parent, const QByteArray& name, const FirebirdEnvironment::Account& who) {
    if (who.uid == 0)
        ::fchownat(parent, name.constData(), 0, 0, AT_SYMLINK_NOFOLLOW);
    ::fchmodat(parent, name.constData(), 0700, 0);
}

} // namespace

QString FirebirdEnvironment::Root() {
    QString root = qEnvironmentVariable("TESSALINE_FIREBIRD_ROOT");
    if (!root.isEmpty() && QFileInfo::exists(root + "/firebird.conf"))
        return root;
    if (QCoreApplication::instance()) {
        root = QCoreApplication::applicationDirPath() + "/firebird";
        if (QFileInfo::exists(root + "/firebird.conf"))
            return root;
    }
#ifdef TESSALINE_FIREBIRD_ROOT_BUILD
    root = QStringLiteral(TESSALINE_FIREBIRD_ROOT_BUILD);
    if (QFileInfo::exists(root + "/firebird.conf"))
        return root;
#endif
    return QString();
}

QString FirebirdEnvironment::LockFolder() {
    const QString set = qEnvironmentVariable("FIREBIRD_LOCK");
    if (!set.isEmpty())
        return set;
    return DataFolder() + QStringLiteral("firebird-lock");
}

QString FirebirdEnvironment::CheckLockFolder(const QString& folder) {
    return CheckLockFolder(folder, Account::OfThisProcess());
}

QString FirebirdEnvironment::CheckLockFolder(const QString& folder, const Account& who) {
    const Account account = AloneOf(who);
    if (QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) == QLatin1String("/"))
        return Text("n'est pas un dossier");

    // Every folder of the path: the engine follows links in the lock folder, and a folder above
    // it that another account could swap would bring that account's links.
    SafeFolderPath::Options options;
    options.make = true;
    options.setUpMade = [&account](int parent, const QByteArray& name) {
        SetUpMadeFolder(parent, name, account);
    };
    const SafeFolderPath walked(folder, account, options);
    if (!walked.IsOpen()) {
        const QString problem = walked.FaultText(Text);
        return walked.FaultFound() == SafeFolderPath::Fault::CannotMake ? problem
                                                                        : WithServerHint(problem);
    }
    // The folder itself is the account's own, and nobody else may write it.
    const struct stat& info = walked.Info();
    if (info.st_uid != account.uid)
        return WithServerHint(
            Text("appartient au compte %1, pas à ce compte").arg(FolderAccount::Name(info.st_uid)));
    if (info.st_mode & S_IWOTH)
        return WithServerHint(Text("modifiable par tous les comptes"));
    if (info.st_mode & S_IWGRP)
        return WithServerHint(Text("modifiable par les comptes de son groupe"));
    return QString();
}

QString FirebirdEnvironment::CheckDataFolder(const QString& folder, const Account& who) {
    const Account account = AloneOf(who);
    const auto refuse = [&folder](const QString& problem) {
        return WithServerHint(Text("dossier des données %1 : %2").arg(folder, problem));
    };
    const SafeFolderPath walked(folder, account);
    if (!walked.IsOpen()) {
        // Missing: whoever makes it makes it below the folders that passed.
        if (walked.FaultFound() == SafeFolderPath::Fault::CannotMake && walked.Error() == ENOENT)
            return QString();
        return refuse(walked.FaultText(Text));
    }
    const struct stat& info = walked.Info();
    if (!account.TrustsOwner(info.st_uid))
        return refuse(Text("appartient au compte %1, ni root ni ce compte")
                          .arg(FolderAccount::Name(info.st_uid)));
    if (info.st_mode & S_IWOTH)
        return refuse(Text("modifiable par tous les comptes"));
    if ((info.st_mode & S_IWGRP) && !account.TrustsGroup(info.st_gid))
        return refuse(Text("modifiable par les comptes de son groupe"));
    return QString();
}

void FirebirdEnvironment::Prepare(const QString& logName) {
    static std::once_flag once;
    std::call_once(once, [&logName] {
        if (qEnvironmentVariableIsEmpty("FIREBIRD")) {
            const QString root = Root();
            if (!root.isEmpty())
                qputenv("FIREBIRD", QFile::encodeName(root));
        }
        const QString text = DecideLockFolder();
        if (text.isEmpty())
            return;
        const std::lock_guard<std::mutex> lock(RefusalLock());
        StoredRefusal() = text;
        const QString program = QCoreApplication::instance() ? QCoreApplication::applicationName()
                                                             : QStringLiteral("Tessaline");
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(text));
        LogFile(DataFolder() + logName).Append(text);
    });
}

QString FirebirdEnvironment::DecideLockFolder() {
    // The path a parent program set where nothing can be made (the workstation starting the
    // notification program) names no folder: this program decides for itself.
    if (qgetenv("FIREBIRD_LOCK") == RefusedLockFolder)
        qunsetenv("FIREBIRD_LOCK");
    // Nothing attaches through the embedded engine: it gets no folder to write in.
    if (EveryDatabaseOnAServer()) {
        qputenv("FIREBIRD_LOCK", RefusedLockFolder);
        return {};
    }
    const QString folder = LockFolder();
    const QString text = JudgeLockFolder(folder);
    if (!text.isEmpty()) {
        const std::lock_guard<std::mutex> lock(RefusalLock());
        RefusedFolder() = folder;
    }
    return text;
}

QString FirebirdEnvironment::JudgeLockFolder(const QString& folder) {
    // A folder the engine made anew after a loss, left so by a program stopped before it
    // attached again, is taken back as the program would have at its next attachment.
    QString problem = LockFolderGuard::MakeRight(
        folder, [](const QString& french) { return TextTranslation::Localised(french); });
    if (problem.isEmpty())
        problem = CheckLockFolder(folder);
    // The lock folder's own check walks the data folder's path when it lies in it.
    const QString data = QDir::cleanPath(DataFolder());
    if (problem.isEmpty() && !QDir::cleanPath(folder).startsWith(data + QLatin1Char('/')))
        problem = CheckDataFolder(data, Account::OfThisProcess());
    if (problem.isEmpty()) {
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
        return {};
    }
    qputenv("FIREBIRD_LOCK", RefusedLockFolder);
    return RefusalText(folder, problem);
}

QString FirebirdEnvironment::Refusal() {
    const std::lock_guard<std::mutex> lock(RefusalLock());
    return StoredRefusal();
}

QString FirebirdEnvironment::JudgeRefusalAgain() {
    const std::lock_guard<std::mutex> lock(RefusalLock());
    if (StoredRefusal().isEmpty())
        return {};
    {
        ClientState& client = Client();
        const std::lock_guard<std::mutex> called(client.lock);
        if (client.called)
            return Text("%1 ; le moteur Firebird de ce programme a fixé son dossier des verrous "
                        "à son premier appel : redémarrez le programme une fois le dossier "
                        "corrigé")
                .arg(StoredRefusal());
    }
    // The same folder, though FIREBIRD_LOCK names the refusal's path meanwhile.
    const QString text = JudgeLockFolder(RefusedFolder());
    if (!text.isEmpty()) {
        StoredRefusal() = text;
        return text;
    }
    StoredRefusal().clear();
    return {};
}

void FirebirdEnvironment::DeferClientSignals(std::function<void()> afterwards) {
    ClientState& client = Client();
    const std::lock_guard<std::mutex> lock(client.lock);
    if (client.called)
        return;
    client.deferred = true;
    client.afterwards = std::move(afterwards);
}

void FirebirdEnvironment::ClientCallComing() {
    ClientState& client = Client();
    std::function<void()> afterwards;
    {
        const std::lock_guard<std::mutex> lock(client.lock);
        if (client.called)
            return;
        client.called = true;
        if (!client.deferred)
            return;
        client.deferred = false;
        afterwards = std::move(client.afterwards);
    }
    SettleClientSignals();
    if (afterwards)
        afterwards();
}

QString FirebirdEnvironment::RefusalText(const QString& folder, const QString& problem) {
    return Text("Dossier des verrous Firebird refusé : %1 : %2").arg(folder, problem);
}

bool FirebirdEnvironment::EndEngine(int waitMs) {
    return fb_shutdown(static_cast<unsigned>(waitMs), fb_shutrsn_app_stopped) == 0;
}

void FirebirdEnvironment::SettleClientSignals() {
    {
        ClientState& client = Client();
        const std::lock_guard<std::mutex> lock(client.lock);
        client.called = true;
    }
    // An attachment without a database name: refused at once, without loading an engine, but
    // it runs the client's one-time set-up, which installs its SIGINT and SIGTERM handlers.
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    isc_attach_database(status, 0, "", &handle, 0, nullptr);
    if (handle)
        isc_detach_database(status, &handle);
}

} // namespace tess
