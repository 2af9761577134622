// The repeating alarm sound with a fake player and pauses ended by hand: play to the end, pause
// 2000 ms, play again, until "Arrêt alarme" lets the current play end and starts no other.
#include "workstation/events/AlarmSound.h"
#include "tests/events/FakeSoundPlayer.h"
#include "workstation/events/SoundEffectPlayer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tess::test {
namespace {

class AlarmSoundTest : public ::testing::Test {
protected:
    AlarmSoundTest() {
        auto player = std::make_unique<FakeSoundPlayer>();
        player_ = player.get();
        alarm_ = std::make_unique<AlarmSound>(std::move(player),
                                              [this](int ms, std::function<void()> elapsed) {
                                                  pauses_.push_back(ms);
                                                  pending_.push_back(std::move(elapsed));
                                              });
    }

    // Ends every pause armed so far.
    void EndPauses() {
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& elapsed : pending)
            elapsed();
    }

    FakeSoundPlayer* player_ = nullptr;
    std::unique_ptr<AlarmSound> alarm_;
    std::vector<int> pauses_;
    std::vector<std::function<void()>> pending_;
};

TEST_F(AlarmSoundTest, PlaysToTheEndPausesAndPlaysAgain) {
    ASSERT_TRUE(alarm_->Start("/sons/alarme.wav"));
    EXPECT_TRUE(alarm_->IsSounding());
    ASSERT_EQ(player_->plays.size(), 1u);
    EXPECT_EQ(player_->plays[0], "/sons/alarme.wav");
    EXPECT_TRUE(pauses_.empty()); // no pause while the sound plays

    player_->End();
    EXPECT_EQ(pauses_, std::vector<int>{2000});
    EXPECT_EQ(player_->plays.size(), 1u);
    EndPauses();
    EXPECT_EQ(player_->plays.size(), 2u);
    player_->End();
    EndPauses();
    EXPECT_EQ(player_->plays.size(), 3u);
}

TEST_F(AlarmSoundTest, ASecondStartWhileSoundingChangesNothing) {
    ASSERT_TRUE(alarm_->Start("/sons/alarme.wav"));
    EXPECT_FALSE(alarm_->Start("/sons/autre.wav"));
    EXPECT_EQ(player_->plays.size(), 1u);
    player_->End();
    EndPauses();
    EXPECT_EQ(player_->plays.back(), "/sons/alarme.wav");
}

TEST_F(AlarmSoundTest, AStopLetsTheCurrentPlayEndAndStartsNoOther) {
    ASSERT_TRUE(alarm_->Start("/sons/alarme.wav"));
    alarm_->Stop();
    EXPECT_FALSE(alarm_->IsSounding());
    EXPECT_TRUE(player_->IsPlaying()); // not cut
    player_->End();
    EXPECT_TRUE(pauses_.empty());
    EXPECT_EQ(player_->plays.size(), 1u);
}

TEST_F(AlarmSoundTest, AStopDuringThePauseCancelsTheNextPlay) {
    ASSERT_TRUE(alarm_->Start("/sons/alarme.wav"));
    player_->End();
    alarm_->Stop();
    EndPauses();
    EXPECT_EQ(player_->plays.size(), 1u);
}

TEST_F(AlarmSoundTest, TheNextAlarmAfterAStopSoundsAgain) {
    ASSERT_TRUE(alarm_->Start("/sons/alarme.wav"));
    player_->End();
    alarm_->Stop();
    // Restarted during the old pause: it plays at once, and the old pause plays nothing.
    ASSERT_TRUE(alarm_->Start("/sons/alarme.wav"));
    EXPECT_EQ(player_->plays.size(), 2u);
    EndPauses();
    EXPECT_EQ(player_->plays.size(), 2u);

    // Restarted while the stopped alarm's play still runs: the new play follows its end.
    alarm_->Stop();
    ASSERT_TRUE(alarm_->Start("/sons/alarme.wav"));
    EXPECT_EQ(player_->plays.size(), 2u);
    player_->End();
    EXPECT_EQ(player_->plays.size(), 3u);
    EXPECT_TRUE(pending_.empty());
    player_->End();
    EXPECT_EQ(pending_.size(), 1u);
}

TEST_F(AlarmSoundTest, NoSoundFileNoAlarm) {
    EXPECT_FALSE(alarm_->Start(QString()));
    EXPECT_FALSE(alarm_->IsSounding());
    EXPECT_TRUE(player_->plays.empty());
}

// The Qt Multimedia player: a file that cannot be played ends at once, so that the alarm loop
// never waits for a sound that will not come.
TEST(SoundEffectPlayerTest, AFileThatCannotBePlayedFinishesAtOnce) {
    SoundEffectPlayer player;
    QSignalSpy finished(&player, &SoundPlayer::Finished);
    player.Play("/nonexistent/alarme.wav");
    EXPECT_TRUE(player.IsPlaying());
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
} // namespace tess::test
