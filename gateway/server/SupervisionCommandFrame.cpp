/*
 * Checks and decodes the fixed offsets of a command frame: IsAccepted decides whether the bytes
 * may run, while Parse guards only its own reads.
 */
#include "gateway/server/SupervisionCommandFrame.h"

namespace tess {

namespace {
int Byte(const QByteArray& bytes, int index) {
    // char may be signed: without the cast, a byte of 200 would read as -56.
    return static_cast<unsigned char>(bytes.at(index));
}
} // namespace

bool SupervisionCommandFrame::IsAccepted(const QByteArray& bytes) {
    const auto length = bytes.size();
    if (length < MinLength || length > MaxLength)
        return false;
    return Byte(bytes, 16) != ReaderClass || length >= ReaderLength;
}

SupervisionCommandFrame SupervisionCommandFrame::Parse(const QByteArray& bytes) {
    SupervisionCommandFrame frame;
    if (bytes.size() < MinLength)
        return frame;
    frame.key = QString::fromLatin1(bytes.left(16));
    frame.objectClass = Byte(bytes, 16);
    frame.operatorId = Byte(bytes, 17);
    frame.confirmation = Byte(bytes, 18) != 0;
    frame.action = Byte(bytes, 19);
    // Bytes 1 and 44 give reader 300 (256 + 44); a shorter frame leaves the reader at 0.
    if (bytes.size() >= ReaderLength)
        frame.reader = (Byte(bytes, 20) << 8) | Byte(bytes, 21);
    return frame;
}

} // namespace tess
