// A path without a server is the embedded engine's alone. One the engine cannot open (a missing
// file, a file the account may not read) fails with the engine's own error, and nothing reaches
// a listener of another account on localhost's Firebird port, on either side (127.0.0.1, ::1):
// the programs' client configuration names no Loopback provider, whose default place at the end
// of the client's list would send the path, the login and the attachment there. The programs and
// the tools run as the suite runs them, in processes of their own under a copy of the programs'
// Firebird root that moves the client's port to a free one (`RemoteServicePort`).
#include "common/firebird/FirebirdEnvironment.h"
#include "tests/support/FirebirdStandIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {
namespace {

using test::FirebirdStandIn;
using test::ForeignAccount;

constexpr uid_t ClientNobody = ForeignAccount::NobodyUid;
// The listener's account when the client runs as nobody: another account still, with no name.
constexpr uid_t OtherAccount = 64917;

quint16 FreePortOnBothSides() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer v4;
        if (!v4.listen(QHostAddress::LocalHost))
            continue;
        QTcpServer v6;
        if (v6.listen(QHostAddress::LocalHostIPv6, v4.serverPort()))
            return v4.serverPort();
    }
    return 0;
}

class EmbeddedPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ForeignAccount::CanSwitch())
            GTEST_SKIP() << "needs root, to run the listener as another account";
        ASSERT_TRUE(folder_.isValid());
        // Every account reads the root and reaches the files (the unreadable one aside).
        ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
        port_ = FreePortOnBothSides();
        ASSERT_NE(port_, 0);
    }

    // A copy of the programs' root: their firebird.conf (without its `Providers` lines when
    // `providers` is false), the client's port moved to the test's.
    bool WriteRoot(bool providers) {
        const QString programs = FirebirdEnvironment::Root();
        root_ = folder_.filePath(providers ? "root" : "root-without-providers");
        if (programs.isEmpty() || !QDir().mkpath(root_ + "/intl"))
            return false;
        QFile conf(programs + "/firebird.conf");
        QFile written(root_ + "/firebird.conf");
        if (!conf.open(QIODevice::ReadOnly) || !written.open(QIODevice::WriteOnly))
            return false;
        for (const QByteArray& line : conf.readAll().split('\n'))
            if (providers || !line.trimmed().toLower().startsWith("providers"))
                written.write(line + '\n');
        written.write("RemoteServicePort = " + QByteArray::number(port_) + '\n');
        written.close();
        for (const char* item : {"firebird.msg", "plugins", "plugins.conf", "lib", "UDF"}) {
            const QFileInfo link(programs + '/' + item);
            if (link.exists() && !QFile::link(link.canonicalFilePath(), root_ + '/' + item))
                return false;
        }
        for (const QString& file : QDir(programs + "/intl").entryList(QDir::Files))
            if (!QFile::copy(programs + "/intl/" + file, root_ + "/intl/" + file))
                return false;
        return true;
    }

    // The listeners of `uid` on both sides of the client's port.
    void Listen(uid_t uid) {
        for (bool ipv6 : {false, true}) {
            listeners_.push_back(std::make_unique<FirebirdStandIn>(
                port_, FirebirdStandIn::Mode::Accept, ipv6, 60000, uid, uid));
            ASSERT_TRUE(listeners_.back()->WaitListening()) << (ipv6 ? "::1" : "127.0.0.1");
        }
    }
    int Reached() {
        QTest::qWait(300);
        int reached = 0;
        for (const auto& listener : listeners_)
            reached += listener->Accepted();
        return reached;
    }

    // A lock folder of the client's account.
    QString LockFolder(uid_t uid) {
        const QString lock = folder_.filePath(QStringLiteral("lock-%1").arg(uid));
        if (!QDir().mkpath(lock) || ::chown(QFile::encodeName(lock).constData(), uid, uid) != 0 ||
            ::chmod(QFile::encodeName(lock).constData(), 0700) != 0)
            return {};
        return lock;
    }

    // Runs `program` as `uid` (root: as it stands) under the test's root; its exit code and what
    // it wrote.
    int Run(uid_t uid, const QString& program, const QStringList& arguments, QByteArray& output,
            const QByteArray& input = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString lock = LockFolder(uid);
        environment.insert("FIREBIRD", root_);
        environment.insert("TESSALINE_FIREBIRD_ROOT", root_);
        environment.insert("FIREBIRD_LOCK", lock);
        environment.insert("FIREBIRD_TMP", lock);
        environment.insert("ISC_USER", "SYSDBA");
        environment.insert("ISC_PASSWORD", "Xk7mQ2pWz9");
        environment.insert("TESSALINE_REGISTRY_DIR", folder_.filePath("registry"));
        environment.insert("PUBLIC", folder_.filePath("public"));
        environment.insert("TESSALINE_DATABASE_USER", "SYSDBA");
        environment.insert("TESSALINE_DATABASE_PASSWORD", "Xk7mQ2pWz9");
        environment.insert("TESSALINE_SERVICE_DATABASE_USER", "SERVICE_USER");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory("/");
        if (uid == 0) {
            process.start(program, arguments);
        } else {
            process.start("setpriv", QStringList{QStringLiteral("--reuid=%1").arg(uid),
                                                 QStringLiteral("--regid=%1").arg(uid),
                                                 "--clear-groups", "--", program} +
                                         arguments);
        }
        if (!process.waitForStarted(10000))
            return -1;
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            output = "(still running after 30 s)";
            return -1;
        }
        output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir folder_;
    QString root_;
    quint16 port_ = 0;
    std::vector<std::unique_ptr<FirebirdStandIn>> listeners_;
};

// A missing file and a file the account may not read, opened by `isql-fb` and by a program of
// the suite (its database settings' tool, through the Qt driver and the server gate): each fails
// with the engine's own error, and the listeners see no connection.
TEST_F(EmbeddedPathTest, AFileTheEngineCannotOpenFailsWithItsErrorAndReachesNoListener) {
    ASSERT_TRUE(WriteRoot(true));
    const QString missing = folder_.filePath("missing.fdb");
    const QString unreadable = folder_.filePath("unreadable.fdb");
    {
        QFile file(unreadable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, '\0'));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(unreadable).constData(), 0600), 0);
    const QString settings = QStringLiteral(TESSALINE_PROGRAMS_DIR "/TessalineDatabaseSettings");
    struct Case {
        const char* name;
        uid_t client;
        QString program;
        QStringList arguments;
        QByteArray input;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"isql-fb, missing",
         0,
         "isql-fb",
         {"-q", "-b", missing},
         "QUIT;\n",
         "No such file or directory"},
        {"settings tool, missing",
         0,
         settings,
         {"--grant-service", missing},
         {},
         "No such file or directory"},
        {"isql-fb as nobody, unreadable",
         ClientNobody,
         "isql-fb",
         {"-q", "-b", unreadable},
         "QUIT;\n",
         "Permission denied"},
        {"settings tool as nobody, unreadable",
         ClientNobody,
         settings,
         {"--grant-service", unreadable},
         {},
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listeners_.clear();
        Listen(c.client == 0 ? ForeignAccount::NobodyUid : OtherAccount);
        QByteArray output;
        EXPECT_NE(Run(c.client, c.program, c.arguments, output, c.input), 0)
            << output.toStdString();
        EXPECT_TRUE(output.contains("I/O error")) << output.toStdString();
        EXPECT_TRUE(output.contains(c.cause)) << output.toStdString();
        EXPECT_EQ(Reached(), 0) << output.toStdString();
    }
}

// The same root without its `Providers` line (the client's default list): the missing file's
// path goes to the listener. What the test above looks for is there to be seen.
TEST_F(EmbeddedPathTest, WithoutItsProvidersLineTheMissingFilesPathReachesTheListener) {
    ASSERT_TRUE(WriteRoot(false));
    Listen(ForeignAccount::NobodyUid);
    QByteArray output;
    Run(0, "isql-fb", {"-q", "-b", folder_.filePath("missing.fdb")}, output, "QUIT;\n");
    EXPECT_GE(Reached(), 1) << output.toStdString();
}

} // namespace
} // namespace tess
