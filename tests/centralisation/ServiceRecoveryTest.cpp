// The service recovering by itself from what its databases do: started before its site
// database can be opened, the operators' database (Tessaline.fdb) lost alone under load, and a
// Firebird server that stops answering (stopped with SIGSTOP), including a stop meanwhile.
// Nobody sends a command; no acknowledged event is lost; the log gets one line when a trouble
// begins and one when it ends.
#include "common/RegistryHelpers.h"
#include "common/platform/Registry.h"
#include "tests/centralisation/LoadFixture.h"
#include "tests/support/DatabaseShutdown.h"
#include "tests/support/FirebirdServerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QTcpServer>
#include <QTest>

#include <functional>
#include <iostream>

namespace tess::test {
namespace {

class ServiceRecoveryTest : public LoadFixture {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        // No controller is let go or alarmed during a test: only the recovery is logged.
        parameters_.silenceTickMs = 1000;
    }

    // Ready for the next case of a table: no service, no controllers, an empty log.
    void EndCase() {
        service_.reset();
        for (auto& controller : controllers_)
            controller.reset();
        QFile::remove(DataFolder() + "Tessaline.log");
        sequences_ = 0;
    }

    QString SiteFile() const { return site_.Location() + site_.FileName(); }
    QString ApplicationFile() const { return site_.Location() + "Tessaline.fdb"; }
    QString Text(int n) const { return service_->Log().Text(n); }

    // The number at the end of the only line that begins with text n; -1 without one.
    int NumberOfLine(int n) const {
        const QStringList lines = LogStartingWith(Text(n));
        return lines.size() == 1 ? lines[0].mid(Text(n).size()).toInt() : -1;
    }
};

// Started while its site database cannot be opened (shut down, missing, or on a server that
// accepts and never answers), the service tries again every few seconds with its controller
// server closed, logs the reason once, and opens the controller server and stores events as
// soon as the database is there, with no command.
TEST_F(ServiceRecoveryTest, StartedBeforeItsSiteDatabaseStoresOnceItIsThereWithoutCommand) {
    QTcpServer silent; // accepts connections (the system does) and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString aside = SiteFile() + ".aside";
    QString error;
    struct Case {
        const char* name;
        std::function<bool()> takeAway;
        std::function<bool()> bringBack;
        // The opening that fails: the site's (205), or already the application's (206).
        int failedText;
    };
    const std::vector<Case> cases = {
        {"shut down", [&] { return DatabaseShutdown::ShutDown(SiteFile(), error); },
         [&] { return DatabaseShutdown::BringOnline(SiteFile(), error); }, 205},
        {"missing", [&] { return QFile::rename(SiteFile(), aside); },
         [&] { return QFile::rename(aside, SiteFile()); }, 205},
        {"server that does not answer",
         [&] {
             return Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                         "DatabaseLocal",
                                         QString("127.0.0.1/%1:").arg(silent.serverPort()));
         },
         [&] {
             return Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                         "DatabaseLocal", QString());
         },
         206},
    };
    parameters_.connectTimeoutSeconds = 1;
    site_.Connection().close();
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.takeAway()) << error.toStdString();
        MakeService();
        // Several attempts, one line with the database's message.
        ASSERT_TRUE(WaitForSequences(3, 20000));
        EXPECT_FALSE(service_->ControllerServer().IsOpen());
        EXPECT_TRUE(service_->IsStartTimerArmed());
        const QString head = Text(c.failedText);
        const QStringList failed = OtherLogLines();
        ASSERT_EQ(failed.size(), 1) << LogTexts().join('\n').toStdString();
        EXPECT_TRUE(failed[0].startsWith(head + " : ")) << failed[0].toStdString();
        EXPECT_GT(failed[0].size(), head.size() + 3) << "no message";

        ASSERT_TRUE(c.bringBack()) << error.toStdString();
        ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }, 15000));
        ++stored;
        ASSERT_TRUE(Send(1, ControllerFrame(1, 110, 0, 0, 5, 0, quint16(stored))));
        EXPECT_EQ(OtherLogLines(), (QStringList{failed[0], Text(276)}));
        EndCase();
    }
    ASSERT_TRUE(site_.Connection().open());
    EXPECT_EQ(FrameRows(), stored);
}

// The operators' database shut down while ten controllers send operator and other events: every
// event is stored and acknowledged all the same (none lost, none twice), those of the operator
// without his name meanwhile, with one line when the outage begins and one when it ends (with
// the number of names left out), none per event; once the database is back, the names are
// stored again with no command.
TEST_F(ServiceRecoveryTest, OperatorsDatabaseShutUnderLoadLosesNothingAndNamesComeBack) {
    // The burst outlasts the shutdown's own time, on a busy machine too.
    constexpr int Events = 100;
    constexpr int More = 10;
    // Every other frame is operator 1's connection (class 4, action 3).
    const auto frame = [](int n, int i) {
        return i % 2 == 0 ? ControllerFrame(n, 403, 0, 1, 0, 0, quint16(i + 1)) : MixedFrame(n, i);
    };
    Start();
    ResendingController::Options options;
    options.events = Events;
    options.gapMs = 50;
    // The shutdown holds the attachments of the service's process for a moment: a frame sent
    // again while its first copy is still processed would be stored twice.
    options.noAnswerMs = 10000;
    StartControllers(options, frame);
    ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= Controllers * 2; }, 30000));

    QString error;
    ASSERT_TRUE(DatabaseShutdown::ShutDown(ApplicationFile(), error)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return service_->ApplicationDatabaseOutage().IsUnderWay(); }));
    // Events go on being acknowledged while it is down.
    const int acknowledged = TotalAcknowledged();
    ASSERT_TRUE(
        WaitFor([&] { return TotalAcknowledged() >= acknowledged + Controllers * 4; }, 30000));
    EXPECT_FALSE(service_->Outage().IsUnderWay());

    ASSERT_TRUE(DatabaseShutdown::BringOnline(ApplicationFile(), error)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !service_->ApplicationDatabaseOutage().IsUnderWay(); }));
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 30000)) << TotalAcknowledged();
    for (auto& controller : load_)
        controller->AddEvents(More);
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 30000)) << TotalAcknowledged();

    const int all = Controllers * (Events + More);
    EXPECT_EQ(TotalAcknowledged(), all);
    EXPECT_EQ(FrameRows(), all);
    EXPECT_EQ(DistinctFrameRows(), all);

    const QString operatorRows = "SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_NUMERO = 4 "
                                 "AND EVEN_NUM_ACTION = 3 AND EVEN_CPT_CENT > ? AND ";
    const int unnamed =
        site_.Scalar(operatorRows + "COALESCE(EVEN_NOM_UTIL, '') = ''", {0}).toInt();
    EXPECT_GT(unnamed, 0);
    EXPECT_EQ(site_.Scalar(operatorRows + "EVEN_NOM_UTIL = 'Administrateur'", {Events}).toInt(),
              Controllers * More / 2);

    const QStringList lines = OtherLogLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(Text(ApplicationOutage::StartText)));
    EXPECT_TRUE(lines[0].contains("shutdown")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(Text(ApplicationOutage::EndText)));
    EXPECT_EQ(NumberOfLine(ApplicationOutage::EndText), unnamed);
}

// The service's databases on a Firebird server of the test's own, which the test stops with
// SIGSTOP: its connections stay open, the system still accepts new ones, nothing answers.
class HungServerTest : public ServiceRecoveryTest {
protected:
    void SetUp() override {
        ServiceRecoveryTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
        // The files go to the server's folder, reached only through it from now on.
        site_.Connection().close();
        const QString folder = server_.DataFolder();
        ASSERT_TRUE(QFile::copy(SiteFile(), folder + site_.FileName()));
        ASSERT_TRUE(QFile::copy(ApplicationFile(), folder + "Tessaline.fdb"));
        WriteIni(folder.chopped(1), site_.FileName());
        ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                         "DatabaseLocal", server_.Prefix()));
        site_.Connection().setDatabaseName(server_.Prefix() + folder + site_.FileName());
    }
    // Starts the service and waits for its controller server: the first opening on a server just
    // started may be tried again on a busy machine.
    void StartOnServer() {
        MakeService();
        ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }, 30000))
            << LogTexts().join('\n').toStdString();
    }

    void TearDown() override {
        server_.Resume();
        ServiceRecoveryTest::TearDown();
        server_.Stop();
    }

    // An outage begun for a server that does not answer, logged from line `from` on.
    bool NotAnsweringLogged(qsizetype from) const {
        for (const QString& line : LogTexts().mid(from))
            if (line.startsWith(Text(SiteOutage::StartText)) &&
                line.contains(Text(TService_Tessaline::NotAnsweringText)))
                return true;
        return false;
    }

    FirebirdServerProcess server_{QString::fromLatin1(TempSiteDatabase::Password)};
};

// A server that stops answering under load: logged once as an outage, frames answered "BUSY"
// meanwhile, and once it answers again every event is stored with no command. At most the one
// event whose commit was under way when the server stopped may be stored twice (its
// acknowledgement never came); none is lost.
TEST_F(HungServerTest, AServerThatStopsAnsweringIsLoggedRefusedAndResumedWithoutLoss) {
    constexpr int Events = 20;
    StartOnServer();
    ResendingController::Options options;
    options.events = Events;
    options.gapMs = 20;
    StartControllers(options);
    ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= Controllers * 2; }, 30000));

    const qsizetype before = LogTexts().size();
    ASSERT_TRUE(server_.Suspend());
    ASSERT_TRUE(WaitFor([&] { return NotAnsweringLogged(before); }, 15000))
        << LogTexts().join('\n').toStdString();
    EXPECT_TRUE(service_->Outage().IsUnderWay()) << LogTexts().join('\n').toStdString();
    const int acknowledged = TotalAcknowledged();
    QTest::qWait(1000);
    EXPECT_EQ(TotalAcknowledged(), acknowledged);

    ASSERT_TRUE(server_.Resume());
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 60000)) << TotalAcknowledged();
    ASSERT_TRUE(
        WaitFor([&] { return !LogStartingWith(Text(SiteOutage::EndText)).isEmpty(); }, 30000));
    ASSERT_TRUE(site_.Connection().open()) << site_.Connection().lastError().text().toStdString();
    EXPECT_EQ(DistinctFrameRows(), Controllers * Events);
    EXPECT_LE(FrameRows(), Controllers * Events + 1);
    const QStringList lines = OtherLogLines(before);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith(Text(SiteOutage::EndText)));
}

// A stop asked for while the server does not answer, an event given up and an attempt to attach
// again waiting on it: "A", and the service manager's stop (also the workstation closing its
// site) followed by the server's destruction, each end well within 10 s.
TEST_F(HungServerTest, AStopDuringAnOutageOnAServerThatDoesNotAnswerEndsWithinTenSeconds) {
    struct Case {
        const char* name;
        std::function<void()> stop;
    };
    const std::vector<Case> cases = {
        {"A", [&] { CommandClient(service_->CommandPort().Port()).Ask("A", 1, 10000); }},
        {"stop and destruction",
         [&] {
             service_->ServiceStop();
             service_.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOnServer();
        ASSERT_TRUE(Send(1, Frame(1, 110, 0, 0, 5)));
        const qsizetype before = LogTexts().size();
        ASSERT_TRUE(server_.Suspend());
        Controller(1).SendEvent(Frame(1, 110, 0, 0, 5));
        ASSERT_TRUE(WaitFor([&] { return NotAnsweringLogged(before); }, 15000))
            << LogTexts().join('\n').toStdString();
        // The attempts to attach again go on against the server that does not answer.
        QTest::qWait(500);

        QElapsedTimer stopping;
        stopping.start();
        c.stop();
        EXPECT_LT(stopping.elapsed(), 10000);
        std::cout << "[ figures  ] " << c.name << ": stopped in " << stopping.elapsed() << " ms\n";

        ASSERT_TRUE(server_.Resume());
        EndCase();
    }
}

} // namespace
} // namespace tess::test
