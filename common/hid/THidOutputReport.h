#pragma once

#include <QByteArray>
#include <vector>

namespace tess {

// The 65-byte output report that carries a frame to the device. Byte 0 is the report
// identifier 0. On the controller channel 'C' byte 1 is the piece index k, plus 0x80 on the
// last piece, and bytes 2-64 carry frame bytes k × 63 to k × 63 + 62; on the enroller channels
// 'I' and 'U' the frame follows byte 0 directly in one report. Unused bytes are zero.
class THidOutputReport {
public:
    static constexpr int Size = 65;
    static constexpr int FrameBytesPerReport = 63;
    static constexpr unsigned char LastPieceFlag = 0x80;
    static constexpr int MaxPieceIndex = 0x7F;
    // The piece index has 7 bits: a longer frame would wrap into the last-piece flag.
    static constexpr int MaxControllerFrame = MaxPieceIndex * FrameBytesPerReport + 62;
    // An enroller frame travels in one report, in bytes 1-63 (byte 64 is not significant).
    static constexpr int MaxEnrollerFrame = FrameBytesPerReport;

    // The reports that carry the frame on the channel, in the order they are written: count
    // div 63 + 1 reports on 'C' (a frame of exactly 63 bytes takes two, the second carrying no
    // frame bytes), one on 'I' and 'U'. Empty when the frame cannot be carried whole (too long
    // for its channel, or an unknown channel): the device would otherwise get a cut or
    // misnumbered frame.
    static std::vector<QByteArray> Split(char channel, const QByteArray& frame);
};

} // namespace tess
