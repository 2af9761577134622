/*
 * Reads fields from controller frames at fixed offsets and builds the replies and connection event
 * frames. Field reads go through one helper that gives 0 past the end, so a short frame needs no
 * length check.
 */
#include "centralisation/ControllerEventFrame.h"

namespace tess {

namespace {

// The unsigned cast keeps high bytes positive: 0xC8 reads as 200, not -56 where char is signed.
unsigned char ByteAt(const QByteArray& frame, int index) {
    return index < frame.size() ? static_cast<unsigned char>(frame[index]) : 0;
}

} // namespace

bool ControllerEventFrame::IsPolling(const QByteArray& data) {
    const int end = data.indexOf('\0');
    return (end < 0 ? data : data.left(end)).contains(PollingWord());
}

int ControllerEventFrame::ControllerNumber(const QByteArray& frame) {
    return ByteAt(frame, 10);
}

QString ControllerEventFrame::SiteCodeText(const QByteArray& frame) {
    // Bytes 00 00 04 D2 give "1234"; FF FF FF FE give "-2".
    const quint32 raw = (quint32(ByteAt(frame, 6)) << 24) | (quint32(ByteAt(frame, 7)) << 16) |
                        (quint32(ByteAt(frame, 8)) << 8) | quint32(ByteAt(frame, 9));
    return QString::number(static_cast<qint32>(raw));
}

QByteArray ControllerEventFrame::Acknowledgement(const QByteArray& frame) {
    // Any size byte other than 22, including the 0 of a frame without byte 13, selects 32 and 33.
    const int counter = ByteAt(frame, 13) == ShortFrameSize ? 20 : 32;
    QByteArray ack = QByteArrayLiteral("ACK EVEN");
    ack.append(static_cast<char>(ByteAt(frame, 10)));
    ack.append(static_cast<char>(ByteAt(frame, counter)));
    ack.append(static_cast<char>(ByteAt(frame, counter + 1)));
    return ack;
}

QByteArray ControllerEventFrame::ConnectionEvent(int n, char letter, const QString& siteCode,
                                                 const QDateTime& now) {
    // Bytes not set below stay zero, among them 20 and 21, which an acknowledgement would echo.
    QByteArray frame(ShortFrameSize, '\0');
    const QDate date = now.date();
    const QTime time = now.time();
    frame[0] = static_cast<char>(date.day());
    frame[1] = static_cast<char>(date.month());
    frame[2] = static_cast<char>(date.year() % 100);
    frame[3] = static_cast<char>(time.hour());
    frame[4] = static_cast<char>(time.minute());
    frame[5] = static_cast<char>(time.second());
    // The unsigned cast keeps a negative code's bits, so SiteCodeText reads "-2" back unchanged;
    // "007" comes back as "7".
    const quint32 code = static_cast<quint32>(siteCode.trimmed().toInt());
    frame[6] = static_cast<char>(code >> 24);
    frame[7] = static_cast<char>(code >> 16);
    frame[8] = static_cast<char>(code >> 8);
    frame[9] = static_cast<char>(code);
    frame[10] = static_cast<char>(n);
    frame[13] = static_cast<char>(ShortFrameSize);
    frame[14] = 3;
    // Any letter but 'C' counts as a lost connection.
    frame[15] = letter == 'C' ? 18 : 17;
    frame[18] = static_cast<char>(n);
    return frame;
}

} // namespace tess
