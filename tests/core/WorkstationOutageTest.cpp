// The outage of the workstation's databases with databases of the test's own standing for
// Tessaline.fdb and the site: what is probed and attached again, when the operator is told and
// in which words, and the attachment again by itself once the server is back. The real server
// stopped and started: tests/server/WorkstationOutageServerTest.
#include "workstation/core/WorkstationOutage.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

// A database whose server is there or not: its attachment answers while `attached`, and an
// attachment again succeeds while `serverUp`.
struct StandInDatabase {
    bool attached = true;
    bool serverUp = true;
    int reattachments = 0;

    WorkstationOutage::Database Entry() {
        return {[this] { return attached; },
                [this] {
                    ++reattachments;
                    attached = serverUp;
                    return attached;
                }};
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

} // namespace
} // namespace tess::test
