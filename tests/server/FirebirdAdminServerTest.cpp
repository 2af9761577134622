// The client library's failures as a remote server reports them: over the network the server
// sends its system errors as texts, not codes, and the missing-file test must still hold, or
// no free site name could ever be found on a server.
#include "common/firebird/FirebirdAdmin.h"
#include "tests/support/FirebirdServerProcess.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

TEST(FirebirdAdminServerTest, AttachFailuresThroughTheServerAreClassified) {
    FirebirdServerProcess& server = FirebirdServerProcess::Shared();
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    const QString user = QString::fromLatin1(FirebirdServerProcess::User);
    const QString existing = server.Prefix() + server.DataFolder() + "ADMIN.FDB";
    const FirebirdAdmin::Result created =
        FirebirdAdmin::CreateDatabase(existing, user, server.Password());
    ASSERT_TRUE(created.ok) << created.message.toStdString();

    struct Case {
        const char* what;
        QString database;
        QString password;
        bool ok;
        FirebirdAdmin::Failure failure;
    };
    const Case cases[] = {
        {"existing", existing, server.Password(), true, FirebirdAdmin::Failure::None},
        {"missing file", server.Prefix() + server.DataFolder() + "S1.FDB", server.Password(), false,
         FirebirdAdmin::Failure::FileMissing},
        {"missing folder", server.Prefix() + server.DataFolder() + "none/S1.FDB", server.Password(),
         false, FirebirdAdmin::Failure::FileMissing},
        {"wrong password", existing, "wrong", false, FirebirdAdmin::Failure::WrongPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FirebirdAdmin::Result result =
            FirebirdAdmin::ProbeAttach(c.database, user, c.password);
        EXPECT_EQ(result.ok, c.ok) << result.message.toStdString();
        EXPECT_EQ(result.failure, c.failure) << result.message.toStdString();
    }

    server.Stop();
    const FirebirdAdmin::Result down =
        FirebirdAdmin::ProbeAttach(existing, user, server.Password());
    EXPECT_EQ(down.failure, FirebirdAdmin::Failure::ServerDown) << down.message.toStdString();
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    EXPECT_TRUE(FirebirdAdmin::DropDatabase(existing, user, server.Password()).ok);
}

} // namespace
} // namespace tess::test
