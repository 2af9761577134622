// The users of a write read on a worker thread: the same records as the users function reads
// itself, a failed read giving nothing (the function then reads them and reports the error),
// and a user that cannot be packed still failing at its own turn.
#include "common/records/TRecordError.h"
#include "tests/transfer/TransferSites.h"
#include "workstation/link/TUserPreload.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

TEST(UserPreloadTest, WorkerReadsTheUsersTheUsersFunctionWouldSend) {
    TransferSites sites;
    ASSERT_TRUE(sites.Ready()) << sites.Error().toStdString();
    SiteShape shape;
    shape.controllers = 1;
    shape.users = 25;
    ASSERT_TRUE(sites.Fill(shape));
    // User 7 has no creation date: it cannot be packed.
    ASSERT_TRUE(TransferSites::Exec(sites.Source(),
                                    "UPDATE T_UTILISATEURS_UTI SET AJOUT_UTIL = NULL"
                                    " WHERE NUMERO = 7"));

    TUserPreload preload;
    EXPECT_FALSE(preload.Take()) << "nothing was started";
    preload.Start(sites.Source());
    std::optional<TUserRecord::PackedUsers> users = preload.Take();
    ASSERT_TRUE(users);

    TUserRecord direct(sites.Source());
    TUserRecord adopted(sites.Source());
    adopted.Adopt(*users);
    ASSERT_EQ(adopted.RowCount(), 25);
    ASSERT_EQ(direct.RowCount(), 25);
    int refused = 0;
    for (int n = 1; n <= 25; ++n) {
        try {
            const QByteArray frame = direct.Frame(n);
            EXPECT_EQ(adopted.Frame(n).toHex(), frame.toHex()) << "user row " << n;
        } catch (const TRecordError& e) {
            ++refused;
            EXPECT_THROW(adopted.Frame(n), TRecordError);
            EXPECT_TRUE(e.Detail().startsWith("user 7:")) << e.Detail().toStdString();
        }
    }
    EXPECT_EQ(refused, 1);

    // A connection that is not open gives nothing, and a later start reads again.
    preload.Start(QSqlDatabase());
    EXPECT_FALSE(preload.Take());
    preload.Start(sites.Source());
    EXPECT_EQ(preload.Take().value_or(TUserRecord::PackedUsers()).size(), 25);
}

} // namespace
} // namespace tess::test
