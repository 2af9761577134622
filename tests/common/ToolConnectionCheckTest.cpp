// A tool's own connections watched while it runs: a far end of another account stops it, on
// either loopback side of the port; one of an admitted account lets it run to its end.
#include "common/net/ToolConnectionCheck.h"
#include "common/net/ServerAccountGate.h"
#include "common/platform/ProcessRunner.h"
#include "tests/support/FirebirdStandIn.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/ProgramPort.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace tess {
namespace {

// The tool: connects to host:port, then holds its connection until the file `go` exists, and
// ends with 0.
const QString Tool = QStringLiteral(
    "exec 3<>\"/dev/tcp/$1/$2\" || exit 3\nuntil [ -e \"$3\" ]; do sleep 0.02; done\nexit 0\n");

TEST(ToolConnectionCheckTest, AToolWhoseConnectionLeadsToAnotherAccountIsStoppedNamingIt) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "needs root, to run listeners as nobody";
    const QList<uint> accounts = ServerAccountGate::FirebirdServerAccounts();
    ASSERT_FALSE(accounts.contains(test::ForeignAccount::NobodyUid));

    enum class Listener { Nobody, NobodyOnIPv6, Own };
    struct Case {
        const char* what;
        Listener listener;
        const char* host;
        bool stopped;
    };
    const Case cases[] = {
        {"nobody on 127.0.0.1", Listener::Nobody, "127.0.0.1", true},
        {"nobody on the IPv6 side", Listener::NobodyOnIPv6, "::1", true},
        {"this account's own server", Listener::Own, "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString go = folder.filePath(QStringLiteral("go"));

        std::unique_ptr<test::ForeignListener> listener;
        std::unique_ptr<test::FirebirdStandIn> standIn;
        quint16 port = 0;
        if (c.listener == Listener::NobodyOnIPv6) {
            port = test::ProgramPort();
            standIn = std::make_unique<test::FirebirdStandIn>(
                port, test::FirebirdStandIn::Mode::Accept, true, 60000);
            ASSERT_TRUE(standIn->WaitListening());
        } else {
            listener = c.listener == Listener::Nobody
                           ? std::make_unique<test::ForeignListener>(QByteArray(), 60000)
                           : std::make_unique<test::ForeignListener>(QByteArray(), 60000, 0,
                                                                     getuid(), getgid());
            port = listener->WaitListening();
        }
        ASSERT_NE(port, 0);

        ProcessRunner::Request request;
        request.program = QStringLiteral("/bin/bash");
        request.arguments = {QStringLiteral("-c"),   Tool,
                             QStringLiteral("tool"), QString::fromLatin1(c.host),
                             QString::number(port),  go};
        request.timeoutMs = 60000;
        int looks = 0;
        request.watch = [&](qint64 pid) {
            ++looks;
            const ServerAccountGate::Verdict verdict = ToolConnectionCheck::Check(pid, accounts);
            if (!verdict)
                return verdict.holder;
            // A connection judged and passed: the tool may end.
            if (verdict.checked > 0)
                QFile(go).open(QIODevice::WriteOnly);
            return QString();
        };
        const ProcessRunner::Result result = ProcessRunner::Run(request);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        if (c.stopped) {
            EXPECT_EQ(result.stopped, QStringLiteral("nobody (65534)"));
            EXPECT_FALSE(result.Succeeded());
            EXPECT_FALSE(QFile::exists(go));
        } else {
            EXPECT_TRUE(result.stopped.isEmpty()) << result.stopped.toStdString();
            EXPECT_TRUE(result.Succeeded()) << result.exitCode;
            EXPECT_TRUE(QFile::exists(go));
        }
        EXPECT_GT(looks, 0);
    }
}

// The gate's rule at the two moments: an attachment needs every far end named and admitted,
// and at least one connection; a running tool is stopped only by a far end named and not
// admitted (one its server has not accepted yet has no account).
TEST(ToolConnectionCheckTest, ARunningToolIsStoppedOnlyByAnAccountNamedAndNotAdmitted) {
    const LoopbackPeerAccount::Connection local{QHostAddress(QStringLiteral("127.0.0.1")), 3050,
                                                QHostAddress(QStringLiteral("127.0.0.1")), 40000};
    struct Case {
        const char* what;
        QList<LoopbackPeerAccount::Connection> connections;
        std::optional<uint> farEnd;
        bool attached;
        bool running;
    };
    const Case cases[] = {
        {"no connection", {}, std::nullopt, false, true},
        {"an admitted account", {local}, 0u, true, true},
        {"another account", {local}, 65534u, false, false},
        {"no account named yet", {local}, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        ServerAccountGate::SetLookupForTests(
            [&](const LoopbackPeerAccount::Connection&) { return c.farEnd; });
        const ServerAccountGate::Verdict attached =
            ServerAccountGate::Judge(c.connections, {0}, ServerAccountGate::Moment::Attached);
        const ServerAccountGate::Verdict running =
            ServerAccountGate::Judge(c.connections, {0}, ServerAccountGate::Moment::ToolRunning);
        EXPECT_EQ(attached.passes, c.attached) << c.what;
        EXPECT_EQ(running.passes, c.running) << c.what;
        if (!c.running)
            EXPECT_EQ(running.holder, QStringLiteral("nobody (65534)")) << c.what;
    }
    ServerAccountGate::SetLookupForTests({});
    // A process that cannot be read has no sockets.
    EXPECT_TRUE(ServerAccountGate::SocketInodesOf(0).isEmpty());
}

} // namespace
} // namespace tess
