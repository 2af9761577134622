#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tess {

// The bytes of the controller event connection that the event server reads and writes: the
// answers, the few frame bytes it uses (site code, controller number, size, event counter)
// and the short frames of the connection events it raises itself. The frame's whole layout
// belongs to the decoding.
class ControllerEventFrame {
public:
    // The frame buffer: one read is copied to its start, at most MaxFrameBytes bytes; after
    // each processing every byte becomes Filler, so bytes past a shorter frame read as "0"
    // (as 0x00 before the first frame).
    static constexpr int BufferSize = 64;
    static constexpr int MaxFrameBytes = 63;
    static constexpr char Filler = '0';
    static constexpr int ShortFrameSize = 22;
    static constexpr int AcknowledgementSize = 11;

    static QByteArray AckPoll() { return QByteArrayLiteral("ACK POLL"); }
    static QByteArray Busy() { return QByteArrayLiteral("BUSY"); }
    static QByteArray PollingWord() { return QByteArrayLiteral("POLLING"); }

    // True when the data, read as text up to its first zero byte, contains "POLLING".
    static bool IsPolling(const QByteArray& data);

    // Byte 10 (0 when the frame is shorter).
    static int ControllerNumber(const QByteArray& frame);
    // Bytes 6 to 9 read as a big-endian signed 32-bit number, as decimal text without leading
    // zeros: the text the site code of the monitored controller table is compared with.
    static QString SiteCodeText(const QByteArray& frame);

    // "ACK EVEN", the controller number (byte 10), then bytes 20 and 21 of a short frame (byte
    // 13 = 22) or bytes 32 and 33 of a long one.
    static QByteArray Acknowledgement(const QByteArray& frame);

    // The 22-byte frame of a connection event of controller n: "C" gives event 318 (connected),
    // "D" event 317 (connection lost). Bytes 0 to 5 are day, month, year in the century, hour,
    // minute and second of `now`; bytes 6 to 9 the site code text read as a number (0 when it
    // is none), big-endian.
    static QByteArray ConnectionEvent(int n, char letter, const QString& siteCode,
                                      const QDateTime& now);
};

} // namespace tess
