/*
 * Holds the countdown behind a paused trace: pausing sets it, ticks lower it, and reaching zero
 * resumes.
 */
#include "workstation/events/TracePause.h"

namespace tess {

void TracePause::Pause() {
    paused_ = true;
    countdown_ = Ticks;
}

void TracePause::Resume() {
    paused_ = false;
    countdown_ = 0;
}

bool TracePause::Tick() {
    if (!paused_)
        return false;
    // The count drops before the test, so after `Pause()` ticks 1 to 29 return false and the 30th
    // resumes.
    if (--countdown_ > 0)
        return false;
    Resume();
    return true;
}

void TracePause::ViewMoved(bool atNewestRow) {
    if (atNewestRow)
        Resume();
    else
        Pause();
}

QString TracePause::ResumeCaption(const QString& designed) const {
    if (!paused_)
        return designed;
    return designed + QStringLiteral(" (") + QString::number(countdown_) + QLatin1Char(')');
}

} // namespace tess
