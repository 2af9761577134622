#pragma once

#include <QObject>
#include <QString>

namespace tess {

// Plays one sound file to its end. `Finished` comes once per `Play`, when the sound has ended or
// could not be played (the alarm loop must never wait for a sound that will not come).
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SoundPlayer() override = default;

    virtual void Play(const QString& path) = 0;
    virtual bool IsPlaying() const = 0;

signals:
    void Finished();
};

} // namespace tess
