#pragma once

#include "workstation/events/SoundPlayer.h"

#include <QSoundEffect>

namespace tess {

// The alarm's WAV file through Qt Multimedia, played once per `Play` on the user-interface
// thread without blocking it.
class SoundEffectPlayer : public SoundPlayer {
    Q_OBJECT
public:
    explicit SoundEffectPlayer(QObject* parent = nullptr);

    void Play(const QString& path) override;
    bool IsPlaying() const override { return playing_; }

private:
    void End();

    QSoundEffect effect_;
    bool playing_ = false;
};

} // namespace tess
