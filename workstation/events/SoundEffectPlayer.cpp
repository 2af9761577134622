#include "workstation/events/SoundEffectPlayer.h"

#include <QTimer>
#include <QUrl>

namespace tess {

SoundEffectPlayer::SoundEffectPlayer(QObject* parent) : SoundPlayer(parent) {
    connect(&effect_, &QSoundEffect::playingChanged, this, [this] {
        if (!effect_.isPlaying())
            End();
    });
    connect(&effect_, &QSoundEffect::statusChanged, this, [this] {
        if (effect_.status() == QSoundEffect::Error)
            End();
    });
}

void SoundEffectPlayer::Play(const QString& path) {
    playing_ = true;
    const QUrl source = QUrl::fromLocalFile(path);
    if (effect_.source() != source)
        effect_.setSource(source);
    if (effect_.status() == QSoundEffect::Error) {
        // A file that cannot be played ends at once, after the caller has returned.
        QTimer::singleShot(0, this, [this] { End(); });
        return;
    }
    // A file still loading starts playing once it is loaded.
    effect_.play();
}

void SoundEffectPlayer::End() {
    if (!playing_)
        return;
    playing_ = false;
    emit Finished();
}

} // namespace tess
