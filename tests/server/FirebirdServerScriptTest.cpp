// scripts/use-firebird-server.sh with recording stand-ins for every tool it runs: the password
// reaches the tools through their environment or input, never through a command's arguments,
// and a workstation's settings file is made readable by the group tessaline alone before the
// password is written into it.
#include "tests/support/ForeignAccount.h"
#include "tests/support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace tess::test {
namespace {

const QString Password = QStringLiteral("Pw'secret 4711");

// Records its name and arguments (one line, arguments separated by tabs), and for the two
// programs of the project whether the password reached them; then does what the script needs
// of the tool without touching the machine. The PATH holds these stand-ins and a few harmless
// tools alone, so that no real tool of the machine (its Firebird's above all) is ever run.
const char StandIn[] = R"(#!/bin/sh
name=$(basename "$0")
{ printf '%s' "$name"; for a in "$@"; do printf '\t%s' "$a"; done; printf '\n'; } >>"$STANDIN_RECORD"
real() { name=$1; shift; exec "$STANDIN_SAFE/$name" "$@"; }
case "$name" in
  sudo)
    while [ $# -gt 0 ]; do
      case "$1" in -u) shift 2 ;; -*) shift ;; *) break ;; esac
    done
    exec "$@" ;;
  runuser) shift 3; exec "$@" ;;
  env) real env "$@" ;;
  id) [ "$1" = -u ] && echo "$STANDIN_UID" || echo operator ;;
  getent) exit 2 ;;
  dpkg-query) echo "install ok installed" ;;
  dpkg-architecture) echo x86_64-linux-gnu ;;
  mktemp) echo "$STANDIN_WORK" ;;
  seq) real seq "$@" ;;
  sed) for a in "$@"; do [ "$a" = -i ] && exit 0; done; real sed "$@" ;;
  tee) cat >/dev/null ;;
  isql-fb) cat >>"$STANDIN_RECORD.input" ;;
  install-application-database.sh)
    [ "$ISC_PASSWORD" = "$STANDIN_PASSWORD" ] && echo "$name password in environment" >>"$STANDIN_RECORD.seen" ;;
  TessalineDatabaseSettings)
    [ "$TESSALINE_DATABASE_PASSWORD" = "$STANDIN_PASSWORD" ] && echo "$name password in environment" >>"$STANDIN_RECORD.seen" ;;
esac
exit 0
)";

// The real tools the script and the stand-ins may run: they change nothing.
const char* const SafeTools[] = {"basename", "dirname", "cat", "grep", "sed",
                                 "seq",      "env",     "ss",  "awk",  "sort"};

const char* const Tools[] = {
    "sudo",      "runuser", "env",   "id",  "getent",     "groupadd", "install",
    "chown",     "chmod",   "mkdir", "rm",  "dpkg-query", "apt-get",  "dpkg-architecture",
    "systemctl", "service", "sed",   "tee", "mktemp",     "isql-fb",  "seq",
    "sleep"};

struct ScriptCase {
    const char* name;
    QStringList arguments;
    const char* uid;
    QString receiver; // the program that must get the password through its environment
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class FirebirdServerScriptTest : public ::testing::TestWithParam<ScriptCase> {
protected:
    bool WriteStandIn(const QString& path) {
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly))
            return false;
        file.write(StandIn);
        file.close();
        return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString Read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Runs the script from a copy of the tree whose installer and settings tool are stand-ins,
    // "PORT" in the arguments replaced by the port of a listener the test holds (the server's
    // stand-in); returns its exit code and output.
    std::pair<int, QString> RunScript(QStringList arguments, const char* uid) {
        const QString root = dir_.filePath("root");
        EXPECT_TRUE(QDir().mkpath(root + "/scripts"));
        EXPECT_TRUE(QFile::copy(TESSALINE_SOURCE_DIR "/scripts/use-firebird-server.sh",
                                root + "/scripts/use-firebird-server.sh"));
        for (const char* helpers : {"/scripts/firebird-helpers.sh", "/scripts/folder-holders.sh"})
            EXPECT_TRUE(QFile::copy(QString(TESSALINE_SOURCE_DIR) + helpers, root + helpers));
        EXPECT_TRUE(WriteStandIn(root + "/install/install-application-database.sh"));
        EXPECT_TRUE(WriteStandIn(root + "/build/bin/TessalineDatabaseSettings"));
        for (const char* tool : Tools)
            EXPECT_TRUE(WriteStandIn(dir_.filePath("bin/") + tool)) << tool;
        EXPECT_TRUE(QDir().mkpath(dir_.filePath("work")));
        EXPECT_TRUE(QDir().mkpath(dir_.filePath("safe")));
        for (const char* tool : SafeTools) {
            const QString real = QStandardPaths::findExecutable(tool);
            EXPECT_FALSE(real.isEmpty()) << tool;
            EXPECT_TRUE(QFile::link(real, dir_.filePath("safe/") + tool)) << tool;
        }
        const QString bash = QStandardPaths::findExecutable("bash");
        EXPECT_FALSE(bash.isEmpty());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"TESSALINE_BUILD_DIR", "TESSALINE_REGISTRY_DIR", "ALLUSERSPROFILE"})
            environment.remove(name);
        environment.insert("STANDIN_SAFE", dir_.filePath("safe"));
        environment.insert("PATH", dir_.filePath("bin") + ":" + dir_.filePath("safe"));
        environment.insert("STANDIN_RECORD", record_);
        environment.insert("STANDIN_UID", uid);
        environment.insert("STANDIN_WORK", dir_.filePath("work"));
        environment.insert("STANDIN_PASSWORD", Password);
        environment.insert("PUBLIC", dir_.filePath("public"));
        environment.insert("TESSALINE_DATABASE_PASSWORD", Password);
        // The server step waits until the server's account listens on the port it was given:
        // the test does, as that account, unless a test holds the port as another one.
        if (const passwd* self = getpwuid(getuid()))
            environment.insert("TESSALINE_FIREBIRD_SERVER_ACCOUNT",
                               QString::fromLocal8Bit(self->pw_name));
        QTcpServer listening;
        quint16 port = heldPort_;
        if (port == 0) {
            EXPECT_TRUE(listening.listen(QHostAddress::LocalHost));
            port = listening.serverPort();
        }
        arguments.replaceInStrings("PORT", QString::number(port));
        QProcess script;
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(bash, QStringList{root + "/scripts/use-firebird-server.sh"} + arguments);
        EXPECT_TRUE(script.waitForFinished(60000));
        return {script.exitCode(), QString::fromUtf8(script.readAll())};
    }

    QTemporaryDir dir_;
    QString record_ = dir_.filePath("record");
    quint16 heldPort_ = 0; // a port another account listens on, when a test sets one
};

TEST_P(FirebirdServerScriptTest, NoPasswordInAnyCommandsArguments) {
    const ScriptCase& c = GetParam();
    ASSERT_TRUE(dir_.isValid());
    const QString record = record_;
    const auto [exitCode, output] = RunScript(c.arguments, c.uid);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_FALSE(output.contains(Password));

    const QStringList runs = Read(record).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(runs.isEmpty());
    for (const QString& run : runs)
        EXPECT_FALSE(run.contains(Password) || run.contains("secret")) << run.toStdString();
    EXPECT_EQ(Read(record + ".seen"), c.receiver + " password in environment\n")
        << "the password still reaches the program that needs it";
    if (QString(c.uid) != "0")
        EXPECT_TRUE(runs.filter(QRegularExpression("^sudo\t--preserve-env=\\S*PASSWORD")).size() ==
                    1)
            << runs.join('\n').toStdString();

    if (c.arguments.first() == "server") {
        EXPECT_TRUE(Read(record + ".input").contains("PASSWORD 'Pw''secret 4711'"))
            << "the SYSDBA password goes on isql-fb's input";
        return;
    }
    // The settings file is the group's before the tool writes into it, and again after.
    const QString file = "/etc/tessaline/registry.ini";
    const int tool =
        runs.indexOf(QRegularExpression("(sudo\t.*\t)?\\S*TessalineDatabaseSettings\t.*"));
    const int chmodBefore = runs.indexOf("chmod\t0640\t" + file);
    ASSERT_GE(tool, 0) << runs.join('\n').toStdString();
    EXPECT_GE(runs.indexOf("groupadd\t--system\ttessaline"), 0);
    EXPECT_GE(chmodBefore, 0);
    EXPECT_LT(chmodBefore, tool);
    EXPECT_GT(runs.lastIndexOf("chmod\t0640\t" + file), tool);
    EXPECT_GE(runs.indexOf("chown\troot:tessaline\t" + file), 0);
}

// The server step speaks to the server only once the kernel says that the server's account (or
// root) holds its port: a listener of another account there is refused, named, and sent nothing.
TEST_F(FirebirdServerScriptTest, ServerStepSendsNothingToAPortAnotherAccountHolds) {
    if (!ForeignAccount::CanSwitch())
        GTEST_SKIP() << "another account's listener needs root";
    ASSERT_TRUE(dir_.isValid());
    ForeignListener nobody(QByteArray(), 60000);
    heldPort_ = nobody.WaitListening();
    ASSERT_NE(heldPort_, 0);
    const auto [exitCode, output] = RunScript({"server", "127.0.0.1", "PORT"}, "0");
    EXPECT_EQ(exitCode, 1) << output.toStdString();
    EXPECT_TRUE(
        output.contains(QString("Port %1 is held by the account nobody (65534)").arg(heldPort_)))
        << output.toStdString();
    EXPECT_EQ(nobody.Accepted(), 0);
    EXPECT_FALSE(QFile::exists(record_ + ".seen")) << "the installer was run";
}

INSTANTIATE_TEST_SUITE_P(Modes, FirebirdServerScriptTest,
                         ::testing::Values(ScriptCase{"ServerAsRoot",
                                                      {"server", "127.0.0.1", "PORT"},
                                                      "0",
                                                      "install-application-database.sh"},
                                           ScriptCase{"ServerWithSudo",
                                                      {"server", "127.0.0.1", "PORT"},
                                                      "1000",
                                                      "install-application-database.sh"},
                                           ScriptCase{"WorkstationAsRoot",
                                                      {"workstation", "dbhost", "3050"},
                                                      "0",
                                                      "TessalineDatabaseSettings"},
                                           ScriptCase{"WorkstationWithSudo",
                                                      {"workstation", "dbhost", "3050"},
                                                      "1000",
                                                      "TessalineDatabaseSettings"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tess::test
