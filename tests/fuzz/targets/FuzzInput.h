#pragma once

// Reading a fuzzer's bytes: the whole input as a byte array, or a leading choice byte (0 when
// the input is empty) with the rest as the data.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace tess::fuzz {

inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

struct FuzzInput {
    FuzzInput(const std::uint8_t* data, std::size_t size) : all(Bytes(data, size)) {}

    // The next byte as a choice, 0 once the input is used up.
    std::uint8_t Take() { return at < all.size() ? static_cast<std::uint8_t>(all.at(at++)) : 0; }
    // True while bytes are left.
    bool More() const { return at < all.size(); }
    // The next message of an input that holds several: a length byte (its bits under
    // `lengthMask`, the others left in `header`), then at most that many bytes.
    QByteArray TakePiece(int lengthMask = 0xFF, int* header = nullptr) {
        const int step = Take();
        if (header)
            *header = step & ~lengthMask;
        const QByteArray piece = all.mid(at, step & lengthMask);
        at += piece.size();
        return piece;
    }
    // What is left after the choices taken.
    QByteArray Rest() const { return all.mid(at); }

    QByteArray all;
    qsizetype at = 0;
};

} // namespace tess::fuzz
