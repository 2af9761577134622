/*
 * Sets up a private Firebird server in a temporary folder, runs it as a child process and drives
 * the Firebird tools against it. Start prepares the folder once, then launches the server and
 * polls its port, trying again when it does not come up. `pid_` tells whether there is a child to
 * signal or reap, and `port_` has to agree with the written configuration. The tools run either
 * embedded, on a plain path, or through the running server, on a path with Prefix() in front;
 * failures leave their text in `error_`.
 */
#include "tests/support/FirebirdServerProcess.h"

#include "common/firebird/FirebirdEnvironment.h"
#include "tests/support/LoopbackAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tess::test {

namespace {

// A port found free can be taken by another process before the server binds it, so one try is not
// enough.
constexpr int StartAttempts = 5;
constexpr int ListenWaitMs = 20000;
constexpr int StopWaitMs = 10000;

QString RandomPassword() {
    // Letters and digits only: the text goes into an SQL literal and into environments.
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    // sizeof also counts the terminating zero, hence the minus one; bounded() stays below its
    // argument, so the index always hits a character.
    for (int i = 0; i < 16; ++i)
        password += QChar(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
    return password;
}

QString SqlLiteral(const QString& text) {
    QString quoted = text;
    // A quote inside the text is doubled: it's becomes 'it''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A loopback port that nobody listens on at this moment.
quint16 FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // Binding to port 0 lets the system choose a free port, and getsockname() reads back which
    // one. The socket is closed again, so the port is only likely to be free afterwards. Zero is
    // returned when a step fails.
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Serves two questions: before a launch, whether somebody else holds the port; after it, whether
// the new server is up. It shows only that a connection is accepted, not who accepts it.
bool Accepts(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address = LoopbackAddress(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

FirebirdServerProcess::FirebirdServerProcess(const QString& password)
    : folder_(QDir::tempPath() + QStringLiteral("/tessaline-fbserver-XXXXXX")),
      password_(password.isEmpty() ? RandomPassword() : password) {}

// The body runs before the members are destroyed, so the server has ended by the time
// QTemporaryDir removes the folder it works in.
FirebirdServerProcess::~FirebirdServerProcess() {
    Stop();
}

QString FirebirdServerProcess::Prefix() const {
    return QStringLiteral("127.0.0.1/%1:").arg(port_);
}

bool FirebirdServerProcess::IsRunning() const {
    if (pid_ <= 0)
        return false;
    int status = 0;
    // Zero means the child still exists, and that includes one halted by Suspend. Any other answer
    // means it is gone or has just been reaped; its number may then be given to another process,
    // so `pid_` is forgotten even in this const method.
    const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    if (reaped == 0)
        return true;
    const_cast<FirebirdServerProcess*>(this)->pid_ = -1;
    return false;
}

bool FirebirdServerProcess::Start() {
    if (IsRunning())
        return true;
    // `prepared_` stays false after a failure, so the next Start prepares again.
    if (!prepared_ && !(prepared_ = Prepare()))
        return false;
    // A start again after a stop keeps its port while it can, so that the test's database
    // strings (and the settings naming the server) stay valid: another one only when somebody
    // listens there now. A first start takes another port after a failed try.
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        // On a first start, try 0 uses the port from Prepare unless somebody answers there, and
        // tries 1 to 4 each take a new one. Once `served_` is set, every try keeps the port unless
        // it is occupied. A new port has to be written to the configuration before the launch,
        // because the server reads it from there.
        if (port_ == 0 || (attempt > 0 && !served_) || Accepts(port_)) {
            port_ = FreeLoopbackPort();
            if (port_ == 0 || !WriteConfiguration()) {
                error_ = QStringLiteral("no loopback port or configuration");
                return false;
            }
        }
        // This fails only when the fork does. A program that cannot be executed shows up as a
        // child that ends at once, which WaitUntilListening notices.
        if (!Launch())
            return false;
        if (WaitUntilListening())
            return served_ = true;
        // Ends a child that runs but never listened, so the next try does not leave it behind; if
        // it already died, this does nothing.
        Stop();
    }
    error_ = QStringLiteral("the Firebird server did not start:\n") + ServerLog();
    return false;
}

void FirebirdServerProcess::Stop() {
    if (pid_ <= 0)
        return;
    // A halted process does not act on SIGTERM until it is continued, and the whole wait below
    // would pass.
    Resume();
    ::kill(pid_, SIGTERM);
    int status = 0;
    // At 20 ms a round, 10000 ms gives up to 500 looks before the kill. The final waitpid()
    // blocks, so no zombie remains.
    for (int waited = 0; waited < StopWaitMs; waited += 20) {
        if (::waitpid(pid_, &status, WNOHANG) != 0) {
            pid_ = -1;
            return;
        }
        QThread::msleep(20);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool FirebirdServerProcess::Suspend() {
    // The check on `pid_` matters: kill() with -1, the value for no server, would signal every
    // process the user may signal.
    return pid_ > 0 && ::kill(pid_, SIGSTOP) == 0;
}

bool FirebirdServerProcess::Resume() {
    return pid_ > 0 && ::kill(pid_, SIGCONT) == 0;
}

FirebirdServerProcess& FirebirdServerProcess::Shared() {
    // Created on the first call and destroyed at program exit, where the destructor stops the
    // server. Each call checks that it still runs and starts it again if it has died.
    static FirebirdServerProcess server;
    if (!server.IsRunning() && !server.Start())
        ADD_FAILURE() << "the test Firebird server cannot run: " << server.Error().toStdString();
    // ADD_FAILURE does not end the test, so the caller gets the object even when the server is
    // down.
    return server;
}

bool FirebirdServerProcess::Prepare() {
    if (!folder_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    const QString program =
        qEnvironmentVariable("TESSALINE_FIREBIRD_SERVER", QString::fromLatin1(DefaultProgram));
    if (!QFileInfo(program).isExecutable()) {
        error_ = program + QStringLiteral(" is missing (Debian package firebird3.0-server)");
        return false;
    }
    // The server's root borrows the plugins, messages and libraries of the programs' own root
    // (links into the system's Firebird); the character-set module must be a real file inside
    // the root, or the engine refuses to load it.
    const QString programsRoot = FirebirdEnvironment::Root();
    if (programsRoot.isEmpty()) {
        error_ = QStringLiteral("no Firebird configuration root of the programs");
        return false;
    }
    QDir().mkpath(Root() + QStringLiteral("/intl"));
    QDir().mkpath(LockFolder());
    QDir().mkpath(DataFolder());
    // Items absent from the programs' root are skipped. canonicalFilePath() resolves links first,
    // so each new link points straight at the real file or folder.
    for (const char* item : {"firebird.msg", "plugins", "plugins.conf", "lib", "UDF"}) {
        const QFileInfo source(programsRoot + QLatin1Char('/') + QLatin1String(item));
        if (source.exists())
            QFile::link(source.canonicalFilePath(),
                        Root() + QLatin1Char('/') + QLatin1String(item));
    }
    const QDir intl(programsRoot + QStringLiteral("/intl"));
    for (const QFileInfo& file : intl.entryInfoList(QDir::Files))
        QFile::copy(file.canonicalFilePath(), Root() + QStringLiteral("/intl/") + file.fileName());
    // Its security database by the alias the packaged server gives it, for managing users
    // through the server.
    if (!WriteFile(Root() + QStringLiteral("/databases.conf"),
                   QStringLiteral("security.db = %1/security3.fdb\n").arg(Root()).toUtf8())) {
        error_ = QStringLiteral("cannot write the server's configuration");
        return false;
    }
    port_ = FreeLoopbackPort();
    // The order counts: the configuration contains the port, and it names the security database
    // that the embedded engine then creates under this root.
    return port_ != 0 && WriteConfiguration() && CreateSecurityDatabase();
}

bool FirebirdServerProcess::WriteConfiguration() {
    // The security database path must match the alias in databases.conf and the file made by
    // CreateSecurityDatabase. Srp is named for both login and user management because the accounts
    // are created with that plugin.
    const QString text = QStringLiteral("# Test server: loopback only, on a port of its own.\n"
                                        "ServerMode = Super\n"
                                        "RemoteBindAddress = 127.0.0.1\n"
                                        "RemoteServicePort = %1\n"
                                        "SecurityDatabase = %2/security3.fdb\n"
                                        "AuthServer = Srp\n"
                                        "UserManager = Srp\n"
                                        "UdfAccess = None\n")
                             .arg(port_)
                             .arg(Root());
    return WriteFile(Root() + QStringLiteral("/firebird.conf"), text.toUtf8());
}

bool FirebirdServerProcess::CreateSecurityDatabase() {
    // Embedded mode on the new file, which is the security database of this root: SYSDBA is
    // trusted there and its Srp account is created with the test's password.
    const QString sql =
        QStringLiteral("CREATE DATABASE %1;\nCREATE USER %2 PASSWORD %3 USING PLUGIN Srp;\n"
                       "COMMIT;\n")
            .arg(SqlLiteral(Root() + QStringLiteral("/security3.fdb")), QString::fromLatin1(User),
                 SqlLiteral(password_));
    // No database is named on the command line, as the script creates it. With `-b` isql-fb stops
    // at the first error and reports it in its exit code. FIREBIRD points the tool at this root
    // instead of the system's.
    if (RunTool(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b")},
                {{QStringLiteral("FIREBIRD"), Root()},
                 {QStringLiteral("FIREBIRD_LOCK"), LockFolder()},
                 {QStringLiteral("FIREBIRD_TMP"), LockFolder()},
                 {QStringLiteral("ISC_USER"), QString::fromLatin1(User)}},
                sql.toUtf8()))
        return true;
    error_ = QStringLiteral("the security database was not created: ") + error_;
    return false;
}

// Needs a running server, since Prefix() leads to its port. The user name goes in unquoted, so it
// must be a plain SQL identifier, and Firebird folds it to upper case: suite becomes SUITE. The
// password is quoted as a literal.
bool FirebirdServerProcess::AddSuiteUser(const QString& user, const QString& password) {
    // The installer step's own statements; the password travels on isql-fb's input.
    const QString sql = QStringLiteral("CREATE OR ALTER USER %1 PASSWORD %2 USING PLUGIN Srp;\n"
                                       "GRANT CREATE DATABASE TO USER %1;\nCOMMIT;\n")
                            .arg(user, SqlLiteral(password));
    return RunTool(
        QStringLiteral("isql-fb"),
        {QStringLiteral("-q"), QStringLiteral("-b"), Prefix() + QStringLiteral("security.db")},
        {{QStringLiteral("ISC_USER"), QString::fromLatin1(User)},
         {QStringLiteral("ISC_PASSWORD"), password_}},
        sql.toUtf8());
}

bool FirebirdServerProcess::HandOver(const QString& file, const QString& user,
                                     const QString& password) {
    const QString backup =
        folder_.path() + QLatin1Char('/') + QFileInfo(file).fileName() + QStringLiteral(".fbk");
    // Files of the same name from different folders share this backup path, so a leftover is
    // cleared first.
    QFile::remove(backup);
    bool handed =
        RunTool(QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-g"), file, backup},
                {{QStringLiteral("ISC_USER"), QString::fromLatin1(User)}});
    // The restore creates a new database at this path, so the old file has to be gone before it.
    if (handed && !QFile::remove(file)) {
        error_ = QStringLiteral("cannot remove ") + file;
        handed = false;
    }
    handed =
        handed &&
        RunTool(QStringLiteral("gbak"), {QStringLiteral("-c"), backup, Prefix() + file},
                {{QStringLiteral("ISC_USER"), user}, {QStringLiteral("ISC_PASSWORD"), password}});
    QFile::remove(backup);
    return handed;
}

bool FirebirdServerProcess::RunTool(const QString& tool, const QStringList& arguments,
                                    const QList<QPair<QString, QString>>& variables,
                                    const QByteArray& input) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        error_ = tool + QStringLiteral(" is missing (Debian package firebird3.0-utils)");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed before the given variables are added, so a login inherited from the test's
    // environment cannot slip into a call that names none, such as the embedded backup.
    environment.remove(QStringLiteral("ISC_USER"));
    environment.remove(QStringLiteral("ISC_PASSWORD"));
    for (const auto& [name, value] : variables)
        environment.insert(name, value);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        error_ = tool + QStringLiteral(" does not start");
        return false;
    }
    process.write(input);
    // isql-fb reads statements until its input ends; without closing the channel it would keep
    // waiting for more.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Only the first argument goes into the message, as in `gbak -c: ...`, so the list must
        // not be empty.
        error_ = tool + QLatin1Char(' ') + arguments.first() + QStringLiteral(": ") +
                 QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool FirebirdServerProcess::Launch() {
    const QByteArray program = QFile::encodeName(
        qEnvironmentVariable("TESSALINE_FIREBIRD_SERVER", QString::fromLatin1(DefaultProgram)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD"), Root());
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), LockFolder());
    environment.insert(QStringLiteral("FIREBIRD_TMP"), LockFolder());
    environment.remove(QStringLiteral("ISC_USER"));
    environment.remove(QStringLiteral("ISC_PASSWORD"));
    // Everything the child needs is made before the fork: it only redirects and executes.
    std::vector<std::string> variables;
    for (const QString& entry : environment.toStringList())
        variables.push_back(entry.toStdString());
    // Filled in a second loop because the pointers lead into the strings: `variables` must not
    // grow afterwards, or its strings could move.
    std::vector<char*> envp;
    for (std::string& entry : variables)
        envp.push_back(entry.data());
    // execve() finds the end of the list by this null pointer.
    envp.push_back(nullptr);
    std::string programPath = program.toStdString();
    char* argv[] = {programPath.data(), nullptr};
    const QByteArray log = QFile::encodeName(LogPath());
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) {
        error_ = QStringLiteral("fork failed");
        return false;
    }
    // Linux ties the death signal to the thread that forked, so Start belongs on a thread that
    // outlives the server.
    if (pid == 0) {
        // The server ends with the test program, however that one ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test program died between the fork and the prctl() call, no signal would ever
        // come; a changed parent reveals that. _exit() is used so that the child does not run the
        // exit handlers and static destructors copied from the test program.
        if (::getppid() != parent)
            ::_exit(127);
        // Appending keeps the output of earlier tries and starts in the same log.
        const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    // Only the parent gets here; the child has either become the server or ended with 127.
    pid_ = pid;
    return true;
}

bool FirebirdServerProcess::WaitUntilListening() {
    for (int waited = 0; waited < ListenWaitMs; waited += 50) {
        // Checked before the port, so a server that died ends the wait at once instead of after
        // all 400 rounds of 50 ms.
        if (!IsRunning())
            return false;
        if (Accepts(port_))
            return true;
        QThread::msleep(50);
    }
    return false;
}

QString FirebirdServerProcess::ServerLog() const {
    QString text;
    // Takes at most the last 4000 bytes of each, the redirected output first and then the server's
    // own log; a file that cannot be opened adds nothing.
    for (const QString& path : {LogPath(), Root() + QStringLiteral("/firebird.log")}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromLocal8Bit(file.readAll().right(4000));
    }
    return text;
}

} // namespace tess::test
