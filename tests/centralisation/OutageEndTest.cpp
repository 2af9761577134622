// The end of every outage the service logged is logged too, whatever began it: the site's
// database lost, a lock held past the bound, a server that stopped answering (the watchdog), the
// lock folder replaced, the operators' database lost, one kind after the other. Each outage here
// ends as a quiet site's does: one event goes through soon after the last one given up, and
// then nothing comes for a while.
#include "centralisation/ApplicationOutage.h"
#include "centralisation/ServiceLog.h"
#include "centralisation/SiteOutage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace tess {
namespace {

class OutageEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        log_ = std::make_unique<ServiceLog>(folder_.path() + '/');
    }

    // The log's texts, without their date.
    QStringList Lines() const {
        QFile file(log_->Path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n")))
            if (!line.isEmpty())
                lines << line.section('\t', 1);
        return lines;
    }

    int Count(const QString& start) const {
        int count = 0;
        for (const QString& line : Lines())
            count += line.startsWith(start) ? 1 : 0;
        return count;
    }

    QTemporaryDir folder_;
    std::unique_ptr<ServiceLog> log_;
};

TEST_F(OutageEndTest, TheEndOfEveryOutageIsLoggedWhateverItsKind) {
    constexpr std::chrono::milliseconds Quiet(300);
    SiteOutage site(*log_, Quiet);
    ApplicationOutage application(*log_);
    const QString siteStart = log_->Text(SiteOutage::StartText);
    const QString siteEnd = log_->Text(SiteOutage::EndText);
    const QString applicationStart = log_->Text(ApplicationOutage::StartText);
    const QString applicationEnd = log_->Text(ApplicationOutage::EndText);

    struct Kind {
        const char* name;
        FirebirdFailure failure;
        bool frame;
        // The lock folder's loss says so in a line of its own during an outage already begun.
        bool twice;
    };
    const Kind kinds[] = {
        {"site lost", FirebirdFailure::Unavailable, true, false},
        {"lock past its bound", FirebirdFailure::LockConflict, true, false},
        {"server not answering", FirebirdFailure::Unavailable, false, false},
        {"lock folder replaced", FirebirdFailure::Unavailable, false, true},
        {"site lost again", FirebirdFailure::Unavailable, true, false},
    };
    int outages = 0;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const auto givenUp = std::chrono::steady_clock::now();
        site.EventGivenUp(kind.failure, QString::fromLatin1(kind.name), kind.frame);
        if (kind.twice)
            site.EventGivenUp(kind.failure, QString::fromLatin1(kind.name), false);
        site.FrameRefused();
        ++outages;
        EXPECT_EQ(Count(siteStart), outages);
        if (kind.failure == FirebirdFailure::LockConflict)
            site.Resume();
        else
            site.Reattached();
        // The next event goes through before the quiet period is over, and none comes after. On
        // a loaded machine the steps above may outlast the quiet period: the event then ends the
        // outage itself, which is right too.
        site.EventProcessed();
        if (std::chrono::steady_clock::now() - givenUp < Quiet) {
            EXPECT_TRUE(site.IsUnderWay());
            EXPECT_EQ(Count(siteEnd), outages - 1);
        }
        // The end comes by the timer a quiet period later; a loaded machine may run it late.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !site.IsUnderWay(); }, 10 * int(Quiet.count())));
        ASSERT_EQ(Count(siteEnd), outages) << Lines().join('\n').toStdString();
        EXPECT_FALSE(site.IsRefusing());

        // The operators' database lost and back meanwhile: its own two lines.
        application.Lost(QStringLiteral("connection shutdown"));
        application.NameMissed();
        application.EventEnded(true);
        application.Reattached();
        EXPECT_EQ(Count(applicationStart), outages);
        EXPECT_EQ(Count(applicationEnd), outages);
    }
    // Nothing went through after an event given up: the outage goes on, no end is logged.
    site.EventGivenUp(FirebirdFailure::Unavailable, QStringLiteral("lost"), true);
    QTest::qWait(int(Quiet.count()) * 2 + 100);
    EXPECT_TRUE(site.IsUnderWay());
    EXPECT_EQ(Count(siteEnd), outages);
    // An event a quiet period after the last one given up ends it at once, as it always did.
    site.Reattached();
    site.EventProcessed();
    EXPECT_FALSE(site.IsUnderWay());
    EXPECT_EQ(Count(siteEnd), outages + 1);
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.last().startsWith(siteEnd + "1")) << lines.last().toStdString();
}

} // namespace
} // namespace tess
