/*
 * Stores pieces by their index, not by order of arrival, and cuts the answer at the piece flagged
 * last: a first byte of 0x82 means index 2 and an answer of 189 bytes.
 */
#include "common/hid/HidAnswerReassembly.h"

#include <algorithm>

namespace tess {

HidAnswerReassembly::Outcome HidAnswerReassembly::Take(const unsigned char* report, int length) {
    if (length <= 0)
        return Outcome::Incomplete;
    const int index = report[0] & 0x7F;
    const bool last = (report[0] & LastPieceFlag) != 0;
    if (index >= MaxPieces) {
        Clear();
        return Outcome::Overrun;
    }
    char* piece = buffer_.data() + index * PieceSize;
    // Zeroed first, so a short report of 10 bytes leaves 9 of data and 54 zeros.
    std::fill(piece, piece + PieceSize, '\0');
    const int bytes = std::min(PieceSize, length - 1);
    std::copy(report + 1, report + 1 + bytes, piece);
    if (!last)
        return Outcome::Incomplete;
    answer_ = QByteArray(buffer_.data(), (index + 1) * PieceSize);
    Clear();
    return Outcome::Complete;
}

void HidAnswerReassembly::Clear() {
    buffer_.fill('\0');
}

} // namespace tess
