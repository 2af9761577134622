#pragma once

#include "workstation/events/SoundPlayer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tess {

// The repeating alarm sound of the live event window (its `WaitAcknowlegmentAction`), without a
// thread: the sound file is played to its end, then after a pause of 2000 ms played again, until
// `Stop` ("Arrêt alarme"). A stop lets the sound in progress end normally and starts no further
// play; a stop during the pause cancels the next play. The alarm is either silent or sounding;
// a start while it sounds changes nothing, so that two alarm events give one sound.
//
// The player and the pause are given: tests play with a fake player and end pauses by hand.
class AlarmSound : public QObject {
    Q_OBJECT
public:
    static constexpr int PauseMs = 2000;

    // Arms a pause: `elapsed` runs once after `ms`, on this thread.
    using Pause = std::function<void(int ms, std::function<void()> elapsed)>;

    // Without a pause, a single-shot Qt timer of this object.
    explicit AlarmSound(std::unique_ptr<SoundPlayer> player, Pause pause = {},
                        QObject* parent = nullptr);
    ~AlarmSound() override;

    // Silent -> sounding with the file; false (nothing happens) when the path is empty or the
    // alarm already sounds.
    bool Start(const QString& path);
    // Sounding -> silent: no further play; the current one ends by itself.
    void Stop();
    bool IsSounding() const { return sounding_; }

    SoundPlayer& Player() { return *player_; }

private:
    void Played();
    void PlayAgain(quint64 generation);

    std::unique_ptr<SoundPlayer> player_;
    Pause pause_;
    QString path_;
    bool sounding_ = false;
    // A start waiting for the end of the play that the previous alarm left running.
    bool startPending_ = false;
    // Moves at each start and stop, so that a pause armed before is ignored when it ends.
    quint64 generation_ = 0;
};

} // namespace tess
