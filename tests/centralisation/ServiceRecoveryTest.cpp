// The service recovering by itself from what its databases do: started before its site
// database can be opened, the operators' database (Tessaline.fdb) lost alone and with the site
// under load, a Firebird server that stops answering (stopped with SIGSTOP), including a stop
// meanwhile, and one that answers a first connection and holds the next (a relay in front of
// it), at start and during an outage.
// Nobody sends a command; no acknowledged event is lost; the log gets one line when a trouble
// begins and one when it ends.
#include "common/RegistryHelpers.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/Registry.h"
#include "tests/centralisation/LoadFixture.h"
#include "tests/support/DatabaseShutdown.h"
#include "tests/support/FirebirdServerProcess.h"
#include "tests/support/FirebirdStandIn.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/HoldingRelay.h"
#include "workstation/events/TFormCentralisation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iostream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess::test {
namespace {

class ServiceRecoveryTest : public LoadFixture {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        // No controller is let go or alarmed during a test, however long a loaded machine makes
        // an outage last (30 ticks of silence): only the recovery is logged.
        parameters_.silenceTickMs = 10000;
    }

    // Ready for the next case of a table: no service, no controllers, an empty log.
    void EndCase() {
        service_.reset();
        for (auto& controller : controllers_)
            controller.reset();
        QFile::remove(DataFolder() + "Tessaline.log");
        sequences_ = 0;
    }

    // The two ways a stop reaches a service that waits: "A" on its command port, answered,
    // and the service manager's stop followed by the service's destruction.
    void StopByCommand() {
        EXPECT_EQ(CommandClient(service_->CommandPort().Port()).Ask("A", 1, 10000),
                  QByteArray("A"));
    }
    void StopAndDestroy() {
        service_->ServiceStop();
        service_.reset();
    }

    QString SiteFile() const { return site_.Location() + site_.FileName(); }
    QString ApplicationFile() const { return site_.Location() + "Tessaline.fdb"; }
    QString Text(int n) const { return service_->Log().Text(n); }

    // The number at the end of the only line that begins with text n; -1 without one.
    int NumberOfLine(int n) const {
        const QStringList lines = LogStartingWith(Text(n));
        return lines.size() == 1 ? lines[0].mid(Text(n).size()).toInt() : -1;
    }

    // Starts the service and ten controllers sending `events` each, every other one operator 1's
    // connection (class 4, action 3), and waits for a first acknowledgement of each.
    void StartOperatorAndOtherEvents(int events) {
        const auto frame = [](int n, int i) {
            return i % 2 == 0 ? ControllerFrame(n, 403, 0, 1, 0, 0, quint16(i + 1))
                              : MixedFrame(n, i);
        };
        Start();
        ResendingController::Options options;
        options.events = events;
        options.gapMs = 50;
        // The shutdown holds the attachments of the service's process for a moment: a frame sent
        // again while its first copy is still processed would be stored twice.
        options.noAnswerMs = 10000;
        StartControllers(options, frame);
        ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= Controllers * 2; }, 30000));
    }
};

// Started while its site database cannot be opened (shut down, missing, or on a server that
// accepts and never answers), the service tries again every few seconds with its controller
// server closed, logs the reason once, and opens the controller server and stores events as
// soon as the database is there, with no command.
TEST_F(ServiceRecoveryTest, StartedBeforeItsSiteDatabaseStoresOnceItIsThereWithoutCommand) {
    // A port whose process takes no connection (the system completes them in its queue) and so
    // never answers: given up after the service's own bound, as a slow engine that took its
    // connection is not.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    struct CloseSilent {
        int fd;
        ~CloseSilent() { ::close(fd); }
    } closeSilent{silent};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 64), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const quint16 silentPort = ntohs(address.sin_port);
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
                                         "DatabaseLocal", QString("127.0.0.1/%1:").arg(silentPort));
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
    // A burst the shutdown usually meets on its way; more are sent once it has ended.
    constexpr int Events = 100;
    constexpr int More = 10;
    ASSERT_NO_FATAL_FAILURE(StartOperatorAndOtherEvents(Events));

    QString error;
    ASSERT_TRUE(DatabaseShutdown::ShutDown(ApplicationFile(), error)) << error.toStdString();
    // Only an event to store finds the database gone, and a loaded machine may have sent the
    // burst before the shutdown ends.
    for (auto& controller : load_)
        controller->AddEvents(More);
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

    const int all = Controllers * (Events + 2 * More);
    EXPECT_EQ(TotalAcknowledged(), all);
    EXPECT_EQ(FrameRows(), all);
    EXPECT_EQ(DistinctFrameRows(), all);

    const QString operatorRows = "SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_NUMERO = 4 "
                                 "AND EVEN_NUM_ACTION = 3 AND EVEN_CPT_CENT > ? AND ";
    const int unnamed =
        site_.Scalar(operatorRows + "COALESCE(EVEN_NOM_UTIL, '') = ''", {0}).toInt();
    EXPECT_GT(unnamed, 0);
    EXPECT_EQ(
        site_.Scalar(operatorRows + "EVEN_NOM_UTIL = 'Administrateur'", {Events + More}).toInt(),
        Controllers * More / 2);

    const QStringList lines = OtherLogLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(Text(ApplicationOutage::StartText)));
    EXPECT_TRUE(lines[0].contains("shutdown")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(Text(ApplicationOutage::EndText)));
    EXPECT_EQ(NumberOfLine(ApplicationOutage::EndText), unnamed);
}

// The operators' database shut down, then the site's too, while ten controllers send operator
// and other events; both brought back. The names come back with the site's reattach, before its
// first event: every operator event stored after the site's outage has its name, and the
// operators' end line counts exactly the rows stored without it (an event given up after its
// lookup comes again and is counted once, when stored).
TEST_F(ServiceRecoveryTest, NamesComeBackWithTheSiteAfterAnOutageOfBoth) {
    constexpr int Events = 60;
    // Sent after each shutdown: only an event to store finds a database gone, and a loaded
    // machine may have sent the first ones before a shutdown ends.
    constexpr int More = 10;
    const auto addEvents = [&] {
        for (auto& controller : load_)
            controller->AddEvents(More);
    };
    // Attempts far apart: an outage of the names that ended only at the next attempt would show.
    parameters_.reattachMs = 1000;
    ASSERT_NO_FATAL_FAILURE(StartOperatorAndOtherEvents(Events));

    QString error;
    ASSERT_TRUE(DatabaseShutdown::ShutDown(ApplicationFile(), error)) << error.toStdString();
    addEvents();
    ASSERT_TRUE(WaitFor([&] { return service_->ApplicationDatabaseOutage().IsUnderWay(); }));
    const int acknowledged = TotalAcknowledged();
    ASSERT_TRUE(
        WaitFor([&] { return TotalAcknowledged() >= acknowledged + Controllers * 2; }, 30000));
    // The shutdown ends the test's own attachment too.
    site_.Connection().close();
    ASSERT_TRUE(DatabaseShutdown::ShutDown(SiteFile(), error)) << error.toStdString();
    addEvents();
    ASSERT_TRUE(WaitFor([&] { return service_->Outage().IsRefusing(); }, 30000));
    // Every event stored so far has been acknowledged by now; none is stored meanwhile.
    QTest::qWait(500);
    const int beforeSiteCameBack = TotalAcknowledged();
    ASSERT_TRUE(DatabaseShutdown::BringOnline(ApplicationFile(), error)) << error.toStdString();
    ASSERT_TRUE(DatabaseShutdown::BringOnline(SiteFile(), error)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 60000)) << TotalAcknowledged();
    ASSERT_TRUE(
        WaitFor([&] { return !LogStartingWith(Text(SiteOutage::EndText)).isEmpty(); }, 30000));
    EXPECT_FALSE(service_->ApplicationDatabaseOutage().IsUnderWay());
    ASSERT_TRUE(site_.Connection().open());

    const int all = Controllers * (Events + 2 * More);
    EXPECT_EQ(DistinctFrameRows(), all);
    EXPECT_EQ(FrameRows(), all);
    // The frame rows in the order they were stored, operators' without a name marked.
    QSqlQuery rows(site_.Connection());
    ASSERT_TRUE(rows.exec("SELECT EVEN_NUMERO = 4 AND EVEN_NUM_ACTION = 3 AND "
                          "COALESCE(EVEN_NOM_UTIL, '') = '' FROM T_EVENEMENTS_EVEN "
                          "WHERE EVEN_CPT_CENT > 0 ORDER BY EVEN_ID"));
    int stored = 0;
    int unnamed = 0;
    int lastUnnamed = 0;
    EXPECT_TRUE(QueryRows::Read(rows, [&] {
        ++stored;
        if (rows.value(0).toBool()) {
            ++unnamed;
            lastUnnamed = stored;
        }
    })) << QueryRows::Error(rows).toStdString();
    EXPECT_GT(unnamed, 0);
    EXPECT_LE(lastUnnamed, beforeSiteCameBack) << "an operator's event stored without his name "
                                                  "after the site came back";

    const QStringList lines = OtherLogLines();
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(Text(ApplicationOutage::StartText)));
    EXPECT_TRUE(lines[1].startsWith(Text(SiteOutage::StartText)));
    EXPECT_TRUE(lines[2].startsWith(Text(ApplicationOutage::EndText)));
    EXPECT_TRUE(lines[3].startsWith(Text(SiteOutage::EndText)));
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

// The server gone and its port taken by another account that stands in for it: nothing goes to
// the stand-in and nothing is acknowledged that was not stored (frames answered "BUSY"), one line
// names the holder; once the real server is back on its port every event is stored with no
// command.
TEST_F(HungServerTest, AStandInOnTheServersPortGetsNothingAndTheServerBackResumesAll) {
    if (!ForeignAccount::CanSwitch())
        GTEST_SKIP() << "needs root, to run the stand-in as nobody";
    constexpr int Events = 20;
    StartOnServer();
    ResendingController::Options options;
    options.events = Events;
    options.gapMs = 50;
    StartControllers(options);
    ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= Controllers * 2; }, 30000));

    const qsizetype before = LogTexts().size();
    server_.Stop();
    FirebirdStandIn standIn(server_.Port(), FirebirdStandIn::Mode::Accept);
    ASSERT_TRUE(standIn.WaitListening());
    ASSERT_TRUE(WaitFor([&] { return service_->Outage().IsUnderWay(); }, 30000))
        << LogTexts().join('\n').toStdString();
    const auto holderLines = [&] {
        return LogTexts().mid(before).filter(QStringLiteral("nobody (65534)"));
    };
    ASSERT_TRUE(WaitFor([&] { return !holderLines().isEmpty(); }, 30000))
        << LogTexts().join('\n').toStdString();
    const int acknowledged = TotalAcknowledged();
    // Several attempts to attach again meanwhile.
    QTest::qWait(std::max(3000, 3 * parameters_.reattachMs));
    EXPECT_EQ(TotalAcknowledged(), acknowledged);
    EXPECT_EQ(holderLines().size(), 1) << LogTexts().join('\n').toStdString();
    EXPECT_EQ(standIn.Accepted(), 0);
    EXPECT_TRUE(standIn.Received().isEmpty());
    EXPECT_TRUE(service_->Outage().IsUnderWay());

    standIn.Stop();
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 90000)) << TotalAcknowledged();
    ASSERT_TRUE(
        WaitFor([&] { return !LogStartingWith(Text(SiteOutage::EndText)).isEmpty(); }, 30000));
    ASSERT_TRUE(site_.Connection().open()) << site_.Connection().lastError().text().toStdString();
    EXPECT_EQ(DistinctFrameRows(), Controllers * Events);
    EXPECT_LE(FrameRows(), Controllers * Events + 1);
}

// This computer's own name when it leads to loopback: a server named so is not looked at before
// connecting, so that the service's attempts reach whatever holds the port.
QString OwnLoopbackName() {
    const QString name = QHostInfo::localHostName();
    for (const QHostAddress& address : QHostInfo::fromName(name).addresses())
        if (address.isLoopback())
            return name;
    return {};
}

// The server gone and its port taken by another account whose stand-in answers each connection
// and then holds the attachment's request, reached by the service's attempts to attach again
// (the server named by this computer's name: nothing is looked at before connecting). Each
// attempt's connection is shut down at once, well within the connection time-out, and a line
// names the holder each time; frames are answered "BUSY" meanwhile; once the real server is back
// every event is stored with no command.
TEST_F(HungServerTest, AStandInThatHoldsTheAttachmentIsShutDownEachTimeAndTheServerBackResumes) {
    if (!ForeignAccount::CanSwitch())
        GTEST_SKIP() << "needs root, to run the stand-in as nobody";
    const QString name = OwnLoopbackName();
    if (name.isEmpty())
        GTEST_SKIP() << "this computer's name does not lead to loopback";
    ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseLocal",
                                     QString("%1/%2:").arg(name).arg(server_.Port())));
    constexpr int Events = 20;
    StartOnServer();
    ResendingController::Options options;
    options.events = Events;
    options.gapMs = 50;
    StartControllers(options);
    ASSERT_TRUE(WaitFor([&] { return TotalAcknowledged() >= Controllers * 2; }, 30000));

    const qsizetype before = LogTexts().size();
    server_.Stop();
    // It ends by itself after a minute: a build that waits for it fails instead of hanging.
    FirebirdStandIn standIn(server_.Port(), FirebirdStandIn::Mode::AcceptThenHold, false, 60000);
    ASSERT_TRUE(standIn.WaitListening());
    ASSERT_TRUE(WaitFor([&] { return service_->Outage().IsUnderWay(); }, 30000))
        << LogTexts().join('\n').toStdString();
    // Several attempts reached it, each given up.
    ASSERT_TRUE(WaitFor([&] { return standIn.HeldMs().size() >= 3; }, 40000))
        << LogTexts().join('\n').toStdString();
    const int acknowledged = TotalAcknowledged();
    QTest::qWait(1000);
    EXPECT_EQ(TotalAcknowledged(), acknowledged);
    EXPECT_TRUE(service_->Outage().IsUnderWay());
    EXPECT_GT(service_->Outage().RefusedFrames(), 0);
    standIn.Stop();
    QTest::qWait(500);
    const QList<int> held = standIn.HeldMs();
    for (int ms : held)
        EXPECT_LT(ms, 1000 * parameters_.connectTimeoutSeconds) << "held past its bound";
    std::cout << "[ figures  ] stand-in reached " << standIn.Accepted() << " times, held at most "
              << *std::max_element(held.begin(), held.end()) << " ms\n";
    const QStringList holderLines = LogTexts().mid(before).filter(QStringLiteral("nobody (65534)"));
    EXPECT_GE(holderLines.size(), held.size()) << LogTexts().join('\n').toStdString();
    EXPECT_TRUE(standIn.Operations().contains(FirebirdStandIn::OpAttach));
    EXPECT_FALSE(standIn.Operations().contains(FirebirdStandIn::OpTransaction));

    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    ASSERT_TRUE(WaitFor([&] { return AllDone(); }, 90000)) << TotalAcknowledged();
    ASSERT_TRUE(
        WaitFor([&] { return !LogStartingWith(Text(SiteOutage::EndText)).isEmpty(); }, 30000));
    ASSERT_TRUE(site_.Connection().open()) << site_.Connection().lastError().text().toStdString();
    EXPECT_EQ(DistinctFrameRows(), Controllers * Events);
    EXPECT_LE(FrameRows(), Controllers * Events + 1);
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
        {"A", [&] { StopByCommand(); }},
        {"stop and destruction", [&] { StopAndDestroy(); }},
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

// The service's databases behind a relay in front of the test's own Firebird server: the relay
// passes connections through, or answers the first one and holds every later one (accepted,
// never answered), as a server that answers the bounded probe of an opening and then holds the
// driver's own attachment.
class HeldServerTest : public HungServerTest {
protected:
    void SetUp() override {
        HungServerTest::SetUp();
        if (HasFatalFailure())
            return;
        relay_ = std::make_unique<HoldingRelay>(server_.Port());
        ASSERT_TRUE(relay_->Start());
        // The service goes through the relay; the test's own connection straight to the server.
        ASSERT_TRUE(Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey,
                                         "DatabaseLocal", relay_->Prefix()));
    }

    void TearDown() override {
        HungServerTest::TearDown();
        relay_.reset();
    }

    // Asks "C" about every 200 ms for `ms`: the longest wait for the status answer, in ms (one
    // that never came counts its whole wait, 3 s).
    qint64 WorstStatusWait(int ms) {
        CommandClient client(service_->CommandPort().Port());
        QElapsedTimer total;
        total.start();
        qint64 worst = 0;
        int asked = 0;
        while (total.elapsed() < ms) {
            QElapsedTimer one;
            one.start();
            const QByteArray answer = client.Ask("C", 11, 3000);
            worst = std::max(worst, answer.size() == 11 ? one.elapsed() : qint64(3000));
            ++asked;
            QTest::qWait(200);
        }
        std::cout << "[ figures  ] " << asked << " \"C\" asked, longest answer " << worst
                  << " ms\n";
        return worst;
    }

    // Sends the frame again until it is acknowledged, or `ms` pass.
    bool StoredWithin(const QByteArray& frame, int ms) {
        return WaitFor([&] { return Send(1, frame); }, ms);
    }

    std::unique_ptr<HoldingRelay> relay_;
};

// During an outage, the reattach's probe answered and the driver's attachment held: the command
// port answers "C" within its second throughout; a stop ("A", the service manager's stop and
// the server's destruction) ends within 10 s; left alone, the service stores events again as
// soon as the server answers, with no command.
TEST_F(HeldServerTest, AnOutageOnAServerThatHoldsTheNextConnectionHoldsNeitherThePortNorAStop) {
    struct Case {
        const char* name;
        // None: the server answers again instead.
        std::function<void()> stop;
    };
    const std::vector<Case> cases = {
        {"answers again", nullptr},
        {"A", [&] { StopByCommand(); }},
        {"stop and destruction", [&] { StopAndDestroy(); }},
    };
    quint16 counter = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOnServer();
        ASSERT_TRUE(Send(1, ControllerFrame(1, 110, 0, 0, 5, 0, ++counter)));
        const int held = relay_->Held();
        relay_->PassOneThenHold();
        relay_->CutAll();
        Controller(1).SendEvent(ControllerFrame(1, 110, 0, 0, 5, 0, ++counter));
        ASSERT_TRUE(WaitFor([&] { return service_->Outage().IsUnderWay(); }, 15000))
            << LogTexts().join('\n').toStdString();
        // An attempt to attach again: its probe passed, the driver's connection is held.
        ASSERT_TRUE(WaitFor([&] { return relay_->Held() > held; }, 15000));
        EXPECT_LT(WorstStatusWait(5000), 1000);

        if (!c.stop) {
            relay_->PassAll();
            EXPECT_TRUE(StoredWithin(ControllerFrame(1, 110, 0, 0, 5, 0, counter), 30000));
            EXPECT_TRUE(StoredWithin(ControllerFrame(1, 110, 0, 0, 5, 0, ++counter), 10000));
        } else {
            QElapsedTimer stopping;
            stopping.start();
            c.stop();
            EXPECT_LT(stopping.elapsed(), 10000);
            std::cout << "[ figures  ] " << c.name << ": stopped in " << stopping.elapsed()
                      << " ms\n";
            relay_->PassAll();
        }
        EndCase();
    }
    ASSERT_TRUE(site_.Connection().open()) << site_.Connection().lastError().text().toStdString();
    // Each case's first event, and the two of the case left alone (a frame sent as the
    // connections were cut may have gone through before the cut).
    EXPECT_GE(FrameRows(), 5);
}

// Started while the server answers the first connection and holds the next: the command port
// answers "C" within its second throughout the attempts, the log names the database that could
// not be opened, and the service starts by itself once the server answers; a stop during the
// attempts ends within 10 s.
TEST_F(HeldServerTest, AStartOnAServerThatHoldsTheNextConnectionKeepsThePortAnswering) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "answers again");
        relay_->PassOneThenHold();
        const int held = relay_->Held();
        MakeService();
        ASSERT_TRUE(WaitFor([&] { return relay_->Held() > held; }, 15000));
        EXPECT_LT(WorstStatusWait(6000), 1000);
        EXPECT_FALSE(service_->ControllerServer().IsOpen());
        // The relay took the connection: the attachment is waited for as through an engine slow
        // to start, until the relay lets it go.
        ASSERT_TRUE(WaitFor([&] { return !LogStartingWith(Text(206) + " : ").isEmpty(); }, 40000));
        const QStringList failed = LogStartingWith(Text(206) + " : ");
        EXPECT_EQ(failed.size(), 1) << LogTexts().join('\n').toStdString();

        if (stop) {
            // The next attempt's probe passes and its driver's attachment is held.
            const int passed = relay_->Passed();
            const int heldNow = relay_->Held();
            relay_->PassOneThenHold();
            ASSERT_TRUE(WaitFor(
                [&] { return relay_->Passed() > passed && relay_->Held() > heldNow; }, 15000));
            QElapsedTimer stopping;
            stopping.start();
            service_->ServiceStop();
            service_.reset();
            EXPECT_LT(stopping.elapsed(), 10000);
            std::cout << "[ figures  ] stop during the attempts: " << stopping.elapsed() << " ms\n";
        } else {
            relay_->PassAll();
            ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }, 30000))
                << LogTexts().join('\n').toStdString();
            EXPECT_TRUE(StoredWithin(Frame(1, 110, 0, 0, 5), 10000));
            QStringList others = OtherLogLines();
            others.removeIf(
                [](const QString& line) { return line.contains(" : connexion prise, "); });
            EXPECT_EQ(others, (QStringList{failed.value(0), Text(276)}));
        }
        relay_->PassAll();
        EndCase();
    }
}

// Started while the server answers the handshake of each connection and then holds the
// attachment's request, which no time-out of the client bounds (it bounds the handshake only;
// the attachment's watch gives it up after the connection time-out, here longer than the stop's
// bound): the service manager's stop ends within its bound all the same, the database it could
// not wait for named in the log; what the database thread still uses is left to it, so the
// service's destruction does not wait either.
TEST_F(HeldServerTest, AStopWhileTheAttachmentIsHeldAfterItsHandshakeEndsWithinItsBound) {
    parameters_.stopBoundMs = 3000;
    parameters_.connectTimeoutSeconds = 20;
    relay_->PassHandshakeThenHold();
    MakeService();
    ASSERT_TRUE(WaitFor([&] { return relay_->Held() > 0; }, 30000))
        << LogTexts().join('\n').toStdString();
    // Past the client's `ConnectionTimeout` of the handshake (4 s).
    QTest::qWait(5000);
    const QString waitedOn = service_->Database().BusyDatabase();
    ASSERT_TRUE(waitedOn.startsWith(relay_->Prefix())) << waitedOn.toStdString();

    QElapsedTimer stopping;
    stopping.start();
    service_->Terminate();
    service_->ServiceExecute();
    service_.reset();
    EXPECT_LT(stopping.elapsed(), parameters_.stopBoundMs + 2000);
    std::cout << "[ figures  ] stop while held after the handshake: " << stopping.elapsed()
              << " ms\n";
    const QStringList lines = LogTexts();
    EXPECT_TRUE(lines.contains("Service Tessaline arrêté")) << lines.join('\n').toStdString();
    EXPECT_TRUE(
        lines.contains("Arrêt sans attendre la base de données qui ne répond pas : " + waitedOn))
        << lines.join('\n').toStdString();
    // The held attachment fails once let go; nothing of the service it came from is touched.
    relay_->PassAll();
    QTest::qWait(500);
}

// The suite's instance starts an engine for each connection, which takes seconds on a busy
// computer: a start whose every attachment waits 6 s for its engine (past the 4 s given to a
// server that does not answer) opens both databases, tells the wait in the log, and stores
// events, with no failed opening.
TEST_F(HeldServerTest, AStartThroughEnginesSlowToStartOpensTheDatabasesAndTellsTheWait) {
    relay_->PassLate(6000);
    QElapsedTimer took;
    took.start();
    MakeService();
    // A probe and the driver's attachment for each of the two databases.
    ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }, 60000))
        << LogTexts().join('\n').toStdString();
    std::cout << "[ figures  ] opened through engines 6 s slow in " << took.elapsed() << " ms\n";
    EXPECT_GE(relay_->Passed(), 4);
    EXPECT_EQ(LogStartingWith(Text(206) + " : "), QStringList());
    EXPECT_FALSE(LogTexts().filter("connexion prise, attachement en cours").isEmpty())
        << LogTexts().join('\n').toStdString();
    ASSERT_TRUE(Send(1, ControllerFrame(1, 110, 0, 0, 5, 0, 1)));
    ASSERT_TRUE(site_.Connection().open()) << site_.Connection().lastError().text().toStdString();
    EXPECT_EQ(
        site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT = 1").toInt(), 1);
}

// The workstation's in-process server freed (its site closed) while its database thread waits
// on an attachment held after its handshake: the close ends within the stop's bound, the server
// is left to that thread (never freed: the step uses its objects when it returns), and its
// command port is closed, so that the next site's server listens on it.
TEST_F(HeldServerTest, ASiteClosedWhileTheAttachmentIsHeldLeavesItsServerToTheHeldStep) {
    parameters_.stopBoundMs = 3000;
    parameters_.connectTimeoutSeconds = 20;
    relay_->PassHandshakeThenHold();
    auto window = std::make_unique<TFormCentralisation>(nullptr, 0, parameters_);
    const quint16 port = window->Server().CommandPort().Port();
    ASSERT_TRUE(WaitFor([&] { return relay_->Held() > 0; }, 30000))
        << LogTexts().join('\n').toStdString();
    // Past the client's `ConnectionTimeout` of the handshake (4 s).
    QTest::qWait(5000);

    QElapsedTimer closing;
    closing.start();
    window.reset();
    EXPECT_LT(closing.elapsed(), parameters_.stopBoundMs + 2000);
    EXPECT_EQ(LogStartingWith("Arrêt sans attendre la base de données qui ne répond pas : ").size(),
              1)
        << LogTexts().join('\n').toStdString();
    // The held attachment fails once let go, and finds what it uses.
    relay_->PassAll();
    QTest::qWait(500);
    parameters_.commandPort = port;
    TFormCentralisation next(nullptr, 0, parameters_);
    EXPECT_TRUE(next.Server().CommandPort().IsListening());
}

} // namespace
} // namespace tess::test
