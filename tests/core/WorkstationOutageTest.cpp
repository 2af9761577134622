// The outage of the workstation's databases with databases of the test's own standing for
// Tessaline.fdb and the site: what is probed and attached again, when the operator is told and
// in which words, and the attachment again by itself once the server is back. The real server
// stopped and started: tests/server/WorkstationOutageServerTest.
#include "workstation/core/WorkstationOutage.h"
#include "common/QtMessageSink.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tess::test {
namespace {

// A database whose server is there or not: its attachment answers while `attached`, and an
// attachment again succeeds while `serverUp`.
struct StandInDatabase {
    bool attached = true;
    bool serverUp = true;
    int reattachments = 0;

    // `server`: where its server is asked first ("host/port:path"); none, nothing to ask.
    WorkstationOutage::Database Entry(const QString& server = QString()) {
        WorkstationOutage::Database database{[this] { return attached; },
                                             [this] {
                                                 ++reattachments;
                                                 attached = serverUp;
                                                 return attached;
                                             }};
        if (!server.isEmpty())
            database.target = [server] {
                return ServerAnswerProbe::Target{server, QStringLiteral("TESSALINE"),
                                                 QStringLiteral("secret")};
            };
        return database;
    }
    void ServerGone() { attached = serverUp = false; }
    // Restarted: back, and the attachments made before are gone.
    void ServerRestarted() {
        attached = false;
        serverUp = true;
    }
};

class WorkstationOutageTest : public ::testing::Test {
protected:
    void SetUp() override {
        outage_.Add(site_.Entry());
        outage_.Add(application_.Entry());
        QObject::connect(&outage_, &WorkstationOutage::Began, [this] { ++began_; });
        QObject::connect(&outage_, &WorkstationOutage::Ended, [this] { ++ended_; });
        outage_.SetReattachInterval(10);
    }
    void TearDown() override { MessageTable::SetLanguageOffset(0); }
    void ServerGone() {
        site_.ServerGone();
        application_.ServerGone();
    }
    void ServerRestarted() {
        site_.ServerRestarted();
        application_.ServerRestarted();
    }
    static void Pump() { QCoreApplication::processEvents(); }

    RecordingMessageSink sink_;
    WorkstationOutage outage_{sink_};
    StandInDatabase site_;
    StandInDatabase application_;
    int began_ = 0;
    int ended_ = 0;
};

// A server restarted while nothing ran: the work the operator asks for next attaches both
// databases again and goes on, without a word and without an outage.
TEST_F(WorkstationOutageTest, AfterARestartTheNextPieceOfWorkAttachesAgainSilently) {
    EXPECT_TRUE(outage_.Available());
    EXPECT_EQ(site_.reattachments + application_.reattachments, 0);

    ServerRestarted();
    EXPECT_TRUE(outage_.Available());
    EXPECT_EQ(site_.reattachments, 1);
    EXPECT_EQ(application_.reattachments, 1);
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(began_, 0);
    EXPECT_FALSE(outage_.IsUnderWay());

    // Found by the program's own work instead: the failure is the outage's, already mended.
    ServerRestarted();
    EXPECT_TRUE(outage_.BackgroundFailed());
    Pump();
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_FALSE(outage_.IsUnderWay());
}

// The server away: each piece of work the operator asks for is refused with the one plain
// text; the program's own work tells it once however often it fails; once the server is back
// the timer attaches both again and the outage ends once.
TEST_F(WorkstationOutageTest, WhileTheServerIsAwayWorkIsRefusedPlainlyAndItEndsByItself) {
    ServerGone();
    for (int poll = 0; poll < 5; ++poll)
        EXPECT_TRUE(outage_.BackgroundFailed());
    // Told after the handler that found it, not inside it.
    EXPECT_TRUE(sink_.Messages().empty());
    Pump();
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages().front().kind, MessageKind::Error);
    EXPECT_EQ(sink_.Texts().front(), WorkstationOutage::Text());
    EXPECT_EQ(began_, 1);

    sink_.Clear();
    EXPECT_FALSE(outage_.Available());
    EXPECT_FALSE(outage_.Available());
    EXPECT_EQ(sink_.Texts(), QStringList({WorkstationOutage::Text(), WorkstationOutage::Text()}));
    EXPECT_EQ(began_, 1);

    sink_.Clear();
    ServerRestarted();
    ASSERT_TRUE(WaitFor([this] { return !outage_.IsUnderWay(); }, 30000));
    EXPECT_EQ(ended_, 1);
    EXPECT_TRUE(site_.attached);
    EXPECT_TRUE(application_.attached);
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_TRUE(outage_.Available());
    EXPECT_EQ(ended_, 1);
}

// A failure while every database answers is not the outage's: the caller reports its own.
TEST_F(WorkstationOutageTest, AFailureWhileTheDatabasesAnswerIsTheCallersOwn) {
    EXPECT_FALSE(outage_.BackgroundFailed());
    Pump();
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_FALSE(outage_.IsUnderWay());
    EXPECT_EQ(site_.reattachments + application_.reattachments, 0);
}

// One database away is enough: the one that answers is left as it is.
TEST_F(WorkstationOutageTest, OnlyTheDatabasesThatDoNotAnswerAreAttachedAgain) {
    application_.ServerGone();
    EXPECT_FALSE(outage_.Available());
    EXPECT_EQ(site_.reattachments, 0);
    EXPECT_EQ(application_.reattachments, 1);
    application_.serverUp = true;
    EXPECT_TRUE(outage_.Available());
    EXPECT_EQ(site_.reattachments, 0);
    EXPECT_EQ(ended_, 1);
}

// The operator's words in both languages: neither a method nor the engine's text.
TEST_F(WorkstationOutageTest, TheTextIsTheOperatorsInBothLanguages) {
    const QString french = WorkstationOutage::Text();
    EXPECT_TRUE(french.startsWith(QString::fromUtf8("Le serveur de bases de données")));
    MessageTable::SetLanguageOffset(1000);
    const QString spanish = WorkstationOutage::Text();
    EXPECT_EQ(spanish, TextTranslation::Spanish(french));
    EXPECT_TRUE(spanish.startsWith(QString::fromUtf8("El servidor de bases de datos")));
    for (const QString& text : {french, spanish}) {
        EXPECT_FALSE(text.contains(QLatin1String("::")));
        EXPECT_FALSE(text.contains(QLatin1String("connection"), Qt::CaseInsensitive));
        EXPECT_FALSE(text.contains(QLatin1String("Error")));
    }
}

// A server asked off the window's thread that holds every attachment until the test first
// answers for it (at most 60 s, so that a build that waits for it fails instead of hanging),
// then gives every attachment the last answer at once. An attachment is counted asked once it
// has looked at the answer, so that an answer given after the count has risen reaches it.
class HeldServer {
public:
    static constexpr int HoldSeconds = 60;

    bool Attach() {
        std::unique_lock lock(mutex_);
        ++asked_;
        released_.wait_for(lock, std::chrono::seconds(HoldSeconds), [&] { return !held_; });
        return answers_;
    }
    // Every attachment held now, and the next ones, get this answer at once.
    void Answer(bool answers) {
        std::lock_guard lock(mutex_);
        answers_ = answers;
        held_ = false;
        released_.notify_all();
    }
    int Asked() const { return asked_.load(); }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = true;
    bool answers_ = false;
    std::atomic<int> asked_{0};
};

// The databases on a server that takes the connection and does not answer: the window's thread
// neither waits for it nor opens its connections again before the server has answered the
// attempt made off that thread; one attempt at a time.
TEST(WorkstationOutageServerAskedTest, TheWindowNeverWaitsForAServerThatDoesNotAnswer) {
    RecordingMessageSink sink;
    WorkstationOutage outage{sink};
    HeldServer server;
    outage.Probe().SetAttach([&server](const ServerAnswerProbe::Target& target) {
        EXPECT_EQ(target.database, QStringLiteral("127.0.0.1/3050:/data/T.fdb"));
        return server.Attach();
    });
    StandInDatabase application;
    outage.Add(application.Entry(QStringLiteral("127.0.0.1/3050:/data/T.fdb")));
    outage.SetReattachInterval(10);

    // The server holds the attempt until it is answered: a call that returns while the attempt
    // is still held has not waited for it, whatever the machine's load (a wait would last the
    // whole hold).
    const qint64 heldMs = HeldServer::HoldSeconds * 1000;
    application.ServerGone();
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(outage.BackgroundFailed());
    EXPECT_LT(took.elapsed(), heldMs / 2);
    EXPECT_TRUE(outage.IsUnderWay());
    ASSERT_TRUE(WaitFor([&] { return server.Asked() == 1; }, 30000));
    // The work the operator asks for during the outage is refused at once.
    took.restart();
    EXPECT_FALSE(outage.Available());
    EXPECT_LT(took.elapsed(), heldMs / 2);

    // The window's timers keep running while the attempt is held; the retries skip it.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(10);
    EXPECT_TRUE(WaitFor([&ticks] { return ticks >= 10; }, 30000));
    // Retries are due every 10 ms: a few dozen of them come and go while the attempt is held.
    WaitFor([&ticks] { return ticks >= 30; }, 30000);
    EXPECT_EQ(server.Asked(), 1);
    EXPECT_EQ(application.reattachments, 0);
    EXPECT_TRUE(outage.IsUnderWay());

    // The server answers the attempt: "away", and every attempt after it. Nothing opened on the
    // window's thread; the next attempt is made at the next retry.
    server.Answer(false);
    ASSERT_TRUE(WaitFor([&] { return server.Asked() >= 2; }, 30000));
    EXPECT_EQ(application.reattachments, 0);
    EXPECT_TRUE(outage.IsUnderWay());

    // Back: the attempts answer, then the window opens its connection again, once (a verdict
    // that comes as a retry starts another attempt is that attempt's to give).
    application.serverUp = true;
    server.Answer(true);
    ASSERT_TRUE(WaitFor([&] { return !outage.IsUnderWay(); }, 30000));
    EXPECT_EQ(application.reattachments, 1);
    EXPECT_TRUE(application.attached);
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.Texts(), QStringList(sink.Texts().size(), WorkstationOutage::Text()));
}

// The workstation's own box (a real message box), on stand-in databases.
class BoxSink : public QtMessageSink {
public:
    void Error(const QString& text) override {
        ++shown;
        most = std::max(most, ++onScreen);
        QtMessageSink::Error(text);
        --onScreen;
    }
    int shown = 0;
    int onScreen = 0;
    int most = 0;
};

QMessageBox* ShownOutageBox() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window);
            box && box->isVisible() && box->text() == WorkstationOutage::Text())
            return box;
    return nullptr;
}

// The box that says the server does not answer goes by itself once the databases are attached
// again, and while it is on screen nothing opens a second one: neither the work the operator
// asks for, nor the program's own work failing again, nor an outage found again.
TEST(WorkstationOutageBoxTest, TheBoxGoesOnceTheDatabasesAreBackAndNeverTwoAtOnce) {
    BoxSink boxes;
    WorkstationOutage outage{boxes};
    StandInDatabase application;
    outage.Add(application.Entry());
    outage.SetReattachInterval(10);

    struct Trigger {
        const char* name;
        std::function<void()> begin;
    };
    const std::vector<Trigger> triggers = {
        {"the poll's failure", [&] { EXPECT_TRUE(outage.BackgroundFailed()); }},
        {"work asked for", [&] { EXPECT_FALSE(outage.Available()); }},
    };
    for (const Trigger& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        boxes.shown = boxes.most = 0;
        bool seen = false;
        bool refusedInside = false;
        int closedByTest = 0;
        int ticks = 0;
        QTimer operatorAndServer;
        QObject::connect(&operatorAndServer, &QTimer::timeout, [&] {
            QMessageBox* box = ShownOutageBox();
            if (box && !seen) {
                seen = true;
                refusedInside = !outage.Available() && !outage.Available();
                EXPECT_TRUE(outage.BackgroundFailed());
                application.ServerRestarted();
            }
        });
        operatorAndServer.start(20);
        // A box still there after 10 s is the operator's to close (and the test fails); a timer
        // of its own, which a box opened from the other one's handler leaves running.
        QTimer operatorCloses;
        QObject::connect(&operatorCloses, &QTimer::timeout, [&] {
            QMessageBox* box = ShownOutageBox();
            if (box && ++ticks > 500) {
                ++closedByTest;
                box->done(QMessageBox::Ok);
            }
        });
        operatorCloses.start(20);

        application.ServerGone();
        // Begun from a handler of the window's own, as the poll and the tiles do.
        QTimer::singleShot(0, trigger.begin);
        ASSERT_TRUE(
            WaitFor([&] { return seen && !outage.IsUnderWay() && boxes.onScreen == 0; }, 30000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(refusedInside);
        EXPECT_EQ(closedByTest, 0);
        EXPECT_EQ(boxes.shown, 1);
        EXPECT_EQ(boxes.most, 1);
        EXPECT_EQ(ShownOutageBox(), nullptr);
        EXPECT_FALSE(outage.IsTelling());
    }
}

} // namespace
} // namespace tess::test
