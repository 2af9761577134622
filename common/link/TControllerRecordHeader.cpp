/*
 * Builds and reads the 6-byte head of record frames, and makes the two frames that are nothing but
 * a head. Template gives a head with index 0, ToBytes lays it out, and SetIndex then rewrites the
 * index alone, so one laid-out frame can serve record after record. FromBytes reverses ToBytes and
 * checks only the size, not the codes or the length.
 */
#include "common/link/TControllerRecordHeader.h"

#include <array>

namespace tess {

namespace {

// Body lengths by table code 0x01 to 0x16, fixed by the controllers' memory layout.
constexpr std::array<int, 22> kBodyLengths = {
    50,  4,  72, 115, 22,  69,  82,  133, 144, 60, 30, //
    102, 86, 36, 52,  167, 167, 162, 86,  86,  59, 31,
};

} // namespace

TControllerRecordHeader TControllerRecordHeader::Template(TTableCode code,
                                                          TFrameOperation operation) {
    TControllerRecordHeader header;
    header.operation = operation;
    header.tableCode = static_cast<std::uint8_t>(code);
    header.index = 0;
    header.bodyLength = static_cast<std::uint16_t>(BodyLength(header.tableCode));
    return header;
}

int TControllerRecordHeader::BodyLength(int tableCode) {
    // Keeps the subscript within 0 to 21: code 0x0C reads entry 11, which is 102.
    if (tableCode < FirstTableCode || tableCode > LastTableCode)
        return 0;
    return kBodyLengths[static_cast<std::size_t>(tableCode - FirstTableCode)];
}

QByteArray TControllerRecordHeader::ToBytes() const {
    QByteArray bytes(Size, '\0');
    bytes[0] = static_cast<char>(operation);
    bytes[1] = static_cast<char>(tableCode);
    // High byte first, by shifts, so the machine's own byte order plays no part: index 300
    // (0x012C) becomes 0x01, 0x2C.
    bytes[2] = static_cast<char>(index >> 8);
    bytes[3] = static_cast<char>(index & 0xFF);
    bytes[4] = static_cast<char>(bodyLength >> 8);
    bytes[5] = static_cast<char>(bodyLength & 0xFF);
    return bytes;
}

bool TControllerRecordHeader::FromBytes(const QByteArray& bytes, TControllerRecordHeader& header) {
    if (bytes.size() < Size)
        return false;
    // Made unsigned before joining: where char is signed, a low byte of 0x90 would be negative and
    // overwrite the high byte with ones.
    const auto byte = [&bytes](int i) { return static_cast<std::uint8_t>(bytes[i]); };
    header.operation = byte(0);
    header.tableCode = byte(1);
    header.index = static_cast<std::uint16_t>((byte(2) << 8) | byte(3));
    header.bodyLength = static_cast<std::uint16_t>((byte(4) << 8) | byte(5));
    return true;
}

void TControllerRecordHeader::SetIndex(QByteArray& frame, int index) {
    // A shorter frame is filled with zeros to a full head, so the two writes below stay inside it.
    if (frame.size() < Size)
        frame.append(QByteArray(Size - frame.size(), '\0'));
    // Only the low 16 bits are kept: 65536 would be written as 0.
    frame[2] = static_cast<char>((index >> 8) & 0xFF);
    frame[3] = static_cast<char>(index & 0xFF);
}

QByteArray PollFrame() {
    QByteArray frame(TControllerRecordHeader::Size, '\0');
    frame[0] = static_cast<char>(opPoll);
    return frame;
}

QByteArray EndOfTransferFrame() {
    QByteArray frame(TControllerRecordHeader::Size, '\0');
    frame[0] = static_cast<char>(opEndOfTransfer);
    return frame;
}

} // namespace tess
