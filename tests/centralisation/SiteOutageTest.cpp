// The site database out of service under the running service while ten controllers send
// bursts and send again what is not acknowledged: shut down and brought back online, or held
// behind another program's lock longer than the lock time-out. No acknowledged event is lost
// or stored twice, nothing is forwarded for an event not stored, the service resumes by itself
// (no command), and the log holds one line when the outage begins and one when it ends.
#include "tests/centralisation/LoadFixture.h"
#include "tests/support/DatabaseShutdown.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <ibase.h>

namespace tess::test {
namespace {

class SiteOutageTest : public LoadFixture {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        // No controller is let go or alarmed during a test, however long a loaded machine makes
        // an outage last (30 ticks of silence): only the outage is logged.
        parameters_.silenceTickMs = 10000;
    }

    QString SiteFile() const { return site_.Location() + site_.FileName(); }

    QString StartLine() const { return service_->Log().Text(SiteOutage::StartText); }
    QString EndLine() const { return service_->Log().Text(SiteOutage::EndText); }

    int TotalBusy() const {
        int busy = 0;
        for (const auto& controller : load_)
            busy += controller->busy;
        return busy;
    }

    // Once the last event given up is older than the outage's quiet period, each controller
    // sends `count` events more.
    void SendMore(int count) {
        QTest::qWait(2 * parameters_.reattachMs + 1000 * parameters_.lockTimeoutSeconds);
        for (auto& controller : load_)
            controller->AddEvents(count);
        ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 10000)) << TotalAcknowledged();
    }

    // Every frame acknowledged is stored once, and the gateway heard of every stored event it
    // is told of, and of nothing else, in sequence.
    void ExpectStoredOnceAndForwarded(int all) {
        EXPECT_EQ(TotalAcknowledged(), all);
        EXPECT_EQ(FrameRows(), all);
        EXPECT_EQ(DistinctFrameRows(), all);
        EXPECT_TRUE(WaitFor([&] { return gateway_.Records().size() == ForwardableRows(); }))
            << gateway_.Records().size() << " records for " << ForwardableRows() << " rows";
        for (qsizetype i = 0; i < gateway_.Records().size(); ++i)
            ASSERT_EQ(GatewaySimulator::Sequence(gateway_.Records()[i]), i);
    }

    // One line at the outage's start with the database's message, one at its end with the
    // frames refused meanwhile, and nothing else: no line per event.
    void ExpectOneOutageLogged(const char* cause) {
        ASSERT_TRUE(WaitFor([&] { return !LogStartingWith(EndLine()).isEmpty(); }));
        const QStringList lines = OtherLogLines();
        ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
        EXPECT_TRUE(lines[0].startsWith(StartLine())) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(cause))) << lines[0].toStdString();
        ASSERT_TRUE(lines[1].startsWith(EndLine())) << lines[1].toStdString();
        EXPECT_GT(lines[1].mid(EndLine().size()).toInt(), 0) << lines[1].toStdString();
    }
};

TEST_F(SiteOutageTest, ShutDownMidBurstThenOnlineLosesNothingAndResumesWithoutCommand) {
    // Each controller sends for two seconds at least: the burst outlasts the shutdown.
    constexpr int Events = 100;
    Start();
    LoginGateway();
    ResendingController::Options options;
    options.events = Events;
    options.gapMs = 20;
    StartControllers(options);
    ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= Controllers * 10; }, 30000));

    // The test's own connection goes with the others; it comes back with the database.
    site_.Connection().close();
    QString error;
    ASSERT_TRUE(DatabaseShutdown::ShutDown(SiteFile(), error)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !LogStartingWith(StartLine()).isEmpty(); }));
    EXPECT_TRUE(service_->Outage().IsUnderWay());
    // While the database is down nothing is acknowledged, every frame is answered "BUSY".
    QTest::qWait(200);
    const int acknowledgedWhileDown = TotalAcknowledged();
    const int busyWhileDown = TotalBusy();
    QTest::qWait(1000);
    EXPECT_EQ(TotalAcknowledged(), acknowledgedWhileDown);
    EXPECT_GT(TotalBusy(), busyWhileDown + Controllers);
    EXPECT_LT(acknowledgedWhileDown, Controllers * Events);

    ASSERT_TRUE(DatabaseShutdown::BringOnline(SiteFile(), error)) << error.toStdString();
    ASSERT_TRUE(site_.Connection().open()) << site_.Connection().lastError().text().toStdString();
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 30000)) << TotalAcknowledged();
    ExpectStoredOnceAndForwarded(Controllers * Events);

    // Events sent once the database is back are stored, and nobody sent a command.
    SendMore(5);
    ExpectStoredOnceAndForwarded(Controllers * (Events + 5));
    EXPECT_FALSE(service_->Outage().IsUnderWay());
    ExpectOneOutageLogged("shutdown");
}

// Another program's transaction holding a lock that the events' writes wait for.
struct LockCase {
    const char* name;
    // Reserves T_EVENEMENTS_EVEN for protected write: every event waits. Else one row of
    // T_LECTEURS_SUP updated and not committed: only the events of that reader wait.
    bool wholeTable;
};

class SiteLockTest : public SiteOutageTest, public ::testing::WithParamInterface<LockCase> {
protected:
    void TearDown() override {
        Release();
        SiteOutageTest::TearDown();
    }

    void Hold() {
        holder_ = site_.NewConnection();
        holder_.setDatabaseName(SiteFile());
        holder_.setUserName(TempSiteDatabase::User);
        holder_.setPassword(TempSiteDatabase::Password);
        ASSERT_TRUE(holder_.open()) << holder_.lastError().text().toStdString();
        if (!GetParam().wholeTable) {
            ASSERT_TRUE(holder_.transaction());
            QSqlQuery update(holder_);
            ASSERT_TRUE(update.exec("UPDATE T_LECTEURS_SUP SET FONCT = 0 WHERE NUM_LECT = 5"))
                << update.lastError().text().toStdString();
            ASSERT_EQ(update.numRowsAffected(), 1);
            return;
        }
        isc_db_handle attachment = holder_.driver()->handle().value<isc_db_handle>();
        const char table[] = "T_EVENEMENTS_EVEN";
        const char head[] = {isc_tpb_version3,    isc_tpb_write,      isc_tpb_read_committed,
                             isc_tpb_rec_version, isc_tpb_lock_write, char(sizeof table - 1)};
        QByteArray parameters(head, sizeof head);
        parameters += QByteArray(table, sizeof table - 1);
        parameters += char(isc_tpb_protected);
        ISC_STATUS_ARRAY status;
        isc_start_transaction(status, &reservation_, 1, &attachment, short(parameters.size()),
                              parameters.constData());
        ASSERT_FALSE(status[0] == 1 && status[1] > 0) << "the table could not be reserved";
    }

    void Release() {
        if (reservation_) {
            ISC_STATUS_ARRAY status;
            isc_rollback_transaction(status, &reservation_);
            reservation_ = 0;
        }
        if (holder_.isOpen()) {
            holder_.rollback();
            holder_.close();
        }
    }

    QSqlDatabase holder_;
    isc_tr_handle reservation_ = 0;
};

TEST_P(SiteLockTest, ALockLongerThanTheBoundIsWaitedOutWithoutLosingAnEvent) {
    constexpr int Events = 40;
    Start();
    LoginGateway();
    ResendingController::Options options;
    options.events = Events;
    options.gapMs = 20;
    StartControllers(options);
    ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= Controllers * 2; }, 30000));

    Hold();
    // The first write that waits past the bound (1 s here) begins the outage.
    ASSERT_TRUE(WaitFor([&] { return !LogStartingWith(StartLine()).isEmpty(); }, 5000));
    const int busy = TotalBusy();
    // Held well past the bound: the controllers are answered "BUSY" for the events that wait;
    // with the whole table reserved, none goes through.
    QTest::qWait(1000);
    const int acknowledged = TotalAcknowledged();
    QTest::qWait(1000);
    if (GetParam().wholeTable)
        EXPECT_EQ(TotalAcknowledged(), acknowledged);
    EXPECT_GT(TotalBusy(), busy + Controllers);
    EXPECT_LT(TotalAcknowledged(), Controllers * Events);
    Release();

    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 30000)) << TotalAcknowledged();
    ExpectStoredOnceAndForwarded(Controllers * Events);
    SendMore(2);
    ExpectStoredOnceAndForwarded(Controllers * (Events + 2));
    ExpectOneOutageLogged("lock");
}

INSTANTIATE_TEST_SUITE_P(Holders, SiteLockTest,
                         ::testing::Values(LockCase{"TableReserved", true},
                                           LockCase{"SupervisionRowUpdated", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tess::test
