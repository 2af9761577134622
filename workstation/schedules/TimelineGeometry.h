#pragma once

#include "workstation/schedules/TPasHoraire.h"

#include <QString>
#include <list>
#include <utility>
#include <vector>

namespace tess {

// The arithmetic of a day line: one pixel of a 576-pixel line is 2.5 minutes. No widget.
class TimelineGeometry {
public:
    static constexpr int Width = 576;
    static constexpr int Height = 24;
    static constexpr int EndOfLine = 1440;

    // x rounded to the nearest multiple of `resolution`, halves upwards; 0: unchanged.
    static int Snap(int x, int resolution);
    // The minute of a press or a release: the last pixel stands for the end of the line, any
    // other x is snapped and kept at 0 or more.
    static int PressMinute(int x, int resolution, int width = Width);
    // The x a move stands for: from the last pixel on the end of the line, then snapped.
    static int MoveX(int x, int resolution, int width = Width);
    // The minute shown while hovering x (already through `MoveX`): at least 0, 1440 above 1439.
    static int HoverMinute(int x, int width = Width);
    // "Minuit" for 1440, else "h:mm".
    static QString HoverText(int minute);
    // "h:mm - " for a range open to the end of the line, else "h:mm - h:mm".
    static QString RangeText(int start, int end);
    // The on ranges of one line's steps in list order: an on step opens a range, an off step
    // closes the one opened last (or one from minute 0 before any on step); still open: 1440.
    static std::vector<std::pair<int, int>> OnRanges(const std::list<TPasHoraire>& lineSteps);
    static int XOfMinute(int minute, int width = Width) { return minute * width / EndOfLine; }
};

} // namespace tess
