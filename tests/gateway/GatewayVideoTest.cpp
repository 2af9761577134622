// The video link: never tried without a port and a host, the alarm message byte for byte for
// the alarm codes only, and nothing for events while the link is down.
#include "common/texts/StringResources.h"
#include "gateway/server/VideoAlarmMessage.h"
#include "tests/gateway/GatewayFixture.h"
#include "tests/simulators/StalledPeer.h"
#include "tests/simulators/VideoServerSimulator.h"

namespace tess::test {
namespace {

class GatewayVideoTest : public GatewayFixture {
protected:
    void UseVideo() {
        SetSetting("Video", "VideoIp", "127.0.0.1");
        SetSetting("Video", "VideoPort", QString::number(video_.Port()));
    }
    // Logged in to the service, one supervision client, the video link up.
    void CreateConnected() {
        UseVideo();
        CreateLoggedIn();
        ASSERT_TRUE(client_.Connect(form_->SupervisionServerPort()));
        ASSERT_TRUE(WaitUntil([&] { return form_->SupervisionClientCount() == 1; }));
        ASSERT_TRUE(WaitUntil([&] { return form_->IsVideoConnected(); }));
    }

    VideoServerSimulator video_;
    SupervisionClientSimulator client_;
};

TEST_F(GatewayVideoTest, NoPortOrNoHostMeansNoAttemptEver) {
    const struct {
        const char* name;
        QString port;
        QString host;
    } cases[] = {
        {"port 0", "0", "127.0.0.1"},
        {"no port", "", "127.0.0.1"},
        {"no host", QString::number(video_.Port()), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetSetting("Video", "VideoPort", c.port);
        SetSetting("Video", "VideoIp", c.host);
        TForm_Quorvane form(Options());
        form.FormCreate();
        EXPECT_FALSE(form.IsVideoTimerActive());
        ASSERT_TRUE(WaitUntil([&] { return form.IsServiceConnected(); }));
        WaitUntil([] { return false; }, 4 * ShortPeriodMs);
        EXPECT_EQ(video_.Connections(), 0);
        EXPECT_FALSE(form.IsVideoTimerActive());
    }
}

TEST_F(GatewayVideoTest, AReaderAlarmGivesTheMessageByteForByte) {
    video_.greeting = "le serveur vidéo parle aussi";
    CreateConnected();
    EXPECT_EQ(LogCount(StringResources::Text(311)), 1);

    ASSERT_TRUE(standIn_.PushToGateway(QByteArray::fromHex("03000500000066000007")));
    ASSERT_TRUE(WaitUntil([&] { return video_.Received().endsWith("</root>"); }));
    EXPECT_EQ(video_.Received(), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r<root>\r"
                                 "<message>evenement</message>\r<mod>3</mod>\r<num>5</num>\r"
                                 "<even>102</even>\r</root>");
    EXPECT_EQ(video_.Received().size(), 126);
    ASSERT_TRUE(client_.WaitForRecords(1));
    EXPECT_EQ(client_.Received(), QByteArray::fromHex("03000500000066000007"))
        << "the record goes to the supervision unchanged";
}

TEST_F(GatewayVideoTest, OnlyTheAlarmCodesGiveAMessage) {
    CreateConnected();
    // The codes that give nothing, then one that gives a message: it must be the only one.
    QByteArray records;
    for (int code : {100, 109, 110, 114})
        records += Record(3, 5, code);
    records += QByteArray::fromHex("03010200000070000007"); // reader 258, code 112
    ASSERT_TRUE(standIn_.PushToGateway(records));
    ASSERT_TRUE(client_.WaitForRecords(5));
    ASSERT_TRUE(WaitUntil([&] { return video_.Received().endsWith("</root>"); }));
    EXPECT_EQ(video_.Received(), VideoAlarmMessage::Build(3, 258, 112));
    EXPECT_TRUE(video_.Received().contains("<num>258</num>"));

    video_.ClearReceived();
    ASSERT_TRUE(standIn_.PushToGateway(Record(3, 7, 108) + Record(3, 7, 111)));
    ASSERT_TRUE(WaitUntil([&] { return video_.Received().count("</root>") == 2; }));
    EXPECT_EQ(video_.Received(),
              VideoAlarmMessage::Build(3, 7, 108) + VideoAlarmMessage::Build(3, 7, 111));
}

TEST_F(GatewayVideoTest, ADroppedVideoLinkGivesNothingUntilItIsBackAndLogsNoFailedAttempt) {
    CreateConnected();
    video_.StopListening();
    video_.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return LogCount(StringResources::Text(312)) == 1; }));
    EXPECT_EQ(form_->LabelText(), StringResources::Text(312));

    // An alarm while the link is down goes to the supervision only, and is not kept for later.
    ASSERT_TRUE(standIn_.PushToGateway(Record(3, 5, 102)));
    ASSERT_TRUE(client_.WaitForRecords(1));
    WaitUntil([] { return false; }, 4 * ShortPeriodMs); // refused attempts meanwhile

    ASSERT_TRUE(video_.ListenAgain());
    ASSERT_TRUE(WaitUntil([&] { return LogCount(StringResources::Text(311)) == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return form_->IsVideoConnected(); }));
    ASSERT_TRUE(standIn_.PushToGateway(Record(3, 5, 111)));
    ASSERT_TRUE(WaitUntil([&] { return video_.Received().endsWith("</root>"); }));
    EXPECT_EQ(video_.Received(), VideoAlarmMessage::Build(3, 5, 111));
    const QStringList log = LogTexts();
    EXPECT_EQ(log.mid(log.indexOf(StringResources::Text(312))),
              QStringList({StringResources::Text(312), "Événements reçus du service",
                           StringResources::Text(311)}))
        << "a refused video attempt leaves no line";
}

// A video server that reads no more: the messages it cannot take are dropped once the unsent
// bytes reach the write limit, as a full send drops them; the gateway's memory stays bounded.
TEST_F(GatewayVideoTest, AVideoServerThatReadsNoMoreNeverHoldsMoreThanTheWriteLimit) {
    constexpr qint64 Limit = 4096;
    StalledPeer stalled;
    ASSERT_TRUE(stalled.Listen());
    SetSetting("Video", "VideoIp", "127.0.0.1");
    SetSetting("Video", "VideoPort", QString::number(stalled.Port()));
    Create();
    form_->SetWriteLimit(Limit);
    ASSERT_TRUE(WaitUntil([&] { return form_->IsVideoConnected(); }));

    for (int i = 0; i < 50000 && form_->DroppedWrites() < 100; ++i)
        form_->SendVideoAlarm(3, 5, 102);
    EXPECT_LE(form_->UnsentVideoBytes(), Limit);
    EXPECT_GT(form_->DroppedWrites(), 0);
    EXPECT_TRUE(form_->IsVideoConnected());
}

} // namespace
} // namespace tess::test
