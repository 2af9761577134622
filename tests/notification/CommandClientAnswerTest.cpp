// The answers of the shared command-port client as TCP may deliver them: a status block in
// pieces, more than a block at once, an answer after the tick.
#include "common/CentralisationCommandClient.h"
#include "tests/simulators/CommandPortStandIn.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

const QByteArray Block = QByteArray("C") + "CA" + QByteArray(8, 'D');

TEST(CommandClientAnswerTest, ABlockInPiecesIsTakenWhenWhole) {
    CommandPortStandIn standIn;
    standIn.status = Block;
    standIn.splitAt = 5;
    standIn.splitDelayMs = 30;
    CentralisationCommandClient client('C', standIn.Port());
    client.SetTickInterval(200);
    QList<QByteArray> shown;
    // Answer() is read inside the slot, so the list shows what the client held at the moment of
    // the signal. Five bytes come first and six more 30 ms later, within the 200 ms tick; a signal
    // for the first piece would make shown.first() differ.
    QObject::connect(&client, &CentralisationCommandClient::StatusAnswered,
                     [&] { shown << client.Answer(); });
    client.Open();
    ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown.first(), Block);
}

TEST(CommandClientAnswerTest, MoreThanABlockCountsAsAnAnswerAndLeavesTheFormerBlock) {
    CommandPortStandIn standIn;
    // Twelve bytes, one too many: the signal still comes, but Answer() keeps its former content,
    // here the 11 zeros it started with.
    standIn.status = Block + "X";
    CentralisationCommandClient client('C', standIn.Port());
    client.SetTickInterval(50);
    QSignalSpy answered(&client, &CentralisationCommandClient::StatusAnswered);
    QSignalSpy unanswered(&client, &CentralisationCommandClient::NoAnswer);
    client.Open();
    ASSERT_TRUE(WaitUntil([&] { return answered.count() >= 1; }));
    EXPECT_EQ(client.Answer(), QByteArray(11, '\0'));
    // Answered: the next request follows ten ticks later.
    ASSERT_TRUE(WaitUntil([&] { return standIn.Received().size() >= 2; }, 15000));
    EXPECT_EQ(unanswered.count(), 0);
}

TEST(CommandClientAnswerTest, APieceMissingAtTheTickIsNoAnswer) {
    CommandPortStandIn standIn;
    standIn.status = Block;
    standIn.splitAt = 5;
    standIn.splitDelayMs = 400;
    CentralisationCommandClient client('C', standIn.Port());
    client.SetTickInterval(50);
    client.SetEndOnNoAnswer(true);
    QSignalSpy answered(&client, &CentralisationCommandClient::StatusAnswered);
    QSignalSpy unanswered(&client, &CentralisationCommandClient::NoAnswer);
    client.Open();
    ASSERT_TRUE(WaitUntil([&] { return unanswered.count() == 1; }));
    // Outlasts the 400 ms delay, so the second piece has had time to come and must still change
    // nothing.
    QTest::qWait(500);
    EXPECT_EQ(answered.count(), 0);
    EXPECT_EQ(client.Answer(), QByteArray(11, '\0'));
    EXPECT_EQ(client.GetState(), CentralisationCommandClient::State::NotConnected);
    // With SetEndOnNoAnswer the client drops its connection, so no second "C" follows.
    EXPECT_EQ(standIn.Received(), QByteArray("C"));
}

TEST(CommandClientAnswerTest, TheControlWindowsRuleStaysReadyAfterNoAnswer) {
    CommandPortStandIn standIn;
    standIn.silent = true;
    CentralisationCommandClient client('C', standIn.Port());
    client.SetTickInterval(10);
    QSignalSpy unanswered(&client, &CentralisationCommandClient::NoAnswer);
    client.Open();
    ASSERT_TRUE(WaitUntil([&] { return unanswered.count() == 1; }));
    // Five ticks in which the client must neither report again nor leave Ready.
    QTest::qWait(50);
    EXPECT_EQ(client.GetState(), CentralisationCommandClient::State::Ready);
    // A command queued then still goes out.
    standIn.silent = false;
    client.QueueCommand('M');
    // "CM" exactly: no other "C" went out between the unanswered request and the command.
    ASSERT_TRUE(WaitUntil([&] { return standIn.Received() == QByteArray("CM"); }));
}

} // namespace
} // namespace tess::test
