#pragma once

#include <QByteArray>

namespace tess {

// The alarm message the video server expects for an access or door event: seven XML lines
// separated by a carriage return alone, the last without a line end, sent in one write with no
// terminator. The three numbers are plain decimal (no sign, no leading zeros).
struct VideoAlarmMessage {
    // True for the event codes that raise a message: 101 to 108, 111, 112 and 113.
    static bool RaisesAlarm(int eventCode);
    static QByteArray Build(int objectType, int objectNumber, int eventCode);
};

} // namespace tess
