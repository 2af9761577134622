#pragma once

#include <QByteArray>
#include <array>

namespace tess {

// Joins a controller's answer from the input reports of channel 'C' (`THidInputReport`, 64
// bytes as the read delivers them): byte 0 is the piece index in bits 0-6, bit 7 set on the
// last piece; bytes 1-63 are stored at index × 63 of a 512-byte buffer. The last piece ends
// the answer, whose length is index × 63 + 63.
class HidAnswerReassembly {
public:
    static constexpr int BufferSize = 512;
    static constexpr int PieceSize = 63;
    static constexpr int MaxPieces = BufferSize / PieceSize; // 8 pieces, 504 bytes
    static constexpr unsigned char LastPieceFlag = 0x80;

    enum class Outcome {
        Incomplete, // a piece stored, more to come
        Complete,   // the last piece came: Answer() holds the answer
        Overrun,    // a piece past the buffer: the answer is discarded
    };

    // Takes one input report of length bytes. A piece whose index would place it past the
    // buffer (8 or more) is never stored: the whole answer is discarded, since the controller
    // and the workstation no longer agree on its shape.
    Outcome Take(const unsigned char* report, int length);
    // The last complete answer, a copy (the buffer serves the next answer at once).
    const QByteArray& Answer() const { return answer_; }
    // Forgets every stored piece, so that an answer never shows bytes of an earlier one.
    void Clear();

private:
    std::array<char, BufferSize> buffer_{};
    QByteArray answer_;
};

} // namespace tess
