#pragma once

#include "workstation/events/SoundPlayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tess::test {

// Records each play; the test ends it with `End`.
class FakeSoundPlayer : public SoundPlayer {
public:
    void Play(const QString& path) override {
        plays.push_back(path);
        playing = true;
    }
    bool IsPlaying() const override { return playing; }
    void End() {
        ASSERT_TRUE(playing);
        playing = false;
        emit Finished();
    }

    std::vector<QString> plays;
    bool playing = false;
};

} // namespace tess::test
