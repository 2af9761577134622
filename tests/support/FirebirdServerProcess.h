#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/types.h>

namespace tess::test {

// A Firebird 3 server of the test's own: the packaged `firebird` program (Super mode) run as a
// child process on a loopback port chosen at run time, with its own configuration root, lock
// folder and security database in a temporary folder, and a SYSDBA password of the test's
// choosing. It never touches the machine's own server, its port 3050 or its security database.
//
// The password reaches the new security database on the standard input of `isql-fb` (embedded
// mode, before the server starts), never on a command line. The server dies with the test
// program even when the program is killed.
class FirebirdServerProcess {
public:
    static constexpr const char* User = "SYSDBA";
    // The server program; the environment variable TESSALINE_FIREBIRD_SERVER names another.
    static constexpr const char* DefaultProgram = "/usr/sbin/firebird";

    // A random password when none is given.
    explicit FirebirdServerProcess(const QString& password = QString());
    ~FirebirdServerProcess();
    FirebirdServerProcess(const FirebirdServerProcess&) = delete;
    FirebirdServerProcess& operator=(const FirebirdServerProcess&) = delete;

    // Prepares the folder and the security database on the first call, then starts the server
    // and waits until it accepts connections. Starting again after `Stop` reuses the port when
    // it is still free. False with `Error()` when the server cannot run.
    bool Start();
    // Ends the server (polite stop, then a kill after a bounded wait). Safe to call twice.
    void Stop();
    // A server that no longer answers: stopped with SIGSTOP, its connections and listening
    // socket left open (the system still accepts connections for it), until `Resume` (SIGCONT).
    // `Stop` resumes it first.
    bool Suspend();
    bool Resume();
    bool IsRunning() const;

    quint16 Port() const { return port_; }
    // The server prefix of a database string: "127.0.0.1/<port>:".
    QString Prefix() const;
    const QString& Password() const { return password_; }
    const QString& Error() const { return error_; }
    // A folder for the test's database files, which the server (same user) reads and writes.
    QString DataFolder() const { return folder_.path() + QStringLiteral("/data/"); }

    // The suite's own Firebird user as the installer step makes it, through the running server
    // as SYSDBA: an Srp user that is no administrator and may create databases (a new site, a
    // restored archive), owning each it creates. Made again with this password when it exists.
    bool AddSuiteUser(const QString& user, const QString& password);
    // A database of the embedded engine handed to the server as the installer step hands the
    // earlier layouts' over: backed up embedded (the test's own lock folder), removed, and
    // restored under the same path through the server as `user`, its owner from then on. The
    // file must lie where the server may write. False with `Error()` when a step fails.
    bool HandOver(const QString& file, const QString& user, const QString& password);

    // One server per test program, started at first use and stopped when the program ends.
    // Fails the calling test when it cannot start.
    static FirebirdServerProcess& Shared();

private:
    bool Prepare();
    bool WriteConfiguration();
    bool CreateSecurityDatabase();
    // Runs a Firebird tool with these variables added to the test's environment (ISC_USER and
    // ISC_PASSWORD left out unless given) and `input` on its standard input; false with
    // `Error()` (what it said) when it fails.
    bool RunTool(const QString& tool, const QStringList& arguments,
                 const QList<QPair<QString, QString>>& variables, const QByteArray& input = {});
    bool Launch();
    bool WaitUntilListening();
    QString Root() const { return folder_.path() + QStringLiteral("/root"); }
    QString LockFolder() const { return folder_.path() + QStringLiteral("/lock"); }
    QString LogPath() const { return folder_.path() + QStringLiteral("/server.log"); }
    QString ServerLog() const;

    QTemporaryDir folder_;
    QString password_;
    QString error_;
    quint16 port_ = 0;
    bool prepared_ = false;
    // It has served once: a start again keeps its port.
    bool served_ = false;
    pid_t pid_ = -1;
};

} // namespace tess::test
