#pragma once

#include <QString>

namespace tess {

// The pause of the live event trace, ticked by the window's 1000 ms `timerDefilement`: a pause
// counts down 30 ticks, the resume item's caption showing the count (29 … 1), and ends by
// itself; a scroll or a selection away from the newest row pauses again from 30, coming back to
// it resumes. The window binds its timers and its two actions to this state.
class TracePause {
public:
    static constexpr int Ticks = 30;

    bool IsPaused() const { return paused_; }
    int Countdown() const { return countdown_; }

    // `ActionArretTraceExecute`: paused, countdown 30.
    void Pause();
    // `ActionReprendTraceExecute`.
    void Resume();
    // One tick while paused: true when this tick ended the pause.
    bool Tick();
    // The grid's selection or top row moved: to the newest row resumes, elsewhere (re)pauses.
    void ViewMoved(bool atNewestRow);

    // The resume item's caption: the designed caption, and while paused " (n)".
    QString ResumeCaption(const QString& designed) const;

private:
    bool paused_ = false;
    int countdown_ = 0;
};

} // namespace tess
