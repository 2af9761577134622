// The site-wide functions of a write built on worker threads: the same frames, progress and
// notes as the record steps build on the transfer's thread, the error of a record that cannot
// be packed at its own turn after the frames before it, and nothing for what was not started
// or could not be read (the steps then build it themselves).
#include "common/records/TRecordError.h"
#include "tests/support/QStringPrinter.h"
#include "tests/transfer/TransferSites.h"
#include "workstation/link/TWritePreload.h"
#include "workstation/link/TransferRecordSteps.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

// What the steps give for one function: each frame with its progress, then the end or the
// error's text.
QStringList Walk(TransferRecordSteps& steps, int function) {
    QStringList walk;
    try {
        steps.Begin(function, 1);
        while (std::optional<QByteArray> frame = steps.NextWriteFrame())
            walk << QStringLiteral("%1 %2/%3 %4")
                        .arg(steps.Label())
                        .arg(steps.Position())
                        .arg(steps.Maximum())
                        .arg(QString::fromLatin1(frame->toHex()));
        walk << QStringLiteral("end, %1 notes").arg(steps.Report().Notes().size());
    } catch (const TRecordError& e) {
        walk << QStringLiteral("error %1: %2").arg(e.InfoText(), e.Detail());
    }
    return walk;
}

TEST(WritePreloadTest, WorkersBuildWhatTheStepsWouldBuild) {
    TransferSites sites;
    ASSERT_TRUE(sites.Ready()) << sites.Error().toStdString();
    ASSERT_TRUE(sites.Fill({1, 25, false}));
    // User 7 has no creation date: it cannot be packed, and stops the users after user 6.
    ASSERT_TRUE(TransferSites::Exec(sites.Source(), "UPDATE T_UTILISATEURS_UTI SET AJOUT_UTIL"
                                                    " = NULL WHERE NUMERO = 7"));
    const QList<int> siteWide{8, 9, 10, 11, 12, 13, 14};
    TransferRecordSteps direct(sites.SourceDatabases());
    TransferRecordSteps preloaded(sites.SourceDatabases());
    preloaded.Preload(QList<int>{1, 5} + siteWide + QList<int>{15});
    for (int function : siteWide) {
        const QStringList expected = Walk(direct, function);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(Walk(preloaded, function), expected) << "function " << function;
        if (function == TransferRecordSteps::UsersFunction) {
            EXPECT_EQ(expected.size(), 7) << "six users, then the error";
            EXPECT_TRUE(expected.last().startsWith("error")) << expected.last().toStdString();
        }
    }
}

TEST(WritePreloadTest, NothingForWhatWasNotStartedOrCouldNotBeRead) {
    TransferSites sites;
    ASSERT_TRUE(sites.Ready()) << sites.Error().toStdString();
    TWritePreload preload;
    EXPECT_FALSE(preload.Take(8));
    preload.Start(sites.Source(), {1, 8, 15});
    EXPECT_FALSE(preload.Take(1)) << "a controller's own function is built at its turn";
    EXPECT_FALSE(preload.Take(15)) << "the operators come from the application database";
    EXPECT_TRUE(preload.Take(8));
    EXPECT_FALSE(preload.Take(8)) << "taken once";
    preload.Start(QSqlDatabase(), {8});
    EXPECT_FALSE(preload.Take(8));
}

} // namespace
} // namespace tess::test
