#include "workstation/events/AlarmSound.h"

#include <QTimer>

namespace tess {

AlarmSound::AlarmSound(std::unique_ptr<SoundPlayer> player, Pause pause, QObject* parent)
    : QObject(parent), player_(std::move(player)), pause_(std::move(pause)) {
    if (!pause_)
        pause_ = [this](int ms, std::function<void()> elapsed) {
            QTimer::singleShot(ms, this, std::move(elapsed));
        };
    connect(player_.get(), &SoundPlayer::Finished, this, &AlarmSound::Played);
}

AlarmSound::~AlarmSound() {
    // Ends silent: no pause left armed calls back into a destroyed alarm.
    player_->disconnect(this);
    ++generation_;
}

bool AlarmSound::Start(const QString& path) {
    if (path.isEmpty() || sounding_)
        return false;
    sounding_ = true;
    path_ = path;
    ++generation_;
    // The play a stopped alarm left running ends first; the new one follows it at once.
    if (player_->IsPlaying()) {
        startPending_ = true;
        return true;
    }
    player_->Play(path_);
    return true;
}

void AlarmSound::Stop() {
    sounding_ = false;
    startPending_ = false;
    ++generation_;
}

void AlarmSound::Played() {
    if (!sounding_)
        return;
    if (std::exchange(startPending_, false)) {
        player_->Play(path_);
        return;
    }
    const quint64 generation = generation_;
    pause_(PauseMs, [this, generation] { PlayAgain(generation); });
}

void AlarmSound::PlayAgain(quint64 generation) {
    if (!sounding_ || generation != generation_)
        return;
    player_->Play(path_);
}

} // namespace tess
